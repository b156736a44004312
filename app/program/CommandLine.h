#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// What the command line asks for. Options: --page URL (also --page=URL), --check-page URL (also
// --check-page=URL), --browser PATH (also --browser=PATH), --scale S (also --scale=S), --login,
// --no-notifications, --temporary-profile, --forget (alone), --help, --version.
// The page is an http, https or file address, or the path of an existing file, which becomes its
// file: address. Anything else is a usage error, reported before any window exists.
struct CommandLine {
    enum class Action { Run, CheckPage, Forget, Help, Version, UsageError };

    Action action = Action::Run;
    // The start page (or the page to check); empty: the bundled station.
    std::string page;
    // The browser program to run the page in; empty: the page host's own choice. Whether it is
    // one shows only when it is started, as for a browser that fails.
    std::string browser;
    // The scale the window is drawn at, one of the steps; none: the desktop's.
    std::optional<double> scale;
    // Whether new songs are told of with a desktop notification.
    bool notifications = true;
    // Whether the browser runs on a fresh profile, removed at the end, instead of the lasting
    // one.
    bool temporaryProfile = false;
    // Whether the page is shown in a window, for the user to log in to the service there.
    bool login = false;
    // For a usage error: what was wrong, in one line.
    std::string problem;

    // The arguments after the program's name.
    static CommandLine parse(std::span<const std::string> arguments);
    static std::string usage(std::string_view program);
};

}  // namespace app
