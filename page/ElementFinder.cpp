#include "page/ElementFinder.h"

namespace page {

namespace {

using Value = cdp::Value;

std::string tagOrAll(std::string_view tag) {
    return tag.empty() ? std::string("*") : std::string(tag);
}

}  // namespace

std::shared_ptr<cdp::RemoteList> ElementFinder::keptOrBuilt(Lists& lists, const Page& page,
                                                            const std::string& tag,
                                                            const char* method) {
    // A list whose document has gone (navigated away, crashed) holds nothing that can be read
    // any more; it is built again rather than kept until the next click.
    auto kept = lists.find(tag);
    if (kept != lists.end() && kept->second && page.host && page.host->alive(*kept->second)) {
        return kept->second;
    }
    auto list = page.document().invokeList(method, {Value::str(tag)});
    // A nested lookup during the wait may have built the list meanwhile; the last one built wins,
    // as if the calls had run one after the other.
    lists[tag] = list;
    return list;
}

std::shared_ptr<cdp::RemoteList> ElementFinder::elementsOfTag(const Page& page,
                                                              std::string_view tag) {
    // A lost document is attached again first, also when the list is kept.
    page.document();
    return keptOrBuilt(tagLists_, page, tagOrAll(tag), "elementsOfAllDocuments");
}

void ElementFinder::clear() {
    tagLists_.clear();
    collections_.clear();
}

PageObject ElementFinder::byIdOrName(const Page& page, std::string_view value,
                                     std::string_view tagView, std::int64_t ordinal, Asked asked) {
    auto collections =
        keptOrBuilt(collections_, page, tagOrAll(tagView), "collectionsOfAllDocuments");
    if (!collections) return {};
    const std::string key = "id:" + std::string(value) + '\x01' + std::to_string(ordinal);
    auto found = collections->keptList(-1, key);
    if (!found) {
        const cdp::PageHost::Keep keep{-1, key, false};
        found = PageObject(collections, -1)
                    .invokeList(
                        "byIdOrName",
                        {Value::str(std::string(value)), Value::num(static_cast<double>(ordinal))},
                        asked == Asked::Often ? &keep : nullptr);
    }
    if (!found || found->size() == 0) return {};
    return PageObject(found, 0);
}

bool ElementFinder::find(const Page& page, std::string_view queryText, PageObject& element,
                         std::string_view tagView, std::int64_t ordinal, Asked asked) {
    const std::string tag = tagOrAll(tagView);
    // A lost document is attached again before anything else, whatever the query.
    page.document();
    const Query q = parseQuery(queryText, ordinal);
    switch (q.kind) {
        case Query::Kind::Nothing:
            return false;
        case Query::Kind::Position: {
            auto all = elementsOfTag(page, q.tagFromQuery ? q.tag : tag);
            if (!all || q.position < 0 || static_cast<std::uint64_t>(q.position) >= all->size()) {
                return false;
            }
            element = PageObject(all, static_cast<int>(q.position));
            return true;
        }
        case Query::Kind::IdOrName:
            // The fast lookup fills the reference, empty when it finds nothing.
            element = byIdOrName(page, q.rawValue, tag, q.ordinal, asked);
            if (!element.empty()) return true;
            break;
        case Query::Kind::Attribute:
            break;
    }
    auto all = elementsOfTag(page, tag);
    if (!all) return false;
    const int index = matchIndex(all, q, asked);
    if (index < 0 || static_cast<std::size_t>(index) >= all->size()) return false;
    element = PageObject(all, index);
    return true;
}

int ElementFinder::matchIndex(const std::shared_ptr<cdp::RemoteList>& all, const Query& q,
                              Asked asked) {
    const std::string key = "m:" + q.name + '\x01' + q.value + '\x01' + (q.partial ? "1" : "0") +
                            '\x01' + std::to_string(q.ordinal);
    if (const Value* kept = all->keptValue(-1, key)) return toInt(kept->number);
    const cdp::PageHost::Keep keep{-1, key, false};
    Value index;
    if (!PageObject(all, -1).invokeValue(
            "match",
            {Value::str(q.name), Value::str(q.value), Value::boolean(q.partial),
             Value::num(static_cast<double>(q.ordinal))},
            index, asked == Asked::Often ? &keep : nullptr)) {
        return -1;
    }
    return toInt(index.number);
}

}  // namespace page
