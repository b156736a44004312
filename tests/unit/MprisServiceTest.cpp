/*
 * Tests the media-player control service over a private D-Bus session bus. A fixture opens the
 * app's session bus on its event loop and connects the service with commands that only count their
 * calls. Each test then runs a client on a thread of its own while the fixture's loop serves the
 * player's side. Helpers read properties and Metadata through the standard Properties interface
 * and turn a method call into its error name. The tests check values, commands, metadata, change
 * signals, error replies, throttling of Next, a second instance, idle wake-ups and starting with
 * no bus at all.
 */
#include "app/desktop/MprisService.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "tests/support/BusCalls.h"
#include "tests/support/PrivateSessionBus.h"

using app::MprisService;
using namespace std::chrono_literals;

namespace {

// Object path and interfaces for every call in these tests; the destination is always
// MprisService::kBusName.
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// A property's value as text: "b:true", "s:岚栖FM", "d:1", "as:" (one element per line).
std::string propertyText(sd_bus* client, const char* interface, const char* name,
                         std::string* errorName = nullptr) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // A failed call yields the fixed text "error" and, when asked, the D-Bus error name, or "?"
    // when the bus gave none; only the error is freed on this path because no reply was received.
    if (sd_bus_call_method(client, MprisService::kBusName, kPath,
                           "org.freedesktop.DBus.Properties", "Get", &error, &reply, "ss",
                           interface, name) < 0) {
        if (errorName) *errorName = error.name ? error.name : "?";
        sd_bus_error_free(&error);
        return "error";
    }
    const std::string text = testbus::variantText(reply);
    sd_bus_message_unref(reply);
    return text;
}

// The Metadata property as key → text (an array of strings: its elements joined by "|").
std::map<std::string, std::string> metadata(sd_bus* client) {
    std::map<std::string, std::string> entries;
    sd_bus_message* reply = nullptr;
    // An unreadable Metadata property becomes the single entry error→error, so a test comparing
    // the whole map fails visibly instead of seeing an empty map.
    if (sd_bus_get_property(client, MprisService::kBusName, kPath, kPlayer, "Metadata", nullptr,
                            &reply, "a{sv}") < 0) {
        return {{"error", "error"}};
    }
    // Each dict entry is entered, its key read, then its variant entered with the signature peeked
    // from it. The two exits at the bottom leave the variant and then the entry, in that order, so
    // the next turn starts at the next entry.
    sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(reply, "s", &key);
        const std::string name = key;
        char type = 0;
        const char* contents = nullptr;
        sd_bus_message_peek_type(reply, &type, &contents);
        const std::string signature = contents;
        sd_bus_message_enter_container(reply, 'v', contents);
        if (signature == "as") {
            entries[name] = testbus::readJoined(reply, "|");
        } else if (signature == "d") {
            double value = -1;
            sd_bus_message_read(reply, "d", &value);
            entries[name] = std::to_string(value);
        } else {
            const char* value = nullptr;
            sd_bus_message_read(reply, signature.c_str(), &value);
            entries[name] = value ? value : "";
        }
        sd_bus_message_exit_container(reply);
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_unref(reply);
    return entries;
}

// The error name of a method call, or empty when it succeeded.
std::string callError(sd_bus* client, const char* interface, const char* member,
                      const char* signature = "", ...) {
    // The caller's values travel on as a va_list, so they must match the signature string; the
    // default empty signature sends a call with no arguments.
    va_list args;
    va_start(args, signature);
    std::string name = testbus::callErrorV(client, MprisService::kBusName, kPath, interface,
                                           member, nullptr, signature, args);
    va_end(args);
    return name;
}

// Members are destroyed in reverse order: counts, then service, then session, then loop, and the
// private bus daemon last.
class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty address means the private daemon is unavailable, so the test is skipped rather
        // than failed.
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        session_ = app::SessionBus::open(loop_);
        ASSERT_TRUE(session_);
        service_ = MprisService::connect(*session_, commands());
        ASSERT_TRUE(service_);
    }

    // Each command only counts its own call in ran_, keyed by name;
    // MethodsBecomeThePlayersCommands fails if these lambdas are out of step with the fields of
    // MprisService::Commands.
    MprisService::Commands commands() {
        return {
            [this] { ran_["playPause"]++; },
            [this] { ran_["play"]++; },
            [this] { ran_["pause"]++; },
            [this] { ran_["next"]++; },
            [this] { ran_["raise"]++; },
            [this] { ran_["quit"]++; },
        };
    }

    // A bus client of its own on a thread of its own, so that this thread's loop can serve the
    // player's side meanwhile.
    class Client {
    public:
        // The thread opens its own user-bus connection, runs the work, then flushes so queued
        // calls are sent before the connection closes.
        Client(platform::EventLoop& loop, std::function<void(sd_bus*)> work) : loop_(loop) {
            thread_ = std::thread([this, work = std::move(work)] {
                sd_bus* bus = nullptr;
                if (sd_bus_open_user(&bus) >= 0) {
                    work(bus);
                    sd_bus_flush_close_unref(bus);
                } else {
                    ADD_FAILURE() << "the client cannot reach the test's bus";
                }
                // done_ is set before the empty post, so the woken loop already sees it true when
                // runFor checks its predicate.
                done_ = true;
                // The loop may be asleep with nothing of its own to wait for.
                loop_.post([] {});
            });
        }
        ~Client() { finish(); }
        // Serves until the client is done. The commands its calls brought have run by then: they
        // run in the same turn of the loop as the calls.
        void finish() {
            // After the join the thread is no longer joinable, so a second finish, such as the one
            // in the destructor, returns at once.
            if (!thread_.joinable()) return;
            // The loop serves the service's side of every call until the client reports done, for
            // at most sixty seconds; join then waits out the thread's last steps.
            loop_.runFor(60s, [this] { return done_.load(); });
            thread_.join();
        }

    private:
        platform::EventLoop& loop_;
        std::atomic<bool> done_{false};
        std::thread thread_;
    };

    // Returns only once the work is complete; the temporary's destructor then finds nothing left
    // to join.
    void asClient(std::function<void(sd_bus*)> work) { Client(loop_, std::move(work)).finish(); }

    testbus::PrivateSessionBus bus_;
    platform::EventLoop loop_;
    std::unique_ptr<app::SessionBus> session_;
    std::unique_ptr<MprisService> service_;
    // Counts per command name. The commands run on the loop's thread, and this thread reads the
    // counts only after finish, so no lock is used.
    std::map<std::string, int> ran_;
};

// With the service set to playing, PlaybackStatus must read Playing; every expected value uses
// variantText's format, so an empty string list reads "as:".
TEST_F(MprisServiceTest, AnswersWhatTheDesktopAsks) {
    service_->setPlaying(true);
    struct Case {
        const char* interface;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {kRoot, "Identity", "s:岚栖FM"},        {kRoot, "DesktopEntry", "s:lanqifm"},
        {kRoot, "CanQuit", "b:true"},            {kRoot, "CanRaise", "b:true"},
        {kRoot, "HasTrackList", "b:false"},      {kRoot, "SupportedUriSchemes", "as:"},
        {kPlayer, "PlaybackStatus", "s:Playing"}, {kPlayer, "CanPlay", "b:true"},
        {kPlayer, "CanPause", "b:true"},         {kPlayer, "CanGoNext", "b:true"},
        {kPlayer, "CanGoPrevious", "b:false"},   {kPlayer, "CanSeek", "b:false"},
        {kPlayer, "CanControl", "b:true"},       {kPlayer, "Rate", "d:1"},
    };
    asClient([&](sd_bus* client) {
        for (const Case& c : cases) {
            EXPECT_EQ(propertyText(client, c.interface, c.name), c.expected) << c.name;
        }
    });
}

// Each case gets a fresh client and cleared counts, so it passes only if exactly its own command
// ran once. Stop is mapped to pause, and Previous must succeed while running nothing.
TEST_F(MprisServiceTest, MethodsBecomeThePlayersCommands) {
    struct Case {
        const char* interface;
        const char* method;
        const char* command;  // nullptr: no command at all
    };
    const Case cases[] = {
        {kPlayer, "PlayPause", "playPause"}, {kPlayer, "Play", "play"},
        {kPlayer, "Pause", "pause"},         {kPlayer, "Stop", "pause"},
        {kPlayer, "Next", "next"},           {kRoot, "Raise", "raise"},
        {kRoot, "Quit", "quit"},             {kPlayer, "Previous", nullptr},
    };
    for (const Case& c : cases) {
        ran_.clear();
        // An empty error name means the call succeeded.
        asClient([&](sd_bus* client) { EXPECT_EQ(callError(client, c.interface, c.method), ""); });
        if (c.command) {
            EXPECT_EQ(ran_, (std::map<std::string, int>{{c.command, 1}})) << c.method;
        } else {
            EXPECT_TRUE(ran_.empty()) << c.method;
        }
    }
}

// Before any song is set, the metadata holds only the no-track id.
TEST_F(MprisServiceTest, MetadataIsTheSongShown) {
    asClient([&](sd_bus* client) {
        EXPECT_EQ(metadata(client), (std::map<std::string, std::string>{
                                        {"mpris:trackid", "/org/mpris/MediaPlayer2/TrackList/NoTrack"}}));
    });
    // Song fields in order: title, album, artist, lyric lines and liked. The lyrics come back
    // joined by newlines, and liked=true gives a rating of 1.
    service_->setSong({"山岚初起", "岚", "林栖", {"第一行", "第二行"}, true});
    service_->setCoverAddress("file:///run/user/0/lanqifm/cover-1-1.png");
    std::map<std::string, std::string> first;
    asClient([&](sd_bus* client) { first = metadata(client); });
    EXPECT_EQ(first["xesam:title"], "山岚初起");
    EXPECT_EQ(first["xesam:album"], "岚");
    EXPECT_EQ(first["xesam:artist"], "林栖");
    EXPECT_EQ(first["xesam:asText"], "第一行\n第二行");
    EXPECT_EQ(first["mpris:artUrl"], "file:///run/user/0/lanqifm/cover-1-1.png");
    EXPECT_EQ(first["xesam:userRating"], "1.000000");

    // A new song is a new track; without a cover (or lyrics) those entries are left out; text
    // that is not UTF-8 cannot spoil the answer.
    service_->setSong({"城市\xff夜航", "霓虹港口", "周屿白", {}, std::nullopt});
    service_->setCoverAddress("");
    std::map<std::string, std::string> second;
    asClient([&](sd_bus* client) { second = metadata(client); });
    // The invalid byte must come back as U+FFFD, the bytes EF BF BD, with the rest of the title
    // kept.
    EXPECT_EQ(second["xesam:title"], "城市\xEF\xBF\xBD夜航");
    EXPECT_NE(second["mpris:trackid"], first["mpris:trackid"]);
    EXPECT_EQ(second.count("mpris:artUrl"), 0u);
    EXPECT_EQ(second.count("xesam:asText"), 0u);
    // A page that cannot say whether the song is liked gives no rating; one that says it is not
    // gives 0.
    EXPECT_EQ(second.count("xesam:userRating"), 0u);
    // liked=false gives a rating of 0, which to_string prints as "0.000000".
    service_->setSong({"城市夜航", "霓虹港口", "周屿白", {}, false});
    std::map<std::string, std::string> third;
    asClient([&](sd_bus* client) { third = metadata(client); });
    EXPECT_EQ(third["xesam:userRating"], "0.000000");
}

// The client records every changed property name in arrival order. phase coordinates the two
// threads: it becomes 1 once the client's match is in place, and 2 once the loop thread has made
// all its changes.
TEST_F(MprisServiceTest, AnnouncesEveryRealChangeOnceAndNothingElse) {
    std::atomic<int> phase{0};
    std::vector<std::string> announced;
    Client client(loop_, [&](sd_bus* bus) {
        sd_bus_slot* slot = nullptr;
        sd_bus_match_signal(
            bus, &slot, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            [](sd_bus_message* m, void* list, sd_bus_error*) {
                const char* interface = nullptr;
                sd_bus_message_read(m, "s", &interface);
                sd_bus_message_enter_container(m, 'a', "{sv}");
                while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                    const char* name = nullptr;
                    sd_bus_message_read(m, "s", &name);
                    static_cast<std::vector<std::string>*>(list)->push_back(name);
                    sd_bus_message_skip(m, "v");
                    sd_bus_message_exit_container(m);
                }
                return 0;
            },
            &announced);
        // The empty post wakes the loop so its runFor below sees phase 1.
        phase = 1;
        loop_.post([] {});
        while (phase != 2) std::this_thread::sleep_for(1ms);
        // The answer to this comes after every signal the player sent before it.
        propertyText(bus, kPlayer, "PlaybackStatus");
        // Draining after that reply dispatches each buffered signal to the callback before the
        // slot is dropped.
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        sd_bus_slot_unref(slot);
    });
    // The service's changes start only once the client listens, so no early signal can be missed.
    ASSERT_TRUE(loop_.runFor(60s, [&] { return phase == 1; }));

    // Of the ten calls below, six are real changes: playing true, the first song, the cover, the
    // added lyric line, the liked flag and playing false. They give the six expected names,
    // Metadata for song and cover changes. The repeats and the initial false send nothing.
    const MprisService::Song song{"山岚初起", "岚", "林栖", {"第一行"}, std::nullopt};
    service_->setPlaying(false);  // as it was
    service_->setPlaying(true);
    service_->setPlaying(true);
    service_->setSong(song);
    service_->setSong(song);
    service_->setCoverAddress("file:///a.png");
    service_->setCoverAddress("file:///a.png");
    service_->setSong({"山岚初起", "岚", "林栖", {"第一行", "第二行"}, std::nullopt});
    service_->setSong({"山岚初起", "岚", "林栖", {"第一行", "第二行"}, true});
    service_->setPlaying(false);
    // Phase 2 releases the client; its Get and drain then run while finish serves the loop.
    phase = 2;
    client.finish();
    EXPECT_EQ(announced, (std::vector<std::string>{"PlaybackStatus", "Metadata", "Metadata",
                                                   "Metadata", "Metadata", "PlaybackStatus"}));
}

// Every bad call must get its named D-Bus error. Afterwards a valid Seek and an Identity read must
// still work, and none of the calls may run a command.
TEST_F(MprisServiceTest, WrongCallsGetErrorsAndTheServiceGoesOn) {
    asClient([&](sd_bus* client) {
        EXPECT_EQ(callError(client, kPlayer, "Seek", "s", "far"),
                  "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(callError(client, kPlayer, "PlayPause", "i", 3),
                  "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(callError(client, kPlayer, "OpenUri", "s", "https://example.invalid/"),
                  "org.freedesktop.DBus.Error.NotSupported");
        EXPECT_EQ(callError(client, kPlayer, "Dance"), "org.freedesktop.DBus.Error.UnknownMethod");
        std::string error;
        EXPECT_EQ(propertyText(client, kPlayer, "Shuffle", &error), "error");
        EXPECT_EQ(error, "org.freedesktop.DBus.Error.UnknownProperty");
        // Set carries a variant, so "v" takes the type string "d" and then the value 0.5.
        EXPECT_EQ(callError(client, "org.freedesktop.DBus.Properties", "Set", "ssv", kPlayer,
                            "Volume", "d", 0.5),
                  "org.freedesktop.DBus.Error.PropertyReadOnly");
        EXPECT_EQ(callError(client, kPlayer, "Seek", "x", std::int64_t{1000}), "");
        EXPECT_EQ(propertyText(client, kRoot, "Identity"), "s:岚栖FM");
    });
    EXPECT_TRUE(ran_.empty());
}

// The 10 ms timer must keep ticking through the flood, showing the loop was not blocked while 1000
// Next calls arrived back to back.
TEST_F(MprisServiceTest, AFloodOfNextSkipsAFewSongsWhileTheLoopGoesOn) {
    int ticks = 0;
    const auto timer = loop_.addTimer(10ms, [&] { ++ticks; });
    const auto start = std::chrono::steady_clock::now();
    asClient([&](sd_bus* client) {
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(callError(client, kPlayer, "Next"), "");
    });
    // Two more spacings give the last held-back Next time to run.
    loop_.runFor(MprisService::kNextSpacing * 2, [] { return false; });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    loop_.killTimer(timer);
    // One at once, then at most one per spacing, the last of them at the end.
    EXPECT_GE(ran_["next"], 2);
    // Duration division truncates: if the run took 5.3 spacings, at most 5 + 2 = 7 Next commands
    // may have run.
    EXPECT_LE(ran_["next"], elapsed / MprisService::kNextSpacing + 2);
    EXPECT_GT(ticks, 0);
}

// The fixture's service already owns kBusName, so this second one, with no commands, must take
// kBusName plus ".instance" and the process id.
TEST_F(MprisServiceTest, SecondPlayerTakesAnInstanceName) {
    auto otherSession = app::SessionBus::open(loop_);
    ASSERT_TRUE(otherSession);
    auto second = MprisService::connect(*otherSession, {});
    ASSERT_TRUE(second);
    EXPECT_EQ(service_->busName(), MprisService::kBusName);
    EXPECT_EQ(second->busName(),
              std::string(MprisService::kBusName) + ".instance" + std::to_string(getpid()));
}

// Setting an unchanged state must leave nothing scheduled: after 100 ms to settle, a quiet 500 ms
// run may wake the loop at most once.
TEST_F(MprisServiceTest, WakesNobodyWhileNothingChanges) {
    service_->setPlaying(true);
    service_->setPlaying(true);
    loop_.runFor(100ms, [] { return false; });
    const auto before = loop_.wakeups();
    loop_.runFor(500ms, [] { return false; });
    // The one wake-up is the end of the run itself.
    EXPECT_LE(loop_.wakeups() - before, 1u);
}

// With the session address pointing at a path that does not exist and XDG_RUNTIME_DIR unset,
// opening the session bus must return null, and the player goes on without it; the environment is
// restored afterwards.
TEST(MprisServiceWithoutBusTest, ThePlayerRunsWithoutIt) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedAddress = address ? address : "";
    const std::string savedRuntime = runtime ? runtime : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lanqifm-test-bus", 1);
    unsetenv("XDG_RUNTIME_DIR");
    platform::EventLoop loop;
    EXPECT_EQ(app::SessionBus::open(loop), nullptr);
    if (address) setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // XDG_RUNTIME_DIR is restored only if it was set, since it was unset above either way.
    if (runtime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

}  // namespace
