// The "Resume" brochure window. Its controls come from
// resources/forms/Form3.json. The hidden read-only Edit1 holds the selected
// entry number; thumbnails and the arrow buttons write it through the
// brochure core, and every change of its text runs Edit1Change, the display
// step that enlarges the entry's picture and fills the header.
#pragma once

#include "brochure/ServiceCatalogue.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"

class TForm3 : public TForm, private IBrochureView {
    Q_OBJECT
public:
    explicit TForm3(TApplication& application);

    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TImage* Image4 = nullptr;
    TImage* Image5 = nullptr;
    TImage* Image6 = nullptr;
    TImage* Image7 = nullptr;
    TImage* Image8 = nullptr;
    TImage* Image9 = nullptr;
    TImage* Image10 = nullptr;
    TImage* Image11 = nullptr;
    TImage* Image12 = nullptr;
    TImage* Image13 = nullptr;
    TTntLabel* TntLabel1 = nullptr;
    TTntLabel* TntLabel3 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TEdit* Edit1 = nullptr;

    void BitBtn1Click();
    void BitBtn2Click();
    void Edit1Change();
    void Image1Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void Image11Click();

protected:
    THandler Handler(const QString& name) override;
    void BindFields() override;

private:

    std::string EntryNumberText() const override;
    void SetEntryNumberText(const std::string& text) override;
    void SetTop(std::string_view control, int top) override;
    void SetLeft(std::string_view control, int left) override;
    void SetWidth(std::string_view control, int width) override;
    void SetHeight(std::string_view control, int height) override;
    void Show(std::string_view control) override;
    void BringToFront(std::string_view control) override;
    std::string Caption(std::string_view label) const override;
    void SetCaption(std::string_view label, const std::string& caption) override;

    template <class T = QWidget>
    T* Named(std::string_view name) const
    {
        return Control<T>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
};
