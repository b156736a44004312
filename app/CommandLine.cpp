/*
 * Turns the argument list into a CommandLine that asks for help, the version, a usage error with
 * its problem text, or a page to open. It also formats the usage text. --page takes its value
 * either as the next argument or after an equals sign. A value that is not a page address must
 * name an existing regular file, which becomes a file address built from its absolute path.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "app/PageAddress.h"

namespace app {

namespace {

// Sets only the action and the problem text; the page stays empty.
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
    // Missing paths and anything that is not a regular file, such as a directory, are rejected.
    if (stat(text.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    char resolved[PATH_MAX];
    // realpath makes a relative path absolute and resolves its links before it becomes a file
    // address.
    if (!realpath(text.c_str(), resolved)) return {};
    return fileAddress(resolved);
}

}  // namespace

CommandLine CommandLine::parse(std::span<const std::string> arguments) {
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Arguments are read left to right, so --help or --version wins unless a bad argument
        // comes before it.
        if (argument == "--help") return only(Action::Help);
        if (argument == "--version") return only(Action::Version);
        std::string value;
        if (argument == "--page") {
            if (i + 1 == arguments.size()) return usageError("--page needs an address");
            value = arguments[++i];
        } else if (argument.starts_with("--page=")) {
            // Seven characters skip the "--page=" prefix.
            value = argument.substr(7);
        } else {
            return usageError("unknown argument: " + argument);
        }
        // A later --page replaces an earlier one.
        result.page = pageAddressOf(value);
        if (result.page.empty()) {
            return usageError("not a page address or an existing file: " + value);
        }
    }
    // With no arguments the page stays empty.
    return result;
}

std::string CommandLine::usage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--page URL]\n"
           "Plays an FM station page in the 岚栖FM player (by default the bundled station).\n"
           "\n"
           "  --page URL   open this page instead: an http, https or file address, or the\n"
           "               path of a page file\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n";
}

}  // namespace app
