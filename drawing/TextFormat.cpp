/*
 * Keeps a text format's flags and settings; release returns them to the defaults.
 */
#include "drawing/TextFormat.h"

namespace drawing {

const TextFormat* TextFormat::create(int flags, int /*language*/) {
    // Releasing first returns alignment and trimming left from an earlier use to the defaults.
    release();
    created_ = true;
    flags_ = flags;
    return this;
}

void TextFormat::release() {
    created_ = false;
    flags_ = 0;
    align_ = Near;
    lineAlign_ = Near;
    trimming_ = TrimCharacter;
}

}  // namespace drawing
