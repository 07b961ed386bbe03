// Naming the program and making its windows.
#include "Program.h"

#include "vcl/Look.h"

TProgram::TProgram(TApplication& application)
{
    TApplication::setDesktopFileName("example.koldan.ShaftWeight");
    TApplication::setApplicationName("example.koldan.ShaftWeight");  // the windows' class
    SetProgramName(application, "Shaft Weight");                     // what screen readers say
    Form1 = application.CreateForm<TForm1>();
    Form3 = application.CreateForm<TForm3>();
    Form1->Brochure = Form3.get();
}
