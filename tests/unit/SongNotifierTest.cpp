/*
 * Tests SongNotifier against a notification server that the test runs on a private session bus.
 * Each song must replace one bubble in place, and actions must appear only where both the server
 * and the player offer them. Invoked actions must become commands only for the notifier's own
 * bubble, a burst of songs must coalesce into the newest, and failing, silent or absent servers
 * must leave no bubble. The server records each Notify call as a Bubble under a mutex for the test
 * thread to read. Actions the test asks for are queued and emitted as signals from the bus thread.
 * Converting images into bus pictures is tested last.
 */
#include "app/desktop/SongNotifier.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/PlayerNotifications.h"
#include "drawing/Image.h"
#include "tests/support/BusThread.h"
#include "tests/support/PrivateSessionBus.h"

using app::SongNotifier;
using namespace std::chrono_literals;

namespace {

// What a Notify call carried.
struct Bubble {
    std::string app;
    // Id the call asked to replace; 0 asks for a new bubble.
    std::uint32_t replaces = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // Size and byte count of the image-data hint; they stay 0 when the call carried no image.
    int imageWidth = 0;
    int imageHeight = 0;
    std::size_t imageBytes = 0;
};

// A notification server of the test's own on the private bus, on a thread of its own: it
// answers as a desktop's would, or not at all, and can send the signal of a chosen action.
class Server {
public:
    // Answers replies to every call, Errors replies to each call with a failure, and Silent never
    // replies, so the caller waits until its own time-out.
    enum class Mode { Answers, Errors, Silent };

    // `actions` decides whether GetCapabilities lists "actions" among the server's capabilities.
    Server(Mode mode, bool actions) : mode_(mode), actions_(actions) {}
    // Returns a copy under the lock, because onMethod appends on the server's thread while the
    // test reads.
    std::vector<Bubble> bubbles() {
        std::lock_guard lock(mutex_);
        return bubbles_;
    }
    // Only queues the signal; sendInvoked emits it later with the bus of the server's thread.
    void invoke(std::uint32_t id, const char* key) {
        std::lock_guard lock(mutex_);
        invoke_.emplace_back(id, key);
    }

private:
    // One handler serves both methods and tells them apart by member name. The mode is checked
    // first, so an Errors or Silent server refuses GetCapabilities as well as Notify.
    static int onMethod(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto& server = *static_cast<Server*>(self);
        const std::string member = sd_bus_message_get_member(m);
        // Returning 1 marks the call handled without sending any reply.
        if (server.mode_ == Mode::Silent) return 1;
        if (server.mode_ == Mode::Errors) {
            // A negative return from setting the error makes sd-bus send that error as the reply.
            return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "the test's server refuses");
        }
        if (member == "GetCapabilities") {
            const char* with[] = {"body", "actions", nullptr};
            const char* without[] = {"body", nullptr};
            sd_bus_message* reply = nullptr;
            sd_bus_message_new_method_return(m, &reply);
            // sd_bus_message_append_strv takes a non-const char**, so the string literals must be
            // cast.
            sd_bus_message_append_strv(reply, const_cast<char**>(server.actions_ ? with : without));
            // A null bus sends the reply on the bus the message came from.
            sd_bus_send(nullptr, reply, nullptr);
            sd_bus_message_unref(reply);
            return 1;
        }
        Bubble bubble;
        const char *app, *icon, *summary, *body;
        // Reads the app name, replaced id, icon, summary and body, in the order of the Notify
        // signature.
        sd_bus_message_read(m, "susss", &app, &bubble.replaces, &icon, &summary, &body);
        bubble.app = app;
        bubble.icon = icon;
        bubble.summary = summary;
        bubble.body = body;
        char** actions = nullptr;
        // The strings are allocated copies, so each one and then the array are freed after being
        // copied.
        sd_bus_message_read_strv(m, &actions);
        for (char** a = actions; a && *a; ++a) {
            bubble.actions.emplace_back(*a);
            free(*a);
        }
        free(actions);
        // Enters the a{sv} hints; the trailing expire time-out is never read.
        sd_bus_message_enter_container(m, 'a', "{sv}");
        // Entering returns 0 once no entry is left, which ends the loop.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            if (std::string(key) == "image-data") {
                sd_bus_message_enter_container(m, 'v', "(iiibiiay)");
                sd_bus_message_enter_container(m, 'r', "iiibiiay");
                int stride, alpha, bits, channels;
                // Stride, alpha, bits and channels are read only to reach the byte array that
                // follows them.
                sd_bus_message_read(m, "iiibii", &bubble.imageWidth, &bubble.imageHeight, &stride,
                                    &alpha, &bits, &channels);
                const void* bytes = nullptr;
                // imageBytes receives the array's length in bytes; the data pointer is not used.
                sd_bus_message_read_array(m, 'y', &bytes, &bubble.imageBytes);
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else {
                // Any other hint is skipped whole, so the next entry can be entered.
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        std::uint32_t id;
        {
            std::lock_guard lock(server.mutex_);
            server.bubbles_.push_back(bubble);
            // A replacing call keeps the id it named. A new bubble gets the next count from 1, so
            // an id is never 0, and 0 stays free to mean "no bubble".
            id = bubble.replaces ? bubble.replaces : ++server.made_;
        }
        return sd_bus_reply_method_return(m, "u", id);
    }

    // Runs on the server's thread with its bus. It publishes the object first and then claims the
    // well-known name, so the object already exists once the name is owned.
    void serve(sd_bus* bus) {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetCapabilities", "", "as", &Server::onMethod, 0),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &Server::onMethod, 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", vtable, this);
        // kServerName is the name the notifier sends its calls to.
        sd_bus_request_name(bus, SongNotifier::kServerName, 0);
    }
    // Swaps the queue out under the lock, so the signals are emitted without holding the mutex.
    // They go out in the order invoke was called.
    void sendInvoked(sd_bus* bus) {
        std::vector<std::pair<std::uint32_t, std::string>> invoke;
        {
            std::lock_guard lock(mutex_);
            invoke.swap(invoke_);
        }
        for (const auto& [id, key] : invoke) {
            sd_bus_emit_signal(bus, "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "ActionInvoked", "us", id,
                               key.c_str());
        }
    }

    Mode mode_;
    bool actions_;
    // Guards bubbles_, invoke_ and made_, which both the test thread and the server thread touch.
    std::mutex mutex_;
    std::vector<Bubble> bubbles_;
    std::vector<std::pair<std::uint32_t, std::string>> invoke_;
    // Count of new bubble ids given out so far.
    std::uint32_t made_ = 0;
    // Last: it starts once the rest is there, and stops first.
    testbus::BusThread thread_{[this](sd_bus* bus) { serve(bus); },
                               [this](sd_bus* bus) { sendInvoked(bus); }};
};

// Each test gets its own private session bus, its own event loop and an app connection to that
// bus.
class SongNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty address means the private bus could not be started, so the test is skipped
        // rather than failed.
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        session_ = app::SessionBus::open(loop_);
        ASSERT_TRUE(session_);
    }
    std::unique_ptr<SongNotifier> connect() {
        // Connects with a next command that counts into nexts_ and no like command.
        auto notifier = SongNotifier::connect(*session_, {[this] { ++nexts_; }, {}});
        EXPECT_TRUE(notifier);
        return notifier;
    }
    // Serves the loop until `done`, failing with what was seen after a generous deadline.
    void serveUntil(const std::function<bool()>& done) {
        // runFor reports whether `done` became true before the deadline.
        EXPECT_TRUE(loop_.runFor(30s, done)) << "not reached in 30 s";
    }

    testbus::PrivateSessionBus bus_;
    platform::EventLoop loop_;
    std::unique_ptr<app::SessionBus> session_;
    int nexts_ = 0;
};

app::BusPicture picture(int width, int height) {
    // Four bytes per pixel, all 200. The width is widened to size_t before multiplying, so large
    // sizes cannot overflow int.
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 200)};
}

TEST_F(SongNotifierTest, EachSongReplacesTheOneBubbleInPlace) {
    Server server(Server::Mode::Answers, true);
    auto notifier = connect();
    // Waits for the capability answer so the first bubble already carries actions.
    serveUntil([&] { return notifier->serverHasActions(); });
    notifier->show({"山岚初起", "林栖", "岚", picture(4, 3)});
    // Waits until the first bubble has an id, so the second show replaces it rather than making a
    // new one.
    serveUntil([&] { return notifier->bubble() != 0; });
    notifier->show({"城市<夜航>", "周屿白", "", {}});
    serveUntil([&] { return server.bubbles().size() == 2; });
    const auto bubbles = server.bubbles();
    EXPECT_EQ(bubbles[0].app, "岚栖FM");
    EXPECT_EQ(bubbles[0].icon, "lanqifm");
    EXPECT_EQ(bubbles[0].replaces, 0u);
    EXPECT_EQ(bubbles[0].summary, "山岚初起");
    EXPECT_EQ(bubbles[0].body, "林栖 — 岚");
    EXPECT_EQ(bubbles[0].imageWidth, 4);
    EXPECT_EQ(bubbles[0].imageHeight, 3);
    EXPECT_EQ(bubbles[0].imageBytes, 4u * 3 * 4);
    EXPECT_EQ(bubbles[0].actions, (std::vector<std::string>{"next", "下一首"}));
    EXPECT_EQ(bubbles[1].replaces, notifier->bubble());
    // Markup characters in the title are escaped before they are sent.
    EXPECT_EQ(bubbles[1].summary, "城市&lt;夜航&gt;");
    EXPECT_EQ(bubbles[1].body, "周屿白");
    // A song without a cover sends no image-data hint.
    EXPECT_EQ(bubbles[1].imageBytes, 0u);
}

TEST_F(SongNotifierTest, ActionsOnlyWhereTheServerShowsThemAndThePlayerHasThem) {
    struct Case {
        bool serverActions;
        bool like;
        bool likable;
        std::vector<std::string> expected;
    };
    // Next is offered whenever the server shows actions. Like is added only when the player has a
    // like command and the song is likable. A server without actions gets none at all.
    const Case cases[] = {
        {false, true, true, {}},
        {true, false, true, {"next", "下一首"}},
        {true, true, true, {"next", "下一首", "like", "喜欢"}},
        {true, true, false, {"next", "下一首"}},
    };
    for (const Case& c : cases) {
        // A new server per case, destroyed at the end of the iteration, so each case starts with
        // fresh capabilities.
        Server server(Server::Mode::Answers, c.serverActions);
        SongNotifier::Actions actions{[] {}, {}};
        if (c.like) actions.like = [] {};
        auto notifier = SongNotifier::connect(*session_, actions);
        ASSERT_TRUE(notifier);
        if (c.serverActions) serveUntil([&] { return notifier->serverHasActions(); });
        // The loop also runs for a server without actions, so its capability answer arrives before
        // the show.
        loop_.runFor(100ms, [] { return false; });
        notifier->show({.title = "山岚初起", .artist = "林栖", .album = "岚", .cover = {},
                        .likable = c.likable});
        serveUntil([&] { return server.bubbles().size() == 1; });
        EXPECT_EQ(server.bubbles()[0].actions, c.expected)
            << c.serverActions << c.like << c.likable;
    }
}

TEST_F(SongNotifierTest, ChosenActionsOfItsOwnBubbleBecomeCommands) {
    Server server(Server::Mode::Answers, true);
    std::vector<std::string> chosen;
    auto notifier = SongNotifier::connect(*session_, {[&] { chosen.emplace_back("next"); },
                                                      [&] { chosen.emplace_back("like"); }});
    ASSERT_TRUE(notifier);
    notifier->show({"山岚初起", "林栖", "岚", {}, true});
    serveUntil([&] { return notifier->bubble() != 0; });
    // Another program's bubble, an action the player has none of, then its own.
    server.invoke(notifier->bubble() + 7, SongNotifier::kNextAction);
    // An action key the player does not know must be ignored.
    server.invoke(notifier->bubble(), "dance");
    server.invoke(notifier->bubble(), SongNotifier::kLikeAction);
    server.invoke(notifier->bubble(), SongNotifier::kNextAction);
    // Like and next must arrive in the order they were invoked.
    serveUntil([&] { return chosen.size() == 2; });
    // Runs a while longer, so any callback wrongly made from the first two signals shows up in the
    // list.
    loop_.runFor(200ms, [] { return false; });
    EXPECT_EQ(chosen, (std::vector<std::string>{"like", "next"}));
}

TEST_F(SongNotifierTest, SongsFasterThanTheServerEndInTheNewest) {
    Server server(Server::Mode::Answers, true);
    auto notifier = connect();
    // All fifty shows happen before the loop runs once.
    for (int i = 0; i < 50; ++i) notifier->show({"歌" + std::to_string(i), "林栖", "岚", {}});
    serveUntil([&] {
        const auto bubbles = server.bubbles();
        return !bubbles.empty() && bubbles.back().summary == "歌49";
    });
    // The first went at once, the newest after its answer; the ones between never.
    EXPECT_EQ(server.bubbles().size(), 2u);
}

TEST_F(SongNotifierTest, AServerThatFailsOrIsSilentHoldsNothing) {
    for (const auto mode : {Server::Mode::Errors, Server::Mode::Silent}) {
        Server server(mode, true);
        auto notifier = connect();
        int ticks = 0;
        // The 10 ms timer proves the loop keeps running while a call is failing or waiting; 20
        // ticks take about 200 ms.
        const auto timer = loop_.addTimer(10ms, [&] { ++ticks; });
        notifier->show({"山岚初起", "林栖", "岚", {}});
        notifier->show({"城市夜航", "周屿白", "霓虹港口", {}});
        // The loop goes on meanwhile; the call's own time-out ends the wait for a silent one.
        serveUntil([&] { return ticks >= 20; });
        loop_.killTimer(timer);
        // Neither an error nor a missing answer may leave a bubble id behind.
        EXPECT_EQ(notifier->bubble(), 0u);
    }
    // No server at all: the bus answers at once that nobody has the name.
    auto notifier = connect();
    notifier->show({"山岚初起", "林栖", "岚", {}});
    loop_.runFor(200ms, [] { return false; });
    EXPECT_EQ(notifier->bubble(), 0u);
    // Error replies must not break the app's connection to the bus.
    EXPECT_TRUE(session_->connected());
}

// BusPicture::of scales pictures down so the longer side is at most 128, keeping the aspect ratio
// and never scaling up (64x32 and 16x16 stay as they are). Each pixel is turned from premultiplied
// into straight colour and written in the requested order: Rgba puts alpha last, Argb puts it
// first. For example, 300x3000 gives height 128 and width 300*128/3000 = 12.8, truncated to 12.
// 1x5000 keeps width 1 instead of rounding to 0.
TEST(BusPictureTest, PicturesAreScaledDownAndStraightenedInTheirInterfacesOrder) {
    using Order = app::BusPicture::Order;
    struct Case {
        int width, height;
        Order order;
        int wantWidth, wantHeight;
        std::array<std::uint8_t, 4> firstPixel;
    };
    // Premultiplied 0x40 at alpha 0x80 is 0x7F straight; blue and green 0x10 and 0x20 likewise.
    const Case cases[] = {
        {64, 32, Order::Rgba, 64, 32, {0x7F, 0x3F, 0x1F, 0x80}},
        {1024, 512, Order::Rgba, 128, 64, {0x7F, 0x3F, 0x1F, 0x80}},
        {300, 3000, Order::Rgba, 12, 128, {0x7F, 0x3F, 0x1F, 0x80}},
        {1, 5000, Order::Rgba, 1, 128, {0x7F, 0x3F, 0x1F, 0x80}},
        {256, 256, Order::Argb, 128, 128, {0x80, 0x7F, 0x3F, 0x1F}},
        {16, 16, Order::Argb, 16, 16, {0x80, 0x7F, 0x3F, 0x1F}},
    };
    for (const Case& c : cases) {
        drawing::Bitmap bitmap(c.width, c.height);
        ASSERT_FALSE(bitmap.isEmpty());
        for (int y = 0; y < c.height; ++y) {
            // Every pixel gets alpha 0x80, red 0x40, green 0x20 and blue 0x10.
            for (int x = 0; x < c.width; ++x) bitmap.row(y)[x] = 0x80402010;  // half alpha
        }
        bitmap.markDirty();
        const drawing::Image image = drawing::Image::fromBitmap(std::move(bitmap));
        const auto picture = app::BusPicture::of(&image, 128, c.order);
        EXPECT_EQ(picture.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(picture.height, c.wantHeight) << c.width << "x" << c.height;
        ASSERT_EQ(picture.bytes.size(), std::size_t(c.wantWidth) * c.wantHeight * 4);
        for (std::size_t i = 0; i < 4; ++i) {
            // A tolerance of 1 allows for rounding: 0x40*255/0x80 is 127.5.
            EXPECT_NEAR(picture.bytes[i], c.firstPixel[i], 1) << c.width << "x" << c.height << " byte " << i;
        }
    }
    // A null image gives a picture with no bytes.
    EXPECT_TRUE(app::BusPicture::of(nullptr, 128, Order::Rgba).bytes.empty());
}

}  // namespace
