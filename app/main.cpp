// Start-up: the application object, the program's windows (the main
// window, the hidden brochure), then the event loop until the main window
// closes. The windows carry the application id, the name of the installed
// desktop entry and icon.
#include <cstdio>
#include <exception>

#include "ui/Program.h"

int main(int argc, char** argv)
{
    try {
        TApplication application(argc, argv);
        TProgram program(application);
        return application.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shaft-weight: %s\n", error.what());
        return 1;
    }
}
