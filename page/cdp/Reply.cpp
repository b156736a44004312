/*
 * Turns a failed reply into one message: the browser's error first, then a thrown exception's
 * description, else the exception details' text.
 */
#include "page/cdp/Reply.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;

std::string exceptionText(const Json& details) {
    if (details.contains("exception") && details["exception"].contains("description") &&
        details["exception"]["description"].is_string()) {
        std::string d = details["exception"]["description"].get<std::string>();
        // Without a newline find gives npos, and substr keeps the whole description.
        return d.substr(0, d.find('\n'));
    }
    return details.value("text", std::string("script error"));
}

}  // namespace

bool failedEvaluation(const Reply& r, std::string& error) {
    if (!r.ok) {
        error = r.error;
        return true;
    }
    if (r.result.contains("exceptionDetails")) {
        error = exceptionText(r.result["exceptionDetails"]);
        return true;
    }
    return false;
}

}  // namespace page::cdp
