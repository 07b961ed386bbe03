// The component layer on its own: application title and error-box text,
// the locale's separator, the layout reader's errors, every embedded
// picture, bad JPEG data, fonts, and the application's start and end.
#ifdef __linux__
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QAccessible>
#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QDir>
#include <QResource>
#include <QFile>
#include <QPainter>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QClipboard>
#include <QTextDocument>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include "WindowTest.h"
#include "tests/ErrorTextRows.h"
#include "tests/RowName.h"
#include "ui/Program.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "vcl/Controls.h"
#include "vcl/ErrorBox.h"
#include "vcl/Fonts.h"
#include "vcl/Icon.h"
#include "vcl/ImageFiles.h"
#include "vcl/Picture.h"
#include "vcl/Jpeg.h"
#include "vcl/Look.h"

namespace {

struct TextRow {
    const char* input;
    const char* output;
};

class TitleTest : public testing::TestWithParam<TextRow> {};

TEST_P(TitleTest, FromExecutableName)
{
    EXPECT_EQ(TApplication::TitleFromExecutable(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleTest,
                         testing::Values(TextRow{"SHAFT.EXE", "Shaft"}, TextRow{"weight.exe", "weight"},
                                         TextRow{"/usr/bin/shaft-weight", "shaft-weight"},
                                         TextRow{"/opt/Shaft.Weight.bin", "Shaft"}, TextRow{"X", "X"}),
                         [](const auto& info) { return RowName(info.param.input); });

class ErrorBoxTextTest : public testing::TestWithParam<TErrorTextRow> {};

TEST_P(ErrorBoxTextTest, FullStopAfterACharacterAboveIt)
{
    EXPECT_EQ(TApplication::ErrorBoxText(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTextTest, testing::ValuesIn(kErrorTextRows),
                         [](const auto& info) { return RowName(info.param.message); });

TEST(DecimalSeparatorTest, OneCharacterOrFullStop)
{
    EXPECT_EQ(TApplication::SeparatorFromLocale(","), U',');
    EXPECT_EQ(TApplication::SeparatorFromLocale(QString::fromUtf8("\xD9\xAB")), U'\u066B');
    EXPECT_EQ(TApplication::SeparatorFromLocale(""), U'.');
    EXPECT_EQ(TApplication::SeparatorFromLocale(",."), U'.');
}

TEST(DecimalSeparatorTest, ReadAgainWhenTheLocaleChanges)
{
    App().SetDecimalSeparator(U'x');
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&App(), &change);
    EXPECT_EQ(App().DecimalSeparator(), TApplication::SeparatorFromLocale(QLocale::system().decimalPoint()));
}

#ifdef _WIN32
// The regional settings changed as the Control Panel changes them: the
// setting written, then the program's windows told with WM_SETTINGCHANGE
// "intl". The separator is read again without a restart.
TEST(DecimalSeparatorTest, ReadAgainWhenWindowsTellsOfChangedRegionalSettings)
{
    wchar_t before[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before, 8), 0);
    const auto change = [](const wchar_t* separator) {
        EXPECT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator));
        QWidget window;
        window.show();
        SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_SETTINGCHANGE, 0,
                     reinterpret_cast<LPARAM>(L"intl"));
        QCoreApplication::sendPostedEvents();
    };
    change(L"#");
    EXPECT_EQ(App().DecimalSeparator(), U'#');
    change(before);
    EXPECT_EQ(App().DecimalSeparator(), static_cast<char32_t>(before[0]));
}
#endif

// The error box's text area with the line ends a field can hold and lines
// long enough to be cut: what it shows, read back from its document, is the
// message, and a part selected there is copied as the message has it.
struct MessageViewRow {
    const char* name;
    QString message;
    QString part;  // found once in the box, selected and copied
};

class MessageViewTest : public testing::TestWithParam<MessageViewRow> {};

TEST_P(MessageViewTest, ShowsTheMessageAndCopiesTheSelectedPartExactly)
{
    TMessageView view(GetParam().message, nullptr);
    EXPECT_EQ(view.Shown(), GetParam().message);
    const QTextCursor found = view.document()->find(GetParam().part);
    ASSERT_FALSE(found.isNull());
    view.setTextCursor(found);
    QGuiApplication::clipboard()->clear();
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageViewTest,
    testing::Values(MessageViewRow{"AfterACrLf", "'ab\r\ncd ef' is not a valid integer value.", "cd ef"},
                    MessageViewRow{"AfterALoneCrAndALf", "'a\rb\nc d' is not a valid integer value.", "c d"},
                    MessageViewRow{"AfterACut", QString(5000, QChar('9')) + " tail", "tail"},
                    MessageViewRow{"AfterCrLfsAndCuts",
                                   QString(5000, QChar('9')) + "\r\n" + QString(9000, QChar('8')) + "\r\nend", "end"},
                    MessageViewRow{"ALineSeparatorAndNoBreakSpace",
                                   QString::fromUtf8("a\u2028b\u00A0c\r\nd"), "d"}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit box with a text past TEdit::kLongText, drawn and clicked from the
// piece around its caret, against Qt's own line edit holding a few hundred
// characters of the same text: the same pixels, and the same caret and
// selection, counted from the end.
// Where a box's caret is, counted from the end, and what it has selected.
struct TCaret {
    int fromEnd;
    QString selected;
    bool operator==(const TCaret&) const = default;
};

void PrintTo(const TCaret& caret, std::ostream* out)
{
    *out << caret.fromEnd << " from the end, \"" << caret.selected.toStdString() << "\" selected";
}

class LongEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QFont font = MakeForm<TForm1>()->Edit1->font();  // as the program's boxes draw
        edit->setFont(font);
        reference->setFont(font);
        window.resize(340, 40);
        edit->setGeometry(10, 10, 150, 21);
        reference->setGeometry(180, 10, 150, 21);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The long text in the edit box, the short one in Qt's, each ending the same.
    void Fill(const QString& unit)
    {
        edit->setText(unit.repeated(3 * TEdit::kLongText / unit.size()));
        reference->setText(unit.repeated(300 / unit.size()));
    }
    // What each box gives, run on each with the focus in it (a box that
    // loses the focus loses its selection).
    template <class T>
    std::pair<T, T> Both(const std::function<T(QLineEdit*)>& act)
    {
        edit->setFocus(Qt::MouseFocusReason);
        T first = act(edit);
        reference->setFocus(Qt::MouseFocusReason);
        return {first, act(reference)};
    }
    static TCaret Caret(const QLineEdit* box)
    {
        return {static_cast<int>(box->text().size()) - box->cursorPosition(), box->selectedText()};
    }

    QWidget window;
    TEdit* edit = new TEdit(&window);
    QLineEdit* reference = new QLineEdit(&window);
};

struct LongEditRow {
    const char* name;
    QString unit;
    std::function<void(QLineEdit*)> act;
};

class LongEditLookTest : public LongEditTest, public testing::WithParamInterface<LongEditRow> {};

// The glyphs hinted to whole device pixels: where an advance is a fraction
// of a pixel (Persian, or any text at 125 % and 200 %), a piece begins a
// fraction of a pixel away from where the whole line has that character, and
// its glyphs are smoothed a little differently.
TEST_P(LongEditLookTest, ShowsWhatQtShowsOfTheSameText)
{
    QFont font = edit->font();
    font.setHintingPreference(QFont::PreferFullHinting);
    edit->setFont(font);
    reference->setFont(font);
    Fill(GetParam().unit);
    const auto [long_, short_] = Both<QImage>([](QLineEdit* box) {
        GetParam().act(box);
        return box->grab().toImage();
    });
    EXPECT_EQ(long_, short_);
}

const auto kEnd = [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_End); };
// The end in sight, as a click finds it: Qt scrolls a line edit as it paints.
const auto kEndShown = [](QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_End);
    (void)box->grab();
};
const auto kHome = [](QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home);
};
const QString kPersian = QString::fromUtf8("\u0633\u0644\u0627\u0645 \u06F1\u06F2 ");

INSTANTIATE_TEST_SUITE_P(
    Table, LongEditLookTest,
    testing::Values(LongEditRow{"DigitsCaretAtTheEnd", "7", kEnd}, LongEditRow{"DigitsCaretAtTheStart", "7", kHome},
                    LongEditRow{"DigitsCaretMovedBackInSight", "7",
                                [](QLineEdit* box) {
                                    kEnd(box);
                                    for (int i = 0; i < 6; ++i) QTest::keyClick(box, Qt::Key_Left);
                                }},
                    LongEditRow{"DigitsCaretMovedBackOutOfSight", "7",
                                [](QLineEdit* box) {
                                    kEnd(box);
                                    for (int i = 0; i < 60; ++i) QTest::keyClick(box, Qt::Key_Left);
                                }},
                    LongEditRow{"DigitsCaretOutOfSightAndBackToTheEnd", "7",
                                [](QLineEdit* box) {
                                    kEnd(box);
                                    for (int i = 0; i < 60; ++i) QTest::keyClick(box, Qt::Key_Left);
                                    (void)box->grab();
                                    kEnd(box);
                                }},
                    LongEditRow{"WordsAllSelected", "12 ab ", [](QLineEdit* box) { box->selectAll(); }},
                    LongEditRow{"WordsEndSelectedByShiftLeft", "12 ab ",
                                [](QLineEdit* box) {
                                    kEnd(box);
                                    for (int i = 0; i < 9; ++i) QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
                                }},
                    LongEditRow{"PersianCaretAtTheEnd", kPersian, kEnd},
                    LongEditRow{"PersianCaretAtTheStart", kPersian, kHome},
                    LongEditRow{"NotFocused", "7",
                                [](QLineEdit* box) {
                                    kEnd(box);
                                    box->clearFocus();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LongEditTest, ClicksPlaceTheCaretWhereQtPlacesIt)
{
    Fill("12 ab ");
    for (const int x : {6, 40, 77, 141}) {
        const auto [long_, short_] = Both<TCaret>([x](QLineEdit* box) {
            kEndShown(box);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, 10));
            return Caret(box);
        });
        EXPECT_EQ(long_, short_) << "click at " << x;
        EXPECT_TRUE(long_.selected.isEmpty());
    }
}

TEST_F(LongEditTest, ShiftClickAndDragSelectAsQtDoes)
{
    Fill("12 ab ");
    const auto shiftClicked = Both<TCaret>([](QLineEdit* box) {
        kEndShown(box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 10));
        return Caret(box);
    });
    EXPECT_EQ(shiftClicked.first, shiftClicked.second);
    EXPECT_FALSE(shiftClicked.first.selected.isEmpty());

    const auto dragged = Both<TCaret>([](QLineEdit* box) {
        kEndShown(box);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(120, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(25, 10), box->mapToGlobal(QPointF(25, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(25, 10));
        return Caret(box);
    });
    EXPECT_EQ(dragged.first, dragged.second);
    EXPECT_FALSE(dragged.first.selected.isEmpty());
}

TEST_F(LongEditTest, DoubleClickSelectsTheWordAndATripleClickAll)
{
    Fill("12 abc ");
    const auto [long_, short_] = Both<TCaret>([](QLineEdit* box) {
        kEndShown(box);
        QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(75, 10));
        return Caret(box);
    });
    EXPECT_EQ(long_, short_);
    EXPECT_FALSE(long_.selected.isEmpty());

    edit->setFocus(Qt::MouseFocusReason);
    kEndShown(edit);
    QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(75, 10));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(LongEditTest, CaretBlinks)
{
    Fill("7");
    edit->setFocus(Qt::MouseFocusReason);
    kEnd(edit);
    const QImage lit = edit->grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->grab().toImage() != lit; }, 3000)) << "the caret never went out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->grab().toImage() == lit; }, 3000)) << "the caret never came back";
    edit->clearFocus();
    EXPECT_NE(edit->grab().toImage(), lit);
}

// An unbroken text is one word, as Qt reads it: a double click takes all of
// it, far past the piece that is laid out.
TEST_F(LongEditTest, DoubleClickInAMegabyteOfDigitsSelectsItAll)
{
    const QString digits(1 << 20, QChar('9'));
    edit->setText(digits);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(edit->selectedText().size(), digits.size());
}

// A form with one handler, for the layout reader's errors.
class TProbeForm : public TForm {
public:
    TProbeForm(TApplication& app, const QString& path) : TForm(app, path) {}
    int clicks = 0;
    void Image1Click() { ++clicks; }

protected:
    THandler Handler(const QString& name) override
    {
        static constexpr THandlerRow<TProbeForm> table[] = {{"Image1Click", &TProbeForm::Image1Click}};
        return HandlerFrom(this, table, name);
    }
};

std::string LoadError(const QByteArray& controlsJson)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("layout.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"name": "Probe", "caption": "Probe", "clientWidth": 100, "clientHeight": 100, "controls": [)" +
               controlsJson + "]}");
    file.close();
    TProbeForm form(App(), path);
    try {
        form.Load();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(FormReaderTest, FailsLoudlyOnWhatItDoesNotKnow)
{
    EXPECT_EQ(LoadError(R"({"kind": "TImage", "name": "Image1", "events": {"OnClick": "Image1Click"}})"), "");
    EXPECT_EQ(LoadError(R"({"kind": "TGauge", "name": "Gauge1"})"), "Probe.Gauge1: unknown kind TGauge");
    EXPECT_EQ(LoadError(R"({"kind": "TLabel", "name": "Label1", "colour": "clRed"})"),
              "Probe.Label1: unknown property colour");
    // a label sizes itself to its text and takes no size, and only pictures fill the client area
    for (const char* ignored : {"width", "height", "autoSize", "align"}) {
        EXPECT_EQ(LoadError(QByteArray(R"({"kind": "TLabel", "name": "Label1", ")") + ignored + R"(": 1})"),
                  std::string("Probe.Label1: unknown property ") + ignored);
    }
    EXPECT_EQ(LoadError(R"({"kind": "TImage", "name": "Image1", "events": {"OnClick": "Image2Click"}})"),
              "Probe: no handler Image2Click");
    EXPECT_EQ(LoadError(R"({"kind": "TBevel", "name": "Bevel1", "shape": "bsTopLine", "style": "bsRaised",
                             "events": {"OnClick": "Image1Click"}})"),
              "Probe.Bevel1: unknown property events");
    EXPECT_EQ(LoadError(R"({"kind": "TEdit", "name": "Edit1", "tabOrder": 0, "events": {"OnClick": "Image1Click"}})"),
              "Edit1 has no event OnClick");
    EXPECT_EQ(LoadError(R"({"kind": "TEdit", "name": "Edit1"})"), "Probe.Edit1: a windowed control needs a tabOrder");
    EXPECT_EQ(LoadError(R"({"kind": "TImage", "name": "Image1", "picture": ":/pictures/none.bmp"})"),
              "picture not found: :/pictures/none.bmp");
}

TEST(FormReaderTest, BindsEventsByHandlerName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("layout.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"name": "Probe", "clientWidth": 100, "clientHeight": 100, "controls": [
        {"kind": "TImage", "name": "Image1", "left": 10, "top": 10, "width": 20, "height": 20,
         "events": {"OnClick": "Image1Click"}}]})");
    file.close();
    TProbeForm form(App(), path);
    form.Load();
    form.show();
    QTest::mouseClick(form.Control<TImage>("Image1"), Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1);
}

// Errors that reach the event loop outside a handler: from input they get
// one error box, from painting none (a failing paint would stack boxes).
class TThrowingWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { throw std::runtime_error("paint failed"); }
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("press failed"); }
};

TEST(ApplicationTest, StrayErrorsGetABoxFromInputOnlyNeverFromPainting)
{
    TThrowingWidget widget;
    widget.resize(50, 50);
    const TBoxSeen painted = CatchErrorBox([&] {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.repaint();
    });
    EXPECT_FALSE(painted.shown);
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.setFocus();
    const TBoxSeen pressed = CatchErrorBox([&] { QTest::keyClick(&widget, Qt::Key_A); });
    EXPECT_TRUE(pressed.shown);
    EXPECT_EQ(pressed.text, "press failed.");
}

// Memory running out in a handler ends the program with a message, rather
// than opening an error box with no memory left to make it.
class TOutOfMemoryWidget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::bad_alloc(); }
};

TEST(ApplicationDeathTest, OutOfMemoryFromAKeyEndsTheProgramWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TOutOfMemoryWidget widget;
            widget.setFocusPolicy(Qt::StrongFocus);
            widget.show();
            widget.setFocus();
            QTest::keyClick(&widget, Qt::Key_A);
            std::exit(2);
        },
        testing::ExitedWithCode(1), "shaft-weight: out of memory");
}

// Qt tells of a thread it could not start only by a warning, and then waits
// for the thread's work for good: scaling a large picture smoothly, as
// drawing one does, splits the work over Qt's thread pool. With too little
// address space left for a thread's stack, the program ends as out of memory
// instead of hanging. Each case runs in a fresh process of its own.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
long MappedBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').first().toLong() * 1024;
    }
    return -1;
}

// Scales a 4 MB picture to a quarter with room for the result but not for a
// thread's stack (8 MB); exits 2 when it cannot set that up, else 3 or 4.
// Waiting for good, it is ended by SIGALRM.
[[noreturn]] void ScaleWithoutRoomForAThread()
{
    alarm(20);
    TApplication::EndOnQtFailures();
    const QImage picture(1024, 1024, QImage::Format_RGB32);
    const long mapped = MappedBytes();
    const rlimit limit{static_cast<rlim_t>(mapped + (6 << 20)), RLIM_INFINITY};
    if (mapped < 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
    const QImage scaled = picture.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::exit(scaled.isNull() ? 3 : 4);
}

TEST(ApplicationDeathTest, AThreadQtCannotStartEndsTheProgramAsOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ScaleWithoutRoomForAThread(), testing::ExitedWithCode(1), "shaft-weight: out of memory");
}

// Before Qt starts, the program makes sure the address space it may still
// map has the room its windows need; where it has not, it ends as out of
// memory at once rather than running out in the middle of Qt's connection
// to the display. Each case sets a limit just above what the process maps.
[[noreturn]] void AskForRoomUnderALimit(long room, long limitAbove)
{
    const long mapped = MappedBytes();
    const rlimit limit{static_cast<rlim_t>(mapped + limitAbove), RLIM_INFINITY};
    if (mapped < 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
    TApplication::EnsureRoomToStart(static_cast<std::size_t>(room));
    std::exit(3);
}

TEST(ApplicationDeathTest, StartsOnlyWithRoomForTheWindows)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long kRoom = 64 << 20;
    EXPECT_EXIT(AskForRoomUnderALimit(kRoom, kRoom / 2), testing::ExitedWithCode(1), "shaft-weight: out of memory");
    EXPECT_EXIT(AskForRoomUnderALimit(kRoom, kRoom + (32 << 20)), testing::ExitedWithCode(3), "");
}
#endif

// A fatal error in Qt (no display platform it can load, say) ends the program
// with Qt's message and status 1, not with an abort and a core dump. Qt
// prints the message where it prints all of them: on standard error, and on
// Windows, for a program without a console, to the debugger's output.
TEST(ApplicationDeathTest, AFatalQtErrorEndsTheProgramWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef _WIN32
    const char* printed = "";
#else
    const char* printed = "no platform for the test";
#endif
    EXPECT_EXIT(
        {
            TApplication::EndOnQtFailures();
            qFatal("no platform for the test");
        },
        testing::ExitedWithCode(1), printed);
}

// Screen readers name the program by its name for people, whatever its
// application name, and speak the error box as an alert with its message.
TEST(ApplicationTest, ScreenReadersHearTheProgramsNameAndTheErrorAsAnAlert)
{
    const QString programName = ProgramName();
    SetProgramName(App(), "Shaft Weight");
    QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->text(QAccessible::Name), "Shaft Weight");
    SetProgramName(App(), programName);

    const TBoxSeen box =
        CatchErrorBox([] { App().ShowException(std::runtime_error("'78x0' is not a valid integer value")); });
    EXPECT_EQ(box.accessibleRole, QAccessible::AlertMessage);
    EXPECT_EQ(box.accessibleDescription, "'78x0' is not a valid integer value.");
}

// Each error box is freed when it closes: a run of boxes leaves the heap in
// use where it was. The first boxes are let go before measuring, since they
// fill the caches every box shares (fonts, the stop icon, styles).
TEST(ApplicationTest, ErrorBoxesAreFreedWhenTheyClose)
{
#ifndef __linux__
    GTEST_SKIP() << "the heap in use is read from glibc's allocator";
#else
    const auto showBoxes = [](int count) {
        for (int i = 0; i < count; ++i) {
            CatchErrorBox([] { App().ShowException(std::runtime_error("'78x0' is not a valid integer value")); });
        }
    };
    showBoxes(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const size_t before = mallinfo2().uordblks;
    showBoxes(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const size_t after = mallinfo2().uordblks;
    const double perBox = (static_cast<double>(after) - static_cast<double>(before)) / 200;
    EXPECT_LT(perBox, 1024) << "bytes kept per box";
#endif
}

struct PictureRow {
    const char* path;
    int width;
    int height;
    QRgb key;  // bottom-left colour of keyed pictures; 0 when not keyed
};

class PictureTest : public testing::TestWithParam<PictureRow> {};

// Each picture and its rendering at twice the size for high-density screens
// (NAME@2x.EXT): the same format and key colour, exactly twice the size.
TEST_P(PictureTest, DecodesAtItsSizeWithItsKeyColour)
{
    const PictureRow& row = GetParam();
    const QString path = row.path;
    const qsizetype dot = path.lastIndexOf('.');
    const QString doublePath = path.left(dot) + "@2x" + path.mid(dot);
    for (const auto& [file, scale] : {std::pair{path, 1}, std::pair{doublePath, 2}}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        const QImage picture = LoadPicture(file);
        EXPECT_EQ(picture.size(), QSize(row.width, row.height) * scale);
        if (row.key != 0) {
            EXPECT_EQ(picture.pixel(0, picture.height() - 1) | 0xFF000000u, row.key);
        }
        if (file.endsWith(".bmp")) {
            QFile bmp(file);
            ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
            const QByteArray header = bmp.read(30);
            EXPECT_EQ(header.left(2), "BM");
            EXPECT_EQ(static_cast<int>(header[28]), 32);  // bits per pixel: stored as drawn
            // keyed exactly where the key colour is, as Qt's own reader sees it
            const QImage reference(file, "BMP");
            EXPECT_EQ(picture.hasAlphaChannel(), row.key != 0);
            EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), reference.convertToFormat(QImage::Format_ARGB32));
            // sized from its header, exactly as read
            if (scale == 1) {
                EXPECT_EQ(TPicture(file).StoredSize(), picture.size());
            }
        }
    }
}

// Every bitmap of the resources is used where it lies in the program's
// file: its rows start on a word, and reading it copies nothing.
TEST(PictureTest, BitmapsAreDrawnWhereTheyLie)
{
    int checked = 0;
    for (const QString& folder : {QString(":/pictures"), QString(":/pictures/shown")}) {
        for (const QString& name : QDir(folder).entryList({"*.bmp"})) {
            const QString path = folder + '/' + name;
            const QResource resource(path);
            ASSERT_TRUE(resource.isValid()) << path.toStdString();
            const QImage picture = LoadPicture(path);
            const auto* first = reinterpret_cast<const uchar*>(resource.data());
            EXPECT_GE(picture.constBits(), first) << path.toStdString();
            EXPECT_LT(picture.constBits(), first + resource.size()) << path.toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 48);  // 14 pictures and 10 thumbnails, each at 1 and 2
}

// The sample pictures' thumbnails are rendered ahead of time: each copy is
// the whole picture drawn stretched without smoothing, pixel for pixel, at
// 1 and at 2, as drawing it into the thumbnail's box makes it.
TEST(PictureTest, ThumbnailsRenderedAheadAreTheWholePictureStretched)
{
    const QStringList names = QDir(":/pictures").entryList({"entry*.jpg"});
    int checked = 0;
    for (const QString& name : names) {
        if (name.contains('@')) continue;
        const QString path = ":/pictures/" + name;
        for (const int ratio : {1, 2}) {
            SCOPED_TRACE((name + " at " + QString::number(ratio)).toStdString());
            QImage whole = LoadPicture(ratio == 1 ? path : DoubleSizePath(path));
            whole.setDevicePixelRatio(ratio);
            QImage expected(QSize(49, 41) * ratio, QImage::Format_RGB32);
            expected.setDevicePixelRatio(ratio);
            QPainter painter(&expected);
            painter.drawImage(QRect(0, 0, 49, 41), whole);
            painter.end();
            const QString ahead = ShownCopyPath(path, QSize(49, 41), ratio);
            ASSERT_TRUE(QFile::exists(ahead)) << ahead.toStdString();
            EXPECT_EQ(LoadPicture(ahead), expected);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 20);
}

// The calculator sizes these from their headers at start-up.
TEST(PictureTest, CalculatorsSelfSizingPicturesAreSizedWithoutDecoding)
{
    for (const char* file : {":/pictures/tube_out_thk.bmp", ":/pictures/tube_out_in.bmp",
                             ":/pictures/ring_inside_dia.bmp", ":/pictures/ring_thickness.bmp", ":/pictures/logo.bmp",
                             ":/pictures/maker_name.bmp"}) {
        const TPicture picture(file);
        EXPECT_EQ(picture.StoredSize(), LoadPicture(file).size()) << file;
    }
    EXPECT_FALSE(TPicture(":/pictures/entry01_belt_conveyor.jpg").StoredSize().isValid());
}

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kCyan = 0xFF00FFFF;
constexpr QRgb kNavy = 0xFF000080;

INSTANTIATE_TEST_SUITE_P(
    Table, PictureTest,
    testing::Values(PictureRow{":/pictures/form1_background.bmp", 792, 597, 0},
                    PictureRow{":/pictures/tube_out_thk.bmp", 275, 130, kBlack},
                    PictureRow{":/pictures/tube_out_in.bmp", 275, 130, kBlack},
                    PictureRow{":/pictures/ring_inside_dia.bmp", 72, 60, kBlack},
                    PictureRow{":/pictures/ring_thickness.bmp", 77, 71, kBlack},
                    PictureRow{":/pictures/logo.bmp", 48, 48, kWhite},
                    PictureRow{":/pictures/maker_name.bmp", 239, 30, kCyan},
                    PictureRow{":/pictures/calc_glyph.bmp", 32, 32, kWhite},
                    PictureRow{":/pictures/globe_glyph.bmp", 32, 32, kWhite},
                    PictureRow{":/pictures/brochure_background.bmp", 684, 459, 0},
                    PictureRow{":/pictures/contact_banner.bmp", 509, 50, kNavy},
                    PictureRow{":/pictures/industries.bmp", 112, 182, kNavy},
                    PictureRow{":/pictures/arrow_up.bmp", 28, 28, kWhite},
                    PictureRow{":/pictures/arrow_down.bmp", 28, 28, kWhite},
                    PictureRow{":/pictures/entry01_belt_conveyor.jpg", 609, 429, 0},
                    PictureRow{":/pictures/entry02_screw_conveyor.jpg", 555, 392, 0},
                    PictureRow{":/pictures/entry03_bucket_elevator.jpg", 552, 389, 0},
                    PictureRow{":/pictures/entry04_drag_chain.jpg", 551, 387, 0},
                    PictureRow{":/pictures/entry05_silo.jpg", 619, 438, 0},
                    PictureRow{":/pictures/entry06_ducting.jpg", 493, 346, 0},
                    PictureRow{":/pictures/entry07_steel_structure.jpg", 486, 363, 0},
                    PictureRow{":/pictures/entry08_training_class.jpg", 461, 346, 0},
                    PictureRow{":/pictures/entry09_welded_piping.jpg", 471, 353, 0},
                    PictureRow{":/pictures/entry10_3d_plant.jpg", 971, 665, 0}),
    [](const auto& info) { return RowName(QString(info.param.path).mid(11).toStdString()); });

TEST(PictureTest, IconHasEverySize)
{
    for (int size : {256, 192, 128, 96, 64, 48, 32}) {
        const QImage icon(QString(":/pictures/app_icon_%1.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
    }
}

TEST(JpegTest, PixelsMatchAnIndependentDecoder)
{
    QFile file(":/pictures/entry07_steel_structure.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (!QImageReader::supportedImageFormats().contains("jpg")) {
        GTEST_SKIP() << "this Qt is built without its JPEG reader (the Windows build)";
    }
    QImage reference;
    ASSERT_TRUE(reference.loadFromData(bytes, "JPG"));  // Qt's own JPEG reader
    EXPECT_EQ(TJPEGImage::Load(bytes), reference.convertToFormat(QImage::Format_RGB32));
}

QByteArray Silo()
{
    QFile file(":/pictures/entry05_silo.jpg");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every 7th byte from 2 XOR 0x5A. Byte 2 is the 0xFF of the JFIF APP0
// marker, so libjpeg skips 18 bytes (a warning) to the quantization table
// at 20; its length's low byte, 23, now reads 0x19, and 25 bytes cannot
// hold the 65 of an 8-bit table.
QByteArray ScrambleHeader(QByteArray jpeg)
{
    EXPECT_EQ(jpeg.mid(18, 6).toHex(), "0000ffdb0043") << "the picture no longer starts with APP0 then DQT";
    for (qsizetype i = 2; i < 400; i += 7) jpeg[i] = static_cast<char>(jpeg[i] ^ 0x5A);
    return jpeg;
}

// The baseline frame header (SOF0) gets a height of 0.
QByteArray ZeroFrameHeight(QByteArray jpeg)
{
    qsizetype at = 2;
    while (at + 8 < jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xFF) {
        if (static_cast<uchar>(jpeg[at + 1]) == 0xC0) {
            jpeg[at + 5] = jpeg[at + 6] = 0;
            return jpeg;
        }
        at += 2 + (static_cast<uchar>(jpeg[at + 2]) << 8 | static_cast<uchar>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no SOF0";
    return jpeg;
}

// 64 zero bytes in the middle of the coded picture data: zeros never form a
// marker, so only the Huffman decoding goes wrong there.
QByteArray ZeroScanData(QByteArray jpeg)
{
    for (qsizetype i = jpeg.size() / 2; i < jpeg.size() / 2 + 64; ++i) jpeg[i] = 0;
    return jpeg;
}

struct DamageRow {
    const char* name;
    QByteArray (*damage)(QByteArray);
    const char* error;  // nullptr: the whole picture comes back
};

class DamagedJpegTest : public testing::TestWithParam<DamageRow> {};

// A damaged header is an EJPEGError carrying libjpeg's own message; damaged
// or missing picture data is only a warning to libjpeg, which fills in what
// it cannot decode: the picture keeps its size and its rows above the damage.
TEST_P(DamagedJpegTest, FailsWithLibjpegsMessageOrDecodesAtFullSize)
{
    const QByteArray intact = Silo();
    ASSERT_FALSE(intact.isEmpty());
    const QByteArray damaged = GetParam().damage(intact);
    if (GetParam().error != nullptr) {
        try {
            TJPEGImage::Load(damaged);
            ADD_FAILURE() << "decoded";
        } catch (const EJPEGError& e) {
            EXPECT_STREQ(e.what(), GetParam().error);
        }
        return;
    }
    const QImage image = TJPEGImage::Load(damaged);
    const QImage reference = TJPEGImage::Load(intact);
    ASSERT_EQ(image.size(), QSize(619, 438));
    EXPECT_EQ(image.copy(0, 0, 619, 16), reference.copy(0, 0, 619, 16));
    EXPECT_NE(image, reference);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJpegTest,
    testing::Values(
        DamageRow{"Empty", [](QByteArray) { return QByteArray(); }, "JPEG error: empty picture"},
        DamageRow{"NotAPicture", [](QByteArray) { return QByteArray("not a picture at all"); },
                  "JPEG error: Not a JPEG file: starts with 0x6e 0x6f"},
        // the source's end brings a made-up end-of-image marker before any frame
        DamageRow{"CutInsideTheQuantizationTable", [](QByteArray jpeg) { return jpeg.left(40); },
                  "JPEG error: JPEG datastream contains no image"},
        DamageRow{"HeaderScrambled", ScrambleHeader, "JPEG error: Bogus marker length"},
        DamageRow{"FrameHeightZero", ZeroFrameHeight, "JPEG error: Empty JPEG image (DNL not supported)"},
        DamageRow{"CutInHalf", [](QByteArray jpeg) { return jpeg.left(jpeg.size() / 2); }, nullptr},
        DamageRow{"ScanDataZeroedInTheMiddle", ZeroScanData, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontTest, NamedFontsResolveToTheSystemsFontsOrCloseSubstitutes)
{
    EXPECT_EQ(ResolvedFamily("Titr"), "Titr");
    EXPECT_EQ(ResolvedFamily("Tahoma"), "Tahoma");
    EXPECT_EQ(ResolvedFamily("MS Sans Serif"), "MS Sans Serif");
#ifdef _WIN32
    EXPECT_EQ(ResolvedFamily("Times New Roman"), "Times New Roman");
#else
    EXPECT_EQ(ResolvedFamily("Times New Roman"), "Liberation Serif");
#endif
}

// Area of the outlines of "lo" in a face, in square pixels: how heavy its
// strokes are.
double OutlineArea(const QRawFont& face)
{
    double area = 0;
    for (const quint32 glyph : face.glyphIndexesForString(QStringLiteral("lo"))) {
        for (const QPolygonF& polygon : face.pathForGlyph(glyph).toFillPolygons()) {
            double twice = 0;
            for (qsizetype i = 0; i < polygon.size(); ++i) {
                twice += polygon[i].x() * polygon[(i + 1) % polygon.size()].y() -
                         polygon[(i + 1) % polygon.size()].x() * polygon[i].y();
            }
            area += std::abs(twice) / 2;
        }
    }
    return area;
}

struct BoldRow {
    const char* family;
    qreal ratio;
    bool twice;
};

class BoldTest : public testing::TestWithParam<BoldRow> {};

// Bold is drawn twice exactly where the face has no bold that looks bold:
// a bitmap face, or a bold face whose outlines cover less than 1.2 times
// the regular face's, measured here.
TEST_P(BoldTest, DrawnTwiceWhereTheBoldFaceIsNoHeavier)
{
    QFont font = MakeFont({GetParam().family, 13, true, false, Qt::black}, GetParam().ratio);
    EXPECT_EQ(BoldDrawnTwice(font), GetParam().twice);
    const QRawFont bold = QRawFont::fromFont(font);
    font.setBold(false);
    const QRawFont regular = QRawFont::fromFont(font);
    const bool bitmap = !QFontDatabase::isScalable(bold.familyName(), bold.styleName());
    const bool singleFace = bold.styleName() == regular.styleName();
    const bool noHeavier = !singleFace && OutlineArea(bold) < 1.2 * OutlineArea(regular);
    EXPECT_EQ(bitmap || noHeavier, GetParam().twice) << bold.familyName().toStdString();
}

// Debian's Tahoma (Wine's) has a bold face with the regular outlines;
// Windows' own has a heavy one.
#ifdef _WIN32
constexpr bool kTahomaBoldIsRegular = false;
#else
constexpr bool kTahomaBoldIsRegular = true;
#endif

INSTANTIATE_TEST_SUITE_P(Table, BoldTest,
                         testing::Values(BoldRow{"MS Sans Serif", 1, true}, BoldRow{"MS Sans Serif", 2, false},
                                         BoldRow{"Tahoma", 1, kTahomaBoldIsRegular}, BoldRow{"Titr", 1, false},
                                         BoldRow{"Times New Roman", 1, false}),
                         [](const auto& info) {
                             return RowName(info.param.family) + "_at_" + std::to_string(int(info.param.ratio));
                         });

// The error box shows a NUL of the typed text as U+2400: some installed
// family draws it, for the font fallback to find.
TEST(FontTest, TheSignForNulHasAGlyph)
{
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(std::any_of(families.begin(), families.end(), [](const QString& family) {
        return QRawFont::fromFont(QFont(family)).supportsCharacter(U'\u2400');
    }));
}

TEST(ApplicationTest, FirstFormIsMainBrochureStaysHiddenClosingMainEnds)
{
    const TProgram program(App());
    TForm1* form1 = program.Form1.get();
    TForm3* form3 = program.Form3.get();
    EXPECT_EQ(App().MainForm(), form1);
    bool mainShown = false;
    bool brochureHidden = false;
    QTimer::singleShot(0, [&] {
        mainShown = form1->isVisible();
        brochureHidden = !form3->isVisible();
        form1->close();
    });
    EXPECT_EQ(App().Run(), 0);
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(brochureHidden);
    EXPECT_EQ(form1->pos(), QPoint(192, 114));
    for (const TForm* form : {static_cast<TForm*>(form1), static_cast<TForm*>(form3)}) {
        EXPECT_FALSE(form->windowIcon().isNull()) << form->objectName().toStdString();
        EXPECT_EQ(form->windowIcon().cacheKey(), App().windowIcon().cacheKey()) << form->objectName().toStdString();
    }
}

}  // namespace

