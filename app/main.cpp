// Start-up: the application object, the main window, the hidden brochure,
// then the event loop until the main window closes. The windows carry the
// application id, the name of the installed desktop entry and icon.
#include <cstdio>
#include <exception>

#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "vcl/Application.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setDesktopFileName("example.koldan.ShaftWeight");
    TApplication::setApplicationName("example.koldan.ShaftWeight");  // the windows' class
    application.SetDisplayName("Shaft Weight");                      // what screen readers say
    try {
        TForm1* form1 = application.CreateForm<TForm1>();
        TForm3* form3 = application.CreateForm<TForm3>();
        form1->Brochure = form3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shaft-weight: %s\n", error.what());
        return 1;
    }
    return application.Run();
}
