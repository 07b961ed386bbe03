// Handlers of the brochure window and its side of the brochure core's view
// (see Unit3.h).
#include "Unit3.h"

TForm3::TForm3(TApplication& application) : TForm(application, ":/forms/Form3.json") {}

void TForm3::BindFields()
{
    Field(Image1, "Image1");
    Field(Image2, "Image2");
    Field(Image3, "Image3");
    Field(Image4, "Image4");
    Field(Image5, "Image5");
    Field(Image6, "Image6");
    Field(Image7, "Image7");
    Field(Image8, "Image8");
    Field(Image9, "Image9");
    Field(Image10, "Image10");
    Field(Image11, "Image11");
    Field(Image12, "Image12");
    Field(Image13, "Image13");
    Field(TntLabel1, "TntLabel1");
    Field(TntLabel3, "TntLabel3");
    Field(Bevel1, "Bevel1");
    Field(Label1, "Label1");
    Field(Label2, "Label2");
    Field(Label3, "Label3");
    Field(BitBtn1, "BitBtn1");
    Field(BitBtn2, "BitBtn2");
    Field(Edit1, "Edit1");
}

void TForm3::BitBtn1Click()
{
    StepEntryNumber(TStepDirection::sdNext, *this);
}

void TForm3::BitBtn2Click()
{
    StepEntryNumber(TStepDirection::sdPrevious, *this);
}

void TForm3::Edit1Change()
{
    ShowServiceEntry(Edit1->text().toStdString(), *this);
}

// Each thumbnail's handler reaches its catalogue row directly, by index.
void TForm3::Image1Click() { SelectServiceEntry(ServiceCatalogue[0], *this); }
void TForm3::Image3Click() { SelectServiceEntry(ServiceCatalogue[1], *this); }
void TForm3::Image4Click() { SelectServiceEntry(ServiceCatalogue[2], *this); }
void TForm3::Image5Click() { SelectServiceEntry(ServiceCatalogue[3], *this); }
void TForm3::Image6Click() { SelectServiceEntry(ServiceCatalogue[4], *this); }
void TForm3::Image7Click() { SelectServiceEntry(ServiceCatalogue[5], *this); }
void TForm3::Image8Click() { SelectServiceEntry(ServiceCatalogue[6], *this); }
void TForm3::Image9Click() { SelectServiceEntry(ServiceCatalogue[7], *this); }
void TForm3::Image10Click() { SelectServiceEntry(ServiceCatalogue[8], *this); }
void TForm3::Image11Click() { SelectServiceEntry(ServiceCatalogue[9], *this); }

namespace {

const THandlerRow<TForm3> kHandlers[] = {
    {"BitBtn1Click", &TForm3::BitBtn1Click},   {"BitBtn2Click", &TForm3::BitBtn2Click},
    {"Edit1Change", &TForm3::Edit1Change},     {"Image1Click", &TForm3::Image1Click},
    {"Image3Click", &TForm3::Image3Click},     {"Image4Click", &TForm3::Image4Click},
    {"Image5Click", &TForm3::Image5Click},     {"Image6Click", &TForm3::Image6Click},
    {"Image7Click", &TForm3::Image7Click},     {"Image8Click", &TForm3::Image8Click},
    {"Image9Click", &TForm3::Image9Click},     {"Image10Click", &TForm3::Image10Click},
    {"Image11Click", &TForm3::Image11Click},
};

}  // namespace

THandler TForm3::Handler(const QString& name)
{
    return HandlerFrom(this, kHandlers, name);
}

std::string TForm3::EntryNumberText() const
{
    return Edit1->text().toStdString();
}

void TForm3::SetEntryNumberText(const std::string& text)
{
    Edit1->setText(QString::fromStdString(text));
}

void TForm3::SetTop(std::string_view control, int top)
{
    QWidget* w = Named(control);
    w->move(w->x(), top);
}

void TForm3::SetLeft(std::string_view control, int left)
{
    QWidget* w = Named(control);
    w->move(left, w->y());
}

void TForm3::SetWidth(std::string_view control, int width)
{
    QWidget* w = Named(control);
    w->resize(width, w->height());
}

void TForm3::SetHeight(std::string_view control, int height)
{
    QWidget* w = Named(control);
    w->resize(w->width(), height);
}

void TForm3::Show(std::string_view control)
{
    Named(control)->show();
}

void TForm3::BringToFront(std::string_view control)
{
    Named(control)->raise();
}

std::string TForm3::Caption(std::string_view label) const
{
    return Named<TLabel>(label)->Caption().toStdString();
}

void TForm3::SetCaption(std::string_view label, const std::string& caption)
{
    Named<TLabel>(label)->SetCaption(QString::fromStdString(caption));
}
