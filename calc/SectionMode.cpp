// Mode table and the ordered steps of applying a mode (see SectionMode.h).
#include "SectionMode.h"

TSectionView SectionView(TSectionMode mode)
{
    // Any mode other than smInsideDia gets the thickness caption and Image5, so a further mode
    // would need its own case before this line's fallback.
    if (mode == TSectionMode::smInsideDia) return {"Inside Dia.   :", false, true};
    return {"Thk              : ", true, false};
}

void ApplySectionMode(TSectionMode mode, ISectionModeTarget& target)
{
    const TSectionView view = SectionView(mode);
    target.SetLabel9Caption(view.label9Caption);
    target.SetImage5Visible(view.image5Visible);
    target.SetImage6Visible(view.image6Visible);
}

void SelectSectionModeByPicture(TSectionMode mode, ISectionModeTarget& target)
{
    const bool insideDia = mode == TSectionMode::smInsideDia;
    // For smInsideDia button 2 is unchecked before button 1 is checked, so the two are not both
    // checked between the calls.
    target.SetRadioButtonChecked(insideDia ? 2 : 1, false);
    target.SetRadioButtonChecked(insideDia ? 1 : 2, true);
    ApplySectionMode(mode, target);
}
