/*
 * Checks the framework's ImageStore, which decodes loaded bytes into an image and keeps both under
 * an optional name. Lookups by name or by image pointer give back the image or the very bytes. A
 * large BMP is held deflated and its pixels can be decoded again after being let go of. Entries
 * with the same name are found first-loaded first. Bytes that cannot be decoded still make an
 * entry, holding a null image. Images may also be marked as drawn at twice the size.
 */
#include <gtest/gtest.h>

#include "drawing/Image.h"
#include "drawing/ImageFormat.h"
#include "framework/ImageStore.h"

#include <utility>
#include <vector>

using framework::ImageStore;

namespace {

// PNG bytes of a small picture of one colour.
std::vector<std::uint8_t> pngOf(int w, int h, std::uint32_t color) {
    // Every pixel gets the same colour before encoding as PNG.
    drawing::Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bitmap.setPixel(x, y, color);
    }
    return drawing::Image::fromBitmap(std::move(bitmap)).encode(drawing::ImageFormat::Png);
}

// Bytes that no decoder accepts.
const std::vector<std::uint8_t> kNotAPicture{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'};

}  // namespace

TEST(ImageStore, LoadsDecodesAndKeepsTheBytes) {
    ImageStore store;
    const auto bytes = pngOf(4, 3, 0xFF112233);
    ASSERT_FALSE(bytes.empty());
    const drawing::Image* image = store.loadImage(bytes, "cover");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isNull());
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(image->rawFormat(), drawing::ImageFormat::Png);
    EXPECT_EQ(store.imageNamed("cover"), image);
    // The bytes can be had both by the image pointer and by the name, and both are equal to what
    // was loaded.
    EXPECT_EQ(store.bytesOfImage(image), bytes);
    EXPECT_EQ(store.bytesNamed("cover"), bytes);
}

// A page's background comes as a BMP of a few MiB: the store keeps it deflated, and still gives
// back the very bytes and decodes the very pixels again once the image let go of them.
TEST(ImageStore, KeepsAnUncompressedPictureSmallAndGivesItBackAsItWas) {
    drawing::Bitmap bitmap(600, 400);
    for (int y = 0; y < 400; ++y) {
        // 20-pixel tiles add 0 to 63 to the blue byte 0x40, so there is never a carry. For
        // example, at (311, 207) it adds 15 + 10 = 25, which gives 0xFF203059.
        for (int x = 0; x < 600; ++x) bitmap.setPixel(x, y, 0xFF203040u + (x / 20 + y / 20) % 64);
    }
    const drawing::Image original = drawing::Image::fromBitmap(std::move(bitmap));
    const auto bytes = original.encode(drawing::ImageFormat::Bmp);
    // A BMP stores at least 3 bytes a pixel, which is 720000 here.
    ASSERT_GT(bytes.size(), 600u * 400u * 3);

    ImageStore store;
    const std::size_t heldBefore = ImageStore::bytesHeldByAll();
    const drawing::Image* image = store.loadImage(bytes, "background");
    // bytesHeldByAll counts across every store, so only this store's growth is compared. It must
    // be at most a tenth of the BMP.
    EXPECT_LE((ImageStore::bytesHeldByAll() - heldBefore) * 10, bytes.size());
    EXPECT_EQ(store.bytesNamed("background"), bytes);
    EXPECT_EQ(store.bytesOfImage(image), bytes);
    // The pixels are let go of through a const pointer; bitmap() decodes them again from the
    // stored bytes.
    image->releasePixels();
    ASSERT_FALSE(image->hasPixels());
    for (const auto& [x, y] : {std::pair{0, 0}, {599, 0}, {0, 399}, {599, 399}, {311, 207}}) {
        EXPECT_EQ(image->bitmap().pixel(x, y), original.bitmap().pixel(x, y)) << x << "," << y;
    }
    store.releaseAll();
    // Releasing everything brings the shared count back to where it was.
    EXPECT_EQ(ImageStore::bytesHeldByAll(), heldBefore);
}

TEST(ImageStore, FirstMatchWinsAndReleasesTakeTheFirstEntry) {
    ImageStore store;
    const auto red = pngOf(2, 2, 0xFFFF0000);
    const auto blue = pngOf(3, 3, 0xFF0000FF);
    const drawing::Image* first = store.loadImage(red, "pic");
    // The same name loaded twice makes two separate entries, not one shared entry.
    const drawing::Image* second = store.loadImage(red, "pic");
    const drawing::Image* other = store.loadImage(blue, "other");
    EXPECT_EQ(store.size(), 3u);
    EXPECT_NE(first, second);
    EXPECT_EQ(store.imageNamed("pic"), first);

    store.releaseImageNamed("");  // an empty name releases nothing
    EXPECT_EQ(store.size(), 3u);
    // Only the first match is removed, which leaves the second load as the one found by name.
    store.releaseImageNamed("pic");
    EXPECT_EQ(store.imageNamed("pic"), second);
    // The images handed out before stay where they were.
    EXPECT_EQ(store.imageNamed("other"), other);
    EXPECT_EQ(other->width(), 3);

    store.releaseImage(other);
    // Releasing an image pointer that is no longer stored, or a null one, changes nothing.
    store.releaseImage(other);  // no longer there: nothing
    store.releaseImage(nullptr);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.imageNamed("other"), nullptr);
    EXPECT_TRUE(store.bytesOfImage(other).empty());
    store.releaseAll();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.imageNamed("pic"), nullptr);
}

TEST(ImageStore, MissingNamesUndecodableBytesAndEmptyNames) {
    ImageStore store;
    const drawing::Image* broken = store.loadImage(kNotAPicture, "broken");
    // Undecodable and empty bytes still make entries, each holding a null image, so all three
    // loads count toward size 3.
    const drawing::Image* empty = store.loadImage({}, "empty");
    // Loaded with no name, this entry can be reached only by its pointer.
    const drawing::Image* unnamed = store.loadImage(pngOf(1, 1, 0xFFFFFFFF));
    struct Case {
        std::string name;
        const drawing::Image* expected;
        bool isNullImage;
    } cases[] = {
        {"broken", broken, true},  // an entry with a null image: not "missing"
        {"empty", empty, true},
        {"missing", nullptr, false},
        {"", nullptr, false},  // an empty name never matches, not even an unnamed entry
    };
    for (const Case& c : cases) {
        const drawing::Image* found = store.imageNamed(c.name);
        EXPECT_EQ(found, c.expected) << c.name;
        if (found) {
            EXPECT_EQ(found->isNull(), c.isNullImage) << c.name;
        }
    }
    EXPECT_EQ(store.bytesNamed("broken"), kNotAPicture);
    EXPECT_TRUE(store.bytesNamed("missing").empty());
    EXPECT_FALSE(unnamed->isNull());
    EXPECT_EQ(store.size(), 3u);
}

TEST(ImageStore, PicturesTwiceAsLargeServeEveryScaleAboveOneAndKeepTheirScale) {
    // Any scale above 1 maps to 2, and 1 or less maps to 1: 1.25 gives 2, 0.5 gives 1.
    const std::pair<double, int> rows[] = {{1, 1}, {1.25, 2}, {1.5, 2}, {1.75, 2},
                                           {2, 2}, {3, 2},    {0.5, 1}};
    for (const auto& [scale, pictureScale] : rows) {
        EXPECT_EQ(framework::pictureScaleFor(scale), pictureScale) << scale;
    }
    // The pixels do not matter here, only the size and the picture scale.
    drawing::Bitmap bitmap(4, 2);
    const std::vector<std::uint8_t> png =
        drawing::Image::fromBitmap(std::move(bitmap)).encode(drawing::ImageFormat::Png);
    framework::ImageStore store;
    // Without the third argument, loadImage marks the image as drawn at scale 1.
    EXPECT_EQ(store.loadImage(png, "once")->pictureScale(), 1);
    const drawing::Image* twice = store.loadImage(png, "twice", 2);
    EXPECT_EQ(twice->pictureScale(), 2);
    // Also once its pixels were let go of and decoded again.
    twice->releasePixels();
    EXPECT_EQ(twice->bitmap().width(), 4);
    EXPECT_EQ(store.imageNamed("twice")->pictureScale(), 2);
}
