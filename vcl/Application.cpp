// Application start-up, handler dispatch, the error box and the backstop.
#include "Application.h"

#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include "ErrorBox.h"
#include "Look.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <cwchar>

namespace {

// Windows tells each top-level window that the user changed the regional
// settings with WM_SETTINGCHANGE and the section name "intl". Qt asks the
// system for the decimal separator each time, so a locale-change event is
// all the program needs to read it again.
class TRegionalSettingsWatch final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG") return false;
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message == WM_SETTINGCHANGE && msg.lParam != 0 &&
            std::wcscmp(reinterpret_cast<const wchar_t*>(msg.lParam), L"intl") == 0) {
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LocaleChange));
        }
        return false;
    }
};

}  // namespace
#endif

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
#ifdef SIGPIPE
    // A display server that goes away mid-write must end the program through
    // Qt's own handling (the connection's error, exit code 1), not by the
    // signal a write to the broken connection raises.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    ApplyClassicLook(*this);
    InstallAccessibility();
    title_ = TitleFromExecutable(applicationFilePath().isEmpty() ? QString::fromLocal8Bit(argv[0])
                                                                 : applicationFilePath());
    ReadDecimalSeparator();
#ifdef Q_OS_WIN
    regionalSettingsWatch_ = std::make_unique<TRegionalSettingsWatch>();
    installNativeEventFilter(regionalSettingsWatch_.get());
#endif
}

TApplication::~TApplication() = default;

QString TApplication::TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::ErrorBoxText(QString message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.') message += u'.';  // in place: a message may be megabytes
    return message;
}

int TApplication::Run()
{
    if (mainForm_.isNull()) return 0;
    mainForm_->show();
    return exec();
}

void TApplication::MainFormClosed() { QCoreApplication::quit(); }

void TApplication::OutOfMemory()
{
    std::fputs("shaft-weight: out of memory\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

namespace {

QtMessageHandler qtHandler = nullptr;

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error")) ||
        message.startsWith(QLatin1String("QThread::start: Failed to create thread"))) {
        TApplication::OutOfMemory();
    }
    qtHandler(type, context, message);
    if (type == QtFatalMsg) std::_Exit(EXIT_FAILURE);
}

}  // namespace

void TApplication::EnsureRoomToStart(std::size_t bytes)
{
#ifdef Q_OS_LINUX
    // Reserved, never touched: it counts against the limit and costs nothing.
    void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) OutOfMemory();
    munmap(room, bytes);
#else
    Q_UNUSED(bytes);
#endif
}

void TApplication::EndOnQtFailures() { qtHandler = qInstallMessageHandler(HandleQtMessage); }

void TApplication::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

QWidget* TApplication::WindowToBlock() const
{
    if (QWidget* modal = activeModalWidget()) return modal;
    if (QWidget* active = activeWindow()) return active;
    return mainForm_;
}

void TApplication::ShowException(const std::exception& error)
{
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    // The box belongs to the window it blocks: it stays above it and goes
    // with it when that window is minimised.
    {
        // one stop icon for every box (see TErrorBox)
        if (stopIcon_.isNull()) stopIcon_ = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        TErrorBox box(title_, ErrorBoxText(QString::fromUtf8(error.what())), WindowToBlock(), stopIcon_);
        box.exec();
    }
    emit ErrorBoxClosed();
}

namespace {

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The backstop: handlers' errors are caught in Dispatch, so nothing should
// arrive here. An error that does must not unwind through Qt. From user
// input it gets the error box (one at a time); from a paint or any other
// event it opens none, since a failing paint would stack boxes without end.
bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    const QEvent::Type type = event->type();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    } catch (const std::exception& error) {
        if (IsInputEvent(type) && !inBackstopBox_) {
            inBackstopBox_ = true;
            ShowException(error);
            inBackstopBox_ = false;
        } else {
            qWarning("shaft-weight: error in event %d: %s", static_cast<int>(type), error.what());
        }
        return false;
    }
}

char32_t TApplication::SeparatorFromLocale(const QString& decimalPoint)
{
    const QList<uint> separator = decimalPoint.toUcs4();
    return separator.size() == 1 ? static_cast<char32_t>(separator.front()) : U'.';
}

void TApplication::ReadDecimalSeparator()
{
    SetDecimalSeparator(SeparatorFromLocale(QLocale::system().decimalPoint()));
}
