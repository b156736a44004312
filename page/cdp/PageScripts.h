#pragma once

// The scripts of the page agent, page/cdp/agent/*.js, compiled into the program at build time
// (see page/CMakeLists.txt). What each one is and how it is called: PageAgent.h.
namespace page::cdp::scripts {

// The agent, a function of the token, for the player's isolated world of every document.
extern const char* const agent;
// The bridge, a function of the same token, for the page's own world of every document.
extern const char* const bridge;
// The function every call runs on the agent's root list.
extern const char* const call;
// The function of the calls kept waiting for the agent's reports.
extern const char* const wait;

}  // namespace page::cdp::scripts
