#pragma once

#include <nlohmann/json.hpp>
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

// A value as a protocol argument (a number that is not finite goes as 0), and a protocol value
// as a value (anything but a boolean, number or text is nothing).
nlohmann::json toJson(const Value& value);
Value fromJson(const nlohmann::json& json);

}  // namespace page::cdp
