/*
 * Checks a Label control drawn off screen: its defaults, how background, halo, wrapping, alignment
 * bits and font styles change the pixels it shows, how long text is cut to a shown part, and which
 * setters mark its content dirty. Every fixture test shares one event loop on a manual clock, an
 * offscreen window system and a framework context, with drawing set up once for the suite. Most
 * tests create a label, render it through shown(), and then either compare whole bitmaps pixel by
 * pixel or compare the box of non-background pixels that inkOf() finds.
 */
#include "controls/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "drawing/Initialise.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using controls::Label;
using drawing::Bitmap;

namespace {

// Opaque white in the 0xAARRGGBB form the label's colours take, with alpha in the top byte.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Too long for one line at 14 pixels in a 120-pixel width; each of its characters takes three
// bytes in UTF-8, which the prefix loop below relies on.
const std::string kLong = "那是外婆拄着杖将我手轻轻挽踩着薄暮走向余晖";

class LabelTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any fixture builds a label.
    static void SetUpTestSuite() { drawing::initialise(); }

    // A 120 x 40 label, white on nothing, with a black halo and the default alignment.
    framework::ControlId make(Label& label, const std::string& text, std::uint32_t back = 0,
                              std::optional<std::uint32_t> glow = 0x96000000) {
        // The first argument is the parent, and 0 puts the label at the top level; the default
        // glow is the same value create gives when none is passed.
        return label.create(0, 0, 0, 120, 40, text, "微软雅黑", 14, kWhite, glow, back);
    }

    // Renders the label alone and copies what it shows (its own area, not the extra pixel).
    Bitmap shown(Label& label) {
        // Rendering from the label's own id fills its composed bitmap, and it also clears the
        // content-dirty flag, which the setter test relies on.
        label.render(label.id(), false);
        return label.composedBitmap()->copyArea({0, 0, label.width(), label.height()});
    }

    // Reads the contentDirty flag that the framework registry keeps under the label's id.
    bool dirty(const Label& label) { return context.registry().find(label.id())->contentDirty; }

    // Compares only over a's size, so b must be at least as large as a; every caller passes two
    // pictures of the same label size.
    static bool samePixels(const Bitmap& a, const Bitmap& b) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
            }
        }
        return true;
    }

    // Rows and columns that hold any pixel other than `background`.
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    static Ink inkOf(const Bitmap& b, std::uint32_t background = 0) {
        // Starts with left and top at the far edges and right and bottom at -1. A bitmap with no
        // ink therefore returns left = width, right = -1, top = height and bottom = -1, while a
        // single pixel at (5, 7) gives left = right = 5 and top = bottom = 7.
        Ink ink{b.width(), -1, b.height(), -1};
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                if (b.pixel(x, y) == background) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }

    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    Label label{context};
};

}  // namespace

TEST_F(LabelTest, CreateTakesTheDefaultStyleForWhatIsLeftOut) {
    // Only parent, position, size and text are given; every other style falls back to create's
    // defaults, and a new label starts content-dirty.
    label.create(0, 1, 2, 30, 20, "字");
    EXPECT_EQ(label.kind(), "FXCL_LABEL");
    EXPECT_EQ(label.fontName(), "宋体");
    EXPECT_EQ(label.fontSize(), 12);
    EXPECT_EQ(label.textColor(), 0xFF000000u);
    EXPECT_EQ(label.glowColor(), 0x96000000u);
    EXPECT_EQ(label.backColor(), 0u);
    EXPECT_EQ(label.alignment(), 3u);
    EXPECT_EQ(label.fontStyle(), 0u);
    EXPECT_EQ(label.wordWrap(), 1);
    EXPECT_TRUE(dirty(label));
}

TEST_F(LabelTest, EmptyTextDrawsOnlyTheBackground) {
    struct Case {
        std::uint32_t back;
        std::uint32_t premultiplied;
    };
    // Premultiplying leaves these values unchanged: the second has zero colour channels, and the
    // last is fully transparent.
    const Case cases[] = {{0xFF204060, 0xFF204060}, {0x28000000, 0x28000000}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.back);
        make(label, "", c.back);
        const Bitmap b = shown(label);
        EXPECT_EQ(drawing::testing::countPixelsOtherThan(b, c.premultiplied), 0);
        // Destroying the label between cases lets the same fixture label be created again.
        label.destroy();
    }
}

TEST_F(LabelTest, ABackgroundWithAlphaTintsWhatLiesBehind) {
    Label behind(context);
    behind.create(0, 0, 0, 200, 100, "", {}, {}, {}, {}, kWhite);
    label.create(behind.id(), 10, 10, 50, 20, "", {}, {}, {}, {}, 0x28000000);
    // Rendering the parent composites the child, which covers 10..60 by 10..30, into the parent's
    // bitmap: 255 − 40 = 215, or 0xD7, per channel, allowed to be off by 1. The point (100, 50)
    // lies outside the child and stays white.
    behind.render(behind.id(), false);
    // 40 / 255 of black over white.
    EXPECT_TRUE(drawing::testing::near(behind.composedBitmap()->pixel(30, 20), 0xFFD7D7D7, 1))
        << std::hex << behind.composedBitmap()->pixel(30, 20);
    EXPECT_EQ(behind.composedBitmap()->pixel(100, 50), kWhite);
}

TEST_F(LabelTest, AGlowColourWithAlphaZeroDrawsAsNoHaloButADarkOneShows) {
    // Background 0 and glow 0, the picture with no halo at all.
    make(label, "漫音行", 0, 0);
    const Bitmap noHalo = shown(label);
    label.setGlowColor(0x00FF0000);
    const Bitmap invisibleHalo = shown(label);
    // A glow with colour but zero alpha must draw exactly as no glow.
    EXPECT_TRUE(samePixels(noHalo, invisibleHalo));
    label.setGlowColor(0xFF000000);
    const Bitmap halo = shown(label);
    EXPECT_FALSE(samePixels(noHalo, halo));
    // The halo darkens pixels round the letters that the letters leave transparent.
    int haloOnly = 0;
    for (int y = 0; y < halo.height(); ++y) {
        // Adding a bool counts 1 for each pixel that is non-zero with the halo but fully zero
        // without it.
        for (int x = 0; x < halo.width(); ++x) haloOnly += halo.pixel(x, y) && !noHalo.pixel(x, y);
    }
    EXPECT_GT(haloOnly, 50);
}

TEST_F(LabelTest, WithoutWrapATooLongTextEndsInAnEllipsisOnOneLine) {
    // Left-aligned: Pango puts an ellipsized line at the start whatever the alignment.
    auto draw = [&](const std::string& text, int wrap) {
        Label l(context);
        // Only the vertical-centre bit is set, so horizontally the text starts at the left, like
        // the ellipsized line; glow and background are 0. Each call builds a fresh local label, so
        // the pictures are the same size.
        l.create(0, 0, 0, 120, 40, text, "微软雅黑", 14, kWhite, 0u, 0u, Label::kVCenter);
        l.setWordWrap(wrap);
        return shown(l);
    };
    const Bitmap wrapped = draw(kLong, 1);
    const Bitmap oneLine = draw(kLong, 0);
    const Ink wrappedInk = inkOf(wrapped);
    const Ink oneLineInk = inkOf(oneLine);
    EXPECT_GT(wrappedInk.bottom - wrappedInk.top, 25);  // two lines of 14-pixel text
    EXPECT_LT(oneLineInk.bottom - oneLineInk.top, 18);

    // The one line is a beginning of the text and the ellipsis, as if written so (and short
    // enough not to wrap).
    bool found = false;
    std::string prefix;
    // Grows the prefix one whole character at a time, treating a lead byte of 0xE0 or more as the
    // start of a three-byte sequence, as every character of kLong is. Each prefix plus the
    // ellipsis is drawn with wrapping on and compared with the one-line picture, and the loop
    // stops at the first match or at the end of the text.
    for (const char* p = kLong.c_str(); *p && !found;) {
        const int length = (static_cast<unsigned char>(*p) >= 0xE0) ? 3 : 1;
        prefix.append(p, length);
        p += length;
        found = samePixels(draw(prefix + "…", 1), oneLine);
    }
    EXPECT_TRUE(found);
}

TEST(LabelShownPart, KeepsWholeCharactersUpToTheLimit) {
    const std::size_t n = Label::kShownCharacters;
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // "mixed at the limit" has n − 1 single-byte characters plus two more, so exactly n characters
    // are kept: the a's and the first following character. In "stray continuation" the 0x80 joins
    // the n-th character, so the cut falls before the b.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "山岚初起", "山岚初起"},
        {"exactly the limit", std::string(n, 'a'), std::string(n, 'a')},
        {"one over", std::string(n + 1, 'a'), std::string(n, 'a')},
        {"a megabyte", std::string(1 << 20, 'a'), std::string(n, 'a')},
        // Three bytes a character: the cut falls after the last whole one, by characters.
        {"Chinese", [] { std::string s; for (int i = 0; i < 2000; ++i) s += "岚"; return s; }(),
         [&] { std::string s; for (std::size_t i = 0; i < n; ++i) s += "岚"; return s; }()},
        {"mixed at the limit", std::string(n - 1, 'a') + "岚栖", std::string(n - 1, 'a') + "岚"},
        // A stray continuation byte counts with the character before it.
        {"stray continuation", std::string(n, 'a') + "\x80" "b", std::string(n, 'a') + "\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Label::shownPart(c.text), c.shown);
    }
}

TEST_F(LabelTest, AMegabyteOfTextShowsAsItsStart) {
    std::string huge;
    while (huge.size() < (1 << 20)) huge += kLong;
    // What a label given only the start draws must match what the label holding the full megabyte
    // draws, in both wrap modes, while text() still returns every byte.
    const std::string start(Label::shownPart(huge));
    for (int wrap : {0, 1}) {
        SCOPED_TRACE(wrap);
        Label whole(context), part(context);
        // Alignment 0 puts both pictures at the top left.
        whole.create(0, 0, 0, 240, 60, huge, "微软雅黑", 14, kWhite, 0u, 0u, 0u);
        part.create(0, 0, 0, 240, 60, start, "微软雅黑", 14, kWhite, 0u, 0u, 0u);
        whole.setWordWrap(wrap);
        part.setWordWrap(wrap);
        EXPECT_EQ(whole.text().size(), huge.size());
        EXPECT_TRUE(samePixels(shown(whole), shown(part)));
    }
}

TEST_F(LabelTest, AlignmentBitsApplyInOrderSoTheLaterWinsOnItsAxis) {
    struct Case {
        std::uint32_t alignment;
        std::uint32_t drawsAs;
    };
    // Bits 1 and 4 share one axis and bits 2 and 8 share the other; where both of a pair are set,
    // the 4 or the 8 wins. For example 7 = 1|2|4 draws as 2|4 = 6. Per the ink checks, 3 centres
    // the text both ways and 12 puts it at the far edges.
    const Case cases[] = {
        {5, 4}, {3, 1 | 2}, {10, 8}, {15, 12}, {7, 6}, {0, 0},
    };
    auto draw = [&](std::uint32_t alignment) {
        Label l(context);
        l.create(0, 0, 0, 120, 40, "字", "微软雅黑", 14, kWhite, 0u, 0u, alignment);
        return shown(l);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        EXPECT_TRUE(samePixels(draw(c.alignment), draw(c.drawsAs)));
    }
    const Ink topLeft = inkOf(draw(0));
    const Ink centred = inkOf(draw(3));
    const Ink farEdges = inkOf(draw(12));
    EXPECT_LT(topLeft.left, centred.left);
    EXPECT_LT(centred.left, farEdges.left);
    // Only when it is pushed to the far edges does the character reach past 112 of the 120-pixel
    // width and past 34 of the 40-pixel height.
    EXPECT_GT(farEdges.right, 112);
    EXPECT_LT(topLeft.top, centred.top);
    EXPECT_LT(centred.top, farEdges.top);
    EXPECT_GT(farEdges.bottom, 34);
}

TEST_F(LabelTest, FontStylesChangeTheLetters) {
    // No glow, so the style flags alone account for any difference in the pixels.
    make(label, "Lanqi 字", 0, 0);
    const Bitmap regular = shown(label);
    for (std::uint32_t style :
         {Label::kBold, Label::kItalic, Label::kUnderline, Label::kStrikeout}) {
        SCOPED_TRACE(style);
        label.setFontStyle(style);
        // Each flag alone replaces the previous one, so every case is a single style against the
        // regular picture.
        EXPECT_FALSE(samePixels(shown(label), regular));
    }
    label.setFontStyle(0);
    // Style 0 must restore exactly the regular picture, leaving no trace of the earlier styles.
    EXPECT_TRUE(samePixels(shown(label), regular));
}

TEST_F(LabelTest, SettersMarkTheLabelOnlyWhenTheValueChanges) {
    struct Case {
        const char* name;
        std::function<void(Label&)> same;
        std::function<void(Label&)> different;
    };
    const Case cases[] = {
        {"text", [](Label& l) { l.setText(std::string("歌") + "词"); },
         [](Label& l) { l.setText("歌"); }},
        {"word wrap", [](Label& l) { l.setWordWrap(1); }, [](Label& l) { l.setWordWrap(0); }},
        {"text colour", [](Label& l) { l.setTextColor(kWhite); },
         [](Label& l) { l.setTextColor(0xFF000000); }},
        {"font name", [](Label& l) { l.setFontName("微软雅黑"); },
         [](Label& l) { l.setFontName("宋体"); }},
        {"font size", [](Label& l) { l.setFontSize(14); }, [](Label& l) { l.setFontSize(15); }},
        {"glow colour", [](Label& l) { l.setGlowColor(0x96000000); },
         [](Label& l) { l.setGlowColor(0); }},
        {"font style", [](Label& l) { l.setFontStyle(0); }, [](Label& l) { l.setFontStyle(1); }},
        {"background", [](Label& l) { l.setBackColor(0); },
         [](Label& l) { l.setBackColor(0x28000000); }},
        {"alignment", [](Label& l) { l.setAlignment(3); }, [](Label& l) { l.setAlignment(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // make marks the label dirty, so it is rendered first to clear the flag. Each "same"
        // setter repeats a value make gave (wrap 1, white, size 14, glow 0x96000000, style 0,
        // background 0, alignment 3), and only the differing setter may set the flag again.
        make(label, "歌词");
        shown(label);
        c.same(label);
        EXPECT_FALSE(dirty(label));
        c.different(label);
        EXPECT_TRUE(dirty(label));
        label.destroy();
    }
}
