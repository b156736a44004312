#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "page/PageObject.h"
#include "page/Query.h"
#include "page/cdp/PageHost.h"

namespace page {

// The lookup engine behind PageAutomation: it finds elements of the hosted page by query string,
// by id or name and by position among the elements of a tag.
//
// It keeps the list of each tag looked up across all documents (stale until cleared, as the
// player expects: a click clears it) and the documents' collections for the fast id and name
// lookup. The lookups themselves are kept as standing questions by the page's agent (see
// cdp::RemoteList), so asking again costs no round trip while their answers stay the same.
class ElementFinder {
public:
    // Where the finder gets the page: the document (attached again first when the reference was
    // lost; asked only when a lookup needs it) and the page host whose lists it checks.
    struct Page {
        std::function<const PageObject&()> document;
        const cdp::PageHost* host = nullptr;
    };

    // How often a lookup is asked. One asked often is kept as a standing question, so the next
    // ask is free while its answer stays; one asked once (the element of a picture taken once,
    // for an address that may be new with every song) is not: kept, it would stay among the
    // list's questions, asked again at every change of the page, for as long as the list lives.
    enum class Asked { Often, Once };

    // The elements of a tag in every document, frames included ("" or "*": all).
    std::shared_ptr<cdp::RemoteList> elementsOfTag(const Page& page, std::string_view tag);
    bool find(const Page& page, std::string_view query, PageObject& element, std::string_view tag,
              std::int64_t ordinal, Asked asked = Asked::Often);
    PageObject byIdOrName(const Page& page, std::string_view value, std::string_view tag,
                          std::int64_t ordinal, Asked asked = Asked::Often);
    void clear();

private:
    using Lists = std::map<std::string, std::shared_ptr<cdp::RemoteList>>;

    // The list of the tag kept in `lists`, or one the document's agent method builds.
    std::shared_ptr<cdp::RemoteList> keptOrBuilt(Lists& lists, const Page& page,
                                                 const std::string& tag, const char* method);
    // The position of the query's match in the list, -1 for none.
    int matchIndex(const std::shared_ptr<cdp::RemoteList>& all, const Query& q, Asked asked);

    // One list per tag asked for: a lookup among links between two lookups among all elements
    // must not make the player's kept reads of the latter start over.
    Lists tagLists_;
    // The documents' collections of each tag asked for, for the same reason.
    Lists collections_;
};

}  // namespace page
