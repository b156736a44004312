#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/ElementFinder.h"
#include "page/PageObject.h"
#include "page/cdp/PageHost.h"
#include "platform/EventLoop.h"

namespace page {

// The player's hands and eyes on the hosted page: it reaches the page's documents (frames
// included), finds elements by query strings, reads, writes and clicks them, takes their
// pictures and runs scripts.
//
// The "host window" it attaches to is the page host (one headless browser and its page). All
// operations run on the user-interface thread; the waits run the event loop, so timers and input
// go on (and may re-enter this object) while they wait. Nothing throws: failures give false,
// empty text, 0 or empty bytes.
//
// Lookups and text reads are answered from a mirror that the page's agent keeps up to date (see
// cdp::RemoteList): it asks the player's questions again inside the page when the document
// changes and reports only the answers that changed, so polling costs no protocol round trip
// while the answers stay the same, however busy the page is. Questions whose answers can change
// without a change of the document (form state, scroll positions, members a page script set) go
// to the page every time. Every observable result is the same as reading live, including the
// staleness of the tag cache.
class PageAutomation {
public:
    using Host = cdp::PageHost;
    using Bytes = std::vector<unsigned char>;

    explicit PageAutomation(platform::EventLoop& loop);
    ~PageAutomation();
    // The copy holds its own references to the document and the host and copies of both caches.
    PageAutomation(const PageAutomation&) = default;
    PageAutomation& operator=(const PageAutomation&) = default;

    // --- document access and element addressing ---
    // The page host itself when it has a page, else null.
    Host* findBrowserWindow(Host* host);
    bool fetchDocument(Host* browser, PageObject& document);
    bool attach(Host* host);
    PageObject document() const { return document_; }
    bool locateElement(std::string_view query, PageObject& element, std::string_view tag = "*",
                       std::int64_t ordinal = 0);
    bool findElement(std::string_view query, PageObject& element, std::string_view tag = "*",
                     std::int64_t ordinal = 0);
    PageObject findByIdOrName(std::string_view value, std::string_view tag, std::int64_t ordinal);
    int collectDocumentElements(const PageObject& document, std::string_view tag,
                                PageObjectList& list);
    std::string domain();
    std::string location();
    void navigate(const std::string& address);
    int elementsByTag(std::string_view tag, PageObjectList& list);
    void clearCache();
    PageObject getElementById(const PageObject& document, std::string_view id);
    int getElementsByName(const PageObject& document, std::string_view name,
                          PageObjectList* list = nullptr);
    int getElementsByTagName(const PageObject& node, std::string_view tag,
                             PageObjectList* list = nullptr);
    int countElements(std::string_view tag);
    int collectFrameDocuments(const PageObject& document, PageObjectList& list);
    bool frameDocument(const PageObject& frameItem, PageObject& document);
    int frames(const PageObject& document, PageObjectList& list);
    int allDocuments(PageObjectList& list);

    // --- element operations ---
    // Accessors: with a value they write it and return empty text (or 0); without, they read.
    std::string property(const PageObject& object, std::string_view name,
                         std::optional<std::string_view> value = std::nullopt);
    std::string attribute(const PageObject& element, std::string_view name,
                          std::optional<std::string_view> value = std::nullopt);
    double numericAttribute(const PageObject& element, std::string_view name,
                            std::optional<double> number = std::nullopt);
    void callMethod(const PageObject& object, std::string_view method);
    void callElementMethod(const PageObject& element, std::string_view method);
    std::string name(const PageObject& element,
                     std::optional<std::string_view> value = std::nullopt);
    std::string id(const PageObject& element, std::optional<std::string_view> value = std::nullopt);
    std::string value(const PageObject& element,
                      std::optional<std::string_view> value = std::nullopt);
    void focus(const PageObject& element);
    void click(const PageObject& element);
    bool display(const PageObject& element, std::optional<bool> show = std::nullopt);
    bool disabled(const PageObject& element, std::optional<bool> disabled = std::nullopt);
    std::string href(const PageObject& element,
                     std::optional<std::string_view> value = std::nullopt);
    std::string src(const PageObject& element,
                    std::optional<std::string_view> value = std::nullopt);
    double width(const PageObject& element, std::optional<double> number = std::nullopt);
    double height(const PageObject& element, std::optional<double> number = std::nullopt);
    std::string title(const PageObject& element);
    std::string outerHtml(const PageObject& element,
                          std::optional<std::string_view> value = std::nullopt);
    std::string outerText(const PageObject& element,
                          std::optional<std::string_view> value = std::nullopt);
    std::string innerHtml(const PageObject& element,
                          std::optional<std::string_view> value = std::nullopt);
    std::string innerText(const PageObject& element,
                          std::optional<std::string_view> value = std::nullopt);
    std::string type(const PageObject& element,
                     std::optional<std::string_view> value = std::nullopt);
    int pageLeft(const PageObject& element);
    int pageTop(const PageObject& element);
    bool setValueOf(std::string_view query, std::string_view value, std::string_view tag = "*",
                    std::int64_t ordinal = 0);
    std::string valueOf(std::string_view query, std::string_view tag = "*",
                        std::int64_t ordinal = 0);
    bool setInnerHtmlOf(std::string_view query, std::string_view html, std::string_view tag = "*",
                        std::int64_t ordinal = 0);
    std::string innerHtmlOf(std::string_view query, std::string_view tag = "*",
                            std::int64_t ordinal = 0);
    int countMatches(std::string_view text, std::string_view tag = "*");
    bool setInnerTextOf(std::string_view query, std::string_view text, std::string_view tag = "*",
                        std::int64_t ordinal = 0);
    std::string innerTextOf(std::string_view query, std::string_view tag = "*",
                            std::int64_t ordinal = 0);
    bool setChecked(std::string_view query, bool checked, std::int64_t ordinal = 0);
    bool isChecked(std::string_view query, std::int64_t ordinal = 0);
    bool setChecked2(std::string_view query, bool checked, std::int64_t ordinal = 0);
    bool isChecked2(std::string_view query, std::int64_t ordinal = 0);
    bool setChecked3(std::string_view query, bool checked, std::int64_t ordinal = 0);
    bool isChecked3(std::string_view query, std::int64_t ordinal = 0);
    bool clickElement(std::string_view query, std::string_view tag = "*", std::int64_t ordinal = 0);
    std::string inputValueOf(std::string_view query, std::int64_t ordinal = 0);
    bool setInputValueOf(std::string_view query, std::string_view value, std::int64_t ordinal = 0);
    bool setInputHtmlOf(std::string_view query, std::string_view html, std::int64_t ordinal = 0);
    std::string inputHtmlOf(std::string_view query, std::int64_t ordinal = 0);
    bool setTextareaHtmlOf(std::string_view query, std::string_view html, std::int64_t ordinal = 0);
    std::string textareaHtmlOf(std::string_view query, std::int64_t ordinal = 0);
    bool setTextareaTextOf(std::string_view query, std::string_view text, std::int64_t ordinal = 0);
    std::string textareaTextOf(std::string_view query, std::int64_t ordinal = 0);
    bool clickButton(std::string_view query, std::int64_t ordinal = 0);
    bool clickLink(std::string_view query, std::int64_t ordinal = 0);
    bool clickImage(std::string_view query, std::int64_t ordinal = 0);
    // Bodies are counted from 1.
    bool setBodyHtml(int n, std::string_view html);
    std::string bodyHtml(int n);
    int bodyCount();
    bool findSelect(std::string_view query, PageObject& element, std::int64_t ordinal = 0);
    void setSelectedIndex(const PageObject& select, int index);
    int optionCount(const PageObject& select);
    // An option choice is a 1-based number written in plain decimal, or an option's text.
    void setOptionValue(const PageObject& select, std::string_view choice, std::string_view value);
    void setOptionText(const PageObject& select, std::string_view choice, std::string_view text);
    int findOption(const PageObject& select, std::string_view text);
    std::string optionValue(const PageObject& select, std::string_view choice);
    std::string optionText(const PageObject& select, std::string_view choice);
    int selectedIndex(const PageObject& select);
    std::string tableText(const PageObject& element);
    std::string tableHtml(const PageObject& element);
    int rowCount(const PageObject& table);
    int columnCount(const PageObject& table);
    // Rows and columns are counted from 1.
    std::string cellText(const PageObject& table, int row, int column);
    std::string cellHtml(const PageObject& table, int row, int column);
    bool setCellText(const PageObject& table, int row, int column, std::string_view text);
    bool findTable(std::string_view query, PageObject& element, std::int64_t ordinal = 0);
    bool setCellHtml(const PageObject& table, int row, int column, std::string_view html);
    // The element's box as the page host renders it, as the bytes of a BMP file; empty bytes
    // when it cannot be taken. The user's clipboard is never touched. The picture has the
    // element's size in page pixels times the picture scale, rendered at that size.
    Bytes elementImage(const PageObject& element);
    Bytes elementImageOf(std::string_view query);
    // The device pixels an element's picture has to one pixel of the page: the scale of the
    // screen it is shown on. 1 unless set; anything but a positive number is taken as 1.
    void setPictureScale(double scale);
    double pictureScale() const { return pictureScale_; }

    // --- scripts and dialogs ---
    void suppressDialogs();
    void runScript(const std::string& script, std::string_view language = "");
    std::string evaluateScript(const std::string& expression);
    bool fireEvent(const PageObject& element, std::string_view event);
    void hideScrollbars();
    void scrollBy(double amount, int direction);
    int scrollTop(std::optional<int> position = std::nullopt);
    int scrollLeft(std::optional<int> position = std::nullopt);
    std::string documentText();
    std::string documentHtml();
    std::string documentTitle();
    std::string charset();
    void documentSize(int& height, int& width);
    void write(std::string_view html);
    void highlightText(std::string_view text, std::string_view colour = "",
                       std::string_view background = "", bool bold = false);
    int divCount();
    std::string divText(std::string_view query, std::int64_t ordinal = 0);
    std::string divHtml(std::string_view query, std::int64_t ordinal = 0);
    int spanCount();
    std::string spanText(std::string_view query, std::int64_t ordinal = 0);
    std::string spanHtml(std::string_view query, std::int64_t ordinal = 0);
    int linkCount();
    std::string linkText(std::string_view query, std::int64_t ordinal = 0);
    std::string linkHtml(std::string_view query, std::int64_t ordinal = 0);
    bool waitForText(std::string_view text, int timeoutMs = 5000);
    bool waitUntilComplete(int timeoutMs = 5000);
    void ensureDocument();

    // --- beyond the table ---
    // The page host's busy state: true while the page is still loading.
    bool busy() const;
    Host* host() const { return hostWindow_; }

private:
    ElementFinder::Page lookupPage();
    std::shared_ptr<cdp::RemoteList> tagList(std::string_view tag);
    std::string accessText(const PageObject& object, std::string_view name,
                           std::optional<std::string_view> value);
    PageObject optionOf(const PageObject& select, std::string_view choice);
    PageObject cellOf(const PageObject& table, int row, int column);

    platform::EventLoop* loop_;
    PageObject document_;
    Host* hostWindow_ = nullptr;
    ElementFinder finder_;
    double pictureScale_ = 1;
};

}  // namespace page
