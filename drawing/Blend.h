#pragma once

#include <cstdint>

namespace drawing {

// The ways blendOver can run: plain code, or 8 or 16 pixels at a time with AVX2 or AVX-512BW.
enum class BlendKernel { Scalar, Avx2, Avx512 };

// Whether the processor runs the kernel; the best available one is used by default.
bool blendKernelAvailable(BlendKernel kernel);

// dst = src x alpha + dst x (1 - alpha(src x alpha)) for `count` premultiplied ARGB pixels: the
// OVER operator with a constant alpha, rounded exactly as Cairo's compositor (pixman) rounds,
// channels saturated at 255. Source and destination must not overlap.
void blendOver(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t alpha);
// The same with a given kernel, which must be available (for tests and measurements).
void blendOver(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t alpha,
               BlendKernel kernel);

}  // namespace drawing
