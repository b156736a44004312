/*
 * Tests the text layer. They check how FontResource maps player family names to the Noto CJK
 * families it loads, and that unknown families or unusable sizes leave it null. They also check
 * that drawText keeps ink inside its layout rectangle, and that measureText follows a TextFormat's
 * wrapping, trimming, alignment and trailing-space flags. Further cases cover malformed UTF-8,
 * fonts loaded from memory and from files, and TextFormat's release. A suite-level hook runs
 * initialise() once before the first test, and each test then builds its own Bitmap, surface,
 * fonts and formats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "drawing/DrawingSurface.h"
#include "drawing/FontResource.h"
#include "drawing/Initialise.h"
#include "drawing/Text.h"
#include "drawing/TextFormat.h"

namespace drawing {
namespace {

class DrawingTextTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test creates a font or draws.
    static void SetUpTestSuite() { initialise(); }
};

TEST_F(DrawingTextTest, PlayerFamiliesResolveToTheSimplifiedChineseNotoFamilies) {
    struct Case {
        std::string_view family;
        const char* loaded;
    };
    // Each case pairs a requested family with the family that loadedFamily() must report,
    // including a family that is already a Noto name.
    const Case cases[] = {
        {"微软雅黑", "Noto Sans CJK SC"},
        {"宋体", "Noto Serif CJK SC"},
        {FontResource::kDefaultUiFamily, "Noto Sans CJK SC"},
        {"Noto Sans CJK SC", "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family));
        FontResource font;
        ASSERT_NE(font.create(c.family, 14), nullptr);
        EXPECT_EQ(font.loadedFamily(), c.loaded);
    }
    FontResource fallback;
    // createDefault must give the sans family at FontResource::kDefaultUiSize.
    ASSERT_NE(fallback.createDefault(), nullptr);
    EXPECT_EQ(fallback.loadedFamily(), "Noto Sans CJK SC");
    EXPECT_EQ(fallback.size(), FontResource::kDefaultUiSize);
}

TEST_F(DrawingTextTest, CreateWithoutArgumentsGivesSongTiAtTwelveRegular) {
    FontResource font;
    ASSERT_NE(font.create(), nullptr);
    EXPECT_EQ(font.family(), "宋体");
    EXPECT_EQ(font.size(), 12);
    EXPECT_EQ(font.style(), FontResource::Regular);
}

TEST_F(DrawingTextTest, MissingFamiliesAndBadSizesGiveANullFont) {
    struct Case {
        std::string_view family;
        float size;
    };
    // An empty or unknown family, a zero or negative size, NaN and infinity must each give a null
    // font.
    const Case cases[] = {
        {"No Such Family 4711", 12}, {"", 12}, {"微软雅黑", 0}, {"微软雅黑", -3}, {"微软雅黑", NAN},
        {"微软雅黑", INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.family) << " " << c.size);
        FontResource font;
        // A good font is created first so that each failing create must also drop it, which
        // isNull() and the empty loadedFamily() then confirm.
        font.create("微软雅黑", 12);
        EXPECT_EQ(font.create(c.family, c.size), nullptr);  // and the earlier font is gone
        EXPECT_TRUE(font.isNull());
        EXPECT_TRUE(font.loadedFamily().empty());
    }
}

TEST_F(DrawingTextTest, TextWithANullFontDrawsAndMeasuresNothing) {
    Bitmap bitmap(120, 40);
    DrawingSurface surface;
    // The drawing goes into bitmap through cr. The check below counts on a new Bitmap being all
    // zero.
    cairo_t* cr = surface.createWithGraphics(bitmap);
    FontResource missing;
    missing.create("No Such Family 4711", 20);
    drawText(cr, "点击继续播放", missing, nullptr, {0, 0, 120, 40}, 0xFFFFFFFF);
    EXPECT_EQ(testing::countPixelsOtherThan(bitmap, 0), 0);
    // A null font measures to an empty rectangle at the layout's origin, here (5, 6).
    EXPECT_EQ(measureText("点击继续播放", missing, nullptr, {5, 6, 120, 40}), (RectF{5, 6, 0, 0}));
}

TEST_F(DrawingTextTest, ChineseTextIsDrawnInsideItsLayoutRectangle) {
    Bitmap bitmap(200, 60);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(bitmap);
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 24), nullptr);
    const RectF layout{10, 10, 80, 40};  // narrower than the text: the rest is clipped
    TextFormat format;
    format.create(TextFormat::NoWrap);
    drawText(cr, "点击继续播放", font, format.handle(), layout, 0xFFFFFFFF);
    int inside = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t p = bitmap.pixel(x, y);
            // A zero pixel is untouched transparent ground; every nonzero pixel counts as ink.
            if (!p) continue;
            const bool in = x >= 10 && x < 90 && y >= 10 && y < 50;
            EXPECT_TRUE(in) << "ink outside the layout rectangle at " << x << "," << y;
            inside += in;
            // White text on transparent: premultiplied, so every colour channel equals alpha.
            const std::uint32_t a = p >> 24;
            // For example, alpha 0x80 must give exactly 0x80808080.
            EXPECT_EQ(p, (a << 24) | (a << 16) | (a << 8) | a);
        }
    }
    // More than 100 inked pixels inside the rectangle shows that the text really drew, not just
    // that nothing leaked.
    EXPECT_GT(inside, 100);
}

TEST_F(DrawingTextTest, MeasuringFollowsTheFormat) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 14), nullptr);
    const std::string text = "动态歌词 一行一行地滚动";
    const RectF wide{0, 0, 1000, 200};
    // With a null format the layout uses the defaults; the narrow case below shows that these
    // wrap.
    const RectF oneLine = measureText(text, font, nullptr, wide);
    EXPECT_GT(oneLine.width, 100);
    EXPECT_GE(oneLine.height, 14);
    EXPECT_LT(oneLine.height, 30);

    // Wrapping in a narrow rectangle makes several lines, none wider than the rectangle.
    const RectF wrapped = measureText(text, font, nullptr, {0, 0, 60, 200});
    EXPECT_LE(wrapped.width, 60);
    // At least two lines, so at least twice the single-line height.
    EXPECT_GE(wrapped.height, 2 * oneLine.height);

    // No wrap with an ellipsis: one line, cut to the rectangle.
    TextFormat label;
    label.create(TextFormat::MeasureTrailingSpaces | TextFormat::NoWrap);
    label.setTrimming(TextFormat::TrimEllipsisCharacter);
    const RectF trimmed = measureText(text, font, label.handle(), {0, 0, 60, 200});
    EXPECT_LE(trimmed.width, 60);
    // Trimming keeps a single line, so the height stays that of the unwrapped text.
    EXPECT_EQ(trimmed.height, oneLine.height);

    // Centred both ways: the box sits in the middle of the rectangle.
    TextFormat centred;
    centred.create();
    centred.setAlign(TextFormat::Center);
    centred.setLineAlign(TextFormat::Center);
    const RectF box = measureText(text, font, centred.handle(), {100, 50, 1000, 200});
    // The rectangle runs from x 100 to 1100 and from y 50 to 250, so its centre is (600, 150).
    EXPECT_NEAR(box.x + box.width / 2, 600, 1);
    EXPECT_NEAR(box.y + box.height / 2, 150, 1);
    // Centring only moves the box; its width is that of the unaligned single line.
    EXPECT_EQ(box.width, oneLine.width);

    // Far: the right edge meets the rectangle's.
    TextFormat far;
    far.create(TextFormat::NoWrap);
    far.setAlign(TextFormat::Far);
    const RectF right = measureText(text, font, far.handle(), {0, 0, 500, 40});
    EXPECT_NEAR(right.x + right.width, 500, 1);
}

TEST_F(DrawingTextTest, TrailingSpacesCountOnlyWhenTheFormatSaysSo) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 14), nullptr);
    TextFormat counting;
    counting.create(TextFormat::MeasureTrailingSpaces);
    const RectF layout{0, 0, 500, 100};
    const float bare = measureText("换台", font, nullptr, layout).width;
    // Without MeasureTrailingSpaces, the three trailing spaces add no width.
    EXPECT_EQ(measureText("换台   ", font, nullptr, layout).width, bare);
    EXPECT_GT(measureText("换台   ", font, counting.handle(), layout).width, bare);
}

TEST_F(DrawingTextTest, BadUtf8AndEmbeddedNulAreSafe) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 14), nullptr);
    const RectF layout{0, 0, 300, 50};
    // The last byte starts a multi-byte character whose remaining bytes are missing. The intact
    // part must still measure to a positive width.
    const std::string truncated = "播放\xE6";  // a character cut short
    EXPECT_GT(measureText(truncated, font, nullptr, layout).width, 0);
    // The length is 13: two three-byte characters, the NUL, then two more. The result must equal
    // that of the text before the NUL.
    const std::string withNul("播放\0暂停", 2 * 3 + 1 + 2 * 3);
    EXPECT_EQ(measureText(withNul, font, nullptr, layout),
              measureText("播放", font, nullptr, layout));
    EXPECT_EQ(measureText("", font, nullptr, layout).width, 0);
}

TEST_F(DrawingTextTest, TextFormatReleaseForgetsTheFormat) {
    TextFormat format;
    EXPECT_EQ(format.handle(), nullptr);
    // create returns the format itself. A fresh format aligns Near both ways and trims by
    // character.
    ASSERT_EQ(format.create(TextFormat::NoWrap), &format);
    EXPECT_EQ(format.flags(), TextFormat::NoWrap);
    EXPECT_EQ(format.align(), TextFormat::Near);
    EXPECT_EQ(format.lineAlign(), TextFormat::Near);
    EXPECT_EQ(format.trimming(), TextFormat::TrimCharacter);
    format.release();
    EXPECT_EQ(format.handle(), nullptr);
    // A second release on an already released format still leaves the handle null.
    format.release();
    EXPECT_EQ(format.handle(), nullptr);
}

// Works like readFixture but takes any path, and returns an empty vector when the file cannot be
// read. The test below uses that to skip.
std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DrawingTextTest, FontsFromMemoryAndFromFilesAreUsable) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<std::uint8_t> bytes = readFile(path);
    if (bytes.empty()) GTEST_SKIP() << path << " is not installed";

    // Rename the family inside the font's name table (same length), so that the font can only be
    // found through the bytes handed over here, not among the installed fonts.
    const std::string from = "DejaVu Sans", to = "Lanqi Probe";
    std::u16string from16(from.begin(), from.end()), to16(to.begin(), to.end());
    // Overwrites every occurrence of a with b in place, then resumes the search just after the
    // written text. This works because b is as long as a here, so the font's size and offsets do
    // not change.
    auto replaceAll = [&bytes](const std::string& a, const std::string& b) {
        for (auto it = std::search(bytes.begin(), bytes.end(), a.begin(), a.end());
             it != bytes.end(); it = std::search(it, bytes.end(), a.begin(), a.end())) {
            it = std::copy(b.begin(), b.end(), it);
        }
    };
    auto utf16be = [](const std::string& s) {
        std::string out;
        // Puts a zero byte before each ASCII character, giving the big-endian UTF-16 form in which
        // name tables store strings.
        for (char c : s) out += std::string{'\0', c};
        return out;
    };
    replaceAll(from, to);
    replaceAll(utf16be(from), utf16be(to));
    FontResource probe;
    // No installed font carries the new name, so lookup by family must fail; only createFromMemory
    // can find it.
    EXPECT_EQ(probe.create("Lanqi Probe", 20), nullptr);
    ASSERT_NE(probe.createFromMemory(bytes, 20), nullptr);
    EXPECT_EQ(probe.family(), "Lanqi Probe");
    EXPECT_EQ(probe.loadedFamily(), "Lanqi Probe");
    Bitmap bitmap(100, 40);
    DrawingSurface surface;
    drawText(surface.createWithGraphics(bitmap), "Ag", probe, nullptr, {0, 0, 100, 40}, 0xFF000000);
    EXPECT_GT(testing::countPixelsOtherThan(bitmap, 0), 20);

    FontResource fromFile;
    ASSERT_NE(fromFile.createFromFile(path, 16), nullptr);
    EXPECT_EQ(fromFile.family(), "DejaVu Sans");

    FontResource bad;
    // Bytes that are not a font, an empty buffer and a missing file must each give a null font.
    EXPECT_EQ(bad.createFromMemory(std::vector<std::uint8_t>(64, 7)), nullptr);
    EXPECT_EQ(bad.createFromMemory({}), nullptr);
    EXPECT_EQ(bad.createFromFile("/nonexistent/font.ttf"), nullptr);
}

}  // namespace
}  // namespace drawing
