#pragma once

#include <cstdint>
#include <span>

#include "drawing/Bitmap.h"

namespace framework {

// The twelve pictures of a skinned window's caption buttons: for each of close, maximise, restore
// and minimise, a normal picture (a light glyph on a transparent background) and hover and down
// pictures (the same glyph on a filled background). Close pictures are 32 x 23 pixels, the others
// 30 x 23.
//
// They are the program's own drawings, made in code rather than shipped as files, and kept as PNG
// bytes so that the window's image store holds them like any other embedded picture.
enum class CaptionImage {
    CloseNormal,
    CloseHover,
    CloseDown,
    MaximizeNormal,
    MaximizeHover,
    MaximizeDown,
    RestoreNormal,
    RestoreHover,
    RestoreDown,
    MinimizeNormal,
    MinimizeHover,
    MinimizeDown,
};
constexpr int kCaptionImageCount = 12;

constexpr int kCloseButtonWidth = 32;
constexpr int kCaptionButtonWidth = 30;
constexpr int kCaptionButtonHeight = 23;

// Filled backgrounds of the hover and down pictures (opaque RGB as ARGB).
constexpr std::uint32_t kCloseHoverColor = 0xFFD94647;    // 217, 70, 71
constexpr std::uint32_t kCloseDownColor = 0xFFC05555;     // 192, 85, 85
constexpr std::uint32_t kCaptionHoverColor = 0xFF438BDD;  // 67, 139, 221
constexpr std::uint32_t kCaptionDownColor = 0xFF327DD2;   // 50, 125, 210
constexpr std::uint32_t kCaptionGlyphColor = 0xFFF2F2F2;

// The picture drawn afresh, at the scale (its pixels are the button's size times the scale).
drawing::Bitmap drawCaptionImage(CaptionImage which, double scale = 1);
// The picture as PNG bytes of its pixels; drawn and encoded once per process and scale, then
// kept. A button stretches it over its own size, which at the scale is pixel for pixel.
std::span<const std::uint8_t> captionImagePng(CaptionImage which, double scale = 1);

}  // namespace framework
