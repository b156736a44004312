/*
 * Element helpers share one pattern: reads and writes go through accessText or numericAttribute,
 * which write when a value is given and otherwise read. The query-based helpers first resolve an
 * element through findElement, which asks the ElementFinder, and report false or empty text when
 * nothing matches. Method calls and clicks clear the finder's kept lists afterwards, so the next
 * lookup sees the changed page. Select and table helpers walk the page's collections by item
 * index. Element pictures come either from the image's own resource or from a capture of its box,
 * sized by pictureScale_ and encoded as an opaque BMP.
 */
#include <algorithm>
#include <cmath>

#include "drawing/BmpEncoder.h"
#include "drawing/PictureToSize.h"
#include "page/PageAutomation.h"
#include "page/Query.h"

// PageAutomation's operations on single elements and on the document: properties, clicks, form
// fields, select boxes, tables, element pictures, scrolling and highlighting. Document access,
// lookups, scripts and waits are in PageAutomation.cpp.

namespace page {

namespace {

using Value = cdp::Value;

// The longest side of an element picture; a larger box is cut to it.
constexpr double kMaxPictureSide = 8192;

}  // namespace

// A given value is written through a PageObject built from the const one, and an empty string
// comes back; the new value is not read back. Without a value, the named member is read as text.
std::string PageAutomation::accessText(const PageObject& object, std::string_view name,
                                       std::optional<std::string_view> value) {
    if (value) {
        PageObject(object).set(name, *value);
        return {};
    }
    return object.text(name);
}

// Behaves exactly like attribute: both go through accessText, so setting either one returns empty
// text.
std::string PageAutomation::property(const PageObject& object, std::string_view name,
                                     std::optional<std::string_view> value) {
    return accessText(object, name, value);
}

std::string PageAutomation::attribute(const PageObject& element, std::string_view name,
                                      std::optional<std::string_view> value) {
    return accessText(element, name, value);
}

// Returns 0 after a write rather than the number written, so callers that set a value cannot learn
// the page's result from the return.
double PageAutomation::numericAttribute(const PageObject& element, std::string_view name,
                                        std::optional<double> number) {
    if (number) {
        PageObject(element).set(name, *number);
        return 0;
    }
    return element.number(name);
}

// The called method, such as click, may change the page, so the finder's kept tag lists and
// collections are dropped and the next lookup asks again.
void PageAutomation::callMethod(const PageObject& object, std::string_view method) {
    object.call(method);
    clearCache();
}

void PageAutomation::callElementMethod(const PageObject& element, std::string_view method) {
    callMethod(element, method);
}

std::string PageAutomation::name(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "name", v);
}
std::string PageAutomation::id(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "id", v);
}
std::string PageAutomation::value(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "value", v);
}
void PageAutomation::focus(const PageObject& el) {
    callElementMethod(el, "focus");
}
void PageAutomation::click(const PageObject& el) {
    callElementMethod(el, "click");
}

// The agent's display method gets the wanted state, or an empty value when only reading. The
// result is true only when the call succeeds and its flag is set, so a failed call reads as not
// shown.
bool PageAutomation::display(const PageObject& el, std::optional<bool> show) {
    // The old member "display" of an element is its style's display here.
    Value v;
    return el.invokeValue("display", {show ? Value::boolean(*show) : Value()}, v) && v.flag;
}

// The state is kept as the text "-1" for true and "0" for false; on reading, any text other than
// "-1" counts as not disabled.
bool PageAutomation::disabled(const PageObject& el, std::optional<bool> flag) {
    if (flag) PageObject(el).set("disabled", *flag ? "-1" : "0");
    return el.text("disabled") == "-1";
}

std::string PageAutomation::href(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "href", v);
}
std::string PageAutomation::src(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "src", v);
}
double PageAutomation::width(const PageObject& el, std::optional<double> n) {
    return numericAttribute(el, "width", n);
}
double PageAutomation::height(const PageObject& el, std::optional<double> n) {
    return numericAttribute(el, "height", n);
}
std::string PageAutomation::title(const PageObject& el) {
    return el.text("title");
}
std::string PageAutomation::outerHtml(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "outerHTML", v);
}
std::string PageAutomation::outerText(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "outerText", v);
}
std::string PageAutomation::innerHtml(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "innerHTML", v);
}
std::string PageAutomation::innerText(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "innerText", v);
}
std::string PageAutomation::type(const PageObject& el, std::optional<std::string_view> v) {
    return attribute(el, "type", v);
}

// The offset comes from the agent's pagePosition method; a failed call gives 0, which looks the
// same as an element at the left edge.
int PageAutomation::pageLeft(const PageObject& el) {
    Value v;
    return el.invokeValue("pagePosition", {Value::str("offsetLeft")}, v) ? toInt(v.number) : 0;
}

int PageAutomation::pageTop(const PageObject& el) {
    Value v;
    return el.invokeValue("pagePosition", {Value::str("offsetTop")}, v) ? toInt(v.number) : 0;
}

// False means no element matched and nothing was written; true only says the write was attempted.
bool PageAutomation::setValueOf(std::string_view q, std::string_view v, std::string_view tag,
                                std::int64_t ord) {
    PageObject el;
    if (!findElement(q, el, tag, ord)) return false;
    value(el, v);
    return true;
}

// No match gives empty text, which looks the same as an element whose value is empty.
std::string PageAutomation::valueOf(std::string_view q, std::string_view tag, std::int64_t ord) {
    PageObject el;
    return findElement(q, el, tag, ord) ? value(el) : std::string();
}

bool PageAutomation::setInnerHtmlOf(std::string_view q, std::string_view html, std::string_view tag,
                                    std::int64_t ord) {
    PageObject el;
    if (!findElement(q, el, tag, ord)) return false;
    innerHtml(el, html);
    return true;
}

std::string PageAutomation::innerHtmlOf(std::string_view q, std::string_view tag,
                                        std::int64_t ord) {
    PageObject el;
    return findElement(q, el, tag, ord) ? innerHtml(el) : std::string();
}

// Exactly one '=' is required. "class=Menu" sends "class" and "menu", both lowercased, to the
// agent's countEqual on the tag's list. "abc" and "a=b=c" count 0 without asking the page.
int PageAutomation::countMatches(std::string_view text, std::string_view tag) {
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || text.find('=', eq + 1) != std::string_view::npos) return 0;
    auto all = tagList(tag);
    if (!all) return 0;
    Value n;
    PageObject whole(all, -1);
    if (!whole.invokeValue("countEqual",
                           {Value::str(lowerAscii(text.substr(0, eq))),
                            Value::str(lowerAscii(text.substr(eq + 1)))},
                           n)) {
        return 0;
    }
    return toInt(n.number);
}

bool PageAutomation::setInnerTextOf(std::string_view q, std::string_view text, std::string_view tag,
                                    std::int64_t ord) {
    PageObject el;
    if (!findElement(q, el, tag, ord)) return false;
    innerText(el, text);
    return true;
}

std::string PageAutomation::innerTextOf(std::string_view q, std::string_view tag,
                                        std::int64_t ord) {
    PageObject el;
    return findElement(q, el, tag, ord) ? innerText(el) : std::string();
}

// Only input elements are looked up, and checked is written as the number 1 or 0.
bool PageAutomation::setChecked(std::string_view q, bool checked, std::int64_t ord) {
    PageObject el;
    if (!findElement(q, el, "input", ord)) return false;
    el.set("checked", checked ? 1.0 : 0.0);
    return true;
}

// False covers both no matching input and an unchecked one.
bool PageAutomation::isChecked(std::string_view q, std::int64_t ord) {
    PageObject el;
    return findElement(q, el, "input", ord) && el.boolean("checked");
}

// The numbered variants only forward to setChecked and isChecked with the same arguments.
bool PageAutomation::setChecked2(std::string_view q, bool c, std::int64_t o) {
    return setChecked(q, c, o);
}
bool PageAutomation::isChecked2(std::string_view q, std::int64_t o) {
    return isChecked(q, o);
}
bool PageAutomation::setChecked3(std::string_view q, bool c, std::int64_t o) {
    return setChecked(q, c, o);
}
bool PageAutomation::isChecked3(std::string_view q, std::int64_t o) {
    return isChecked(q, o);
}

// Goes through callElementMethod, so the finder's cache is cleared after the click.
bool PageAutomation::clickElement(std::string_view q, std::string_view tag, std::int64_t ord) {
    PageObject el;
    if (!findElement(q, el, tag, ord)) return false;
    callElementMethod(el, "click");
    return true;
}

std::string PageAutomation::inputValueOf(std::string_view q, std::int64_t o) {
    return valueOf(q, "input", o);
}
bool PageAutomation::setInputValueOf(std::string_view q, std::string_view v, std::int64_t o) {
    return setValueOf(q, v, "input", o);
}
bool PageAutomation::setInputHtmlOf(std::string_view q, std::string_view h, std::int64_t o) {
    return setInnerHtmlOf(q, h, "input", o);
}
std::string PageAutomation::inputHtmlOf(std::string_view q, std::int64_t o) {
    return innerHtmlOf(q, "input", o);
}
bool PageAutomation::setTextareaHtmlOf(std::string_view q, std::string_view h, std::int64_t o) {
    return setInnerHtmlOf(q, h, "textarea", o);
}
std::string PageAutomation::textareaHtmlOf(std::string_view q, std::int64_t o) {
    return innerHtmlOf(q, "textarea", o);
}
bool PageAutomation::setTextareaTextOf(std::string_view q, std::string_view t, std::int64_t o) {
    return setInnerTextOf(q, t, "textarea", o);
}
std::string PageAutomation::textareaTextOf(std::string_view q, std::int64_t o) {
    return innerTextOf(q, "textarea", o);
}
bool PageAutomation::clickButton(std::string_view q, std::int64_t o) {
    return clickElement(q, "button", o);
}
bool PageAutomation::clickLink(std::string_view q, std::int64_t o) {
    return clickElement(q, "a", o);
}
bool PageAutomation::clickImage(std::string_view q, std::int64_t o) {
    return clickElement(q, "img", o);
}

// n counts bodies from 1 across the tag list. With two bodies, n = 2 writes entry 1, while n = 0
// or n = 3 return false without writing.
bool PageAutomation::setBodyHtml(int n, std::string_view html) {
    auto bodies = tagList("body");
    if (!bodies || n < 1 || static_cast<std::size_t>(n) > bodies->size()) return false;
    return PageObject(bodies, n - 1).set("innerHTML", html);
}

// Same 1-based range as setBodyHtml; outside it, the result is empty text.
std::string PageAutomation::bodyHtml(int n) {
    auto bodies = tagList("body");
    if (!bodies || n < 1 || static_cast<std::size_t>(n) > bodies->size()) return {};
    return PageObject(bodies, n - 1).text("innerHTML");
}

int PageAutomation::bodyCount() {
    return countElements("body");
}

bool PageAutomation::findSelect(std::string_view q, PageObject& el, std::int64_t o) {
    return findElement(q, el, "select", o);
}

void PageAutomation::setSelectedIndex(const PageObject& select, int index) {
    PageObject(select).setInt("selectedIndex", index);
}

int PageAutomation::optionCount(const PageObject& select) {
    return toInt(select.number("length"));
}

// Options are read one by one through item(i), and the first whose text equals the given text
// exactly (case included) gives its 0-based position.
int PageAutomation::findOption(const PageObject& select, std::string_view text) {
    PageObject options = select.object("options");
    int n = toInt(options.number("length"));
    for (int i = 0; i < n; ++i) {
        if (options.callObject("item", {Value::num(i)}).text("text") == text) return i;
    }
    return 0;
}

PageObject PageAutomation::optionOf(const PageObject& select, std::string_view choice) {
    // A choice written as plain decimal ("2", not "02") is a 1-based position; any other text
    // names the option by its text.
    int index;
    std::string asText(choice);
    char* end = nullptr;
    // Only text that survives a round trip counts as a number: "2" gives 2 and to_string(2) is
    // "2", so item(1) is used. "02" and " 2" fail the comparison and are matched by option text.
    long n = std::strtol(asText.c_str(), &end, 10);
    if (!asText.empty() && std::to_string(n) == asText) {
        index = static_cast<int>(n) - 1;
    } else {
        index = findOption(select, choice);
    }
    return select.object("options").callObject("item", {Value::num(index)});
}

void PageAutomation::setOptionValue(const PageObject& select, std::string_view choice,
                                    std::string_view v) {
    optionOf(select, choice).set("value", v);
}

void PageAutomation::setOptionText(const PageObject& select, std::string_view choice,
                                   std::string_view text) {
    optionOf(select, choice).set("text", text);
}

std::string PageAutomation::optionValue(const PageObject& select, std::string_view choice) {
    return optionOf(select, choice).text("value");
}

std::string PageAutomation::optionText(const PageObject& select, std::string_view choice) {
    return optionOf(select, choice).text("text");
}

int PageAutomation::selectedIndex(const PageObject& select) {
    return toInt(select.number("selectedIndex"));
}

std::string PageAutomation::tableText(const PageObject& el) {
    return el.text("outerText");
}
std::string PageAutomation::tableHtml(const PageObject& el) {
    return el.text("outerHTML");
}

int PageAutomation::rowCount(const PageObject& table) {
    return toInt(table.object("Rows").number("length"));
}

// The widest row sets the count. Rows with 3, 5 and 4 cells give 5. The count starts at 1, so a
// table with no rows reports 1 column. A row replaces the count only when it is wider by more than
// 1e-7.
int PageAutomation::columnCount(const PageObject& table) {
    double count = 1;
    PageObject rows = table.object("Rows");
    int n = toInt(rows.number("length"));
    for (int i = 0; i < n; ++i) {
        double cells = rows.callObject("item", {Value::num(i)}).object("Cells").number("length");
        if (cells - count > 1e-7) count = cells;
    }
    return toInt(count);
}

// Row and column are 1-based: (1, 1) asks item(0) of Rows, then item(0) of that row's Cells. A
// missing row returns an empty object before any cell is asked.
PageObject PageAutomation::cellOf(const PageObject& table, int row, int column) {
    PageObject r = table.object("Rows").callObject("item", {Value::num(row - 1)});
    if (r.empty()) return {};
    return r.object("Cells").callObject("item", {Value::num(column - 1)});
}

std::string PageAutomation::cellText(const PageObject& t, int r, int c) {
    return cellOf(t, r, c).text("outerText");
}
std::string PageAutomation::cellHtml(const PageObject& t, int r, int c) {
    return cellOf(t, r, c).text("innerHTML");
}
bool PageAutomation::setCellText(const PageObject& t, int r, int c, std::string_view text) {
    return cellOf(t, r, c).set("innerText", text);
}
bool PageAutomation::findTable(std::string_view q, PageObject& el, std::int64_t o) {
    return findElement(q, el, "table", o);
}
bool PageAutomation::setCellHtml(const PageObject& t, int r, int c, std::string_view html) {
    return cellOf(t, r, c).set("innerHTML", html);
}

// The agent's box method must give exactly four numbers (left, top, width, height). Anything else,
// or an element list without a page host, gives no picture.
PageAutomation::Bytes PageAutomation::elementImage(const PageObject& element) {
    std::vector<Value> box;
    if (!element.invokeValues("box", {}, box) || box.size() != 4) return {};
    double x = box[0].number, y = box[1].number, w = box[2].number, h = box[3].number;
    cdp::PageHost* host = element.list()->host();
    if (!host) return {};
    // The longest side is that of the picture, in device pixels.
    const double maxSide = kMaxPictureSide / pictureScale_;
    // A picture element is copied as its own picture, as a copy of the element would give it:
    // the page's rendering of its box would also show whatever lies over it (a background
    // picture lies under the whole page).
    if (lowerAscii(element.text("tagName")) == "img" && element.boolean("complete") &&
        element.number("naturalWidth") > 0 && w >= 1 && h >= 1) {
        // The image's current source is fetched through the host and decoded to the box size times
        // the scale. When encoding gives nothing, the code falls through to capturing the page
        // region.
        Bytes own = drawing::encodeOpaqueBmp(
            drawing::decodePictureToSize(host->resourceBytes(element.text("currentSrc")),
                                         static_cast<int>(std::min(w, maxSide) * pictureScale_),
                                         static_cast<int>(std::min(h, maxSide) * pictureScale_)));
        if (!own.empty()) return own;
    }
    // Only the part of the box that lies on the page can be rendered.
    if (x < 0) {
        // Left and top overhang is cut off: x = -30 with w = 100 becomes x = 0 with w = 70. Right
        // and bottom edges are not clipped here.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min(w, maxSide);
    h = std::min(h, maxSide);
    // A box pushed wholly off the page ends below 1 pixel and gives no picture; a NaN size also
    // fails this test, since every comparison with it is false.
    if (!(w >= 1 && h >= 1)) return {};
    // Width and height are floored before the capture, which is taken at pictureScale_ and then
    // encoded the same way as the image branch.
    return drawing::encodeOpaqueBmp(drawing::decodePictureToSize(
        host->capturePng(x, y, std::floor(w), std::floor(h), pictureScale_)));
}

void PageAutomation::setPictureScale(double scale) {
    // Zero, negative, infinite and NaN scales fall back to 1, which also keeps the division in
    // elementImage finite.
    pictureScale_ = scale > 0 && std::isfinite(scale) ? scale : 1;
}

PageAutomation::Bytes PageAutomation::elementImageOf(std::string_view q) {
    PageObject el;
    // A picture is taken once for its query (a cover, for its address).
    if (!finder_.find(lookupPage(), q, el, "*", 0, ElementFinder::Asked::Once)) return {};
    return elementImage(el);
}

}  // namespace page
