#pragma once

#include <string>

#include "app/station/ChannelPage.h"

namespace app {

// Keeps the listener's channel across pages that replace the one the player was reading. When
// the browser or its page crashes, the page host loads the start page again, which plays its
// first channel; when the player loads the page again to give its memory back, the same. The
// keeper then chooses the channel the window showed before, with the same two clicks as the
// channel panel, as soon as the new page is parsed and shows the channel's entry.
class ChannelKeeper {
public:
    explicit ChannelKeeper(ChannelPage& page);

    // The page the player was reading is lost. Only noted: this comes from inside the page
    // host's event handling, where nothing can be clicked; the next run of follow() takes it up.
    void notePageLost() { lost_ = true; }
    // The player loaded the page again itself, and the new one has settled.
    void notePageReloaded() { toRestore_ = shown_; }
    // The user chose a channel on the panel: it is the one to bring back, also when a page being
    // replaced gets the earlier one chosen again.
    void noteChosen(const std::string& name);

    // Whether what the page shows is nobody's choice: it is being replaced, or its channel waits
    // to be chosen again. The window then goes on showing the song it showed.
    bool replacing() const { return lost_ || !toRestore_.empty(); }

    // Run at the end of every poll with the channel the window shows. True when the page has
    // just been given its channel again: it plays now, whatever the player shows.
    bool follow(const std::string& shown);

private:
    ChannelPage& page_;
    bool lost_ = false;
    // The channel the window showed at the last poll before a loss, or the one chosen since.
    std::string shown_;
    // The channel to choose again once the new page can be clicked; empty: none.
    std::string toRestore_;
};

}  // namespace app
