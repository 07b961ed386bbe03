// The service table and the entry-number steps (see ServiceCatalogue.h).
#include "ServiceCatalogue.h"

#include "calc/ShaftWeight.h"

// Turns a decimal entry text into an enlarged picture and header captions. Steps and clicks write
// the text through the view, whose change notice leads back to ShowServiceEntry; a text matching
// no row leaves the display as it was.
const std::array<TServiceEntry, 10> ServiceCatalogue{{
    {1, "Image1", "TntLabel16", "TntLabel17"},
    {2, "Image3", "TntLabel13", "TntLabel12"},
    {3, "Image4", "TntLabel14", "TntLabel18"},
    {4, "Image5", "TntLabel19", "TntLabel20"},
    {5, "Image6", "TntLabel21", "TntLabel22"},
    {6, "Image7", "TntLabel23", "TntLabel24"},
    {7, "Image8", "TntLabel25", "TntLabel26"},
    {8, "Image9", "TntLabel27", "TntLabel28"},
    {9, "Image10", "TntLabel29", "TntLabel30"},
    {10, "Image11", "TntLabel31", "TntLabel32"},
}};

// Compares numerals, not values, so "01" or an empty text gives nullptr. The result points into
// the table and is not owned by the caller.
const TServiceEntry* MatchServiceEntry(std::string_view text)
{
    for (const TServiceEntry& entry : ServiceCatalogue) {
        if (text == std::to_string(entry.number)) return &entry;
    }
    return nullptr;
}

namespace {

void Enlarge(const TServiceEntry& entry, IBrochureView& view)
{
    view.SetTop(entry.picture, kEnlargedBounds.top);
    view.SetLeft(entry.picture, kEnlargedBounds.left);
    view.SetWidth(entry.picture, kEnlargedBounds.width);
    view.SetHeight(entry.picture, kEnlargedBounds.height);
    view.Show(entry.picture);
    view.BringToFront(entry.picture);
    view.SetCaption(kHeaderTitleLabel, view.Caption(entry.titleLabel));
    view.SetCaption(kHeaderSubtitleLabel, view.Caption(entry.subtitleLabel));
}

}  // namespace

void ShowServiceEntry(const std::string& text, IBrochureView& view)
{
    if (const TServiceEntry* entry = MatchServiceEntry(text)) Enlarge(*entry, view);
}

void SelectServiceEntry(const TServiceEntry& entry, IBrochureView& view)
{
    view.SetEntryNumberText(std::to_string(entry.number));
    // Needed when the text already held this number: no change notice is raised then.
    Enlarge(entry, view);
}

void StepEntryNumber(TStepDirection direction, IBrochureView& view)
{
    const int delta = direction == TStepDirection::sdNext ? 1 : -1;
    view.SetEntryNumberText(std::to_string(static_cast<long long>(ParseInteger(view.EntryNumberText())) + delta));
    if (direction == TStepDirection::sdNext) {
        // From "10", "11" is written first and matches no row; writing "1" then wraps round and
        // displays row 1.
        if (view.EntryNumberText() == "11") view.SetEntryNumberText("1");
        return;
    }
    // Reached by stepping back from "0"; stepping back from "1" gives "0", caught next.
    if (view.EntryNumberText() == "-1") view.SetEntryNumberText("10");
    if (view.EntryNumberText() == "0") view.SetEntryNumberText("10");
}
