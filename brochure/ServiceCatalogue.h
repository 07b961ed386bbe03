// The brochure's ten services and the selected-entry logic.
//
// The selected entry is a decimal text held by the window's hidden edit box.
// Thumbnail clicks and the next/previous steps write that text through
// IBrochureView; the box raises a change notice on every real change, and
// the window answers it with ShowServiceEntry, which enlarges the entry's
// picture and copies its captions into the header.
#pragma once

#include <array>
#include <string>
#include <string_view>

// A service's controls; their captions are the window's (its layout's).
struct TServiceEntry {
    int number;
    std::string_view picture;     // control name, e.g. "Image1"
    std::string_view titleLabel;  // control name of the title label
    std::string_view subtitleLabel;
};

extern const std::array<TServiceEntry, 10> ServiceCatalogue;

// Header labels and the enlarged picture's geometry.
inline constexpr std::string_view kHeaderTitleLabel = "TntLabel1";
inline constexpr std::string_view kHeaderSubtitleLabel = "TntLabel3";
struct TEnlargedBounds {
    int left, top, width, height;
};
inline constexpr TEnlargedBounds kEnlargedBounds{8, 8, 425, 313};

// What the brochure window offers the entry logic. Controls are named.
class IBrochureView {
public:
    virtual std::string EntryNumberText() const = 0;
    // Writes the hidden box; a write that changes the text raises the box's
    // change notice (and with it ShowServiceEntry) before returning.
    virtual void SetEntryNumberText(const std::string& text) = 0;
    virtual void SetTop(std::string_view control, int top) = 0;
    virtual void SetLeft(std::string_view control, int left) = 0;
    virtual void SetWidth(std::string_view control, int width) = 0;
    virtual void SetHeight(std::string_view control, int height) = 0;
    virtual void Show(std::string_view control) = 0;
    virtual void BringToFront(std::string_view control) = 0;
    virtual std::string Caption(std::string_view label) const = 0;
    virtual void SetCaption(std::string_view label, const std::string& caption) = 0;

protected:
    ~IBrochureView() = default;
};

// The row whose number's numeral equals text exactly, or nullptr.
const TServiceEntry* MatchServiceEntry(std::string_view text);

// The display step (the hidden box's change handler).
void ShowServiceEntry(const std::string& text, IBrochureView& view);

// A thumbnail click on the picture of row entry.
void SelectServiceEntry(const TServiceEntry& entry, IBrochureView& view);

enum class TStepDirection { sdNext, sdPrevious };

void StepEntryNumber(TStepDirection direction, IBrochureView& view);
