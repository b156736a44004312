/*
 * Builds the agent and bridge sources by appending a call of each script with the quoted token,
 * and hands out the call and wait functions.
 */
#include "page/cdp/PageAgent.h"

#include <string>

#include "page/cdp/PageScripts.h"

namespace page::cdp {

std::string pageAgentSource(const std::string& token) {
    return std::string(scripts::agent) + "(\"" + token + "\");";
}
std::string pageBridgeSource(const std::string& token) {
    return std::string(scripts::bridge) + "(\"" + token + "\");";
}
const char* agentCallFunction() {
    return scripts::call;
}
const char* agentWaitFunction() {
    return scripts::wait;
}

}  // namespace page::cdp
