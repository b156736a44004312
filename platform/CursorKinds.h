#pragma once

#include "platform/WindowSystem.h"

namespace platform {

// The standard cursors by their numbers (WindowSystem::standardCursor); none is the window's
// normal cursor.
constexpr int kCursorNone = 0;
constexpr int kCursorArrow = 1;
constexpr int kCursorCross = 2;
constexpr int kCursorTextBeam = 3;
constexpr int kCursorWait = 4;
constexpr int kCursorHelp = 5;
constexpr int kCursorArrowWait = 6;  // arrow with hourglass
constexpr int kCursorForbidden = 7;
constexpr int kCursorSizeAll = 8;  // four-way
constexpr int kCursorSizeNeSw = 9;
constexpr int kCursorSizeNS = 10;
constexpr int kCursorSizeNwSe = 11;
constexpr int kCursorSizeWE = 12;
constexpr int kCursorUpArrow = 13;
constexpr int kCursorHand = 14;
static_assert(kCursorHand + 1 == kCursorKinds);

}  // namespace platform
