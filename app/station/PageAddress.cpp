/*
 * Recognises and builds the page addresses the player handles, with plain text checks on the
 * scheme and the authority rather than a full address parser. Every test goes through one
 * case-insensitive prefix match, which lowers only the text, so each prefix it is given is written
 * in lower case. The default cover is found by cutting the page's address back to its origin, or
 * to its folder for a file, and appending one fixed site path.
 */
#include "app/station/PageAddress.h"

#include <cctype>

namespace app {

namespace {

constexpr std::string_view kDefaultCoverPath = "/player/static/css/image_fm_new/album-default.jpg";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

bool isPageAddress(std::string_view text) {
    for (std::string_view scheme : {"http://", "https://", "file://"}) {
        if (startsWithNoCase(text, scheme) && text.size() > scheme.size()) return true;
    }
    return false;
}

bool isLocalAddress(std::string_view pageAddress) {
    if (startsWithNoCase(pageAddress, "file://")) return true;
    // For any scheme other than http or https, rest stays empty, so the host is empty, matches no
    // loopback name, and the answer is false.
    std::string_view rest;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (startsWithNoCase(pageAddress, scheme)) rest = pageAddress.substr(scheme.size());
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    // A bracketed IPv6 host keeps its brackets and loses only the port, so "[::1]:80" gives
    // "[::1]", which is how the loopback list spells it.
    if (host.starts_with('[')) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    for (std::string_view local : {"localhost", "127.0.0.1", "[::1]"}) {
        // The sizes must match, so the whole host is compared: "localhost.example" is not local.
        if (host.size() == local.size() && startsWithNoCase(host, local)) return true;
    }
    return false;
}

bool isErrorPageAddress(std::string_view location) {
    return startsWithNoCase(location, "chrome-error:");
}

std::string fileAddress(std::string_view absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (unsigned char c : absolutePath) {
        if (isUnreserved(c) || c == '/') {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 0xF];
        }
    }
    return address;
}

std::string defaultCoverAddress(std::string_view pageAddress) {
    // The query and fragment are dropped first, so neither can supply the "/" that ends the origin
    // or the folder.
    const std::string_view page = pageAddress.substr(0, pageAddress.find_first_of("?#"));
    if (startsWithNoCase(page, "http://") || startsWithNoCase(page, "https://")) {
        const std::size_t hostStart = page.find("//") + 2;
        const std::size_t pathStart = page.find('/', hostStart);
        return std::string(page.substr(0, pathStart)) + std::string(kDefaultCoverPath);
    }
    if (startsWithNoCase(page, "file://")) {
        const std::size_t folderEnd = page.rfind('/');
        return std::string(page.substr(0, folderEnd)) + std::string(kDefaultCoverPath);
    }
    return {};
}

}  // namespace app
