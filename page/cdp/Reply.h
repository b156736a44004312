#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace page::cdp {

// The answer to one protocol command: its result, or why there is none (the browser's error
// message, a time-out, a closed pipe, a crashed page).
struct Reply {
    bool ok = false;
    nlohmann::json result;
    std::string error;

    static Reply failure(std::string why) {
        Reply r;
        r.error = std::move(why);
        return r;
    }
};

// Whether a script evaluation (Runtime.evaluate, Runtime.callFunctionOn) failed, in the protocol
// or by throwing in the page; says why (the first line of the exception's description).
bool failedEvaluation(const Reply& reply, std::string& error);

}  // namespace page::cdp
