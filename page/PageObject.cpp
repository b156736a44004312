/*
 * Carries each read, write and call of a page object to the page host as an agent method run on
 * entry index_ of the object's remote list. invokeOn is the single path: it finds the host through
 * the list, runs PageHost::invoke and records the error text in lastError_. invokeValue,
 * invokeValues and invokeList then take the single value, the per-entry values or the new list out
 * of its outcome. text() looks in the list's mirror first, may then read the same property of
 * every entry in one textAll call, and only then asks for the one entry.
 */
#include "page/PageObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "page/Query.h"
#include "page/cdp/PageHost.h"

namespace page {

namespace {

// A list read whole when one of its entries is read: the player reads the same property of every
// entry in turn (lyric lines), and one call answers them all.
constexpr std::size_t kBatchEntries = 100000;
// Sent as the second argument of every textAll request; lists of more than kBatchEntries entries
// are never batched and are read entry by entry.
constexpr double kBatchCharacters = 1 << 22;

}  // namespace

// For example, 3.9 gives 3, -3.9 gives -3, 1e12 gives the int maximum and NaN gives 0. The range
// checks come before the cast because casting an out-of-range double to int is undefined
// behaviour.
int toInt(double v) {
    constexpr int kMost = std::numeric_limits<int>::max();
    constexpr int kLeast = std::numeric_limits<int>::min();
    if (!std::isfinite(v)) return 0;
    if (v >= kMost) return kMost;
    if (v <= kLeast) return kLeast;
    return static_cast<int>(v);  // truncation toward zero
}

PageObject::PageObject(std::shared_ptr<cdp::RemoteList> list, int index)
    : list_(std::move(list)), index_(index) {}

void PageObject::release() {
    list_.reset();
    index_ = 0;
}

std::optional<cdp::PageHost::Outcome> PageObject::invokeOn(std::string_view method,
                                                           const std::vector<Value>& args,
                                                           bool wantList, const Keep* keep) const {
    // An empty reference has no list and so no host; a list whose host has gone reports the host
    // as gone instead of an empty reference.
    cdp::PageHost* host = list_ ? list_->host() : nullptr;
    if (!host) {
        lastError_ = list_ ? "the page host is gone" : kEmptyObjectError;
        return std::nullopt;
    }
    auto outcome = host->invoke(list_, index_, method, args, wantList, keep);
    if (!outcome.ok) {
        lastError_ = outcome.error;
        return std::nullopt;
    }
    // A success clears the error, so lastError() describes only the latest access through this
    // copy; each copy has its own lastError_.
    lastError_.clear();
    return outcome;
}

bool PageObject::invokeValue(std::string_view method, const std::vector<Value>& args, Value& out,
                             const Keep* keep) const {
    auto outcome = invokeOn(method, args, false, keep);
    if (!outcome) return false;
    out = std::move(outcome->value);
    return true;
}

bool PageObject::invokeValues(std::string_view method, const std::vector<Value>& args,
                              std::vector<Value>& out, const Keep* keep) const {
    auto outcome = invokeOn(method, args, false, keep);
    if (!outcome) return false;
    out = std::move(outcome->values);
    return true;
}

std::shared_ptr<cdp::RemoteList> PageObject::invokeList(std::string_view method,
                                                        const std::vector<Value>& args,
                                                        const Keep* keep) const {
    auto outcome = invokeOn(method, args, true, keep);
    return outcome ? outcome->list : nullptr;
}

std::string PageObject::text(std::string_view name) const {
    if (!list_) {
        lastError_ = kEmptyObjectError;
        return {};
    }
    // Answers the page's agent follows are kept; the others (form state, scroll positions,
    // members a page script set) are read each time.
    const std::string key = "t:" + lowerAscii(name);
    // A kept answer is returned from the mirror without any round trip to the page.
    if (const Value* kept = list_->keptValue(index_, key)) {
        lastError_.clear();
        return kept->text;
    }
    // Batching needs a real entry (index_ >= 0), a list that reads whole, and between 2 and
    // kBatchEntries entries. The textAll call runs on index -1, the list itself, and its per-entry
    // keep stores every entry's answer, so reading the following entries hits the mirror above.
    if (index_ >= 0 && list_->readsWhole() && list_->size() > 1 && list_->size() <= kBatchEntries) {
        const Keep keep{-1, key, true};
        std::vector<Value> all;
        PageObject whole(list_, -1);
        // The batch is used only when it answered one text for each entry. A failure, a count
        // mismatch or a non-text entry falls through to the single read below, and lastError()
        // then reports that read's error.
        if (whole.invokeValues("textAll",
                               {Value::str(std::string(name)), Value::num(kBatchCharacters)}, all,
                               &keep) &&
            all.size() == list_->size() &&
            all[static_cast<std::size_t>(index_)].kind == Value::Kind::Text) {
            lastError_.clear();
            return all[static_cast<std::size_t>(index_)].text;
        }
    }
    const Keep keep{index_, key, false};
    Value v;
    return invokeValue("text", {Value::str(std::string(name))}, v, &keep) ? v.text : std::string();
}

double PageObject::number(std::string_view name) const {
    Value v;
    return invokeValue("number", {Value::str(std::string(name))}, v) ? v.number : 0;
}

bool PageObject::boolean(std::string_view name) const {
    Value v;
    return invokeValue("bool", {Value::str(std::string(name))}, v) && v.flag;
}

PageObject PageObject::object(std::string_view name) const {
    auto list = invokeList("object", {Value::str(std::string(name))});
    if (!list || list->size() == 0) {
        // When invokeList itself failed, its error is already recorded; only an empty list gets
        // this message.
        if (list) lastError_ = "not an object: " + std::string(name);
        return {};
    }
    return PageObject(list, 0);
}

bool PageObject::write(std::string_view name, Value value) {
    Value ignored;
    return invokeValue("set", {Value::str(std::string(name)), std::move(value)}, ignored);
}

bool PageObject::set(std::string_view name, std::string_view text) {
    return write(name, Value::str(std::string(text)));
}

bool PageObject::set(std::string_view name, double number) {
    return write(name, Value::num(number));
}

bool PageObject::setInt(std::string_view name, std::int64_t number) {
    return write(name, Value::num(static_cast<double>(number)));
}

PageObject PageObject::callObject(std::string_view name, const std::vector<Value>& args) const {
    std::vector<Value> all = {Value::str(std::string(name))};
    // The method name goes first, and arguments past the second are dropped.
    all.insert(all.end(), args.begin(), args.begin() + std::min<std::size_t>(args.size(), 2));
    auto list = invokeList("callObject", all);
    if (!list || list->size() == 0) return {};
    return PageObject(list, 0);
}

bool PageObject::call(std::string_view name, const std::vector<Value>& args) const {
    std::vector<Value> all = {Value::str(std::string(name))};
    all.insert(all.end(), args.begin(), args.begin() + std::min<std::size_t>(args.size(), 2));
    Value v;
    if (!invokeValue("call", all, v)) return false;
    // Truth follows the kind of the answer: 0, empty text and null are false.
    switch (v.kind) {
        case Value::Kind::Bool:
            return v.flag;
        case Value::Kind::Number:
            return v.number != 0;
        case Value::Kind::Text:
            return !v.text.empty();
        case Value::Kind::Null:
            return false;
    }
    return false;
}

}  // namespace page
