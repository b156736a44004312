/*
 * Implements Bitmap over Cairo ARGB32 image surfaces. Cairo user data on each surface carries the
 * bookkeeping: an owned surface carries its byte count, which a process-wide counter gains on
 * creation and loses in a callback when Cairo destroys the surface. A wrapped surface carries a
 * heap-held keeper that is released the same way. The scale lives only as the surface's device
 * scale and is read back from it; pixelsFor rounds sizes up and pixelEdge rounds edges to nearest.
 */
#include "drawing/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace drawing {

namespace {

// Atomic because uncount runs wherever the last reference to a surface is dropped.
std::atomic<std::int64_t> liveBitmapBytes{0};
// Cairo identifies a user data slot by the key's address, so each key only needs to be a distinct
// object.
const cairo_user_data_key_t kCountedBytes{};

// Called by Cairo when the surface goes, whoever held the last reference; the user data is the
// byte count itself.
void uncount(void* bytes) {
    liveBitmapBytes -= static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bytes));
}

// A separate slot, so a wrapped surface carries a keeper and no byte count; borrowed() tests for
// this slot.
const cairo_user_data_key_t kKeeper{};

void releaseKeeper(void* keeper) {
    delete static_cast<std::shared_ptr<void>*>(keeper);
}

}  // namespace

int pixelsFor(int logicalLength, double scale) {
    if (scale == 1) return logicalLength;
    // The 1e-9 keeps a product that lands a rounding error above a whole number from taking an
    // extra pixel; 101 at 1.5 gives 151.5, which rounds up to 152.
    const double pixels = std::ceil(static_cast<double>(logicalLength) * scale - 1e-9);
    // An oversized result becomes kMaxSide + 1 rather than overflowing int, so sizeAllowed rejects
    // it.
    return pixels > Bitmap::kMaxSide ? Bitmap::kMaxSide + 1 : static_cast<int>(pixels);
}

int pixelEdge(int logical, double scale) {
    if (scale == 1) return logical;
    // lround rounds halves away from zero: 3 at scale 1.5 is 4.5, which becomes 5.
    return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

Bitmap Bitmap::wrap(std::uint32_t* pixels, int width, int height, int stride,
                    std::shared_ptr<void> keeper, double scale) {
    Bitmap bitmap;
    // The stride must hold a whole row of 4-byte pixels and be a whole number of pixels, because
    // row() indexes it as uint32_t.
    if (!pixels || !sizeAllowed(width, height) || stride < width * 4 || stride % 4 != 0) {
        return bitmap;
    }
    CairoSurface surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return bitmap;
    // The keeper goes on the heap because Cairo stores a raw pointer. If attaching fails, it is
    // deleted here, since Cairo will not call releaseKeeper for it.
    auto* held = new std::shared_ptr<void>(std::move(keeper));
    if (cairo_surface_set_user_data(surface.get(), &kKeeper, held, releaseKeeper) !=
        CAIRO_STATUS_SUCCESS) {
        delete held;
        return bitmap;
    }
    if (scale != 1) cairo_surface_set_device_scale(surface.get(), scale, scale);
    bitmap.surface_ = std::move(surface);
    return bitmap;
}

bool Bitmap::borrowed() const {
    return surface_ && cairo_surface_get_user_data(surface_.get(), &kKeeper) != nullptr;
}

Bitmap::Bitmap(int width, int height) {
    if (!sizeAllowed(width, height)) return;
    // A new image surface is zero-filled, i.e. transparent.
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    // Counts the stride Cairo chose, which can exceed width * 4 when rows are padded.
    const auto bytes = static_cast<std::uintptr_t>(cairo_image_surface_get_stride(surface.get())) *
                       static_cast<std::uintptr_t>(height);
    // The bytes are added only once the callback is attached, so uncount never subtracts bytes
    // that were never added.
    if (cairo_surface_set_user_data(surface.get(), &kCountedBytes,
                                    reinterpret_cast<void*>(bytes), uncount) ==
        CAIRO_STATUS_SUCCESS) {
        liveBitmapBytes += static_cast<std::int64_t>(bytes);
    }
    surface_ = std::move(surface);
}

Bitmap::Bitmap(int logicalWidth, int logicalHeight, double scale)
    : Bitmap(pixelsFor(logicalWidth, scale), pixelsFor(logicalHeight, scale)) {
    // The delegated constructor already made the pixels; for example, 10 x 10 at 1.5 gives 15 x 15
    // pixels, and this call makes them draw as 10 x 10.
    if (surface_ && scale != 1) cairo_surface_set_device_scale(surface_.get(), scale, scale);
}

double Bitmap::scale() const {
    if (!surface_) return 1;
    double x = 1, y = 1;
    cairo_surface_get_device_scale(surface_.get(), &x, &y);
    // Only the x scale is returned; every setter here sets x and y alike.
    return x;
}

float Bitmap::logicalWidth() const {
    return static_cast<float>(width() / scale());
}

float Bitmap::logicalHeight() const {
    return static_cast<float>(height() / scale());
}

int Bitmap::toPixels(int logical) const {
    return pixelEdge(logical, scale());
}

RectI Bitmap::toPixels(RectI logical) const {
    const double s = scale();
    if (s == 1) return logical;
    const int x0 = pixelEdge(logical.x, s);
    const int y0 = pixelEdge(logical.y, s);
    // Width and height are the far edge minus the near edge, each rounded on its own. At 1.5,
    // logical x 1 width 1 spans pixels 2 to 3, and x 2 width 1 spans pixels 3 to 5.
    return {x0, y0, pixelEdge(logical.x + logical.width, s) - x0,
            pixelEdge(logical.y + logical.height, s) - y0};
}

std::int64_t Bitmap::liveBytes() {
    return liveBitmapBytes.load();
}

int Bitmap::width() const {
    return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0;
}

int Bitmap::height() const {
    return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0;
}

int Bitmap::stride() const {
    return surface_ ? cairo_image_surface_get_stride(surface_.get()) : 0;
}

std::uint8_t* Bitmap::data() {
    if (!surface_) return nullptr;
    // Flushing first makes drawing that Cairo still holds pending visible in the returned memory.
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

const std::uint8_t* Bitmap::data() const {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

void Bitmap::markDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_.get());
}

void Bitmap::flush() {
    if (surface_) cairo_surface_flush(surface_.get());
}

CairoContext Bitmap::newGraphics() {
    return CairoContext(surface_ ? cairo_create(surface_.get()) : nullptr);
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return row(y)[x];
}

void Bitmap::setPixel(int x, int y, std::uint32_t premultipliedArgb) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    row(y)[x] = premultipliedArgb;
    markDirty();
}

void Bitmap::clear() {
    if (!surface_) return;
    // Clears the whole stride, padding included.
    std::memset(data(), 0, static_cast<size_t>(stride()) * height());
    markDirty();
}

Bitmap Bitmap::copy() const {
    return copyArea(bounds());
}

Bitmap Bitmap::copyArea(RectI area) const {
    const int x0 = std::max(area.x, 0);
    const int y0 = std::max(area.y, 0);
    // The far edge is summed in long long, so x + width near INT_MAX cannot overflow before the
    // clamp.
    const int x1 =
        static_cast<int>(std::min<long long>(static_cast<long long>(area.x) + area.width, width()));
    const int y1 = static_cast<int>(
        std::min<long long>(static_cast<long long>(area.y) + area.height, height()));
    if (isEmpty() || x1 <= x0 || y1 <= y0) return {};
    Bitmap result(x1 - x0, y1 - y0);
    if (result.isEmpty()) return {};
    const double s = scale();
    // The result is made at scale 1 with the clipped pixel size, then given the source's scale so
    // it draws at the matching logical size.
    if (s != 1) cairo_surface_set_device_scale(result.surface_.get(), s, s);
    for (int y = y0; y < y1; ++y) {
        // Copied row by row, because the two strides can differ.
        std::memcpy(result.row(y - y0), row(y) + x0, static_cast<size_t>(x1 - x0) * 4);
    }
    result.markDirty();
    return result;
}

std::uint32_t premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    // Adding 127 rounds to nearest: a channel of 255 at alpha 128 gives 32767 / 255, which is 128.
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
           scale(argb & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t premultipliedArgb) {
    const std::uint32_t a = premultipliedArgb >> 24;
    if (a == 255) return premultipliedArgb;
    if (a == 0) return 0;
    auto scale = [a](std::uint32_t c) {
        // The cap at 255 covers a channel above alpha; at alpha 128, a channel of 200 would
        // otherwise give 398.
        return std::min<std::uint32_t>((c * 255 + a / 2) / a, 255);
    };
    return (a << 24) | (scale((premultipliedArgb >> 16) & 0xFF) << 16) |
           (scale((premultipliedArgb >> 8) & 0xFF) << 8) | scale(premultipliedArgb & 0xFF);
}

}  // namespace drawing
