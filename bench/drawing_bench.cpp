// The drawing layer's hot paths: blending a full window frame with a constant alpha (against a
// plain copy of the same bytes, measured in the same run), one line of Chinese text, and
// decoding a cover-sized PNG.
//
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true and compare the
// medians of BM_BlendFrameAlpha204 and BM_CopyFrame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/Blend.h"
#include "drawing/DrawingSurface.h"
#include "drawing/FontResource.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"
#include "drawing/Painting.h"
#include "drawing/Text.h"

namespace {

constexpr int kFrameWidth = 1189;
constexpr int kFrameHeight = 599;

// A frame with the mix of a skinned window: opaque panels, soft translucent edges, clear holes.
drawing::Bitmap sampleFrame() {
    drawing::Bitmap frame(kFrameWidth, kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
        std::uint32_t* row = frame.row(y);
        for (int x = 0; x < kFrameWidth; ++x) {
            const std::uint32_t a = (x / 7 + y / 5) % 3 == 0 ? 255 : (x + y) & 0xFF;
            row[x] =
                drawing::premultiply((a << 24) | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x40);
        }
    }
    frame.markDirty();
    return frame;
}

void BM_BlendFrameAlpha204(benchmark::State& state) {
    const drawing::Bitmap source = sampleFrame();
    drawing::Bitmap target = sampleFrame();  // existing content, not a fresh clear
    drawing::DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    for (auto _ : state) {
        drawing::drawBitmap(cr, source, 0, 0, 204);
        cairo_surface_flush(target.surface());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kFrameWidth} * kFrameHeight * 4);
}
BENCHMARK(BM_BlendFrameAlpha204)->Unit(benchmark::kMicrosecond);

// For comparison: Cairo's own path for the same blend, and each kernel of the direct path.
void BM_BlendFrameAlpha204Cairo(benchmark::State& state) {
    const drawing::Bitmap source = sampleFrame();
    drawing::Bitmap target = sampleFrame();
    drawing::DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    for (auto _ : state) {
        cairo_set_source_surface(cr, source.surface(), 0, 0);
        cairo_paint_with_alpha(cr, 204 / 255.0);
        cairo_surface_flush(target.surface());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendFrameAlpha204Cairo)->Unit(benchmark::kMicrosecond);

void BM_BlendFrameAlpha204Kernel(benchmark::State& state) {
    const auto kernel = static_cast<drawing::BlendKernel>(state.range(0));
    if (!drawing::blendKernelAvailable(kernel)) {
        state.SkipWithError("kernel not available on this processor");
        return;
    }
    const drawing::Bitmap source = sampleFrame();
    drawing::Bitmap target = sampleFrame();
    for (auto _ : state) {
        for (int y = 0; y < kFrameHeight; ++y) {
            drawing::blendOver(target.row(y), source.row(y), kFrameWidth, 204, kernel);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendFrameAlpha204Kernel)
    ->ArgName("kernel")  // 0 scalar, 1 AVX2, 2 AVX-512BW
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);

void BM_CopyFrame(benchmark::State& state) {
    const drawing::Bitmap source = sampleFrame();
    drawing::Bitmap target = sampleFrame();
    const size_t bytes = static_cast<size_t>(source.stride()) * kFrameHeight;
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);

void BM_TextLine20Chinese(benchmark::State& state) {
    drawing::initialise();
    drawing::FontResource font;
    font.create("微软雅黑", 14);
    drawing::Bitmap target(300, 24);
    drawing::DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    const char* line = "夜空中最亮的星能否听清那仰望的人心底孤独";  // 20 characters
    for (auto _ : state) {
        drawing::drawText(cr, line, font, nullptr, {0, 0, 300, 24}, 0xFFFFFFFF);
    }
}
BENCHMARK(BM_TextLine20Chinese)->Unit(benchmark::kMicrosecond);

void BM_DecodePng240(benchmark::State& state) {
    // A cover-like picture: smooth colour fields with fine detail, encoded by the layer itself.
    drawing::Bitmap cover(240, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 240; ++x) {
            const auto r = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.05 + y * 0.02));
            const auto g = static_cast<std::uint32_t>(128 + 127 * std::sin(y * 0.07));
            const std::uint32_t b = (x * y) & 0xFF;
            cover.row(y)[x] = 0xFF000000 | (r << 16) | (g << 8) | b;
        }
    }
    cover.markDirty();
    const std::vector<std::uint8_t> png =
        drawing::Image::fromBitmap(std::move(cover)).encode(drawing::ImageFormat::Png);
    state.counters["png_bytes"] = static_cast<double>(png.size());
    for (auto _ : state) {
        drawing::Image image = drawing::Image::decode(png);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodePng240)->Unit(benchmark::kMicrosecond);

}  // namespace
