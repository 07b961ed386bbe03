// Cross-section mode to window state. The mode is whichever radio button is
// checked; for each mode this module gives the state of the controls that
// show it, and the order in which a window applies that state.
#pragma once

#include <string>

#include "ShaftWeight.h"

struct TSectionView {
    const char* label9Caption;
    bool image5Visible;  // tube dimensioned out and thk
    bool image6Visible;  // tube dimensioned out and in
};

TSectionView SectionView(TSectionMode mode);

// What a window offers to show a mode; implemented by the main window.
class ISectionModeTarget {
public:
    virtual void SetLabel9Caption(const std::string& caption) = 0;
    virtual void SetImage5Visible(bool visible) = 0;
    virtual void SetImage6Visible(bool visible) = 0;
    virtual void SetRadioButtonChecked(int button, bool checked) = 0;  // button 1 or 2

protected:
    ~ISectionModeTarget() = default;
};

// The steps every trigger shares: Label9 caption, then Image5, then Image6.
void ApplySectionMode(TSectionMode mode, ISectionModeTarget& target);

// A click on a cross-section picture: uncheck the other radio button, check
// this mode's, then apply the mode.
void SelectSectionModeByPicture(TSectionMode mode, ISectionModeTarget& target);
