#pragma once

#include <string>
#include <string_view>

namespace app {

// Addresses of pages as the player handles them: the start page given on the command line, the
// bundled station's file, and the default cover address derived from the start page.

// Whether the text is an address the page host can open as a page: http, https or file, with
// something after the scheme.
bool isPageAddress(std::string_view text);

// The file: address of an absolute path, with every byte outside the unreserved characters and
// "/" percent-encoded (as the browser writes it back).
std::string fileAddress(std::string_view absolutePath);

// Whether the page lives on this machine: a file, or a server on the loopback interface. Only
// then may the page host keep every name lookup on this machine; a service page on the web needs
// its own hosts resolved.
bool isLocalAddress(std::string_view pageAddress);

// Whether the page host shows its own error page at this address instead of the page it was asked
// for (the page could not be loaded: no server, no such file). Such a page completes like any
// other.
bool isErrorPageAddress(std::string_view location);

// The address a page shows while it has no cover of its own: the page's address resolved
// against the site path "/player/static/css/image_fm_new/album-default.jpg". A page served over
// HTTP resolves it against its origin; a page opened from the file system has no site root, so
// its folder stands in for one (the bundled station is laid out that way). Empty for any other
// kind of address, which then has no default cover.
std::string defaultCoverAddress(std::string_view pageAddress);

}  // namespace app
