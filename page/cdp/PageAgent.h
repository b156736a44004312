#pragma once

namespace page::cdp {

// The name of the isolated world the player works in, and of the binding through which the agent
// reports that the document changed.
inline constexpr const char* kAgentWorld = "lanqi";
inline constexpr const char* kAgentBinding = "__lanqiNotify";

// Script installed into the player's isolated world of every document. Page scripts cannot see
// or change it. In the top-level document it watches the document (and the documents of frames
// it can reach) and reports the first change after each read of the player; it also holds the
// helpers that the player's calls run, so each call sends only a method name and its arguments.
const char* pageAgentSource();

// The function every call runs (on the agent's root list): it picks list `listId` and its entry
// `index` (-1 for the list itself), drops the released lists and runs the agent method; a method
// that makes a list stores it under `newId`. Page text arrives only as arguments.
const char* agentInvokeFunction();
// Runs many such calls at once (see PageHost::batch).
const char* agentBatchFunction();

}  // namespace page::cdp
