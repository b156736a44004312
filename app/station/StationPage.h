#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/station/ChannelPage.h"
#include "page/PageAutomation.h"

namespace app {

// The station page as the player reads and drives it, through the queries of its page contract
// only (app/station/PageContract.h). Reads that find nothing answer nothing; clicks on links the
// page does not have do nothing. The player and the page check go through the same reads.
class StationPage : public ChannelPage {
public:
    using Bytes = page::PageAutomation::Bytes;

    // The links the player clicks.
    enum class Link {
        Resume,       // the play link while paused
        Pause,        // the play link
        Next,         // the next song
        ChannelList,  // turns the page to its own channel list
        PlayerView,   // and back
        Like,         // toggles whether the song is liked (optional)
        Trash,        // bans the song and goes on (optional)
    };

    explicit StationPage(page::PageAutomation& page);

    std::optional<std::string> channelName();
    std::optional<std::string> title();
    std::optional<std::string> album();
    std::optional<std::string> artist();
    // The src of the cover picture; the page's default cover is an address like any other.
    std::optional<std::string> coverAddress();
    Bytes coverPicture(std::string_view address);
    // The element that holds the background picture, and the picture.
    std::optional<page::PageObject> background();
    Bytes backgroundPicture();

    std::optional<page::PageObject> lyricsList();
    // The lines of a lyrics list, in order.
    page::PageObjectList linesOf(const page::PageObject& lyrics);
    // Their texts, read in full; nothing when a read failed (in time: thousands of lines on a
    // loaded machine), so that they are read again rather than kept blank.
    std::optional<std::vector<std::string>> lineTexts(const page::PageObjectList& lines);
    // The line marked current among the page's lyric lines (counted from 1); 0 for none.
    int currentLyricLine();
    int currentLineOf(const page::PageObjectList& lines);

    // The link, found as a click finds it.
    std::optional<page::PageObject> link(Link which);
    void click(Link which);
    // Whether the page has an element of any kind that the play link's query matches.
    bool hasPlayControl();
    static const char* queryOf(Link which);
    // Whether the page says the playing song is liked; nothing when it has no like link.
    std::optional<bool> liked();

    // What the browser's own error page, shown instead of the page, names as the error.
    std::optional<std::string> errorCode();

    // Loads the page again in a new page with a renderer of its own, the old one closed, so
    // that the memory the page grew is given back. True when the page is now being replaced
    // (also by a new browser, when the old one could not open the new page).
    bool reload();
    // Moves whenever a read of the page may give something new or a read went to the page; 0
    // without a page host.
    std::uint64_t readStamp() const;
    bool hasHost() const { return page_.host() != nullptr; }
    // Moves when the page's objects are all gone (a crash, a new browser); 0 without a page host.
    std::uint64_t incarnation() const;

    Readiness readiness() override;
    Entry entry(std::string_view name) override;
    void choose(std::string_view name) override;

private:
    // The first element of the tag inside the element of the query.
    std::optional<page::PageObject> firstInside(std::string_view query, std::string_view tag);
    std::optional<std::string> firstLinkText(std::string_view query);

    page::PageAutomation& page_;
};

}  // namespace app
