// State that changes without any change of the document (form state, a text area's text, scroll
// positions, members a page script sets on an element) reads as the page has it at the moment of
// the read, however often the player asked before.
#include <gtest/gtest.h>

#include <functional>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;

namespace {

std::string found(PageAutomation& page, const char* query, const char* tag = "*") {
    PageObject el;
    return page.findElement(query, el, tag) ? "found" : "none";
}

std::string read(PageAutomation& page, const char* query, const char* name) {
    PageObject el;
    return page.findElement(query, el) ? page.attribute(el, name) : "<no element>";
}

struct Case {
    const char* what;
    std::function<std::string(PageAutomation&)> read;
    // What it reads in the page's phase 0 and phase 1.
    std::string phase0, phase1;
};

}  // namespace

TEST(LiveState, ReadsFollowWhatThePagesOwnTimerChanges) {
    auto page = openPage(fixtureUrl("live.html"));
    const std::vector<Case> cases = {
        {"value=hello", [](auto& p) { return found(p, "value=hello", "input"); }, "found", "none"},
        {"value=changed", [](auto& p) { return found(p, "value=changed", "input"); }, "none",
         "found"},
        {"checked=-1", [](auto& p) { return found(p, "checked=-1", "input"); }, "none", "found"},
        {"valueOf", [](auto& p) { return p.valueOf("id=text"); }, "hello", "changed"},
        {"textarea text", [](auto& p) { return p.textareaTextOf("id=note"); }, "old", "new"},
        {"innerText=new", [](auto& p) { return found(p, "innerText=new", "textarea"); }, "none",
         "found"},
        {"selectedIndex=1", [](auto& p) { return found(p, "selectedIndex=1", "select"); }, "none",
         "found"},
        {"selected option",
         [](auto& p) {
             PageObject option;
             return p.findElement("selected=-1", option, "option") ? p.innerText(option) : "";
         },
         "一", "二"},
        {"scrollTop", [](auto& p) { return read(p, "id=scroller", "scrollTop"); }, "0", "40"},
        // A member the page's script gave the element, found and read ignoring letter case.
        {"myProp=hello", [](auto& p) { return found(p, "myProp=hello"); }, "found", "none"},
        {"myprop", [](auto& p) { return read(p, "className=own", "myprop"); }, "Hello", "World"},
        {"MYPROP", [](auto& p) { return read(p, "className=own", "MYPROP"); }, "Hello", "World"},
    };

    // A sample counts when the page did not flip while it was taken; every answer of such a
    // sample must be that phase's.
    int samples[2] = {0, 0};
    ASSERT_TRUE(
        pagetest::waitFor(SharedBrowser::loop(), 60s,
                          [&] {
                              // On a loaded machine one sample can outlast two flips, which
                              // bring the phase back: the flip count tells.
                              const std::string before = page->evaluateScript("flips + ':' + phase");
                              std::vector<std::string> answers;
                              for (const auto& c : cases) answers.push_back(c.read(*page));
                              const std::string after = page->evaluateScript("flips + ':' + phase");
                              if (before != after || before.empty()) return false;
                              const char shown = before.back();
                              if (shown != '0' && shown != '1') return false;
                              const int phase = shown == '1';
                              for (std::size_t i = 0; i < cases.size(); ++i) {
                                  EXPECT_EQ(answers[i], phase ? cases[i].phase1 : cases[i].phase0)
                                      << cases[i].what << " in phase " << phase;
                              }
                              ++samples[phase];
                              return samples[0] >= 3 && samples[1] >= 3;
                          }))
        << "consistent samples: " << samples[0] << " and " << samples[1];
}
