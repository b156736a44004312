#pragma once

#include <string>

namespace page::cdp {

// The name of the isolated world the player works in.
inline constexpr const char* kAgentWorld = "lanqi";
// The binding through which the agent tells that the page asked for an animation frame (the
// agent calls it by this name).
inline constexpr const char* kFrameBinding = "__lanqiFrame";

// Script installed into the player's isolated world of every document. Page scripts cannot see
// or change it. It holds the helpers that the player's calls run, so each call sends only a
// method name and its arguments, and, in the top-level document, the player's standing
// questions: it watches the document (and the documents of frames it can reach), asks them again
// when a change can touch them, and reports the answers that changed. `token` (letters and
// digits) names the events through which it asks the page bridge.
std::string pageAgentSource(const std::string& token);
// Script installed into the page's own world of every document before its scripts run: it reads
// members that a page script gave an element, which the isolated world cannot see, when the
// agent asks for them.
std::string pageBridgeSource(const std::string& token);

// The function every call runs (on the agent's root list). Its first argument says what to run:
// {l: list, i: entry (-1 for the list itself), m: agent method, n: id for a list the method
// makes, w: id to keep the question under, r: released list ids, x: kept questions to drop,
// a: the sequence number up to which reports arrived}; the method's arguments follow. It answers
// {v: value} or {n: length of the list made} or {e: error}, with w (the sequence number of the
// kept question) when the question is kept and u (the reports not yet acknowledged, as the wait
// gives them) when there are any. Page text arrives only as arguments.
const char* agentCallFunction();

// A function (run with awaitPromise, with the sequence number up to which reports arrived) whose
// promise settles, as soon as there are any, with the reports of kept answers that changed and
// are not yet acknowledged: [[question id, sequence number, kind, data], ...], kind "v" (the new
// value), "d" (new values of some entries: [[entry, value], ...]) or "x" (the question is
// dropped). Reports go out again until acknowledged. The player keeps two such calls waiting; a
// third answers the oldest with no reports.
const char* agentWaitFunction();

}  // namespace page::cdp
