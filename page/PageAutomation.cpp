/*
 * PageAutomation keeps the attached page host and a handle to its main document. attach fetches
 * entry 0 of the host's document list, and ensureDocument attaches again when that handle is empty
 * or its last error is kEmptyObjectError. Element lookups go through the ElementFinder with a Page
 * whose document callback calls ensureDocument only when a lookup needs it; allDocuments and
 * waitForText also call it, while the other document readers use document_ as it stands. Scripts
 * run through the host's evaluateInPage. The waits drive the event loop in slices of kWaitSlice
 * until a timeout or a quit request.
 */
#include "page/PageAutomation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "page/Query.h"

namespace page {

namespace {

using Value = cdp::Value;

// How often the waits for a complete page or a text look again.
constexpr std::chrono::milliseconds kWaitSlice{300};

}  // namespace

// Only a pointer to the loop is kept, so the loop must outlive this object.
PageAutomation::PageAutomation(platform::EventLoop& loop) : loop_(&loop) {}

PageAutomation::~PageAutomation() = default;

// ---- document access -------------------------------------------------------------------------

PageAutomation::Host* PageAutomation::findBrowserWindow(Host* host) {
    // A host that is missing or not ready gives null, which makes fetchDocument fail.
    return host && host->ready() ? host : nullptr;
}

// On failure, the given document handle is left as it was; only success overwrites it with entry 0
// of the host's document list.
bool PageAutomation::fetchDocument(Host* browser, PageObject& document) {
    if (!browser) return false;
    auto list = browser->document();
    if (!list || !browser->alive(*list)) return false;
    document = PageObject(list, 0);
    return true;
}

bool PageAutomation::attach(Host* host) {
    // The host is stored even when fetching fails, so a later ensureDocument tries the same host
    // again, and document_ is emptied rather than left pointing at the old page.
    hostWindow_ = host;
    PageObject found;
    bool ok = fetchDocument(findBrowserWindow(host), found);
    document_ = ok ? found : PageObject();
    return ok;
}

void PageAutomation::ensureDocument() {
    if (document_.empty() || document_.lastError() == kEmptyObjectError) attach(hostWindow_);
}

void PageAutomation::navigate(const std::string& address) {
    if (hostWindow_) hostWindow_->navigate(address);
}

std::string PageAutomation::domain() {
    return document_.text("domain");
}

std::string PageAutomation::location() {
    return document_.text("location");
}

bool PageAutomation::busy() const {
    return hostWindow_ && hostWindow_->busy();
}

// ---- element lookup --------------------------------------------------------------------------

ElementFinder::Page PageAutomation::lookupPage() {
    // The callback captures this, so a Page must not outlive the PageAutomation that made it. The
    // host may be null when nothing was attached.
    return {[this]() -> const PageObject& {
                ensureDocument();
                return document_;
            },
            hostWindow_};
}

std::shared_ptr<cdp::RemoteList> PageAutomation::tagList(std::string_view tag) {
    return finder_.elementsOfTag(lookupPage(), tag);
}

// The list is cleared first and then gets one entry per element of the finder's tag list, each an
// index into that shared list.
int PageAutomation::elementsByTag(std::string_view tag, PageObjectList& list) {
    list.clear();
    auto all = tagList(tag);
    if (!all) return 0;
    list.reserve(all->size());
    for (std::size_t i = 0; i < all->size(); ++i) list.emplace_back(all, static_cast<int>(i));
    return static_cast<int>(list.size());
}

int PageAutomation::countElements(std::string_view tag) {
    auto all = tagList(tag);
    return all ? static_cast<int>(all->size()) : 0;
}

void PageAutomation::clearCache() {
    finder_.clear();
}

PageObject PageAutomation::findByIdOrName(std::string_view value, std::string_view tag,
                                          std::int64_t ordinal) {
    return finder_.byIdOrName(lookupPage(), value, tag, ordinal);
}

bool PageAutomation::locateElement(std::string_view query, PageObject& element,
                                   std::string_view tag, std::int64_t ordinal) {
    return findElement(query, element, tag, ordinal);
}

bool PageAutomation::findElement(std::string_view query, PageObject& element, std::string_view tag,
                                 std::int64_t ordinal) {
    return finder_.find(lookupPage(), query, element, tag, ordinal);
}

// Clears the list first, unlike collectFrameDocuments, which appends.
int PageAutomation::collectDocumentElements(const PageObject& document, std::string_view tag,
                                            PageObjectList& list) {
    list.clear();
    auto all = document.invokeList("documentElements", {Value::str(std::string(tag))});
    if (!all) return 0;
    for (std::size_t i = 0; i < all->size(); ++i) list.emplace_back(all, static_cast<int>(i));
    return static_cast<int>(list.size());
}

PageObject PageAutomation::getElementById(const PageObject& document, std::string_view id) {
    auto found = document.invokeList("elementById", {Value::str(std::string(id))});
    // Only the first entry of the agent's answer is used; an empty answer gives an empty object.
    return found && found->size() ? PageObject(found, 0) : PageObject();
}

// The count is returned even when no list is passed, so callers can ask only how many elements
// there are.
int PageAutomation::getElementsByName(const PageObject& document, std::string_view name,
                                      PageObjectList* list) {
    if (list) list->clear();
    auto found = document.invokeList("elementsByName", {Value::str(std::string(name))});
    if (!found) return 0;
    if (list) {
        for (std::size_t i = 0; i < found->size(); ++i)
            list->emplace_back(found, static_cast<int>(i));
    }
    return static_cast<int>(found->size());
}

// The kept-list key lowercases the tag, so "DIV" and "div" on the same node share one list.
// Entries are appended without clearing, and the return is the count found, not the size of the
// list.
int PageAutomation::getElementsByTagName(const PageObject& node, std::string_view tag,
                                         PageObjectList* list) {
    if (node.empty()) return 0;
    const std::string key = "tags:" + lowerAscii(tag);
    auto found = node.list()->keptList(node.index(), key);
    if (!found) {
        const cdp::PageHost::Keep keep{node.index(), key, false};
        // On a miss, the lookup is made with a Keep for this node index and key, so the next call
        // finds it through keptList.
        found = node.invokeList("tags", {Value::str(std::string(tag))}, &keep);
        if (!found) return 0;
        // The player reads such a list whole, one entry after the other.
        found->setReadsWhole(true);
    }
    if (list) {
        list->reserve(list->size() + found->size());
        for (std::size_t i = 0; i < found->size(); ++i)
            list->emplace_back(found, static_cast<int>(i));
    }
    return static_cast<int>(found->size());
}

// Appends to whatever the list holds, and the return is the list's whole size, earlier entries
// included.
int PageAutomation::collectFrameDocuments(const PageObject& document, PageObjectList& list) {
    auto found = document.invokeList("frameDocuments", {});
    if (found) {
        for (std::size_t i = 0; i < found->size(); ++i)
            list.emplace_back(found, static_cast<int>(i));
    }
    return static_cast<int>(list.size());
}

// False leaves the given document untouched.
bool PageAutomation::frameDocument(const PageObject& frameItem, PageObject& document) {
    auto found = frameItem.invokeList("frameDocument", {});
    if (!found || found->size() == 0) return false;
    document = PageObject(found, 0);
    return true;
}

int PageAutomation::frames(const PageObject& document, PageObjectList& list) {
    list.clear();
    auto found = document.invokeList("frameItems", {});
    if (!found) return 0;
    for (std::size_t i = 0; i < found->size(); ++i) list.emplace_back(found, static_cast<int>(i));
    return static_cast<int>(list.size());
}

int PageAutomation::allDocuments(PageObjectList& list) {
    // Attaching again first lets this work after the document reference was lost.
    ensureDocument();
    list.clear();
    if (document_.empty()) return 0;
    auto found = document_.invokeList("documents", {});
    if (!found) return 0;
    for (std::size_t i = 0; i < found->size(); ++i) list.emplace_back(found, static_cast<int>(i));
    return static_cast<int>(list.size());
}

// ---- scripts -----------------------------------------------------------------------------------

void PageAutomation::suppressDialogs() {
    // Each of the four page functions is redefined as one that does nothing. As in runScript, the
    // second argument to evaluateInPage is false, while evaluateScript passes true and reads the
    // value.
    if (!hostWindow_ || document_.empty()) return;
    for (const char* script :
         {"function alert(){return;}", "function confirm(){return;}", "function prompt(){return;}",
          "function showModalDialog(){return;}"}) {
        hostWindow_->evaluateInPage(script, false);
    }
}

void PageAutomation::runScript(const std::string& script, std::string_view language) {
    if (!hostWindow_ || document_.empty()) return;
    // The browser runs JavaScript only; a script announced as VBScript cannot run and is left.
    if (language == "VBScript") return;
    hostWindow_->evaluateInPage(script, false);
}

std::string PageAutomation::evaluateScript(const std::string& expression) {
    // The value is read straight from the evaluation: no field is ever put into the page.
    if (!hostWindow_ || document_.empty()) return {};
    // A failed evaluation and an empty result both give empty text.
    auto outcome = hostWindow_->evaluateInPage(expression, true);
    return outcome.ok ? outcome.value.text : std::string();
}

bool PageAutomation::fireEvent(const PageObject& element, std::string_view event) {
    Value v;
    // The cache is cleared even when the call fails, since a handler may already have changed the
    // page. True needs both a successful call and a set flag.
    bool ok = element.invokeValue("fireEvent", {Value::str(std::string(event))}, v);
    clearCache();
    return ok && v.flag;
}

void PageAutomation::hideScrollbars() {
    Value ignored;
    document_.invokeValue("hideScrollbars", {}, ignored);
}

void PageAutomation::scrollBy(double amount, int direction) {
    // Direction 0 scrolls vertically and 1 horizontally; any other value does nothing.
    const char* name = direction == 0 ? "scrollTop" : direction == 1 ? "scrollLeft" : nullptr;
    if (!name) return;
    PageObject root = document_.object("documentElement");
    double now = root.number(name);
    root.setInt(name, toInt(now + amount));
}

int PageAutomation::scrollTop(std::optional<int> position) {
    PageObject root = document_.object("documentElement");
    // The position is read back after the write, so the return is what the page reports rather
    // than the value asked for.
    if (position) root.setInt("scrollTop", *position);
    return toInt(root.number("scrollTop"));
}

int PageAutomation::scrollLeft(std::optional<int> position) {
    PageObject root = document_.object("documentElement");
    if (position) root.setInt("scrollLeft", *position);
    return toInt(root.number("scrollLeft"));
}

std::string PageAutomation::documentText() {
    return document_.object("documentElement").text("innerText");
}
std::string PageAutomation::documentHtml() {
    return document_.object("documentElement").text("outerHTML");
}
std::string PageAutomation::documentTitle() {
    return document_.text("title");
}
std::string PageAutomation::charset() {
    return document_.text("charset");
}

void PageAutomation::documentSize(int& height, int& width) {
    PageObject root = document_.object("documentElement");
    // Both sizes are read as text and converted with atoi, so text that does not start with a
    // number gives 0.
    height = std::atoi(root.text("scrollHeight").c_str());
    width = std::atoi(root.text("scrollWidth").c_str());
}

void PageAutomation::write(std::string_view html) {
    document_.call("write", {Value::str(std::string(html))});
}

void PageAutomation::highlightText(std::string_view text, std::string_view colour,
                                   std::string_view background, bool bold) {
    Value ignored;
    // An empty colour or background is replaced by the fixed defaults below.
    document_.invokeValue(
        "highlight",
        {Value::str(std::string(text)), Value::str(colour.empty() ? "ff0000" : std::string(colour)),
         Value::str(background.empty() ? "D6F20D" : std::string(background)), Value::boolean(bold)},
        ignored);
}

int PageAutomation::divCount() {
    return countElements("div");
}
std::string PageAutomation::divText(std::string_view q, std::int64_t o) {
    return innerTextOf(q, "div", o);
}
std::string PageAutomation::divHtml(std::string_view q, std::int64_t o) {
    return innerHtmlOf(q, "div", o);
}
int PageAutomation::spanCount() {
    return countElements("span");
}
std::string PageAutomation::spanText(std::string_view q, std::int64_t o) {
    return innerTextOf(q, "span", o);
}
std::string PageAutomation::spanHtml(std::string_view q, std::int64_t o) {
    return innerHtmlOf(q, "span", o);
}
int PageAutomation::linkCount() {
    return countElements("a");
}
std::string PageAutomation::linkText(std::string_view q, std::int64_t o) {
    return innerTextOf(q, "a", o);
}
std::string PageAutomation::linkHtml(std::string_view q, std::int64_t o) {
    return innerHtmlOf(q, "a", o);
}

// ---- waits -------------------------------------------------------------------------------------

bool PageAutomation::waitUntilComplete(int timeoutMs) {
    // Without a document, the answer is false at once. The timeout is measured on the loop's
    // clock.
    if (document_.empty()) return false;
    const auto start = loop_->now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    // Keeps its own reference: a nested tick may re-attach meanwhile.
    PageObject document = document_;
    Host* host = hostWindow_;
    while (loop_->now() - start < limit) {
        // The change count is taken before readyState is read, so a change during the read still
        // ends the next slice early.
        const std::uint64_t seen = host ? host->changes() : 0;
        if (document.text("readyState") == "complete") return true;
        // The page host sees the load end (and anything else that may change the answer) as it
        // happens: the page is read again then rather than up to a whole slice later.
        loop_->runFor(kWaitSlice, [&] { return host && host->changes() != seen; });
        // A quit request ends the wait with false, even before the timeout.
        if (loop_->quitRequested()) break;
    }
    return false;
}

bool PageAutomation::waitForText(std::string_view text, int timeoutMs) {
    if (document_.empty()) return false;
    const auto start = loop_->now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    while (loop_->now() - start < limit) {
        // Attaching again on each pass lets the wait go on across a lost document reference. The
        // agent's documentsContain decides, and slices always run their full length here.
        ensureDocument();
        Value found;
        if (document_.invokeValue("documentsContain", {Value::str(std::string(text))}, found) &&
            found.flag) {
            return true;
        }
        loop_->runFor(kWaitSlice);
        if (loop_->quitRequested()) break;
    }
    return false;
}

}  // namespace page
