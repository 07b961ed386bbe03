// The program's windows, made in one place for the program itself, the
// window renderer and the start-up probe: the program is named (the
// desktop entry's id, the windows' class, its name for people), then the
// calculator is made first, so it is the main window, then the hidden
// brochure it opens.
#pragma once

#include <memory>

#include "Unit1.h"
#include "Unit3.h"

struct TProgram {
    explicit TProgram(TApplication& application);  // throws std::runtime_error
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm3> Form3;
};
