// The "Shaft Weight" window, headless: layout, start-up state, both ways of
// switching modes, Calc with the mouse and the keyboard, the error box, tab
// order, keyed pictures and what assistive technology reads.
#include <QAccessible>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <tuple>

#include "WindowTest.h"
#include "tests/RowName.h"
#include "ui/Unit1.h"
#include "vcl/Fonts.h"
#include "vcl/Icon.h"
#include "vcl/ImageFiles.h"
#include "vcl/Picture.h"

namespace {

// Drives a real, shown TForm1 the way a user does: a test fills the edit boxes, clicks a picture,
// radio button or Calc, and then reads captions, focus, visibility or painted pixels back from the
// controls. Google Test builds a new fixture for each test, so fields, mode and focus start from
// the layout's state. What outlives a test is shared by the process, namely the clipboard and the
// application's decimal separator, so a test sets those itself and puts the separator back.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        form = MakeForm<TForm1>();
        form->show();
        // Qt reports a focus widget only while a window of the application is active, so the focus
        // checks depend on this wait. A fatal failure in SetUp makes Google Test leave out the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Replaces the whole text without key events and without moving the focus, so a test can enter
    // line breaks, NULs or a megabyte as easily as a number.
    void Type(TEdit* edit, const QString& text) { edit->setText(text); }
    void Calc() { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); }
    // Returns an empty string when nothing has the focus, so a comparison fails with a readable
    // message and no null pointer is followed.
    QString FocusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    std::unique_ptr<TForm1> form;
};

// Geometry of every control as the window's layout gives it; pictures with
// autosize take their picture's size, labels their text's.
struct PlaceRow {
    // Serves both as the object name that finds the control and as the test's name, so it has to
    // be unique in the table and made of letters, digits or underscores.
    const char* name;
    QRect place;  // empty size: only the position is fixed
};

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base. The other table-driven fixtures below do the
// same.
class MainWindowLayoutTest : public MainWindowTest, public testing::WithParamInterface<PlaceRow> {};

TEST_P(MainWindowLayoutTest, ControlSitsAtItsPlace)
{
    const PlaceRow& row = GetParam();
    QWidget* control = form->Control<QWidget>(row.name);
    EXPECT_EQ(control->pos(), row.place.topLeft());
    // QSize counts as empty when either side is 0 or less, so the label rows with 0, 0 check the
    // position alone.
    if (!row.place.size().isEmpty()) {
        EXPECT_EQ(control->size(), row.place.size());
    }
}

// Positions are relative to the control's parent. Image5 and Image6 overlap almost completely
// because just one of them is visible in either mode; the tests on switching modes check which
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowLayoutTest,
    testing::Values(PlaceRow{"Image3", {8, 64, 329, 345}}, PlaceRow{"Image5", {35, 272, 275, 130}},
                    PlaceRow{"Image6", {31, 269, 275, 130}}, PlaceRow{"Label1", {72, 39, 0, 0}},
                    PlaceRow{"Image1", {40, 78, 72, 60}}, PlaceRow{"Image2", {248, 68, 77, 71}},
                    PlaceRow{"Label6", {208, 144, 0, 0}}, PlaceRow{"Label7", {261, 237, 0, 0}},
                    PlaceRow{"Label2", {24, 144, 0, 0}}, PlaceRow{"Label3", {26, 208, 0, 0}},
                    PlaceRow{"Label4", {24, 240, 0, 0}}, PlaceRow{"Image10", {8, 8, 48, 48}},
                    PlaceRow{"Image11", {71, 4, 191, 33}}, PlaceRow{"Label5", {130, 72, 0, 0}},
                    PlaceRow{"Label9", {24, 176, 0, 0}}, PlaceRow{"Label11", {208, 176, 0, 0}},
                    PlaceRow{"Label12", {208, 208, 0, 0}}, PlaceRow{"Label8", {131, 88, 0, 0}},
                    PlaceRow{"Label10", {194, 43, 0, 0}}, PlaceRow{"Label13", {183, 107, 0, 0}},
                    PlaceRow{"Label14", {182, 121, 0, 0}}, PlaceRow{"BitBtn1", {272, 142, 57, 75}},
                    PlaceRow{"Edit1", {128, 208, 57, 21}}, PlaceRow{"Edit2", {128, 240, 57, 21}},
                    PlaceRow{"RadioButton1", {18, 86, 17, 17}}, PlaceRow{"RadioButton2", {232, 86, 17, 17}},
                    PlaceRow{"BitBtn2", {280, 4, 57, 57}}, PlaceRow{"Edit3", {136, 109, 41, 21}},
                    PlaceRow{"Edit4", {128, 144, 57, 21}}, PlaceRow{"Edit5", {128, 176, 57, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

// The runs of spaces inside the captions are part of the expected text and are compared exactly.
// The six asterisks stand in the result label until a Calc succeeds, and later tests use them as
// the sign that nothing was computed.
TEST_F(MainWindowTest, StartsWithTheLayoutsTextsAndFocusInOutsideDiameter)
{
    EXPECT_EQ(form->windowTitle(), "Shaft Weight");
    EXPECT_EQ(form->size(), QSize(342, 415));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // fixed size
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->Edit3->text(), "7850");
    EXPECT_EQ(form->Edit4->text(), "0");
    EXPECT_EQ(form->Edit5->text(), "0");
    EXPECT_EQ(form->Edit1->text(), "0");
    EXPECT_EQ(form->Edit2->text(), "1");
    EXPECT_EQ(form->Label7->Caption(), "******");
    EXPECT_EQ(form->Label9->Caption(), "Inside Dia.   :");
    EXPECT_EQ(form->Label3->Caption(), "Length         :");
    EXPECT_EQ(form->Label4->Caption(), "Qty               :");
    EXPECT_EQ(form->Label13->Caption(), " kg ");
    EXPECT_EQ(form->BitBtn1->Caption(), "Calc.");
    EXPECT_EQ(form->BitBtn2->Caption(), "KOLDAN");
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_TRUE(form->Image6->isVisible());
    EXPECT_FALSE(form->Image5->isVisible());
    EXPECT_EQ(FocusName(), "Edit4");
    // With the starting 0 selected, the first key typed replaces it.
    EXPECT_EQ(form->Edit4->selectedText(), "0");
}

TEST_F(MainWindowTest, PictureClicksSwitchModeAndRadioButtonsFollow)
{
    int clicks1 = 0;
    int clicks2 = 0;
    // Counting begins after SetUp, so notices sent while the window was being built do not enter
    // the totals.
    QObject::connect(form->RadioButton1, &TRadioButton::Click, [&] { ++clicks1; });
    QObject::connect(form->RadioButton2, &TRadioButton::Click, [&] { ++clicks2; });

    QTest::mouseClick(form->Image2, Qt::LeftButton);
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Label9->Caption(), "Thk              : ");
    EXPECT_TRUE(form->Image5->isVisible());
    EXPECT_FALSE(form->Image6->isVisible());
    EXPECT_EQ(clicks2, 1);

    QTest::mouseClick(form->Image2, Qt::LeftButton);  // same mode: no notice
    EXPECT_EQ(clicks2, 1);

    QTest::mouseClick(form->Image1, Qt::LeftButton);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Label9->Caption(), "Inside Dia.   :");
    EXPECT_FALSE(form->Image5->isVisible());
    EXPECT_TRUE(form->Image6->isVisible());
    // The mode has changed twice, yet one Click is expected here: a notice for being unchecked as
    // well would bring the count to 2.
    EXPECT_EQ(clicks1, 1);
}

// Switching the mode changes the meaning of Edit5, from inside diameter to wall thickness, but not
// its text: the 80 stays 80 and is not converted to the matching thickness of 10.
TEST_F(MainWindowTest, RadioButtonClicksSwitchModeAndKeepTexts)
{
    Type(form->Edit5, "80");
    // Sets a result by hand so that clearing it or computing a new one would show. The other
    // fields still hold their start values, so a recomputation could not give 22.2 kg.
    form->Label7->SetCaption("22.2 kg");
    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->Label9->Caption(), "Thk              : ");
    EXPECT_TRUE(form->Image5->isVisible());
    EXPECT_FALSE(form->Image6->isVisible());
    EXPECT_EQ(form->Edit5->text(), "80");
    EXPECT_EQ(form->Label7->Caption(), "22.2 kg");  // not cleared, not recomputed

    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);  // a checked button stays checked
    EXPECT_TRUE(form->RadioButton2->isChecked());

    QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->Label9->Caption(), "Inside Dia.   :");
    EXPECT_TRUE(form->Image6->isVisible());
}

struct CalcRow {
    // Chooses the mode: Image1 for an inside diameter, Image2 for a wall thickness. The window
    // starts in the Image1 mode, so that click changes nothing there.
    const char* picture;  // clicked first
    const char* density;
    const char* outside;
    // Read according to the mode. With 100 outside, 80 after Image1 and 10 after Image2 describe
    // the same tube, since 100 - 2 x 10 = 80.
    const char* inner;
    const char* length;
    // Read as an integer, where a leading $ marks hexadecimal: $A is 10.
    const char* quantity;
    const char* result;
};

class MainWindowCalcTest : public MainWindowTest, public testing::WithParamInterface<CalcRow> {};

TEST_P(MainWindowCalcTest, CalcWritesTheResult)
{
    const CalcRow& row = GetParam();
    QTest::mouseClick(form->Control<TImage>(row.picture), Qt::LeftButton);
    Type(form->Edit3, row.density);
    Type(form->Edit4, row.outside);
    Type(form->Edit5, row.inner);
    Type(form->Edit1, row.length);
    Type(form->Edit2, row.quantity);
    Calc();
    EXPECT_EQ(form->Label7->Caption(), row.result);
    // The label keeps its left edge whatever the length of the result, so a longer text grows to
    // the right.
    EXPECT_EQ(form->Label7->x(), 261);
}

// The results follow pi / 4 x (outside² - inside²) x length x density x quantity, with millimetres
// turned into metres. For 100, 80 and 1000 that is 0.7854 x (0.01 - 0.0064) x 1 x 7850 = 22.2 kg.
// Nothing is clamped: a thickness of 60 gives an inside of -20, whose square still counts, hence
// 59.2, and an inside larger than the outside gives a negative weight. Numbers shorter than four
// characters are padded on the left, as in " 0.0 kg".
INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowCalcTest,
    testing::Values(CalcRow{"Image1", "7850", "0", "0", "0", "1", " 0.0 kg"},
                    CalcRow{"Image1", "7850", "100", "80", "1000", "1", "22.2 kg"},
                    CalcRow{"Image2", "7850", "100", "10", "1000", "1", "22.2 kg"},
                    CalcRow{"Image1", "7850", "100", "10", "1000", "1", "61.0 kg"},
                    CalcRow{"Image2", "7850", "100", "60", "1000", "1", "59.2 kg"},
                    CalcRow{"Image1", "7850", "80", "100", "1000", "1", "-22.2 kg"},
                    CalcRow{"Image1", " 7850", "100", "80", " 1000 ", "$A", "222.0 kg"}),
    [](const auto& info) {
        // Field texts such as " 7850" or "$A" are not valid in a test name, so they pass through
        // RowName. The result is left out of the name, so two rows with the same inputs would
        // clash.
        const CalcRow& r = info.param;
        return std::string(r.picture) + "_" + RowName(r.density) + "_" + RowName(r.outside) + "_" +
               RowName(r.inner) + "_" + RowName(r.length) + "_" + RowName(r.quantity);
    });

// Calc reads the real fields with the application's decimal separator.
TEST_F(MainWindowTest, CalcUsesTheApplicationsDecimalSeparator)
{
    // The separator belongs to the application object and outlives this window, so it is kept here
    // and put back on the last line. The checks in between are EXPECTs, which do not return early
    // and skip that line.
    const char32_t locale = App().DecimalSeparator();
    App().SetDecimalSeparator(U',');
    Type(form->Edit4, "100,0");
    Type(form->Edit5, "80");
    Type(form->Edit1, "1000,0");
    EXPECT_FALSE(CatchErrorBox([&] { Calc(); }).shown);
    EXPECT_EQ(form->Label7->Caption(), "22.2 kg");
    // With the comma set, the point is no longer accepted as a second choice.
    Type(form->Edit1, "1000.0");
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text, "'1000.0' is not a valid floating point value.");

    App().SetDecimalSeparator(U'\u066B');
    // D9 AB is U+066B in UTF-8. The literal is split before the 0 because a \x escape takes in as
    // many hex digits as follow and would read AB0 as one value. A length of 2000 doubles 22.2 kg
    // to 44.4 kg.
    Type(form->Edit1, QString::fromUtf8("2000\xD9\xAB" "0"));
    Type(form->Edit4, "100");
    EXPECT_FALSE(CatchErrorBox([&] { Calc(); }).shown);
    EXPECT_EQ(form->Label7->Caption(), "44.4 kg");
    App().SetDecimalSeparator(locale);
}

TEST_F(MainWindowTest, SpaceOrEnterOnCalcComputesButEnterInABoxDoesNot)
{
    Type(form->Edit4, "100");
    Type(form->Edit5, "80");
    Type(form->Edit1, "1000");
    // The fields already hold a complete tube, so if Enter in a box started Calc, the asterisks
    // would give way to 22.2 kg.
    QTest::keyClick(form->Edit4, Qt::Key_Return);
    EXPECT_EQ(form->Label7->Caption(), "******");

    form->BitBtn1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->BitBtn1, Qt::Key_Space);
    EXPECT_EQ(form->Label7->Caption(), "22.2 kg");

    // Doubling the quantity makes the Enter result differ from the one Space has just left, so an
    // ignored key cannot pass.
    Type(form->Edit2, "2");
    QTest::keyClick(form->BitBtn1, Qt::Key_Return);
    EXPECT_EQ(form->Label7->Caption(), "44.4 kg");
}

TEST_F(MainWindowTest, BadDensityShowsOneErrorBoxAndKeepsTheResult)
{
    // Density is read as an integer, so a number with a fraction is refused although the diameters
    // and the length would accept it.
    Type(form->Edit3, "7850.5");
    const TBoxSeen box = CatchErrorBox([&] { Calc(); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "'7850.5' is not a valid integer value.");
    EXPECT_EQ(box.title, App().Title());
    EXPECT_TRUE(box.stopIcon);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(box.copied, box.text);
    EXPECT_EQ(box.transientParent, form->windowHandle());  // it belongs to the window it blocks
    EXPECT_EQ(form->Label7->Caption(), "******");
    EXPECT_EQ(form->Edit3->text(), "7850.5");  // what was typed stays

    // the window carries on
    Type(form->Edit3, "7850");
    Type(form->Edit4, "100");
    Type(form->Edit5, "80");
    Type(form->Edit1, "1000");
    const TBoxSeen none = CatchErrorBox([&] { Calc(); });
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(form->Label7->Caption(), "22.2 kg");

    // An empty quantity is an error and does not count as 0 or 1. The earlier result stays in the
    // label, as it does after other failed conversions.
    Type(form->Edit2, "");
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text, "'' is not a valid integer value.");
    EXPECT_EQ(form->Label7->Caption(), "22.2 kg");
}

TEST_F(MainWindowTest, TypedMarkupIsShownAsTypedNeverInterpreted)
{
    Type(form->Edit4, "<b>1</b>");
    const TBoxSeen box = CatchErrorBox([&] { Calc(); });
    EXPECT_EQ(box.text, "'<b>1</b>' is not a valid floating point value.");
    form->Label7->SetCaption("<i>x</i>");
    // QLabel's default format is AutoText, which would detect the tags and show an italic x.
    EXPECT_EQ(form->Label7->textFormat(), Qt::PlainText);
}

TEST_F(MainWindowTest, PastedNulIsShownVisiblyInTheErrorBox)
{
    const QChar nul(0);
    // U+2400 is the visible symbol for NUL, which the message shows in place of the character
    // itself.
    const QChar nulSymbol(0x2400);
    // The NUL is joined on as a QChar because a string literal converted from const char* would
    // end at it.
    Type(form->Edit3, QString("12") + nul + "3");
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text,
              QString("'12") + nulSymbol + "3' is not a valid integer value.");
    // Density is made valid again so that the length is the one bad field the next message can be
    // about.
    Type(form->Edit3, "7850");
    // Two NULs in a row must give two symbols; they are replaced one for one and not merged.
    Type(form->Edit1, QString("2.5") + nul + nul + " m");
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text,
              QString("'2.5") + nulSymbol + nulSymbol + " m' is not a valid floating point value.");
    EXPECT_EQ(form->Label7->Caption(), "******");
}

TEST_F(MainWindowTest, OverflowIsReportedLikeAConversionError)
{
    // 1e2470 itself lies within the range of an 80-bit extended number, which ends near 1.2e4932,
    // but its square, 1e4940, does not. The message is therefore about overflow and not about an
    // invalid value.
    Type(form->Edit4, "1e2470");
    const TBoxSeen box = CatchErrorBox([&] { Calc(); });
    EXPECT_EQ(box.text, "Floating point overflow.");
    EXPECT_EQ(form->Label7->Caption(), "******");
}

// Whatever the field holds, the box shows the whole message unchanged,
// copies it exactly, fits the screen and keeps OK in reach.
struct BoxTextRow {
    const char* name;
    QString typed;
};

class ErrorBoxMessageTest : public MainWindowTest, public testing::WithParamInterface<BoxTextRow> {};

TEST_P(ErrorBoxMessageTest, ShowsTheWholeMessageWithinTheScreen)
{
    const QString typed = GetParam().typed;
    Type(form->Edit3, typed);
    // Stops here if the field shortened or altered the text, since the message checks below
    // compare against all of it. QLineEdit's default limit of 32,767 characters would cut the
    // megabyte row.
    ASSERT_EQ(form->Edit3->text(), typed);
    const TBoxSeen box = CatchErrorBox([&] { Calc(); });
    ASSERT_TRUE(box.shown);
    const QString message = "'" + typed + "' is not a valid integer value.";
    EXPECT_EQ(box.text, message);
    EXPECT_EQ(box.copied, message);
    EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.width() << "x" << box.frame.height();
    EXPECT_TRUE(box.okVisible);
    EXPECT_EQ(form->Edit3->text(), typed);
}

// Gives the multiples of 7, one to a line and with no line break at the end: Lines(3) is 7, 14 and
// 21. As no two lines are equal, a lost or repeated one shows in the comparison.
QString Lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QString::number(i * 7);
    return lines.join('\n');
}

// The rows strain the box in different ways: unbroken runs offer no space to wrap at, 200 lines
// strain the height, and 18,000 characters of short words wrap into many lines. 1 << 20 is
// 1,048,576 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxMessageTest,
    testing::Values(BoxTextRow{"Short", "78x0"}, BoxTextRow{"LongRunOf32767Nines", QString(32767, QChar('9'))},
                    BoxTextRow{"LongRunOf1500Letters", QString(1500, QChar('x'))},
                    BoxTextRow{"TwoHundredLines", Lines(200)},
                    BoxTextRow{"ManyWords", QString("12 ab ").repeated(3000)},
                    BoxTextRow{"AMegabyteUnbroken", QString(1 << 20, QChar('9'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, PastedLineBreaksStayInTheBox)
{
    QGuiApplication::clipboard()->setText("7850\n1");
    form->Edit3->setFocus(Qt::TabFocusReason);
    QTest::keySequence(form->Edit3, QKeySequence::Paste);
    // The line break must reach the field as it is, neither dropped nor turned into a space;
    // otherwise the message below would quote a different text.
    ASSERT_EQ(form->Edit3->text(), "7850\n1");
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text, "'7850\n1' is not a valid integer value.");
}

TEST_F(MainWindowTest, ANulInAFieldIsShownVisiblyAndTheMessageGoesOn)
{
    const QString typed = QString("12") + QChar(0) + "3";
    Type(form->Edit2, typed);
    const TBoxSeen box = CatchErrorBox([&] { Calc(); });
    EXPECT_EQ(box.text, QString::fromUtf8("'12\u24003' is not a valid integer value."));
    EXPECT_EQ(form->Edit2->text(), typed);
}

// What the clipboard holds is pasted whole: past Qt's default limit of
// 32,767 characters, and with a NUL inside, and the conversion error quotes
// all of it.
struct PasteRow {
    const char* name;
    QString pasted;
    // Differs from the pasted text just where a NUL is shown as its symbol; the field itself keeps
    // the NUL.
    QString quoted;  // as the error box shows it
};

class PasteTest : public MainWindowTest, public testing::WithParamInterface<PasteRow> {};

TEST_P(PasteTest, PasteKeepsTheWholeText)
{
    const PasteRow& row = GetParam();
    QGuiApplication::clipboard()->setText(row.pasted);
    form->Edit3->setFocus(Qt::TabFocusReason);
    QTest::keySequence(form->Edit3, QKeySequence::Paste);
    ASSERT_EQ(form->Edit3->text(), row.pasted);
    EXPECT_EQ(CatchErrorBox([&] { Calc(); }).text, "'" + row.quoted + "' is not a valid integer value.");
    EXPECT_EQ(form->Edit3->text(), row.pasted);
}

// The x at the end of the 40,001 characters is the first thing a length limit would cut off, so
// its presence in the message shows that the tail survived. NulLast covers a NUL with nothing
// after it, which code that stops at a terminator would lose unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteTest,
    testing::Values(PasteRow{"FortyThousandNines", QString(40000, QChar('9')) + "x", QString(40000, QChar('9')) + "x"},
                    PasteRow{"NulInside", QString("78") + QChar(0) + "50", QString("78") + QChar(0x2400) + "50"},
                    PasteRow{"NulLast", QString("7850") + QChar(0), QString("7850") + QChar(0x2400)}),
    [](const auto& info) { return std::string(info.param.name); });

// The result is selected with the mouse and copied with Ctrl+C while the
// keyboard focus stays in the box it was in.
TEST_F(MainWindowTest, ResultIsSelectedWithTheMouseAndCopiedFocusStaysPut)
{
    Type(form->Edit4, "100");
    Type(form->Edit5, "80");
    Type(form->Edit1, "1000");
    Calc();
    ASSERT_EQ(form->Label7->Caption(), "22.2 kg");
    // Focus by Tab selects all of Edit4. That gives the box a selection of its own, which the one
    // made in the label must then replace.
    form->Edit4->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form->Edit4->hasSelectedText());

    // The point lies 4 pixels in at half the height, so it falls on the text. One double-click
    // takes the number and its unit together.
    QTest::mouseDClick(form->Label7, Qt::LeftButton, {}, QPoint(4, form->Label7->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(form->Label7->selectedText(), "22.2 kg");
    EXPECT_EQ(FocusName(), "Edit4");
    EXPECT_FALSE(form->Edit4->hasSelectedText()) << "the selection made last is the one copied";
    // Empties the clipboard so that an old text cannot pass for a successful copy.
    QGuiApplication::clipboard()->clear();
    // The key goes to the focused box, Edit4, and not to the label; the label's text must be
    // copied all the same.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "22.2 kg");
    EXPECT_EQ(form->Edit4->text(), "100");

    // Typing elsewhere gives the copy key back to the box.
    QTest::keyClick(form->Edit4, Qt::Key_End);
    EXPECT_FALSE(form->Label7->hasSelectedText());
    // With NoFocus, selecting in the label can never take the keyboard from the box.
    EXPECT_EQ(form->Label7->focusPolicy(), Qt::NoFocus);
}

// A fixed-size window never scrolls: a long result is cut off at the
// client edge, and tabbing to a control near the edge moves nothing.
TEST_F(MainWindowTest, LongResultIsCutOffAndTheWindowNeverScrolls)
{
    // Edit5 still holds 0, so both rows are solid shafts. The first expects a pi of 3.14159:
    // 3.14159 / 4 x 1² x 200 x 7850 = 1233074.1, where full pi would give 1233075.1. The second is
    // about 6.17E+37 and is shown with an exponent of four digits.
    for (const auto& [outside, length, result] :
         {std::tuple{"1000", "200000", "1233074.1 kg"}, std::tuple{"1e20", "1000", " 6.2E+0037 kg"}}) {
        Type(form->Edit4, outside);
        Type(form->Edit1, length);
        Calc();
        EXPECT_EQ(form->Label7->Caption(), result);
        EXPECT_EQ(form->Label7->x(), 261);
        // The client area is 342 pixels wide, so 341 is its last column and a larger right edge
        // means that the text is cut off.
        EXPECT_GT(form->Label7->geometry().right(), 341) << "the label grows to the right";
        // A round of Tab has eight stops, so nine presses are enough from anywhere, and the limit
        // ends the loop if BitBtn2 is never reached.
        for (int i = 0; i < 9 && FocusName() != "BitBtn2"; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(FocusName(), "BitBtn2");
        EXPECT_FALSE(form->findChild<QScrollArea*>()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(form->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        // Scrolling would move the canvas inside the window, so its origin must stay at 0, 0 even
        // with the focus on a control near the edge.
        EXPECT_EQ(form->Canvas()->mapTo(form.get(), QPoint(0, 0)), QPoint(0, 0));
        EXPECT_EQ(form->Canvas()->size(), QSize(342, 415));
    }
}

TEST_F(MainWindowTest, RadioButtonsAreAnnouncedAsRadioButtonsWithTheirState)
{
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(form->RadioButton1);
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(form->RadioButton2);
    EXPECT_EQ(first->role(), QAccessible::RadioButton);
    EXPECT_EQ(second->role(), QAccessible::RadioButton);
    EXPECT_TRUE(first->state().checked);
    EXPECT_FALSE(second->state().checked);
    // A button that is not checked must still be reported as checkable, or it would be announced
    // without a state.
    EXPECT_TRUE(second->state().checkable);
    EXPECT_EQ(first->text(QAccessible::Name), "Inside diameter given");

    QTest::mouseClick(form->Image2, Qt::LeftButton);
    EXPECT_FALSE(first->state().checked);
    EXPECT_TRUE(second->state().checked);

    // pressing through assistive technology checks the button as a click does
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Label9->Caption(), "Inside Dia.   :");
}

TEST_F(MainWindowTest, TabVisitsTheBoxesThenCalcDensityTheCheckedRadioAndKoldan)
{
    QStringList visited;
    // The name is noted before Tab is pressed, so the first entry is the starting focus and the
    // ninth shows the round closing at Edit4.
    for (int i = 0; i < 9; ++i) {
        visited << FocusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, QStringList({"Edit4", "Edit5", "Edit1", "Edit2", "BitBtn1", "Edit3", "RadioButton1",
                                    "BitBtn2", "Edit4"}));

    // The radio buttons share one tab stop, which moves to whichever is checked; after the mode
    // change Tab from Edit3 must land on the second.
    QTest::mouseClick(form->Image2, Qt::LeftButton);
    form->Edit3->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Edit3, Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "RadioButton2");
}

TEST_F(MainWindowTest, KeyboardFocusSelectsAllAndAClickPlacesTheCaret)
{
    Type(form->Edit5, "123");
    QTest::keyClick(form->Edit4, Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Edit5");
    EXPECT_EQ(form->Edit5->selectedText(), "123");

    Type(form->Edit1, "4567");
    // The box is 57 x 21, so this point lies near its left edge at half height. Unlike focus by
    // Tab, the click must leave nothing selected.
    QTest::mouseClick(form->Edit1, Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_EQ(FocusName(), "Edit1");
    EXPECT_FALSE(form->Edit1->hasSelectedText());
}

// Checked in device pixels: on a high-density screen against the pictures'
// renderings at twice the size.
TEST_F(MainWindowTest, KeyedPicturesLeaveTheirKeyColourOut)
{
    const QImage window = form->grab().toImage();
    const int r = qRound(window.devicePixelRatio());
    if (r != window.devicePixelRatio()) GTEST_SKIP() << "checked at whole ratios";
    const QString size = r == 1 ? "" : "@2x";
    const QImage background = LoadPicture(":/pictures/form1_background" + size + ".bmp");
    const QImage ring = LoadPicture(":/pictures/ring_inside_dia" + size + ".bmp");
    ASSERT_EQ(ring.size(), QSize(72, 60) * r);
    // The bottom left pixel defines the key colour, so a picture carries its own and no fixed
    // value is needed here.
    const QRgb key = ring.pixel(0, ring.height() - 1);
    // The check below looks at the ring's top left corner, so that corner has to be a key pixel.
    // The ring sits at 40, 78 and the background at 8, 64, so the pixel beneath is the
    // background's 32, 14, times r in device pixels.
    ASSERT_EQ(ring.pixel(0, 0), key);
    // a key pixel of the ring shows the background picture beneath it
    EXPECT_EQ(window.pixel(40 * r, 78 * r), background.pixel((40 - 8) * r, (78 - 64) * r));
    // a drawn pixel of the ring shows itself
    const int row = 2 * r;
    // Looks along the ring's third logical row for the first pixel that is not the key colour and
    // compares that one.
    for (int x = 0; x < ring.width(); ++x) {
        if (ring.pixel(x, row) != key) {
            EXPECT_EQ(window.pixel(40 * r + x, 78 * r + row), ring.pixel(x, row));
            break;
        }
    }
    // the window colour shows around the logo's key colour
    EXPECT_EQ(QColor(window.pixel(8 * r, 8 * r)), form->Canvas()->palette().color(QPalette::Window));
}

TEST_F(MainWindowTest, AssistiveTechnologyReadsNamesAndTheResult)
{
    const auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    EXPECT_EQ(name(form->Edit4), "Outside Dia.");
    EXPECT_EQ(name(form->Edit5), "Inside Dia.");
    EXPECT_EQ(name(form->Edit1), "Length");
    EXPECT_EQ(name(form->Edit2), "Qty");
    EXPECT_EQ(name(form->Edit3), "Density");
    EXPECT_EQ(name(form->Label7), "******");
    EXPECT_EQ(name(form->BitBtn1), "Calc.");
    // Clicking the picture switches the mode, so it is announced as a button and not as a graphic.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Image1)->role(), QAccessible::Button);
    EXPECT_FALSE(name(form->Image2).isEmpty());
    QTest::mouseClick(form->Image2, Qt::LeftButton);
    // The name follows the caption of Label9 without its padding and colon: "Thk              : "
    // is read as "Thk".
    EXPECT_EQ(name(form->Edit5), "Thk");
}

}  // namespace
