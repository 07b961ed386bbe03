// The "Resume" brochure, headless: first showing, stepping with the arrows
// (mouse and keys), thumbnails and the enlarged pictures, modality over the
// calculator, keeping its state between showings, and scrolling.
#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <QTimer>
#include <QWindow>

#include "WindowTest.h"
#include "brochure/ServiceCatalogue.h"
#include "tests/brochure/Services.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "vcl/Fonts.h"
#include "vcl/Icon.h"
#include "vcl/ImageFiles.h"
#include "vcl/Picture.h"

namespace {

// Drives real forms with Qt mouse and key events and reads back captions, geometry, focus and
// grabbed pixels. The fixture gives each of its tests a new, active brochure at entry 0; the
// arrows and thumbnails change the entry, and ExpectShowing checks that number, header and topmost
// picture agree with the kServices reference. Pictures stay enlarged once shown, so state builds
// up within a test and the order of clicks matters. The bold caption tests need no form, just a
// label drawn on white. The modal test makes its own two forms and must queue WhenActive before
// the click that opens the brochure, because that click blocks until the brochure closes.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Where an enlarged picture lies, in the coordinates of the picture layer: x 8 to 432, y 8 to 320.
// Enlarged pictures share this one rectangle and so cover each other.
const QRect kEnlarged(8, 8, 425, 313);

class BrochureWindowTest : public testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so the tests may rely on a shown
    // and active form. Being active matters for the checks of QApplication::focusWidget(), which
    // is null while no window of the application has the focus.
    void SetUp() override
    {
        form = MakeForm<TForm3>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Steps to the next higher entry, from 10 round to 1; Down goes the other way, from 1 round to
    // 10. Both also leave the starting 0: Up to 1, Down to 10.
    void Up() { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); }
    void Down() { QTest::mouseClick(form->BitBtn2, Qt::LeftButton); }
    // Entries count from 1 and the catalogue from 0, so entry 5 reads row 4, whose picture is
    // Image6. The entry must be 1 to 10.
    TImage* Picture(int entry) const { return form->Control<TImage>(Q(ServiceCatalogue[entry - 1].picture)); }

    // The entry the header and the top picture show; 0 for none enlarged.
    void ExpectShowing(int entry)
    {
        EXPECT_EQ(form->Edit1->text(), QString::number(entry));
        EXPECT_EQ(form->TntLabel1->Caption(), Q(kServices[entry - 1].title));
        EXPECT_EQ(form->TntLabel3->Caption(), Q(kServices[entry - 1].subtitle));
        // The two header labels keep their left edges whatever the length of the new captions.
        EXPECT_EQ(form->TntLabel1->x(), 460);
        EXPECT_EQ(form->TntLabel3->x(), 463);
        TImage* picture = Picture(entry);
        EXPECT_EQ(picture->geometry(), kEnlarged);
        EXPECT_TRUE(picture->isVisible());
        // Geometry alone can't tell which picture the user sees, since earlier ones stay enlarged
        // at the same place. The point (200, 150) lies inside kEnlarged, so childAt gives the one
        // in front.
        EXPECT_EQ(form->GraphicLayer()->childAt(200, 150), picture);  // on top of the picture layer
    }

    std::unique_ptr<TForm3> form;
};

TEST_F(BrochureWindowTest, FirstShowingHasThumbnailsAndEntryOnesHeader)
{
    EXPECT_EQ(form->windowTitle(), "Resume");
    // The hidden number starts at 0 although the header already shows entry 1's texts; this is
    // what lets the first Up land on 1 and not on 2.
    EXPECT_EQ(form->Edit1->text(), "0");
    EXPECT_FALSE(form->Edit1->isVisible());
    EXPECT_TRUE(form->Edit1->isReadOnly());
    EXPECT_EQ(form->TntLabel1->Caption(), Q(kServices[0].title));
    EXPECT_EQ(form->TntLabel3->Caption(), "( Belt conveyor )");
    // the layout's captions, exactly the brochure's (every yeh and blank)
    for (const TServiceReference& row : kServices) {
        TImage* picture = form->Control<TImage>(Q(row.picture));
        // Two columns of five, 56 pixels from one row to the next. Number 7 is in the second
        // column at x 200, and (7 - 1) % 5 = 1 puts it at y 8 + 56 = 64; number 5 is the last of
        // the first column, at y 232.
        const QPoint thumbnail(row.number <= 5 ? 8 : 200, 8 + 56 * ((row.number - 1) % 5));
        EXPECT_EQ(picture->geometry(), QRect(thumbnail, QSize(49, 41))) << row.number;
        EXPECT_EQ(form->Control<TLabel>(Q(row.titleLabel))->Caption(), Q(row.title));
        EXPECT_EQ(form->Control<TLabel>(Q(row.subtitleLabel))->Caption(), Q(row.subtitle));
    }
    EXPECT_EQ(QApplication::focusWidget(), form->BitBtn1);
    EXPECT_EQ(form->BitBtn1->Caption(), " ");
}

TEST_F(BrochureWindowTest, DownFirstShowsEntryTenAndUpFirstShowsEntryOne)
{
    Down();
    ExpectShowing(10);
    EXPECT_EQ(form->TntLabel3->Caption(), "( 3D Drawing )");
    EXPECT_EQ(form->TntLabel1->Caption(), QString::fromUtf8("طراحي سه بعدی"));

    // A second brochure, because the first has left 0 and could no longer show what Up does as the
    // very first step.
    auto other = MakeForm<TForm3>();
    other->show();
    QTest::mouseClick(other->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(other->Edit1->text(), "1");
    EXPECT_EQ(other->Control<TImage>("Image1")->geometry(), kEnlarged);
}

TEST_F(BrochureWindowTest, ArrowsWrapBothWaysAndNeverRestOnZero)
{
    Up();
    ExpectShowing(1);
    Down();
    ExpectShowing(10);
    Up();
    ExpectShowing(1);
    // Walks the whole ring one step at a time, up to 10 and back to 1, so that a wrong header or a
    // picture left behind shows at the entry where it happens. The last Down then wraps from 1 to
    // 10 without passing through 0.
    for (int entry = 2; entry <= 10; ++entry) {
        Up();
        ExpectShowing(entry);
    }
    for (int entry = 9; entry >= 1; --entry) {
        Down();
        ExpectShowing(entry);
    }
    Down();
    EXPECT_EQ(form->Edit1->text(), "10");
}

TEST_F(BrochureWindowTest, ThumbnailFiveThenUpShowsDucting)
{
    QTest::mouseClick(form->Image6, Qt::LeftButton);
    ExpectShowing(5);
    Up();
    ExpectShowing(6);
    EXPECT_EQ(form->TntLabel3->Caption(), "( Ducting )");
    // Image6 belongs to entry 5. Stepping on raises entry 6's picture over it and does not shrink
    // it back to a thumbnail.
    EXPECT_EQ(form->Image6->geometry(), kEnlarged);  // stays enlarged beneath
}

// Every thumbnail, clicked: its own entry number, header and enlargement.
struct ThumbnailRow {
    // The control's object name, used to find the picture and also as the name of the test case,
    // so it must be unique in a table and hold no blanks.
    const char* picture;
    int entry;
    const char* subtitle;
};

// The brochure fixture supplies the form and WithParamInterface the row, so SetUp runs anew for
// each row and no click carries over to the next one.
class ThumbnailTest : public BrochureWindowTest, public testing::WithParamInterface<ThumbnailRow> {};

TEST_P(ThumbnailTest, ClickShowsItsOwnEntry)
{
    const ThumbnailRow& row = GetParam();
    QTest::mouseClick(form->Control<TImage>(row.picture), Qt::LeftButton);
    EXPECT_EQ(form->Edit1->text(), QString::number(row.entry));
    // Compared with the text written out in the table, while ExpectShowing compares with
    // kServices: a mistake in that reference would show here.
    EXPECT_EQ(form->TntLabel3->Caption(), row.subtitle);
    EXPECT_EQ(form->Control<TImage>(row.picture)->geometry(), kEnlarged);
    ExpectShowing(row.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbnailTest,
    testing::Values(ThumbnailRow{"Image1", 1, "( Belt conveyor )"}, ThumbnailRow{"Image3", 2, "( Screw Conveyor )"},
                    ThumbnailRow{"Image4", 3, "( Bucket elevator )"}, ThumbnailRow{"Image5", 4, "( Drag Chain )"},
                    ThumbnailRow{"Image6", 5, "( Bin silo )"}, ThumbnailRow{"Image7", 6, "( Ducting )"},
                    ThumbnailRow{"Image8", 7, "( Steel Structure )"}, ThumbnailRow{"Image9", 8, "( Lubrication )"},
                    ThumbnailRow{"Image10", 9, "VT_RTi_UT_MT"}, ThumbnailRow{"Image11", 10, "( 3D Drawing )"}),
    [](const auto& info) { return std::string(info.param.picture); });

TEST_F(BrochureWindowTest, ClickOnTheEnlargedPictureChangesNothing)
{
    // Leaves entry 5's picture enlarged beneath entry 6's, so a click that changed the stacking
    // order would bring up a different picture.
    QTest::mouseClick(form->Image6, Qt::LeftButton);
    Up();
    const QImage before = form->grab().toImage();
    // The point is relative to Image7, which is 425 x 313 by now, so the click hits well inside it
    // and far outside its old 49 x 41 thumbnail.
    QTest::mouseClick(form->Image7, Qt::LeftButton, {}, QPoint(200, 150));
    ExpectShowing(6);
    EXPECT_EQ(form->grab().toImage(), before);
}

TEST_F(BrochureWindowTest, TabMovesBetweenTheArrowsAndEnterOrSpaceSteps)
{
    // The expected entries follow from the steps: Space 0 to 1, Return 1 to 2, then Enter on the
    // other arrow 2 to 1. Tab from that arrow comes back to the first, so the focus goes round
    // between the two.
    QTest::keyClick(form->BitBtn1, Qt::Key_Space);
    ExpectShowing(1);
    QTest::keyClick(form->BitBtn1, Qt::Key_Return);
    ExpectShowing(2);
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->BitBtn2);
    QTest::keyClick(form->BitBtn2, Qt::Key_Enter);
    ExpectShowing(1);
    QTest::keyClick(form->BitBtn2, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->BitBtn1);
}

// A keyboard user sees where Space will act from the first showing on.
TEST_F(BrochureWindowTest, FirstShowingDrawsTheFocusFrameOnTheUpArrow)
{
    ASSERT_EQ(QApplication::focusWidget(), form->BitBtn1);
    const QImage focused = form->BitBtn1->grab().toImage();
    // Moves the focus off the arrow before the second grab, so the two images show the same button
    // with and without it.
    form->BitBtn2->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = form->BitBtn1->grab().toImage();
    EXPECT_NE(focused, unfocused);
}

// Closed and shown again, the window gives the focus back to the control
// that had it, and draws its focus frame as at the first showing.
TEST_F(BrochureWindowTest, NextShowingDrawsTheFocusFrameOnTheControlThatHadIt)
{
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->BitBtn2);
    // Taken before closing, as the reference for the later showing; the button's focus came from
    // the Tab key here.
    const QImage focused = form->BitBtn2->grab().toImage();
    form->close();
    ASSERT_FALSE(form->isVisible());
    form->show();
    // The focus returns with the activation, so checking before the window is active could find no
    // focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->BitBtn2);
    EXPECT_EQ(form->BitBtn2->grab().toImage(), focused);
}

// Bold captions look bold whatever faces the installed fonts provide: the
// caption inks clearly more than the same caption in the regular weight.
struct BoldRow {
    // Names the test case, where blanks are not allowed; the family with its blanks is kept apart
    // in the next field.
    const char* name;
    const char* family;
    int height;
    qreal ratio = 1;  // the screen's device pixel ratio the fonts are made for
};

class BoldCaptionTest : public testing::TestWithParam<BoldRow> {};

// Measures how dark a caption comes out: a white pixel adds 0, a black one 1, and a grey of 127
// adds 128 / 255, about 0.5. Summing in this way counts antialiased edges by their share, where
// counting dark pixels would depend on a threshold.
double Ink(const TFontStyle& style, const QString& caption, qreal ratio)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    // Anything but a white ground would itself count as ink and blur the difference between the
    // weights.
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    // The parent owns the label and deletes it when it goes out of scope.
    auto* label = new TLabel(&parent);
    label->SetFontStyle(style);
    label->SetScreenRatio(ratio);
    label->SetCaption(caption);
    label->ensurePolished();
    // The label's size is read after font, ratio and caption are set; the 4 spare pixels each way
    // keep the image a little larger than the label.
    parent.resize(label->size() + QSize(4, 4));
    const QImage image = parent.grab().toImage();
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += (255 - qGray(image.pixel(x, y))) / 255.0;
    }
    return ink;
}

TEST_P(BoldCaptionTest, BoldInksMoreThanRegular)
{
    const BoldRow& row = GetParam();
    TFontStyle style;
    style.name = row.family;
    style.height = row.height;
    style.color = Qt::black;
    const double regular = Ink(style, "( Belt conveyor )", row.ratio);
    style.bold = true;
    const double bold = Ink(style, "( Belt conveyor )", row.ratio);
    // The bound is relative, because the amount of ink depends on the face, height and ratio: a
    // regular caption of 200 asks for more than 250 in bold. The message names the family actually
    // found, which may differ from the one asked for.
    EXPECT_GT(bold, 1.25 * regular) << ResolvedFamily(row.family).toStdString() << ": " << bold << " vs " << regular;
}

INSTANTIATE_TEST_SUITE_P(Table, BoldCaptionTest,
                         testing::Values(BoldRow{"Tahoma11", "Tahoma", 11}, BoldRow{"MSSansSerif11", "MS Sans Serif", 11},
                                         BoldRow{"MSSansSerif11At2", "MS Sans Serif", 11, 2},
                                         BoldRow{"TimesNewRoman15", "Times New Roman", 15},
                                         BoldRow{"TimesNewRoman16", "Times New Roman", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrochureWindowTest, ArrowButtonsAndTitlesAreReadable)
{
    const auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    EXPECT_EQ(name(form->BitBtn1), "Next service");
    EXPECT_EQ(name(form->BitBtn2), "Previous service");
    EXPECT_EQ(name(form->Control<TLabel>("TntLabel31")), QString::fromUtf8("طراحي سه بعدی"));
    EXPECT_EQ(name(form->Control<TLabel>("TntLabel30")), "VT_RTi_UT_MT");
    EXPECT_EQ(name(form->Label2), QString::fromUtf8("مدیر طراحی: آ. نمونه"));
    // The thumbnail takes clicks, so a screen reader has to hear of it as a button, not as a mere
    // picture.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Image11)->role(), QAccessible::Button);
}

TEST_F(BrochureWindowTest, ScrollRangeReachesTheFarthestControls)
{
    for (QWidget* w : form->GraphicLayer()->findChildren<QWidget*>()) {
        if (w != form->Image2) {
            // QRect::right() is x + width - 1, so 1 is added to get the edge: a control at x 535
            // that is 49 wide ends at 584, just within the range. Image2 is left out because it is
            // the background and grows with the window.
            EXPECT_LE(w->geometry().right() + 1, 584) << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
    EXPECT_EQ(form->ScrollRange(), QSize(584, 388));
    form->resize(300, 200);
    // Lets the pending layout and scroll bar events run before the sizes are read.
    QTest::qWait(10);
    QScrollArea* scroller = form->findChild<QScrollArea*>();
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(form->Canvas()->size(), QSize(584, 388));
    EXPECT_EQ(form->Image2->size(), QSize(584, 388));  // the background fills the range

    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    const QPoint moved = form->BitBtn1->mapTo(form.get(), QPoint(0, 0));
    // Scrolled to the end, a control sits at its unscrolled x less the scroll value: with a
    // maximum of 300, 442 becomes 142. The maximum is read from the bar because it depends on the
    // width the vertical bar takes up. The next check shows that Image13 moves by the same amount.
    EXPECT_EQ(moved.x(), 442 - scroller->horizontalScrollBar()->maximum());
    EXPECT_EQ(form->Image13->mapTo(form.get(), QPoint(0, 0)).x(), 472 - scroller->horizontalScrollBar()->maximum());

    form->resize(800, 600);
    QTest::qWait(10);
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    // With more room than the range needs, the background follows the window and no longer the 584
    // x 388 range.
    EXPECT_EQ(form->Image2->size(), QSize(800, 600));
    const QImage window = form->grab().toImage();
    // The grab is in device pixels while the points below are in logical ones: at a ratio of 2,
    // (700, 100) is read at (1400, 200).
    const qreal r = window.devicePixelRatio();
    const QColor face = form->Canvas()->palette().color(QPalette::Window);
    EXPECT_EQ(QColor(window.pixel((QPointF(700, 100) * r).toPoint())), face);  // right of the 684 x 459 picture
    EXPECT_EQ(QColor(window.pixel((QPointF(100, 500) * r).toPoint())), face);  // below it
    // Past the scroll range's 584 but within the picture's 684, so here the picture itself must be
    // drawn, not the plain face colour.
    EXPECT_NE(QColor(window.pixel((QPointF(600, 20) * r).toPoint())), face);
}

// The sample pictures as the window shows them, thumbnail and enlarged, are
// the whole decoded picture stretched without smoothing, pixel for pixel.
class SamplePictureTest : public BrochureWindowTest, public testing::WithParamInterface<ThumbnailRow> {};

// Builds the expected image independently of TImage. A QPainter without the SmoothPixmapTransform
// hint picks source pixels without blending them, which is what makes an exact comparison
// possible.
QImage StretchedReference(const QString& path, const QSize& size)
{
    const QImage whole = LoadPicture(path);
    QImage expected(size, QImage::Format_RGB32);
    QPainter painter(&expected);
    painter.drawImage(QRect(QPoint(0, 0), size), whole);
    return expected;
}

TEST_P(SamplePictureTest, ShownAsTheWholePictureStretched)
{
    // At another ratio the grab would have more pixels than the reference, which is made at the
    // logical size.
    if (form->devicePixelRatioF() != 1) GTEST_SKIP() << "compares renderings at a ratio of 1";
    TImage* picture = form->Control<TImage>(GetParam().picture);
    // Padded to two digits: entry 1 gives ":/pictures/entry01_". The directory part is 11
    // characters long, so mid(11) leaves "entry01_" and the filter becomes "entry01_*.jpg".
    const QString path = QString(":/pictures/entry%1_").arg(GetParam().entry, 2, 10, QChar('0'));
    QString file;
    for (const QString& name : QDir(":/pictures").entryList({path.mid(11) + "*.jpg"})) {
        // Names with an @ are Qt's variants for high pixel ratios, such as @2x; the reference has
        // to come from the plain picture.
        if (!name.contains('@')) file = ":/pictures/" + name;
    }
    ASSERT_FALSE(file.isEmpty());
    // QImage's comparison also looks at the format, so the grab is converted to the reference's
    // RGB32 first.
    EXPECT_EQ(picture->grab().toImage().convertToFormat(QImage::Format_RGB32),
              StretchedReference(file, QSize(49, 41)));
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(picture->grab().toImage().convertToFormat(QImage::Format_RGB32),
              StretchedReference(file, kEnlarged.size()));
}

// The first and last entries and one from between; the subtitles fill the row but this test does
// not read them.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplePictureTest,
    testing::Values(ThumbnailRow{"Image1", 1, "( Belt conveyor )"}, ThumbnailRow{"Image6", 5, "( Bin silo )"},
                    ThumbnailRow{"Image11", 10, "( 3D Drawing )"}),
    [](const auto& info) { return std::string(info.param.picture); });

// Shown from the calculator's "KOLDAN" button: modal, hidden by closing,
// and found again as it was left.
// Runs then once window is shown and the application has taken it as the
// active window, from inside the modal loop that showing it starts; then
// closes it. (isActiveWindow() may already hold while the window system's
// activation is still on its way to the application, as on Windows.)
void WhenActive(QWidget* window, const std::function<void()>& then)
{
    // The timer fires in the event loop that the modal showing runs, so this must be called before
    // the showing starts. The callback may refer to the caller's locals, since the blocking click
    // does not return before the window is closed.
    QTimer::singleShot(0, [window, then] {
        if (QTest::qWaitFor([window] { return window->isVisible() && QApplication::activeWindow() == window; },
                            10000)) {
            then();
        }
        // Closes even when the wait has failed: otherwise the modal loop would go on and the test
        // would hang instead of failing.
        window->close();
    });
}

TEST(BrochureModalTest, OpensModallyAndKeepsItsStateBetweenShowings)
{
    auto main = MakeForm<TForm1>();
    auto brochure = MakeForm<TForm3>();
    // The form gets a plain pointer; the brochure stays owned by this test and outlives both
    // showings.
    main->Brochure = brochure.get();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));

    // These start at values that fail the checks below, so a callback that never ran cannot pass
    // for success.
    bool modal = false;
    bool calcBlocked = false;
    QWindow* transientParent = nullptr;
    WhenActive(brochure.get(), [&] {
        modal = QApplication::activeModalWidget() == brochure.get() && brochure->isVisible();
        transientParent = brochure->windowHandle()->transientParent();
        // the calculator takes no input: a click through the window system is refused
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, main->BitBtn1->mapTo(main.get(), QPoint(20, 20)));
        // Label7 keeps its "******" until BitBtn1 takes effect; the same button gives " 0.0 kg" at
        // the end of the test, which shows that the click here was really held back.
        calcBlocked = main->Label7->Caption() == "******";
        // Leaves a state unlike the first showing's: entry 5, then 6, both pictures enlarged, and
        // the focus on the second arrow.
        QTest::mouseClick(brochure->Image6, Qt::LeftButton);
        QTest::mouseClick(brochure->BitBtn1, Qt::LeftButton);
        brochure->BitBtn2->setFocus(Qt::TabFocusReason);
    });
    QTest::mouseClick(main->BitBtn2, Qt::LeftButton);  // returns when the brochure is closed
    EXPECT_TRUE(modal);
    EXPECT_EQ(transientParent, main->windowHandle());  // stays above the calculator, minimised with it
    EXPECT_TRUE(calcBlocked);
    EXPECT_FALSE(brochure->isVisible());

    QString entry;
    QString subtitle;
    bool stillEnlarged = false;
    QWidget* focus = nullptr;
    WhenActive(brochure.get(), [&] {
        entry = brochure->Edit1->text();
        subtitle = brochure->TntLabel3->Caption();
        stillEnlarged = brochure->Image6->geometry() == kEnlarged && brochure->Image7->geometry() == kEnlarged;
        // Read while the brochure is still open, since closing it moves the focus away.
        focus = QApplication::focusWidget();
    });
    QTest::mouseClick(main->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(entry, "6");
    EXPECT_EQ(subtitle, "( Ducting )");
    EXPECT_TRUE(stillEnlarged);
    EXPECT_EQ(focus, brochure->BitBtn2);

    QTest::mouseClick(main->BitBtn1, Qt::LeftButton);  // the calculator is usable again
    EXPECT_EQ(main->Label7->Caption(), " 0.0 kg");
}

}  // namespace
