/*
 * Tests setWindowCursor and cursorFromBytes against a window skinned through SkinWindowFixture.
 * After the hand, kind 0 gives the window back whatever cursor it had: the normal one, a standard
 * cursor or one made from picture bytes. The skin's own record follows each change. On a plain
 * window, kinds out of range show cursor 0, and a window id that doesn't exist changes nothing. A
 * cursor made from bytes lives only until the next call, and cursorFromBytes takes only
 * well-formed cursor files.
 */
#include "framework/WindowCursor.h"

#include <functional>

#include "CursorFileTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "framework/CaptionImages.h"
#include "platform/CursorKinds.h"

using namespace skintest;
using namespace cursortest;
using framework::cursorFromBytes;
using framework::setWindowCursor;

namespace {

class WindowCursorTest : public SkinWindowFixture {
protected:
    // Attaching in SetUp means every test starts with form already skinned.
    void SetUp() override { attach(); }
    platform::CursorId shownOn(platform::WindowId w) const { return windows.windowCursor(w); }
};

}  // namespace

TEST_F(WindowCursorTest, HandThenKindZeroGivesTheWindowItsOwnCursorBack) {
    const auto png = framework::captionImagePng(framework::CaptionImage::CloseHover);
    const std::vector<std::uint8_t> pictureBytes(png.begin(), png.end());
    const struct {
        const char* name;
        std::function<void()> giveOwnCursor;
    } cases[] = {
        {"the normal cursor", [] {}},
        {"a standard cursor of its own", [this] { window.setCursor(platform::kCursorTextBeam); }},
        {"a cursor made from a picture", [&] { window.setCursor({}, {}, pictureBytes); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.giveOwnCursor();
        // Read after the case sets its cursor, so each case is compared with its own starting
        // cursor.
        const platform::CursorId own = shownOn(form);
        setWindowCursor(form, platform::kCursorHand);
        EXPECT_EQ(shownOn(form), windows.standardCursor(platform::kCursorHand));
        // The skin's own-cursor record changes to the hand as well, and kind 0 brings it back too.
        EXPECT_EQ(window.ownCursor(), windows.standardCursor(platform::kCursorHand));
        setWindowCursor(form, 0);
        EXPECT_EQ(shownOn(form), own);
        EXPECT_EQ(window.ownCursor(), own);
    }

    const platform::WindowId plain =
        windows.createWindow(platform::WindowKind::TopLevel, {0, 0, 50, 50}, "plain");
    setWindowCursor(plain, platform::kCursorHand);
    EXPECT_EQ(shownOn(plain), windows.standardCursor(platform::kCursorHand))
        << "a window nobody skinned";
    for (int outOfRange : {-1, 15}) {
        setWindowCursor(plain, outOfRange);
        EXPECT_EQ(shownOn(plain), 0u) << outOfRange << " counts as 0";
        setWindowCursor(plain, platform::kCursorHand);
    }
    // 12345 names no window, so the plain window keeps its hand.
    setWindowCursor(12345, platform::kCursorHand);
    EXPECT_EQ(shownOn(plain), windows.standardCursor(platform::kCursorHand))
        << "no such window: nothing happens";
}

TEST_F(WindowCursorTest, CursorsMadeFromBytesOrFilesLiveUntilTheNextCall) {
    const std::vector<std::uint8_t> cursor = cursorFile(argbImage(), 1, 1);
    setWindowCursor(form, {}, {}, cursor);
    const platform::CursorId made = shownOn(form);
    // The test takes an id of at least 100 as the sign of a cursor made from an image.
    EXPECT_GE(made, 100u) << "an image cursor";
    EXPECT_EQ(windows.liveImageCursors(), 1u);

    // The third argument is a cursor handle, shown as given, and it releases the cursor made
    // before.
    setWindowCursor(form, {}, platform::CursorId{7});
    EXPECT_EQ(shownOn(form), 7u) << "the handle";
    EXPECT_EQ(windows.liveImageCursors(), 0u) << "the made cursor went with the next call";

    // The fifth argument is a file path; a file that can't be read leaves cursor 0.
    setWindowCursor(form, {}, {}, {}, "/nonexistent/pointer.cur");
    EXPECT_EQ(shownOn(form), 0u) << "an unreadable file: the window's own cursor";
}

TEST_F(WindowCursorTest, CursorFromBytesTakesOnlySoundCursorFiles) {
    // Each copy below damages one field of a good file: the last byte, the reserved word, the
    // image count, the four size bytes or the offset's high byte.
    std::vector<std::uint8_t> pastTheEnd = cursorFile(argbImage(), 0, 0);
    pastTheEnd.resize(pastTheEnd.size() - 1);
    std::vector<std::uint8_t> reserved = cursorFile(argbImage(), 0, 0);
    reserved[0] = 1;
    std::vector<std::uint8_t> noImages = cursorFile(argbImage(), 0, 0);
    noImages[4] = 0;
    std::vector<std::uint8_t> sizeZero = cursorFile(argbImage(), 0, 0);
    for (int i = 14; i < 18; ++i) sizeZero[i] = 0;
    std::vector<std::uint8_t> offsetPastTheEnd = cursorFile(argbImage(), 0, 0);
    offsetPastTheEnd[21] = 0x7F;
    std::vector<std::uint8_t> directoryOnly = cursorFile({}, 0, 0);
    const auto png = framework::captionImagePng(framework::CaptionImage::CloseHover);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool made;
    } cases[] = {
        {"a cursor file", cursorFile(argbImage(), 0, 0), true},
        {"image runs past the end", pastTheEnd, false},
        {"reserved word not 0", reserved, false},
        {"an icon", cursorFile(argbImage(), 0, 0, 1), false},
        {"type 3", cursorFile(argbImage(), 0, 0, 3), false},
        {"no images", noImages, false},
        {"image size 0", sizeZero, false},
        {"offset past the end", offsetPastTheEnd, false},
        {"the directory alone", directoryOnly, false},
        {"a plain picture", {png.begin(), png.end()}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::CursorId cursor = cursorFromBytes(windows, c.bytes);
        EXPECT_EQ(cursor != 0, c.made);
        // Each cursor is destroyed after its check, so the cases do not pile up live cursors.
        windows.destroyCursor(cursor);
    }
}
