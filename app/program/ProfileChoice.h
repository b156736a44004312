#pragma once

#include <string>

#include "app/program/ProfileFolders.h"
#include "app/program/ProfileLock.h"
#include "page/cdp/BrowserProcess.h"

namespace app {

// The profile the page host runs on: the lasting one, locked for this player, or a temporary one
// (asked for, or because the lasting one cannot be used; problem() then says why in one line).
class ProfileChoice {
public:
    // The most the disk cache keeps: the profile and the cache together stay well below 100 MB.
    static constexpr std::int64_t kDiskCacheBytes = 50 * 1000 * 1000;
    // How long a player started right after one was killed waits for that one's browser to end.
    static constexpr std::chrono::seconds kEndingBrowserWait{10};

    // A temporary profile.
    ProfileChoice() = default;
    // The lasting profile in these folders, or a temporary one when it cannot be used.
    static ProfileChoice lasting(const ProfileFolders& folders);

    bool isLasting() const { return lock_.held(); }
    const std::string& problem() const { return problem_; }
    // Points the browser at the lasting profile and cache and hands it the lock; nothing for a
    // temporary profile, which the browser makes itself.
    void applyTo(page::cdp::BrowserProcess::Options& browser) const;

private:
    ProfileFolders folders_;
    ProfileLock lock_;
    std::string problem_;
};

}  // namespace app
