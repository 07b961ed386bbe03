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

namespace {

// The catalogue as the brochure prints it, typed in as text.
const TServiceEntry kExpected[] = {
    {1, "Image1", "TntLabel16", "طراحي نوار نقاله", "TntLabel17", "( Belt conveyor )", "Image1Click"},
    {2, "Image3", "TntLabel13", "طراحي مارپيچها", "TntLabel12", "( Screw Conveyor )", "Image3Click"},
    {3, "Image4", "TntLabel14", "طراحي باکت الواتور ", "TntLabel18", "( Bucket elevator )", "Image4Click"},
    {4, "Image5", "TntLabel19", "طراحي نقاله زنجيري ", "TntLabel20", "( Drag Chain )", "Image5Click"},
    {5, "Image6", "TntLabel21", "طراحي مخازن مواد ", "TntLabel22", "( Bin silo )", "Image6Click"},
    {6, "Image7", "TntLabel23", "طراحي داکتينگ", "TntLabel24", "( Ducting )", "Image7Click"},
    {7, "Image8", "TntLabel25", "طراحي سازه", "TntLabel26", "( Steel Structure )", "Image8Click"},
    {8, "Image9", "TntLabel27", "تدريس  روانکاري ", "TntLabel28", "( Lubrication )", "Image9Click"},
    {9, "Image10", "TntLabel29", "بازرسي جوش", "TntLabel30", "VT_RTi_UT_MT", "Image10Click"},
    {10, "Image11", "TntLabel31", "طراحي سه بعدی", "TntLabel32", "( 3D Drawing )", "Image11Click"},
};

std::u32string CodePoints(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp;
        i += 1 + extra;
    }
    return out;
}

TEST(ServiceCatalogueTest, RowsMatchTheBrochure)
{
    ASSERT_EQ(ServiceCatalogue.size(), std::size(kExpected));
    for (std::size_t i = 0; i < ServiceCatalogue.size(); ++i) {
        const TServiceEntry& got = ServiceCatalogue[i];
        const TServiceEntry& want = kExpected[i];
        SCOPED_TRACE(want.number);
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.picture, want.picture);
        EXPECT_EQ(got.titleLabel, want.titleLabel);
        EXPECT_EQ(CodePoints(got.titleCaption), CodePoints(want.titleCaption));
        EXPECT_EQ(got.subtitleLabel, want.subtitleLabel);
        EXPECT_EQ(got.subtitleCaption, want.subtitleCaption);
        EXPECT_EQ(got.pictureHandler, want.pictureHandler);
    }
}

TEST(ServiceCatalogueTest, TitlesKeepTheirLettersAndBlanks)
{
    const std::u32string design = CodePoints(ServiceCatalogue[0].titleCaption).substr(0, 5);
    EXPECT_EQ(design, U"\u0637\u0631\u0627\u062D\u064A");  // Arabic yeh in "design"
    EXPECT_EQ(CodePoints(ServiceCatalogue[9].titleCaption).back(), U'\u06CC');  // Farsi yeh
    for (int n : {3, 4, 5, 8}) EXPECT_EQ(CodePoints(ServiceCatalogue[n - 1].titleCaption).back(), U' ') << n;
    EXPECT_NE(CodePoints(ServiceCatalogue[7].titleCaption).find(U"\u0633  \u0631"), std::u32string::npos);
}

// The window side: the hidden box, named controls and a trace of calls.
class FakeBrochure : public IBrochureView {
public:
    std::string text = "0";
    std::map<std::string, std::string, std::less<>> captions;
    std::vector<std::string> trace;
    std::vector<std::string> texts;  // every text the box took
    int changeNotices = 0;

    FakeBrochure()
    {
        for (const TServiceEntry& e : ServiceCatalogue) {
            captions[std::string(e.titleLabel)] = std::string(e.titleCaption);
            captions[std::string(e.subtitleLabel)] = std::string(e.subtitleCaption);
        }
        captions["TntLabel1"] = std::string(ServiceCatalogue[0].titleCaption);
        captions["TntLabel3"] = std::string(ServiceCatalogue[0].subtitleCaption);
    }

    std::string EntryNumberText() const override { return text; }
    void SetEntryNumberText(const std::string& t) override
    {
        if (t == text) return;
        text = t;
        texts.push_back(t);
        ++changeNotices;
        ShowServiceEntry(text, *this);
    }
    void SetTop(std::string_view c, int v) override { Log(c, "top", v); }
    void SetLeft(std::string_view c, int v) override { Log(c, "left", v); }
    void SetWidth(std::string_view c, int v) override { Log(c, "width", v); }
    void SetHeight(std::string_view c, int v) override { Log(c, "height", v); }
    void Show(std::string_view c) override { trace.push_back(std::string(c) + ".show"); }
    void BringToFront(std::string_view c) override { trace.push_back(std::string(c) + ".front"); }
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
    EXPECT_EQ(view.trace, (std::vector<std::string>{"Image7.top=8", "Image7.left=8", "Image7.width=425",
                                                    "Image7.height=313", "Image7.show", "Image7.front",
                                                    "TntLabel1.caption", "TntLabel3.caption"}));
    EXPECT_EQ(view.captions["TntLabel1"], std::string(ServiceCatalogue[5].titleCaption));
    EXPECT_EQ(view.captions["TntLabel3"], "( Ducting )");
}

TEST(ShowServiceEntryTest, CopiesTheLabelsCurrentCaptions)
{
    FakeBrochure view;
    view.captions["TntLabel30"] = "changed";
    ShowServiceEntry("9", view);
    EXPECT_EQ(view.captions["TntLabel3"], "changed");
}

class ShowServiceEntryMatchTest : public testing::TestWithParam<const char*> {};

TEST_P(ShowServiceEntryMatchTest, OnlyExactNumeralsMatch)
{
    FakeBrochure view;
    ShowServiceEntry(GetParam(), view);
    EXPECT_TRUE(view.trace.empty());
    EXPECT_EQ(MatchServiceEntry(GetParam()), nullptr);
}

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
    view.text = row.from;
    StepEntryNumber(row.direction, view);
    EXPECT_EQ(view.texts, row.texts);
    EXPECT_EQ(view.changeNotices, static_cast<int>(row.texts.size()));
    const std::string& last = row.texts.back();
    const TServiceEntry* shown = MatchServiceEntry(last);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(view.captions["TntLabel3"], std::string(shown->subtitleCaption));
}

constexpr auto kNext = TStepDirection::sdNext;
constexpr auto kPrev = TStepDirection::sdPrevious;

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
    EXPECT_EQ(std::count(view.trace.begin(), view.trace.end(), "Image6.front"), 2);

    view.trace.clear();
    SelectServiceEntry(ServiceCatalogue[4], view);  // same text: no notice, steps still run
    EXPECT_EQ(view.changeNotices, 1);
    EXPECT_EQ(std::count(view.trace.begin(), view.trace.end(), "Image6.front"), 1);

    StepEntryNumber(kNext, view);
    EXPECT_EQ(view.text, "6");
    EXPECT_EQ(view.captions["TntLabel3"], "( Ducting )");
}

}  // namespace
