// Application start-up, the look shared by all windows, handler dispatch and
// the error box.
#include "Application.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QTimer>

#ifdef SHAFT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "Controls.h"
#include "ErrorBox.h"
#include "Graphics.h"

namespace {

// Pictures that switch something are buttons to assistive technology; the
// others are graphics. Asked each time: handlers are bound after creation.
class TAccessibleImage : public QAccessibleWidget {
public:
    explicit TAccessibleImage(TImage* image) : QAccessibleWidget(image, QAccessible::Graphic) {}
    QAccessible::Role role() const override
    {
        return static_cast<TImage*>(widget())->Clickable() ? QAccessible::Button : QAccessible::Graphic;
    }
};

// The radio buttons do their own exclusivity, which Qt's accessible button
// would report as a check box; they are radio buttons, checked or not.
class TAccessibleRadioButton : public QAccessibleWidget {
public:
    explicit TAccessibleRadioButton(TRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    TRadioButton* button() const { return static_cast<TRadioButton*>(widget()); }
};

// The program as screen readers name it: its own name, not the application
// id that names its windows' class.
class TAccessibleProgram : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return static_cast<TApplication*>(qApp)->DisplayName();
        return QAccessibleApplication::text(t);
    }
};

// The error box is an alert whose description is its message, so a screen
// reader speaks the message as the box opens.
class TAccessibleErrorBox : public QAccessibleWidget {
public:
    explicit TAccessibleErrorBox(TErrorBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description) return static_cast<TErrorBox*>(widget())->Text();
        if (t == QAccessible::Name) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TApplication") && !static_cast<TApplication*>(object)->DisplayName().isEmpty()) {
        return new TAccessibleProgram;
    }
    if (!object->isWidgetType()) return nullptr;
    if (className == QLatin1String("TErrorBox")) return new TAccessibleErrorBox(static_cast<TErrorBox*>(object));
    if (className == QLatin1String("TImage")) return new TAccessibleImage(static_cast<TImage*>(object));
    if (className == QLatin1String("TRadioButton")) {
        return new TAccessibleRadioButton(static_cast<TRadioButton*>(object));
    }
    return nullptr;
}

QPalette ClassicPalette()
{
    QPalette p;
    const QColor face(240, 240, 240);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(109, 109, 109));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(109, 109, 109));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(109, 109, 109));
    return p;
}

}  // namespace

// Qt reads the system's font configuration (its files and caches) when the
// first font is made; read here first, it costs the window thread nothing.
// Reading it twice at once is safe, only slower: Qt asks no font before the
// constructor has waited for the reader.
std::jthread TApplication::ReadFontConfiguration()
{
#ifdef SHAFT_HAVE_FONTCONFIG
    return std::jthread([] { FcInit(); });
#else
    return {};
#endif
}

TApplication::TApplication(int& argc, char** argv) : TApplication(argc, argv, ReadFontConfiguration()) {}

TApplication::TApplication(int& argc, char** argv, std::jthread fontConfiguration) : QApplication(argc, argv)
{
    setStyle(QStyleFactory::create("Fusion"));
    setPalette(ClassicPalette());
    QAccessible::installFactory(AccessibleFactory);
    title_ = TitleFromExecutable(applicationFilePath().isEmpty() ? QString::fromLocal8Bit(argv[0])
                                                                 : applicationFilePath());
    std::vector<int> sizes{128, 96, 64, 48, 32};
    // High-density screens show the icon at up to twice those sizes.
    if (devicePixelRatio() > 1) sizes.insert(sizes.end(), {256, 192});
    // Decoded on a second thread while the first window is made; read as PNG
    // outright: no image plugin is asked to recognise them.
    iconPictures_ = std::async(std::launch::async, [sizes] {
        std::vector<QImage> pictures;
        for (int size : sizes) pictures.emplace_back(QString(":/pictures/app_icon_%1.png").arg(size), "PNG");
        return pictures;
    });
    ReadDecimalSeparator();
    if (fontConfiguration.joinable()) fontConfiguration.join();
}

TApplication::~TApplication()
{
    for (std::jthread& worker : pictureWorkers_) {
        worker.request_stop();  // closed while decoding: the picture at hand is finished, no more
    }
    WaitForPictures();
    forms_.clear();  // windows go before the application object
}

const QIcon& TApplication::WindowIcon()
{
    if (iconPictures_.valid()) {
        for (const QImage& picture : iconPictures_.get()) icon_.addPixmap(QPixmap::fromImage(picture));
        setWindowIcon(icon_);
    }
    return icon_;
}

void TApplication::WaitForPictures()
{
    for (std::jthread& worker : pictureWorkers_) {
        if (worker.joinable()) worker.join();
    }
}

void TApplication::DecodeOnWorker(std::vector<TPictureJob> jobs)
{
    if (jobs.empty()) return;
    // Largest pictures first: each whole decode is let go once its copies
    // are made, so the most memory is held while the fewest copies exist.
    std::stable_sort(jobs.begin(), jobs.end(), [](const TPictureJob& a, const TPictureJob& b) {
        return a.picture.EncodedSize() > b.picture.EncodedSize();
    });
    // The worker touches no widget: it decodes into the pictures, which the
    // window thread finds done (or waits for) when it first draws them.
    pictureWorkers_.emplace_back([jobs = std::move(jobs)](const std::stop_token& stop) {
        for (const TPictureJob& job : jobs) {
            if (stop.stop_requested()) return;
            try {
                job.Run();
            } catch (const std::exception&) {
                // left undecoded: drawing it meets the same error on the window thread
            }
        }
    });
}

QString TApplication::TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + '.';
    return message;
}

namespace {

// Runs its work once, after the watched widget's first paint has finished.
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWidget* watched, std::function<void()> work) : QObject(watched), work_(std::move(work))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && work_) {
            watched->removeEventFilter(this);
            // once the paint has been flushed and what was queued meanwhile is done
            QTimer::singleShot(0, this, std::exchange(work_, {}));
        }
        return false;
    }

private:
    std::function<void()> work_;
};

}  // namespace

// The main window is shown first; the other windows are made ready (fonts,
// measured captions, native window) once it has painted, when nobody can
// see them yet.
int TApplication::Run()
{
    if (mainForm_ == nullptr) return 0;
    new TAfterFirstPaint(mainForm_->Canvas(), [this] {
        std::vector<TPictureJob> jobs;
        for (const auto& form : forms_) {
            if (form.get() == mainForm_) continue;
            for (TPictureJob& job : form->Prepare()) jobs.push_back(std::move(job));
        }
        DecodeOnWorker(std::move(jobs));
    });
    mainForm_->show();
    return exec();
}

void TApplication::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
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
    WindowIcon();
    // The box belongs to the window it blocks: it stays above it and goes
    // with it when that window is minimised.
    {
        TErrorBox box(title_, ErrorBoxText(QString::fromUtf8(error.what())), WindowToBlock());
        box.exec();
    }
    // The style keeps a picture of each box's button under a key of the box's
    // own palette, which no later box shares: let them go with the box, or
    // every box would keep its pictures to the end of the run.
    QPixmapCache::clear();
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
