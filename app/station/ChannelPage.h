#pragma once

#include <string_view>

namespace app {

// What the channel keeper needs of the station page: whether a page loaded again can be clicked
// yet, and the entries of its channel list.
class ChannelPage {
public:
    enum class Readiness {
        NotYet,    // no document of the page yet (a new renderer's blank page, or none at all)
        Parsed,    // its scripts have run and its entries answer clicks; pictures may be on their way
        Complete,  // all of it has arrived
    };
    enum class Entry {
        Unknown,  // the catalogue has no entry of this name
        Missing,  // the page does not show it (yet)
        Present,
    };

    virtual ~ChannelPage() = default;
    virtual Readiness readiness() = 0;
    virtual Entry entry(std::string_view name) = 0;
    // Chooses the entry as the channel panel does.
    virtual void choose(std::string_view name) = 0;
};

}  // namespace app
