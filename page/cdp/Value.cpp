/*
 * Converts Value to and from protocol JSON; arrays, objects and null come back as a null Value.
 */
#include "page/cdp/Value.h"

#include <cmath>

namespace page::cdp {

using Json = nlohmann::json;

Json toJson(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Bool:
            return v.flag;
        case Value::Kind::Number:
            // JSON has no NaN or infinity, so such numbers are sent as 0.
            return std::isfinite(v.number) ? Json(v.number) : Json(0);
        case Value::Kind::Text:
            return v.text;
        case Value::Kind::Null:
            break;
    }
    return nullptr;
}

Value fromJson(const Json& j) {
    if (j.is_boolean()) return Value::boolean(j.get<bool>());
    if (j.is_number()) return Value::num(j.get<double>());
    if (j.is_string()) return Value::str(j.get<std::string>());
    return Value();
}

}  // namespace page::cdp
