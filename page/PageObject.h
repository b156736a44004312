#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/cdp/PageHost.h"
#include "page/cdp/RemoteList.h"
#include "page/cdp/Value.h"

namespace page {

// A late-bound reference to an object of the hosted page: a document, window, element,
// collection or frame. It is entry `index` of a list that lives in the page (see
// cdp::RemoteList), so copies are cheap and the remote object is released when the last copy
// goes.
//
// Names are resolved ignoring letter case, in the page, members a page script gave the object
// included. A read is as fresh as the page at that moment: text reads that only a change of the
// document can alter are answered from the mirror the page's agent keeps up to date (see
// cdp::RemoteList), the others go to the page. Nothing throws: a failed read gives empty text, 0
// or an empty reference, and lastError() says what went wrong ("对象为空" for an access through
// an empty reference).
class PageObject {
public:
    using Value = cdp::Value;
    using Keep = cdp::PageHost::Keep;

    PageObject() = default;
    PageObject(std::shared_ptr<cdp::RemoteList> list, int index);

    bool empty() const { return !list_; }
    void release();

    std::string text(std::string_view name) const;
    double number(std::string_view name) const;
    bool boolean(std::string_view name) const;
    PageObject object(std::string_view name) const;

    bool set(std::string_view name, std::string_view text);
    bool set(std::string_view name, double number);
    bool setInt(std::string_view name, std::int64_t number);

    // Calls a method with up to two arguments; the first form gives what it returned as an
    // object, the second whether it returned a true value (an object counts as true).
    PageObject callObject(std::string_view name, const std::vector<Value>& args = {}) const;
    bool call(std::string_view name, const std::vector<Value>& args = {}) const;

    const std::string& lastError() const { return lastError_; }

    const std::shared_ptr<cdp::RemoteList>& list() const { return list_; }
    int index() const { return index_; }

    // Runs an agent method on this object (the element operations use the page-side helpers
    // directly). Records the error like every other access; a failed call gives nothing. With
    // `keep`, the answer stays in the mirror while the page's agent follows it (see
    // cdp::PageHost::invoke).
    std::optional<cdp::PageHost::Outcome> invokeOn(std::string_view method,
                                                   const std::vector<Value>& args, bool wantList,
                                                   const Keep* keep = nullptr) const;
    bool invokeValue(std::string_view method, const std::vector<Value>& args, Value& out,
                     const Keep* keep = nullptr) const;
    bool invokeValues(std::string_view method, const std::vector<Value>& args,
                      std::vector<Value>& out, const Keep* keep = nullptr) const;
    std::shared_ptr<cdp::RemoteList> invokeList(std::string_view method,
                                                const std::vector<Value>& args,
                                                const Keep* keep = nullptr) const;

private:
    bool write(std::string_view name, Value value);

    std::shared_ptr<cdp::RemoteList> list_;
    int index_ = 0;
    mutable std::string lastError_;
};

using PageObjectList = std::vector<PageObject>;

// A number of the page as an int: truncated toward zero, held to int's range, 0 when it is not
// finite.
int toInt(double number);

// The text an empty reference reports.
inline constexpr const char* kEmptyObjectError = "对象为空";

}  // namespace page
