// The "Shaft Weight" window. Its controls come from resources/forms/Form1.json;
// the layout names the handlers below, and the form's handler table maps
// those names to them. Calc reads the five boxes,
// hands them to the weight core and writes the result text to Label7; the
// pictures and radio buttons switch the cross-section mode through the core's
// mode logic.
#pragma once

#include "brochure/ServiceCatalogue.h"
#include "calc/SectionMode.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"

class TForm3;

class TForm1 : public TForm, private ISectionModeTarget {
    Q_OBJECT
public:
    explicit TForm1(TApplication& application);

    // The brochure the "KOLDAN" button opens.
    TForm3* Brochure = nullptr;

    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TImage* Image5 = nullptr;
    TImage* Image6 = nullptr;
    TImage* Image10 = nullptr;
    TImage* Image11 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label10 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;

    void FormCreate();
    void Image1Click();
    void Image2Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    THandler Handler(const QString& name) override;
    void BindFields() override;

private:
    TApplication& application_;  // its decimal separator
    void SetLabel9Caption(const std::string& caption) override;
    void SetImage5Visible(bool visible) override;
    void SetImage6Visible(bool visible) override;
    void SetRadioButtonChecked(int button, bool checked) override;
    TWeightInputs Inputs() const;
    void Calc(TSectionMode mode);
};
