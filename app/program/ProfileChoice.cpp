/*
 * lasting() prepares the folders and then takes the lock; applyTo() gives the browser the lasting
 * paths and the lock's descriptor only while that lock is held.
 */
#include "app/program/ProfileChoice.h"

namespace app {

ProfileChoice ProfileChoice::lasting(const ProfileFolders& folders) {
    ProfileChoice choice;
    choice.problem_ = folders.prepare();
    if (!choice.problem_.empty()) return choice;
    choice.lock_ = ProfileLock::take(folders.profile(), kEndingBrowserWait);
    choice.problem_ = choice.lock_.problem();
    // Without the lock, folders_ stays empty and problem_ keeps the lock's reason.
    if (choice.lock_.held()) choice.folders_ = folders;
    return choice;
}

void ProfileChoice::applyTo(page::cdp::BrowserProcess::Options& browser) const {
    if (!isLasting()) return;
    browser.profile = folders_.profile();
    browser.diskCache = folders_.cache();
    browser.diskCacheBytes = kDiskCacheBytes;
    browser.inheritedFd = lock_.fd();
}

}  // namespace app
