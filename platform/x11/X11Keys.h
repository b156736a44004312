#pragma once

#include <X11/X.h>

#include <cstdint>

namespace platform {

// The framework speaks the desktop's virtual-key codes (space 0x20, A-Z as their capitals, the
// arrows 0x25-0x28, ...); 0 for keys it has no use for.
std::uintptr_t virtualKeyOf(KeySym sym);

}  // namespace platform
