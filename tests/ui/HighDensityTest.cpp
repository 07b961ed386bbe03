// Both windows at the screen's device pixel ratio. The suite runs once per
// test entry: at 100 %, at 200 % (Qt's scale factor) and on a 1366 x 768
// laptop screen at 125 %; the expectations follow the ratio the process
// runs at. The layout stays in logical pixels at every ratio, pictures come
// from their renderings at twice the size above 1 (read only when painted
// there), stretched pictures stay unsmoothed, bitmap-only fonts give way to
// their scalable stand-in away from 1, and each window lies within the
// screen, moved only as far as needed.
#include <QScreen>
#include <QTest>

#include "WindowTest.h"
#include "ui/Program.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "vcl/WindowFrame.h"
#include "vcl/Fonts.h"
#include "vcl/Icon.h"
#include "vcl/ImageFiles.h"
#include "vcl/Picture.h"

namespace {

qreal Ratio() { return qApp->devicePixelRatio(); }

bool WholeRatio() { return Ratio() == qRound(Ratio()); }

// The picture file drawn at the process's ratio.
QImage RenderingFile(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return LoadPicture(":/pictures/" + (Ratio() > 1 ? name.left(dot) + "@2x" + name.mid(dot) : name));
}

// The device pixels a control of a shown window was painted with.
QImage Painted(TForm& form, QWidget* control)
{
    const QImage window = form.grab().toImage();
    const int r = qRound(window.devicePixelRatio());
    const QRect place(control->mapTo(&form, QPoint(0, 0)) * r, control->size() * r);
    return window.copy(place);
}

// ---- keeping a window on the screen

struct FitRow {
    const char* name;
    QRect frame;
    QRect available;
    QPoint expected;
};

class FitOnScreenTest : public testing::TestWithParam<FitRow> {};

TEST_P(FitOnScreenTest, MovesJustEnoughNeverResizes)
{
    EXPECT_EQ(FitOnScreen(GetParam().frame, GetParam().available), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitOnScreenTest,
    testing::Values(FitRow{"FitsAndKeepsItsPlace", {192, 114, 346, 443}, {0, 0, 1920, 1080}, {192, 114}},
                    FitRow{"BrochureOnALaptopAt125", {360, 251, 598, 425}, {0, 0, 1093, 614}, {360, 189}},
                    FitRow{"PastTheRightEdge", {900, 100, 300, 200}, {0, 0, 1024, 768}, {724, 100}},
                    FitRow{"PastTheRightAndBottomEdges", {900, 700, 300, 200}, {0, 0, 1024, 768}, {724, 568}},
                    FitRow{"AboveAndLeftOfAnAreaBelowAPanel", {-50, -20, 300, 200}, {0, 30, 1024, 738}, {0, 30}},
                    FitRow{"LeftOfASecondScreensArea", {1900, 100, 598, 425}, {1920, 0, 1280, 1024}, {1920, 100}},
                    FitRow{"ExactlyTheAreasSize", {5, 5, 1093, 614}, {0, 0, 1093, 614}, {0, 0}},
                    FitRow{"LargerThanTheArea", {100, 100, 1200, 900}, {0, 0, 1093, 614}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClientRow {
    const char* name;
    QMargins frame;  // left, top, right, bottom as the window system reports them
    QRect available;
    QSize client;
};

class ClientSizeForTest : public testing::TestWithParam<ClientRow> {};

// The brochure asks for an outer size of 598 x 425; its layout was made with
// a client area of 590 x 391. Only margins that can be a frame's count, and
// the client never takes more than the screen leaves.
TEST_P(ClientSizeForTest, OuterSizeLessTheFrameWithinTheArea)
{
    EXPECT_EQ(ClientSizeFor({598, 425}, GetParam().frame, GetParam().available, {590, 391}), GetParam().client);
}

const QRect kFullHd(0, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Table, ClientSizeForTest,
    testing::Values(ClientRow{"OpenboxAt1", {1, 20, 1, 5}, kFullHd, {596, 400}},
                    ClientRow{"FluxboxAt1", {1, 20, 1, 4}, kFullHd, {596, 401}},
                    ClientRow{"TitleBarDrawnByQtOnWayland", {3, 30, 3, 3}, kFullHd, {592, 392}},
                    ClientRow{"NoFrameReported", {0, 0, 0, 0}, kFullHd, {590, 391}},
                    ClientRow{"TheWindowsOwnSizeAsNegativeMargins", {-590, -391, 0, 0}, kFullHd, {590, 391}},
                    ClientRow{"OneSideNegative", {-1, 20, 1, 5}, kFullHd, {590, 391}},
                    ClientRow{"AsWideAsTheWindow", {300, 20, 298, 5}, kFullHd, {590, 391}},
                    ClientRow{"AsHighAsTheWindow", {1, 65535, 1, 5}, kFullHd, {590, 391}},
                    ClientRow{"LaptopAt125", {1, 20, 1, 5}, {0, 0, 1093, 614}, {596, 400}},
                    ClientRow{"SmallScreenAt2", {1, 20, 1, 5}, {0, 0, 640, 360}, {596, 335}},
                    ClientRow{"SmallScreenNoFrameReported", {}, {0, 0, 640, 360}, {590, 360}},
                    ClientRow{"ScreenSmallerThanTheFrame", {1, 20, 1, 5}, {0, 0, 1, 10}, {1, 1}},
                    ClientRow{"NoScreen", {1, 20, 1, 5}, QRect(), {596, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementRow {
    const char* form;
    QPoint layout;  // the outer position the layout gives
};

class WindowPlacementTest : public testing::TestWithParam<PlacementRow> {};

TEST_P(WindowPlacementTest, LiesWithinTheScreenAtTheLayoutsPlaceOrMovedJustEnough)
{
    const PlacementRow& row = GetParam();
    std::unique_ptr<TForm> form;
    if (QString(row.form) == "Form1") {
        form = MakeForm<TForm1>();
    } else {
        form = MakeForm<TForm3>();
    }
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(20);
    const QRect frame = form->frameGeometry();
    const QRect area = form->screen()->availableGeometry();
    if (QString(row.form) == "Form3") {
        EXPECT_EQ(frame.size(), QSize(598, 425));
    }
    EXPECT_TRUE(area.contains(frame)) << area.width() << "x" << area.height();
    // where the window fits it keeps the layout's position; where it does
    // not, it has moved just enough to reach the area's far edge
    if (row.layout.x() + frame.width() <= area.right() + 1) {
        EXPECT_EQ(form->pos().x(), row.layout.x());
    } else {
        EXPECT_EQ(frame.right(), area.right());
    }
    if (row.layout.y() + frame.height() <= area.bottom() + 1) {
        EXPECT_EQ(form->pos().y(), row.layout.y());
    } else {
        EXPECT_EQ(frame.bottom(), area.bottom());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPlacementTest,
                         testing::Values(PlacementRow{"Form1", {192, 114}}, PlacementRow{"Form3", {360, 251}}),
                         [](const auto& info) { return std::string(info.param.form); });

// ---- the brochure's layout in logical pixels

struct PlaceRow {
    const char* name;
    QRect place;  // empty size: only the position is fixed
};

class BrochureLayoutTest : public testing::TestWithParam<PlaceRow> {};

TEST_P(BrochureLayoutTest, ControlSitsAtItsPlace)
{
    auto form = MakeForm<TForm3>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QWidget* control = form->Control<QWidget>(GetParam().name);
    EXPECT_EQ(control->pos(), GetParam().place.topLeft());
    if (!GetParam().place.size().isEmpty()) {
        EXPECT_EQ(control->size(), GetParam().place.size());
    }
    EXPECT_EQ(form->ScrollRange(), QSize(584, 388));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrochureLayoutTest,
    testing::Values(PlaceRow{"Image1", {8, 8, 49, 41}}, PlaceRow{"Image6", {8, 232, 49, 41}},
                    PlaceRow{"Image7", {200, 8, 49, 41}}, PlaceRow{"Image11", {200, 232, 49, 41}},
                    PlaceRow{"Image12", {61, 342, 509, 46}}, PlaceRow{"Image13", {472, 88, 112, 182}},
                    PlaceRow{"Bevel1", {454, 78, 114, 7}}, PlaceRow{"BitBtn1", {442, 99, 41, 49}},
                    PlaceRow{"BitBtn2", {442, 158, 41, 49}}, PlaceRow{"TntLabel1", {460, 12, 0, 0}},
                    PlaceRow{"TntLabel3", {463, 48, 0, 0}}, PlaceRow{"Label1", {68, 324, 0, 0}},
                    PlaceRow{"Label3", {510, 323, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pictures

struct RenderingRow {
    const char* control;
    const char* file;
    bool keyed;
    int rows = 0;  // logical rows from the top free of other controls; 0: all
};

class PictureRenderingTest : public testing::TestWithParam<RenderingRow> {};

// Every drawn pixel of the rendering for the ratio shows itself, pixel for
// pixel; key-coloured ones show what lies beneath instead.
TEST_P(PictureRenderingTest, PaintedFromTheRenderingForTheRatioWithTheKeyLeftOut)
{
    if (!WholeRatio()) GTEST_SKIP() << "between ratios the double rendering is scaled";
    const RenderingRow& row = GetParam();
    auto form = MakeForm<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QImage painted = Painted(*form, form->Control<QWidget>(row.control));
    const QImage picture = RenderingFile(row.file);
    const QRgb key = picture.pixel(0, picture.height() - 1);
    int drawn = 0;
    int keyedOut = 0;
    const int r = qRound(Ratio());
    const int rows = row.rows == 0 ? picture.height() : row.rows * r;
    for (int y = 0; y < std::min({painted.height(), picture.height(), rows}); ++y) {
        for (int x = 0; x < std::min(painted.width(), picture.width()); ++x) {
            if (row.keyed && picture.pixel(x, y) == key) {
                keyedOut += painted.pixel(x, y) != key;
                ASSERT_NE(painted.pixel(x, y), key) << x << "," << y;
            } else {
                ++drawn;
                ASSERT_EQ(painted.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(drawn, 0);
    if (row.keyed) {
        EXPECT_GT(keyedOut, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PictureRenderingTest,
                         testing::Values(RenderingRow{"Image3", "form1_background.bmp", false, 4},
                                         RenderingRow{"Image10", "logo.bmp", true},
                                         RenderingRow{"Image6", "tube_out_in.bmp", true},
                                         RenderingRow{"Image11", "maker_name.bmp", true}),
                         [](const auto& info) { return std::string(info.param.control); });

// Stretched pictures are scaled without smoothing: each painted pixel is one
// of the rendering's own pixels, at the place nearest-neighbour scaling takes
// it from (give or take one for rounding).
struct StretchRow {
    const char* name;
    const char* clickFirst;  // empty: none
    const char* control;
    const char* file;
};

class StretchTest : public testing::TestWithParam<StretchRow> {};

TEST_P(StretchTest, StretchedPicturesAreNotSmoothed)
{
    if (!WholeRatio()) GTEST_SKIP() << "checked at whole ratios";
    const StretchRow& row = GetParam();
    auto form = MakeForm<TForm3>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    if (*row.clickFirst != 0) QTest::mouseClick(form->Control<QWidget>(row.clickFirst), Qt::LeftButton);
    QTest::qWait(10);
    const QImage painted = Painted(*form, form->Control<QWidget>(row.control));
    const QImage picture = RenderingFile(row.file);
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const int sx = (2 * x + 1) * picture.width() / (2 * painted.width());
            const int sy = (2 * y + 1) * picture.height() / (2 * painted.height());
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint p(std::clamp(sx + dx, 0, picture.width() - 1),
                                   std::clamp(sy + dy, 0, picture.height() - 1));
                    found = painted.pixel(x, y) == picture.pixel(p);
                }
            }
            ASSERT_TRUE(found) << x << "," << y << " of " << painted.width() << "x" << painted.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StretchTest,
    testing::Values(StretchRow{"Thumbnail", "", "Image3", "entry02_screw_conveyor.jpg"},
                    StretchRow{"Enlarged", "Image1", "Image1", "entry01_belt_conveyor.jpg"},
                    StretchRow{"EnlargedPhotograph", "Image9", "Image9", "entry08_training_class.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 1x start-up reads no double rendering: only pictures painted at a
// ratio above 1 read theirs.
TEST(PictureRenderingTest, DoubleSizeReadOnlyWhenPaintedAboveOne)
{
    auto form1 = MakeForm<TForm1>();
    auto form3 = MakeForm<TForm3>();
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    form1->grab();
    for (const TImage* image : form1->findChildren<TImage*>()) {
        EXPECT_EQ(image->Picture().HoldsDoubleSize(), Ratio() > 1 && image->isVisible())
            << image->objectName().toStdString();
    }
    for (const TImage* image : form3->findChildren<TImage*>()) {
        EXPECT_FALSE(image->Picture().HoldsDoubleSize()) << image->objectName().toStdString();
    }
}

// The window system is given every size of the icon as the screen's ratio
// asks for it: each picture exactly once, unchanged, the 256 and 192 px
// ones only above a ratio of 1.
TEST(PictureRenderingTest, WindowIconGivesEachPictureOnceAtTheScreensRatio)
{
    const QIcon icon = MakeIcon(ProgramIconPictures(Ratio()), Ratio());
    std::vector<int> given;
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap picture = icon.pixmap(size, Ratio());
        given.push_back(picture.width());
        const QImage file(QString(":/pictures/app_icon_%1.png").arg(picture.width()));
        EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  file.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << size.width() << " at " << Ratio();
    }
    const std::vector<int> expected = Ratio() > 1 ? std::vector<int>{256, 192, 128, 96, 64, 48, 32}
                                                  : std::vector<int>{128, 96, 64, 48, 32};
    EXPECT_EQ(given, expected);
    // a size between pictures takes the nearest, reduced where it is larger
    EXPECT_EQ(icon.pixmap(QSize(40, 40), 1).size(), QSize(40, 40));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1).size(), QSize(16, 16));
}

// At whole and fractional ratios, each size the icon gives, asked at that
// ratio, is its own picture unchanged: a logical size rounded to whole
// pixels and multiplied back may come out a pixel short (48 px at 1.75 is
// asked as 47).
TEST(PictureRenderingTest, IconAtAnyRatioGivesItsOwnPictures)
{
    const std::vector<int> files{256, 192, 128, 96, 64, 48, 32};
    std::vector<TIconPicture> pictures;
    for (int size : files) pictures.push_back({QString(":/pictures/app_icon_%1.png").arg(size), size});
    for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(ratio);
        const QIcon icon = MakeIcon(pictures, ratio);
        std::vector<int> given;
        for (const QSize& size : icon.availableSizes()) {
            const QImage picture = icon.pixmap(size, ratio).toImage();
            given.push_back(picture.width());
            const QImage file(QString(":/pictures/app_icon_%1.png").arg(picture.width()));
            EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      file.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << size.width();
        }
        EXPECT_EQ(given, files);
    }
}

// ---- fonts

struct FontRow {
    const char* name;
    const char* family;
    qreal ratio;
    const char* drawnWith;
};

class StandInFontTest : public testing::TestWithParam<FontRow> {};

TEST_P(StandInFontTest, BitmapOnlyFamiliesGiveWayAwayFromOne)
{
    TFontStyle style;
    style.name = GetParam().family;
    EXPECT_EQ(QFontInfo(MakeFont(style, GetParam().ratio)).family(), GetParam().drawnWith);
    style.bold = true;
    EXPECT_EQ(QFontInfo(MakeFont(style, GetParam().ratio)).family(), GetParam().drawnWith);
}

// The scalable faces drawn for MS Sans Serif away from 1 and for Times New
// Roman: Windows' own, Liberation's on Debian.
#ifdef _WIN32
constexpr const char* kSansStandIn = "Microsoft Sans Serif";
constexpr const char* kTimes = "Times New Roman";
#else
constexpr const char* kSansStandIn = "Liberation Sans";
constexpr const char* kTimes = "Liberation Serif";
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, StandInFontTest,
    testing::Values(FontRow{"MSSansSerifAt1", "MS Sans Serif", 1, "MS Sans Serif"},
                    FontRow{"MSSansSerifAt125", "MS Sans Serif", 1.25, kSansStandIn},
                    FontRow{"MSSansSerifAt15", "MS Sans Serif", 1.5, kSansStandIn},
                    FontRow{"MSSansSerifAt2", "MS Sans Serif", 2, kSansStandIn},
                    FontRow{"TahomaAt2", "Tahoma", 2, "Tahoma"},
                    FontRow{"TimesNewRomanAt2", "Times New Roman", 2, kTimes},
                    FontRow{"TitrAt2", "Titr", 2, "Titr"}),
    [](const auto& info) { return std::string(info.param.name); });

// The windows' captions and edit boxes in "MS Sans Serif" follow the screen's
// ratio; the bitmap strikes stay where they are exact.
TEST(StandInFontTest, WindowsDrawBitmapOnlyFamiliesAtOneOnly)
{
    const QString expected = Ratio() == 1 ? "MS Sans Serif" : kSansStandIn;
    auto form1 = MakeForm<TForm1>();
    auto form3 = MakeForm<TForm3>();
    form1->show();
    form3->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form3.get()));
    for (const char* name : {"BitBtn2", "Label10", "Label13", "Label14", "Edit3"}) {
        EXPECT_EQ(QFontInfo(form1->Control<QWidget>(name)->font()).family(), expected) << name;
    }
    for (const char* name : {"Label1", "Label3"}) {
        EXPECT_EQ(QFontInfo(form3->Control<QWidget>(name)->font()).family(), expected) << name;
    }
    EXPECT_EQ(QFontInfo(form3->Control<QWidget>("TntLabel3")->font()).family(), "Tahoma");
    // a label keeps the line of the bitmap strike: as tall, and as wide as its text
    auto* kg = form1->Control<TLabel>("Label13");
    EXPECT_GE(kg->height(), 13);
    EXPECT_GE(kg->width(), QFontMetrics(kg->font()).horizontalAdvance(" kg "));
}

}  // namespace
