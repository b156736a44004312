#pragma once

#include <string>

namespace app {

// Where the browser keeps what the page remembers across starts: its profile (cookies, the
// page's own storage) in the user's data folder, its disk cache in the user's cache folder, each
// in a folder of the player's own (`lanqifm/browser`). The cookies are kept in the browser's
// basic store, not encrypted with a key from the desktop's keyring: a keyring may be missing or
// locked at a later start, and every cookie would then be lost. The folders' mode (0700) is what
// protects them, as it does the profiles of browsers in the user's home.
struct ProfileFolders {
    // $XDG_DATA_HOME and $XDG_CACHE_HOME, or their defaults under $HOME.
    std::string dataHome;
    std::string cacheHome;

    // Empty folders when neither the variable nor HOME names an absolute folder.
    static ProfileFolders fromEnvironment();

    std::string profile() const;
    std::string cache() const;

    // Makes both folders (and any missing parents, as the XDG base directory rules ask: 0700),
    // or checks the ones there. Returns why they cannot be used, in one line, or "" when they
    // can. The player's own folders must be real folders, no links (they are never followed),
    // owned by this user; one of them open to others is closed to them. A folder of someone
    // else is never changed.
    std::string prepare() const;
};

}  // namespace app
