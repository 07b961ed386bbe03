// Naming the program, its fonts and icon, and making its windows.
#include "Program.h"

#include <QPixmapCache>

#include "vcl/Icon.h"
#include "vcl/Look.h"

namespace {

// How the families the windows ask for are provided.
#ifdef Q_OS_WIN
// Windows has Tahoma, MS Sans Serif (bitmap strikes, with the scalable
// Microsoft Sans Serif of the same design) and Times New Roman of its own;
// Titr is installed beside the program.
const TFontFamily kFontFamilies[] = {
    {"Tahoma", {nullptr, nullptr}, {"Microsoft Sans Serif", "Arial", nullptr}, {nullptr, nullptr}, false},
    {"MS Sans Serif", {nullptr, nullptr}, {"Microsoft Sans Serif", "Tahoma", nullptr},
     {"Microsoft Sans Serif", "Tahoma"}, false},
    {"Times New Roman", {nullptr, nullptr}, {"Georgia", "Arial", nullptr}, {nullptr, nullptr}, false},
    {"Titr", {"titr.ttf", nullptr}, {"Tahoma", "Arial", nullptr}, {nullptr, nullptr}, false},
};
#else
// Tahoma and MS Sans Serif come from Wine's fonts, Times New Roman is
// Liberation Serif's (by fontconfig's own alias), Titr from the FarsiWeb
// fonts. For MS Sans Serif at 11 px, measured against the bitmap strike's
// advances of the windows' captions ("KOLDAN" bold 45, "7850" 24, " kg "
// 18, "m^3" 20, "021-5550 1234" 72, "(A. Nemooneh)" 71, the brochure's
// address line 258): Liberation Sans is within 5 % on every one (47.0,
// 24.4, 17.7, 20.4, 73.9, 74.5, 261.6), Tahoma is off by 16 % on "m^3"
// (23.2) and DejaVu Sans is 12-34 % wider throughout. Wine's Tahoma Bold
// covers the same area as its Regular ("lo" at 11 to 26 px, where
// Liberation Sans Bold and DejaVu Sans Bold cover 1.5 to 1.8 times theirs),
// so its bold is drawn twice instead.
const TFontFamily kFontFamilies[] = {
    {"Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"},
     {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}, true},
    {"MS Sans Serif", {"/usr/share/wine/fonts/ms_sans_serif.ttf", nullptr},
     {"Liberation Sans", "DejaVu Sans", nullptr}, {"Liberation Sans", "Tahoma"}, false},
    {"Times New Roman", {nullptr, nullptr}, {"Liberation Serif", "DejaVu Serif", nullptr}, {nullptr, nullptr}, false},
    {"Titr", {nullptr, nullptr}, {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}, false},
};
#endif

}  // namespace

void SetUpProgram(TApplication& application)
{
    // The style keeps pictures of each error box's button under a key of the
    // box's own palette, which no later box shares: they go with the box, or
    // every box would keep its pictures to the end of the run.
    QObject::disconnect(&application, &TApplication::ErrorBoxClosed, nullptr, nullptr);  // made once
    QObject::connect(&application, &TApplication::ErrorBoxClosed, &QPixmapCache::clear);
    TApplication::setDesktopFileName("example.koldan.ShaftWeight");
    TApplication::setApplicationName("example.koldan.ShaftWeight");  // the windows' class
    SetProgramName(application, "Shaft Weight");                     // what screen readers say
    UseFontFamilies(kFontFamilies);
}

std::vector<TIconPicture> ProgramIconPictures(qreal devicePixelRatio)
{
    std::vector<int> sizes{128, 96, 64, 48, 32};
    if (devicePixelRatio > 1) sizes.insert(sizes.begin(), {256, 192});
    std::vector<TIconPicture> pictures;
    for (int size : sizes) pictures.push_back({QString(":/pictures/app_icon_%1.png").arg(size), size});
    return pictures;
}

TProgram::TProgram(TApplication& application)
{
    SetUpProgram(application);
    Form1 = application.CreateForm<TForm1>();
    Form3 = application.CreateForm<TForm3>();
    Form1->Brochure = Form3.get();
    // Set once the main window exists: a window made with an icon set is
    // given it twice over, each time in every size.
    Form1->winId();
    application.setWindowIcon(MakeIcon(ProgramIconPictures(application.devicePixelRatio()), application.devicePixelRatio()));
}
