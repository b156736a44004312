#pragma once

namespace drawing {

// Starts the drawing layer: adds the player's font aliases to the current fontconfig
// configuration and makes the Pango font map and context (language zh-cn, anti-aliased text with
// hinted metrics). Idempotent; every drawing call that needs it also calls it, but the player
// calls it once at start-up so that fonts are ready before the first paint.
void initialise();

}  // namespace drawing
