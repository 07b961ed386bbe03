// Handlers of the "Shaft Weight" window (see Unit1.h).
#include "Unit1.h"

#include "Unit3.h"
#include "vcl/Application.h"

TForm1::TForm1(TApplication& application) : TForm(application, ":/forms/Form1.json"), application_(application) {}

namespace {

const THandlerRow<TForm1> kHandlers[] = {
    {"FormCreate", &TForm1::FormCreate},
    {"Image1Click", &TForm1::Image1Click},
    {"Image2Click", &TForm1::Image2Click},
    {"RadioButton1Click", &TForm1::RadioButton1Click},
    {"RadioButton2Click", &TForm1::RadioButton2Click},
    {"BitBtn1Click", &TForm1::BitBtn1Click},
    {"BitBtn2Click", &TForm1::BitBtn2Click},
};

}  // namespace

THandler TForm1::Handler(const QString& name)
{
    return HandlerFrom(this, kHandlers, name);
}

void TForm1::BindFields()
{
    Field(Image1, "Image1");
    Field(Image2, "Image2");
    Field(Image3, "Image3");
    Field(Image5, "Image5");
    Field(Image6, "Image6");
    Field(Image10, "Image10");
    Field(Image11, "Image11");
    Field(Label1, "Label1");
    Field(Label2, "Label2");
    Field(Label3, "Label3");
    Field(Label4, "Label4");
    Field(Label5, "Label5");
    Field(Label6, "Label6");
    Field(Label7, "Label7");
    Field(Label8, "Label8");
    Field(Label9, "Label9");
    Field(Label10, "Label10");
    Field(Label11, "Label11");
    Field(Label12, "Label12");
    Field(Label13, "Label13");
    Field(Label14, "Label14");
    Field(BitBtn1, "BitBtn1");
    Field(BitBtn2, "BitBtn2");
    Field(Edit1, "Edit1");
    Field(Edit2, "Edit2");
    Field(Edit3, "Edit3");
    Field(Edit4, "Edit4");
    Field(Edit5, "Edit5");
    Field(RadioButton1, "RadioButton1");
    Field(RadioButton2, "RadioButton2");
}

void TForm1::FormCreate()
{
    Image5->hide();
}

void TForm1::Image1Click()
{
    SelectSectionModeByPicture(TSectionMode::smInsideDia, *this);
}

void TForm1::Image2Click()
{
    SelectSectionModeByPicture(TSectionMode::smThickness, *this);
}

void TForm1::RadioButton1Click()
{
    ApplySectionMode(TSectionMode::smInsideDia, *this);
}

void TForm1::RadioButton2Click()
{
    ApplySectionMode(TSectionMode::smThickness, *this);
}

TWeightInputs TForm1::Inputs() const
{
    return {Edit3->text().toStdString(), Edit4->text().toStdString(), Edit5->text().toStdString(),
            Edit1->text().toStdString(), Edit2->text().toStdString(), application_.DecimalSeparator()};
}

void TForm1::Calc(TSectionMode mode)
{
    Label7->SetCaption(QString::fromStdString(FormatWeight(CalcShaftWeight(mode, Inputs()))));
    Label7->Announce();  // spoken by screen readers, though the focus stays on "Calc."
}

void TForm1::BitBtn1Click()
{
    if (RadioButton1->isChecked()) Calc(TSectionMode::smInsideDia);
    if (RadioButton2->isChecked()) Calc(TSectionMode::smThickness);
}

void TForm1::BitBtn2Click()
{
    if (Brochure != nullptr) Brochure->ShowModal();
}

void TForm1::SetLabel9Caption(const std::string& caption)
{
    Label9->SetCaption(QString::fromStdString(caption));
}

void TForm1::SetImage5Visible(bool visible)
{
    Image5->setVisible(visible);
}

void TForm1::SetImage6Visible(bool visible)
{
    Image6->setVisible(visible);
}

void TForm1::SetRadioButtonChecked(int button, bool checked)
{
    (button == 1 ? RadioButton1 : RadioButton2)->setChecked(checked);
}
