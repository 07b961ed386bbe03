// The service table and the entry-number steps (see ServiceCatalogue.h).
#include "ServiceCatalogue.h"

#include "calc/ShaftWeight.h"

// Titles are written as code points so that every yeh, keheh and blank stays
// exactly as the brochure prints it.
const std::array<TServiceEntry, 10> ServiceCatalogue{{
    {1, "Image1", "TntLabel16",
     "\u0637\u0631\u0627\u062D\u064A \u0646\u0648\u0627\u0631 \u0646\u0642\u0627\u0644\u0647",
     "TntLabel17", "( Belt conveyor )", "Image1Click"},
    {2, "Image3", "TntLabel13",
     "\u0637\u0631\u0627\u062D\u064A \u0645\u0627\u0631\u067E\u064A\u0686\u0647\u0627",
     "TntLabel12", "( Screw Conveyor )", "Image3Click"},
    {3, "Image4", "TntLabel14",
     "\u0637\u0631\u0627\u062D\u064A \u0628\u0627\u06A9\u062A \u0627\u0644\u0648\u0627\u062A\u0648\u0631 ",
     "TntLabel18", "( Bucket elevator )", "Image4Click"},
    {4, "Image5", "TntLabel19",
     "\u0637\u0631\u0627\u062D\u064A \u0646\u0642\u0627\u0644\u0647 \u0632\u0646\u062C\u064A\u0631\u064A ",
     "TntLabel20", "( Drag Chain )", "Image5Click"},
    {5, "Image6", "TntLabel21",
     "\u0637\u0631\u0627\u062D\u064A \u0645\u062E\u0627\u0632\u0646 \u0645\u0648\u0627\u062F ",
     "TntLabel22", "( Bin silo )", "Image6Click"},
    {6, "Image7", "TntLabel23",
     "\u0637\u0631\u0627\u062D\u064A \u062F\u0627\u06A9\u062A\u064A\u0646\u06AF",
     "TntLabel24", "( Ducting )", "Image7Click"},
    {7, "Image8", "TntLabel25",
     "\u0637\u0631\u0627\u062D\u064A \u0633\u0627\u0632\u0647",
     "TntLabel26", "( Steel Structure )", "Image8Click"},
    {8, "Image9", "TntLabel27",
     "\u062A\u062F\u0631\u064A\u0633  \u0631\u0648\u0627\u0646\u06A9\u0627\u0631\u064A ",
     "TntLabel28", "( Lubrication )", "Image9Click"},
    {9, "Image10", "TntLabel29",
     "\u0628\u0627\u0632\u0631\u0633\u064A \u062C\u0648\u0634",
     "TntLabel30", "VT_RTi_UT_MT", "Image10Click"},
    {10, "Image11", "TntLabel31",
     "\u0637\u0631\u0627\u062D\u064A \u0633\u0647 \u0628\u0639\u062F\u06CC",
     "TntLabel32", "( 3D Drawing )", "Image11Click"},
}};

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
    Enlarge(entry, view);
}

void StepEntryNumber(TStepDirection direction, IBrochureView& view)
{
    const int delta = direction == TStepDirection::sdNext ? 1 : -1;
    view.SetEntryNumberText(std::to_string(static_cast<long long>(ParseInteger(view.EntryNumberText())) + delta));
    if (direction == TStepDirection::sdNext) {
        if (view.EntryNumberText() == "11") view.SetEntryNumberText("1");
        return;
    }
    if (view.EntryNumberText() == "-1") view.SetEntryNumberText("10");
    if (view.EntryNumberText() == "0") view.SetEntryNumberText("10");
}
