#pragma once

#include <cstdio>

#include "app/program/ProfileFolders.h"

namespace app {

// `--forget`: removes the lasting profile and the disk cache, telling on `out` what it removed
// (or that there was nothing), and returns the exit status. While a player runs (`playerRuns`,
// or a process holds the profile's lock) it removes nothing and says so in one line on `err`,
// exit status 1. Removing never follows a link: a link is removed as a link, and a folder that
// is a link, or another user's, is left alone (exit status 1).
int forgetProfile(const ProfileFolders& folders, bool playerRuns, std::FILE* out,
                  std::FILE* err);

}  // namespace app
