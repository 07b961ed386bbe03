// Mode to window state, and the order in which a window is told about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/SectionMode.h"

namespace {

// Checks what each section mode asks of a window and in what order. The recorder takes the
// window's place: every setter appends one string to the same list, so comparing the whole list
// catches a missing, extra or reordered call. One test reads the computed view directly, while the
// other two drive a recorder through both modes in turn, thickness first.
class RecordingTarget : public ISectionModeTarget {
public:
    std::vector<std::string> calls;
    void SetLabel9Caption(const std::string& caption) override { calls.push_back("Label9=" + caption); }
    void SetImage5Visible(bool v) override { calls.push_back(std::string("Image5=") + (v ? "shown" : "hidden")); }
    void SetImage6Visible(bool v) override { calls.push_back(std::string("Image6=") + (v ? "shown" : "hidden")); }
    void SetRadioButtonChecked(int button, bool checked) override
    {
        calls.push_back("RadioButton" + std::to_string(button) + (checked ? "=checked" : "=unchecked"));
    }
};

TEST(SectionModeTest, ViewOfEachMode)
{
    const TSectionView in = SectionView(TSectionMode::smInsideDia);
    EXPECT_EQ(std::string(in.label9Caption), "Inside Dia." + std::string(3, ' ') + ":");
    EXPECT_FALSE(in.image5Visible);
    EXPECT_TRUE(in.image6Visible);

    const TSectionView thk = SectionView(TSectionMode::smThickness);
    // The padding is part of the expected caption: 14 blanks and one more after the colon here,
    // against 3 blanks and nothing after the colon for the inside diameter.
    EXPECT_EQ(std::string(thk.label9Caption), "Thk" + std::string(14, ' ') + ": ");
    EXPECT_TRUE(thk.image5Visible);
    EXPECT_FALSE(thk.image6Visible);
}

TEST(SectionModeTest, ApplySetsCaptionThenImage5ThenImage6)
{
    RecordingTarget target;
    ApplySectionMode(TSectionMode::smThickness, target);
    ApplySectionMode(TSectionMode::smInsideDia, target);
    EXPECT_EQ(target.calls, (std::vector<std::string>{
                                "Label9=Thk              : ", "Image5=shown", "Image6=hidden",
                                "Label9=Inside Dia.   :", "Image5=hidden", "Image6=shown"}));
}

// The other button is unchecked before the mode's own is checked, so these calls never leave both
// checked. Button 2 goes with thickness and button 1 with inside diameter.
TEST(SectionModeTest, PictureClickUnchecksOtherChecksOwnThenApplies)
{
    RecordingTarget target;
    SelectSectionModeByPicture(TSectionMode::smThickness, target);
    SelectSectionModeByPicture(TSectionMode::smInsideDia, target);
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"RadioButton1=unchecked", "RadioButton2=checked",
                                        "Label9=Thk              : ", "Image5=shown", "Image6=hidden",
                                        "RadioButton2=unchecked", "RadioButton1=checked",
                                        "Label9=Inside Dia.   :", "Image5=hidden", "Image6=shown"}));
}

}  // namespace
