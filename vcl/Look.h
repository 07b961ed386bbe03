// The look every window shares, and how assistive technology sees the
// controls: set once on the application object, read by Qt from then on.
#pragma once

class QApplication;
class QString;

// Fusion, with the classic light-grey palette.
void ApplyClassicLook(QApplication& application);

// Installs the accessibility factory: the main window as a frame and the
// other windows as dialogs, pictures as graphics or buttons, the radio
// buttons as radio buttons, the error box as an alert that speaks its
// message, announcements as notifications, and the program under its name
// for people.
void InstallAccessibility();
// The program's name for people (screen readers), where it is not the
// application name (which names the windows' class).
void SetProgramName(QApplication& application, const QString& name);
QString ProgramName();
