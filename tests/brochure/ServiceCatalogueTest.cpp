// The brochure's table and its entry-number logic, run against a recording
// stand-in for the window whose hidden box raises a change notice like the
// real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "brochure/ServiceCatalogue.h"
#include "calc/ShaftWeight.h"
#include "tests/RowName.h"
#include "tests/brochure/Services.h"

namespace {

// Decodes UTF-8 so that the title tests can compare letters by code point. The text must be
// complete, well-formed UTF-8, since the continuation bytes are taken as they come.
std::u32string CodePoints(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many continuation bytes follow, and the shifted mask below keeps
        // just its payload bits. For D8 B7, extra is 1 and the mask 0x1F, leaving 0x18; (0x18 <<
        // 6) | 0x37 gives U+0637.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp;
        i += 1 + extra;
    }
    return out;
}

TEST(ServiceCatalogueTest, RowsNameTheBrochuresControls)
{
    // Fatal on a mismatch, because the loop indexes both tables with the same i.
    ASSERT_EQ(ServiceCatalogue.size(), std::size(kServices));
    for (std::size_t i = 0; i < ServiceCatalogue.size(); ++i) {
        const TServiceEntry& got = ServiceCatalogue[i];
        const TServiceReference& want = kServices[i];
        SCOPED_TRACE(want.number);
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.picture, want.picture);
        EXPECT_EQ(got.titleLabel, want.titleLabel);
        EXPECT_EQ(got.subtitleLabel, want.subtitleLabel);
    }
}

// The reference keeps the titles' letters and blanks exactly: typed again,
// a yeh or a blank is easily lost.
TEST(ServiceCatalogueTest, ReferenceTitlesKeepTheirLettersAndBlanks)
{
    // The first five code points are the first word of the title, without the blank after it.
    const std::u32string design = CodePoints(kServices[0].title).substr(0, 5);
    EXPECT_EQ(design, U"\u0637\u0631\u0627\u062D\u064A");  // Arabic yeh in "design"
    EXPECT_EQ(CodePoints(kServices[9].title).back(), U'\u06CC');  // Farsi yeh
    for (int n : {3, 4, 5, 8}) EXPECT_EQ(CodePoints(kServices[n - 1].title).back(), U' ') << n;
    // The title of entry 8 has two blanks between its words; a single one would make this search
    // fail.
    EXPECT_NE(CodePoints(kServices[7].title).find(U"\u0633  \u0631"), std::u32string::npos);
}

// The window side: the hidden box, named controls and a trace of calls.
class FakeBrochure : public IBrochureView {
public:
    // "0" matches no entry, so a fresh window has a number but no service chosen yet.
    std::string text = "0";
    // The transparent comparison lets Caption look a label up by string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> captions;
    std::vector<std::string> trace;
    std::vector<std::string> texts;  // every text the box took
    int changeNotices = 0;

    FakeBrochure()
    {
        // The captions are filled directly, not through SetCaption, so the trace starts empty.
        // TntLabel1 and TntLabel3, the two labels that ShowServiceEntry copies into, start with
        // the captions of entry 1.
        for (const TServiceReference& e : kServices) {
            captions[e.titleLabel] = e.title;
            captions[e.subtitleLabel] = e.subtitle;
        }
        captions["TntLabel1"] = kServices[0].title;
        captions["TntLabel3"] = kServices[0].subtitle;
    }

    std::string EntryNumberText() const override { return text; }
    void SetEntryNumberText(const std::string& t) override
    {
        // Writing the text already there raises no notice. The second half of
        // SelectServiceEntryTest depends on this.
        if (t == text) return;
        text = t;
        texts.push_back(t);
        ++changeNotices;
        // The notice runs inside the write, after the text is stored, so the entry is already
        // shown when the call returns to whoever set the number.
        ShowServiceEntry(text, *this);
    }
    void SetTop(std::string_view c, int v) override { Log(c, "top", v); }
    void SetLeft(std::string_view c, int v) override { Log(c, "left", v); }
    void SetWidth(std::string_view c, int v) override { Log(c, "width", v); }
    void SetHeight(std::string_view c, int v) override { Log(c, "height", v); }
    void Show(std::string_view c) override { trace.push_back(std::string(c) + ".show"); }
    void BringToFront(std::string_view c) override { trace.push_back(std::string(c) + ".front"); }
    // The label must be one of those the constructor filled or SetCaption added, since the result
    // of find is used directly.
    std::string Caption(std::string_view label) const override { return captions.find(label)->second; }
    void SetCaption(std::string_view label, const std::string& caption) override
    {
        captions[std::string(label)] = caption;
        trace.push_back(std::string(label) + ".caption");
    }

private:
    void Log(std::string_view c, const char* what, int v)
    {
        trace.push_back(std::string(c) + "." + what + "=" + std::to_string(v));
    }
};

TEST(ShowServiceEntryTest, EnlargesInOrderThenCopiesCaptions)
{
    FakeBrochure view;
    ShowServiceEntry("6", view);
    // The whole trace is compared, so an extra, missing or reordered call fails. Entry 6 has its
    // picture in Image7: the control numbers do not follow the entry numbers.
    EXPECT_EQ(view.trace, (std::vector<std::string>{"Image7.top=8", "Image7.left=8", "Image7.width=425",
                                                    "Image7.height=313", "Image7.show", "Image7.front",
                                                    "TntLabel1.caption", "TntLabel3.caption"}));
    EXPECT_EQ(view.captions["TntLabel1"], std::string(kServices[5].title));
    EXPECT_EQ(view.captions["TntLabel3"], "( Ducting )");
}

TEST(ShowServiceEntryTest, CopiesTheLabelsCurrentCaptions)
{
    FakeBrochure view;
    // TntLabel30 is the subtitle label of entry 9. Changing it first shows that the caption comes
    // from the label at that moment and not from a fixed table.
    view.captions["TntLabel30"] = "changed";
    ShowServiceEntry("9", view);
    EXPECT_EQ(view.captions["TntLabel3"], "changed");
}

class ShowServiceEntryMatchTest : public testing::TestWithParam<const char*> {};

TEST_P(ShowServiceEntryMatchTest, OnlyExactNumeralsMatch)
{
    FakeBrochure view;
    ShowServiceEntry(GetParam(), view);
    // An empty trace means that neither the picture nor the captions were touched.
    EXPECT_TRUE(view.trace.empty());
    EXPECT_EQ(MatchServiceEntry(GetParam()), nullptr);
}

// Several of these are integers to ParseInteger: "01", " 1" and "+1" give 1 and "$A" gives 10.
// Here they must match nothing, because the text itself has to be the numeral of an entry.
INSTANTIATE_TEST_SUITE_P(Table, ShowServiceEntryMatchTest,
                         testing::Values("0", "11", "-1", "01", " 1", "1 ", "+1", "", "$A"),
                         [](const auto& info) { return RowName(info.param); });

struct StepRow {
    std::string from;
    TStepDirection direction;
    std::vector<std::string> texts;  // every text the box takes, the last one stays
};

class StepEntryNumberTest : public testing::TestWithParam<StepRow> {};

TEST_P(StepEntryNumberTest, MovesThroughTheTable)
{
    const StepRow& row = GetParam();
    FakeBrochure view;
    // Set directly, so that the starting number raises no notice and is not recorded in texts.
    view.text = row.from;
    StepEntryNumber(row.direction, view);
    EXPECT_EQ(view.texts, row.texts);
    EXPECT_EQ(view.changeNotices, static_cast<int>(row.texts.size()));
    const std::string& last = row.texts.back();
    const TServiceEntry* shown = MatchServiceEntry(last);
    // Fatal on null, as the next line uses the entry's number to find its reference row at number
    // - 1.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(view.captions["TntLabel3"], std::string(kServices[shown->number - 1].subtitle));
}

constexpr auto kNext = TStepDirection::sdNext;
constexpr auto kPrev = TStepDirection::sdPrevious;

// Stepping off either end takes two writes, each with its own notice: from "10" next writes "11",
// which matches no entry, and then "1"; from "0" previous writes "-1" and then "10". Steps inside
// the table write once.
INSTANTIATE_TEST_SUITE_P(
    Table, StepEntryNumberTest,
    testing::Values(StepRow{"0", kNext, {"1"}}, StepRow{"0", kPrev, {"-1", "10"}},
                    StepRow{"1", kNext, {"2"}}, StepRow{"1", kPrev, {"0", "10"}},
                    StepRow{"2", kPrev, {"1"}}, StepRow{"5", kNext, {"6"}},
                    StepRow{"9", kNext, {"10"}}, StepRow{"9", kPrev, {"8"}},
                    StepRow{"10", kNext, {"11", "1"}}, StepRow{"10", kPrev, {"9"}}),
    [](const auto& info) {
        return "from" + RowName(info.param.from) +
               (info.param.direction == kNext ? "_next" : "_previous");
    });

TEST(SelectServiceEntryTest, WritesNumberThenShowsAgainDirectly)
{
    FakeBrochure view;
    SelectServiceEntry(ServiceCatalogue[4], view);  // thumbnail 5
    EXPECT_EQ(view.text, "5");
    EXPECT_EQ(view.changeNotices, 1);
    // One showing comes from the change notice raised by the new number, the other from
    // SelectServiceEntry itself.
    EXPECT_EQ(std::count(view.trace.begin(), view.trace.end(), "Image6.front"), 2);

    // Cleared so that the next count covers the second selection alone.
    view.trace.clear();
    SelectServiceEntry(ServiceCatalogue[4], view);  // same text: no notice, steps still run
    EXPECT_EQ(view.changeNotices, 1);
    EXPECT_EQ(std::count(view.trace.begin(), view.trace.end(), "Image6.front"), 1);

    StepEntryNumber(kNext, view);
    EXPECT_EQ(view.text, "6");
    EXPECT_EQ(view.captions["TntLabel3"], "( Ducting )");
}

}  // namespace
