#pragma once

#include <string>
#include <utility>

namespace page::cdp {

// A plain value crossing into or out of the page: nothing, a boolean, a number or a text.
struct Value {
    enum class Kind { Null, Bool, Number, Text };

    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::string text;

    Value() = default;
    static Value boolean(bool b) {
        Value v;
        v.kind = Kind::Bool;
        v.flag = b;
        return v;
    }
    static Value num(double n) {
        Value v;
        v.kind = Kind::Number;
        v.number = n;
        return v;
    }
    static Value str(std::string s) {
        Value v;
        v.kind = Kind::Text;
        v.text = std::move(s);
        return v;
    }
    bool isNull() const { return kind == Kind::Null; }
};

}  // namespace page::cdp
