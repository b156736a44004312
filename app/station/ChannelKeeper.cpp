#include "app/station/ChannelKeeper.h"

namespace app {

ChannelKeeper::ChannelKeeper(ChannelPage& page) : page_(page) {}

void ChannelKeeper::noteChosen(const std::string& name) {
    shown_ = name;
    if (!toRestore_.empty()) toRestore_ = name;
}

bool ChannelKeeper::follow(const std::string& shown) {
    if (lost_) {
        lost_ = false;
        // A second loss before the first was mended keeps the channel of the first. What this
        // poll read may come from the page that was lost, or already from its successor.
        if (toRestore_.empty()) toRestore_ = shown_;
        return false;
    }
    if (toRestore_.empty()) {
        if (!shown.empty()) shown_ = shown;
        return false;
    }
    const ChannelPage::Readiness readiness = page_.readiness();
    if (readiness == ChannelPage::Readiness::NotYet) return false;
    const ChannelPage::Entry entry = page_.entry(toRestore_);
    // A page may build its channel list after parsing; a complete page without the entry has
    // lost the channel for good.
    if (entry == ChannelPage::Entry::Missing && readiness != ChannelPage::Readiness::Complete) {
        return false;
    }
    if (entry != ChannelPage::Entry::Unknown) page_.choose(toRestore_);
    toRestore_.clear();
    return true;
}

}  // namespace app
