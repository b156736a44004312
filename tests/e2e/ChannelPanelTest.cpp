// The channel panel: opening it, choosing on it, scrolling it.
#include "PlayerTest.h"

namespace e2etest {
namespace {

class ChannelPanel : public PlayerTest {
protected:
    // The channel grid from the second column on: the first holds "热歌", whose button shows a
    // moving spectrum while it plays. Down to the footer.
    static constexpr layout::Rect kGridProbe{layout::kPanelContentOrigin.x + 190, 120, 820, 435};
};

TEST_F(ChannelPanel, ChoosingAChannelAndASceneTakesTwoClicksEachAndClosesThePanel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    ASSERT_NO_FATAL_FAILURE(openPanel());
    const ScreenPicture unmarked = grab(layout::channelButton(2, 1));
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(2, 1), "经典老歌", 4));

    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_GT(grab(layout::channelButton(2, 1)).difference(unmarked), 2)
        << "the playing channel is not marked";
    ASSERT_NO_FATAL_FAILURE(choose(layout::sceneButton(4), "运动", 6));
}

TEST_F(ChannelPanel, ElevenWheelNotchesScrollTo220AndNoFurther) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    ASSERT_NO_FATAL_FAILURE(openPanel());

    // Over a channel button the wheel scrolls nothing. The grid is judged right of that button,
    // whose hover look may still come with the wheel (the pointer may have arrived while the
    // panel was sliding, and only the wheel then finds the button under it).
    const layout::Rect besides{layout::channelButton(4, 1).x, kGridProbe.y,
                               kGridProbe.x + kGridProbe.width - layout::channelButton(4, 1).x,
                               kGridProbe.height};
    moveTo(layout::centre(layout::channelButton(3, 2)));
    const ScreenPicture unscrolled = settled(besides);
    wheel(layout::centre(layout::channelButton(3, 2)), 3);
    EXPECT_TRUE(holdsFor(1500ms, [&] { return grab(besides).difference(unscrolled) < 0.5; }))
        << "the wheel over a channel button scrolled the panel";

    // Away from the user at the top: nothing to scroll.
    moveTo(layout::kPanelGap);
    const ScreenPicture top = settled(kGridProbe);
    wheel(layout::kPanelGap, 2, false);
    EXPECT_TRUE(holdsFor(1s, [&] { return grab(kGridProbe).difference(top) < 0.5; }));

    wheel(layout::kPanelGap, 10);
    const ScreenPicture ten = settled(kGridProbe);
    wheel(layout::kPanelGap, 1);
    const ScreenPicture eleven = settled(kGridProbe);
    wheel(layout::kPanelGap, 1);
    const ScreenPicture twelve = settled(kGridProbe);
    EXPECT_EQ(top.upwardShiftTo(ten, 300), 200);
    EXPECT_EQ(top.upwardShiftTo(eleven, 300), layout::kPanelScrollLimit);
    EXPECT_GT(eleven.difference(ten), 0.5);
    EXPECT_LT(twelve.difference(eleven), 0.5) << "scrolled beyond the end";
}

}  // namespace
}  // namespace e2etest
