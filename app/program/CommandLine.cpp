/*
 * Turns the program's arguments into one CommandLine by matching each argument in turn: flags set
 * fields, and the four valued options take their value from the next argument or from after an
 * equals sign. The first problem ends parsing with a usage error, and --help, --version and
 * --forget end it at once with only their action. Page values become addresses through
 * pageAddressOf, and the check and play modes are weighed against each other only once every
 * argument is read.
 */
#include "app/program/CommandLine.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "app/program/DisplayScale.h"
#include "app/station/PageAddress.h"

namespace app {

namespace {

// A result that carries only the action (and, for a usage error, its problem), dropping every
// option parsed before it.
CommandLine only(CommandLine::Action action, std::string problem = {}) {
    CommandLine result;
    result.action = action;
    result.problem = std::move(problem);
    return result;
}

CommandLine usageError(std::string problem) {
    return only(CommandLine::Action::UsageError, std::move(problem));
}

// The page's address, or empty when the text names neither an address nor an existing file.
std::string pageAddressOf(const std::string& text) {
    if (isPageAddress(text)) return text;
    struct stat info {};
    // Only a regular file counts, and stat follows links, so a link to a file counts too; a folder
    // or a missing path gives empty.
    if (stat(text.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    char resolved[PATH_MAX];
    // realpath makes the path absolute and resolves its links, so ./station.html becomes an
    // absolute file address.
    if (!realpath(text.c_str(), resolved)) return {};
    return fileAddress(resolved);
}

}  // namespace

CommandLine CommandLine::parse(std::span<const std::string> arguments) {
    CommandLine result;
    bool checking = false;
    bool playing = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help and version end parsing where they stand: --help --bogus shows help, while --bogus
        // --help is a usage error.
        if (argument == "--help") return only(Action::Help);
        if (argument == "--version") return only(Action::Version);
        if (argument == "--no-notifications") {
            result.notifications = false;
            continue;
        }
        if (argument == "--temporary-profile") {
            result.temporaryProfile = true;
            continue;
        }
        if (argument == "--forget") {
            // --forget must be the only argument, so --forget --login and --login --forget are
            // both usage errors.
            if (arguments.size() != 1) return usageError("--forget goes without other options");
            return only(Action::Forget);
        }
        if (argument == "--login") {
            result.login = true;
            continue;
        }
        std::string option;
        std::string value;
        // The bare form takes the next argument whatever it is, so --page --help takes --help as
        // the page.
        for (const std::string name : {"--page", "--check-page", "--browser", "--scale"}) {
            if (argument == name) {
                // A bare option as the last argument has no value to take.
                if (i + 1 == arguments.size()) {
                    return usageError(name + (name == "--browser" ? " needs a program"
                                              : name == "--scale" ? " needs a scale"
                                                                  : " needs an address"));
                }
                option = name;
                value = arguments[++i];
            } else if (argument.starts_with(name + "=")) {
                option = name;
                value = argument.substr(name.size() + 1);
            }
        }
        if (option.empty()) return usageError("unknown argument: " + argument);
        if (option == "--browser") {
            if (value.empty()) return usageError("--browser needs a program");
            result.browser = value;
            continue;
        }
        if (option == "--scale") {
            result.scale = parseScaleStep(value);
            if (!result.scale) {
                return usageError("--scale takes 1, 1.25, 1.5, 1.75, 2 or 3, not " + value);
            }
            continue;
        }
        (option == "--page" ? playing : checking) = true;
        result.page = pageAddressOf(value);
        if (result.page.empty()) {
            return usageError("not a page address or an existing file: " + value);
        }
    }
    // Checked after the loop, so the order of the options does not matter.
    if (checking && playing) return usageError("--check-page and --page do not go together");
    if (checking && result.login) return usageError("--check-page and --login do not go together");
    // Without --check-page the action stays Run, also when --page was given.
    if (checking) result.action = Action::CheckPage;
    return result;
}

// The program's name appears twice: on the usage line and on the --forget line.
std::string CommandLine::usage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--page URL | --check-page URL] [--browser PATH] [--scale S]\n"
           "       [--login] [--no-notifications] [--temporary-profile]\n"
           "       " + name + " --forget\n"
           "Plays an FM station page in the 岚栖FM player (by default the bundled station).\n"
           "A player that already runs on this display is brought to the front instead (and\n"
           "opens the page when one is named).\n"
           "\n"
           "  --page URL         open this page instead: an http, https or file address, or\n"
           "                     the path of a page file\n"
           "  --check-page URL   load the page without a window and tell, one line per\n"
           "                     query, what the player would find on it; exit status 0 when\n"
           "                     it finds everything but the optional like and trash links,\n"
           "                     1 otherwise\n"
           "  --browser PATH     run the page in this browser program instead of the\n"
           "                     headless shell (chromium-headless-shell, or chromium\n"
           "                     --headless=new where the shell is not installed)\n"
           "  --scale S          draw the window at this scale: 1, 1.25, 1.5, 1.75, 2 or 3\n"
           "                     (by default the desktop's: GDK_SCALE, else Xft.dpi)\n"
           "  --login            show the page in a window of the full browser (chromium),\n"
           "                     to log in to the service there; closing the window hides\n"
           "                     the page again, and the music goes on. A player that runs\n"
           "                     already shows its page\n"
           "  --no-notifications tell of no new song with a desktop notification\n"
           "  --temporary-profile\n"
           "                     run the page on a fresh browser profile, removed when the\n"
           "                     player ends: no login, cookie or page storage is kept\n"
           "  --forget           remove the lasting browser profile and its disk cache (the\n"
           "                     page's login, cookies and storage), while no player runs\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n";
}

}  // namespace app
