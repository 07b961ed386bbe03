// The program's windows, made in one place for the program itself and the
// window renderer: the program is named (the desktop entry's id, the
// windows' class, its name for people), its fonts and icon are given, then
// the calculator is made first, so it is the main window, then the hidden
// brochure it opens.
#pragma once

#include <memory>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "vcl/Icon.h"

// Names the program and gives the fonts its windows ask for: once, before
// its windows are made (TProgram does it; so do the window tests).
void SetUpProgram(TApplication& application);

// The icon's pictures: up to twice the largest size on high-density screens.
std::vector<TIconPicture> ProgramIconPictures(qreal devicePixelRatio);

struct TProgram {
    explicit TProgram(TApplication& application);  // throws std::runtime_error
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm3> Form3;
};
