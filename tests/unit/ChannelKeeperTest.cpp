// The channel keeper over a page of the test's own: what a page that replaces the lost one is
// asked and given, poll by poll.
#include "app/station/ChannelKeeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::ChannelKeeper;
using app::ChannelPage;
using Readiness = ChannelPage::Readiness;
using Entry = ChannelPage::Entry;

class FakePage : public ChannelPage {
public:
    Readiness readiness() override { return readiness_; }
    Entry entry(std::string_view) override { return entry_; }
    void choose(std::string_view name) override { chosen.emplace_back(name); }

    Readiness readiness_ = Readiness::Complete;
    Entry entry_ = Entry::Present;
    std::vector<std::string> chosen;
};

// One thing that happens to the keeper, and what it answers after it.
struct Step {
    enum class Kind { Poll, Lost, Reloaded, Chosen } kind;
    // Poll: the channel the window shows; Chosen: the channel chosen.
    std::string channel;
    Readiness readiness = Readiness::Complete;
    Entry entry = Entry::Present;
    // Poll: whether follow() answers that the page was given its channel again.
    bool restored = false;
    bool replacing = false;
    // Everything chosen on the page so far.
    std::vector<std::string> chosen;
};

Step poll(std::string shown, bool restored, bool replacing, std::vector<std::string> chosen,
          Readiness readiness = Readiness::Complete, Entry entry = Entry::Present) {
    return {Step::Kind::Poll, std::move(shown), readiness, entry, restored, replacing,
            std::move(chosen)};
}
Step lost(std::vector<std::string> chosen = {}) {
    return {Step::Kind::Lost, "", {}, {}, false, true, std::move(chosen)};
}

struct Case {
    const char* what;
    std::vector<Step> steps;
};

const Case kCases[] = {
    {"the channel shown before the loss is chosen once the new page can be clicked",
     {poll("华语", false, false, {}), lost(),
      // This poll's reading may come from the new page already: it is not taken.
      poll("热歌", false, true, {}),
      poll("", false, true, {}, Readiness::NotYet),
      poll("", false, true, {}, Readiness::Parsed, Entry::Missing),
      poll("热歌", true, false, {"华语"}, Readiness::Parsed),
      poll("华语", false, false, {"华语"})}},
    {"a complete page without the entry has lost the channel for good",
     {poll("华语", false, false, {}), lost(), poll("", false, true, {}),
      poll("", true, false, {"华语"}, Readiness::Complete, Entry::Missing)}},
    {"a channel the catalogue does not know is not looked for",
     {poll("电台", false, false, {}), lost(), poll("", false, true, {}),
      poll("", true, false, {}, Readiness::Parsed, Entry::Unknown)}},
    {"a second loss before the first was mended keeps the first's channel",
     {poll("华语", false, false, {}), lost(), poll("热歌", false, true, {}),
      poll("热歌", false, true, {}, Readiness::NotYet), lost(), poll("热歌", false, true, {}),
      poll("热歌", true, false, {"华语"})}},
    {"a channel chosen while the page is replaced is the one brought back",
     {poll("华语", false, false, {}), lost(), poll("", false, true, {}),
      {Step::Kind::Chosen, "摇滚", {}, {}, false, true, {}},
      poll("", true, false, {"摇滚"})}},
    {"a page loaded again on purpose gets the channel shown before",
     {poll("华语", false, false, {}), poll("粤语", false, false, {}),
      {Step::Kind::Reloaded, "", {}, {}, false, true, {}}, poll("热歌", true, false, {"粤语"})}},
    {"a loss before any channel was shown brings nothing back",
     {lost(), poll("热歌", false, false, {}), poll("热歌", false, false, {})}},
};

TEST(ChannelKeeperTest, BringsTheChannelBackOnThePageThatReplacedTheLostOne) {
    for (const Case& c : kCases) {
        FakePage page;
        ChannelKeeper keeper(page);
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << c.what << ", step " << ++n);
            page.readiness_ = step.readiness;
            page.entry_ = step.entry;
            switch (step.kind) {
                case Step::Kind::Poll:
                    EXPECT_EQ(keeper.follow(step.channel), step.restored);
                    break;
                case Step::Kind::Lost:
                    keeper.notePageLost();
                    break;
                case Step::Kind::Reloaded:
                    keeper.notePageReloaded();
                    break;
                case Step::Kind::Chosen:
                    keeper.noteChosen(step.channel);
                    break;
            }
            EXPECT_EQ(keeper.replacing(), step.replacing);
            EXPECT_EQ(page.chosen, step.chosen);
        }
    }
}

}  // namespace
