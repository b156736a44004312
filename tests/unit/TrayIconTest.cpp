/*
 * Tests the tray icon, which publishes a StatusNotifierItem and a dbusmenu menu on the session
 * bus, along with the PlayerTray menu builder. The fixture starts a private session bus, opens the
 * app's SessionBus on the test's event loop, and connects icons whose activate and choose
 * callbacks append ids to chosen_. Helper classes play the desktop's side: Watcher accepts
 * registrations as a panel's watcher does, Panel makes blocking calls on its own thread while the
 * loop serves the icon, MenuSignals turns menu signals into text lines, and layoutText flattens a
 * GetLayout reply. The fixture's tests skip when no dbus-daemon can be started, and the PlayerTray
 * tests need no bus.
 */
#include "app/desktop/TrayIcon.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/PlayerTray.h"
#include "app/desktop/SongNotifier.h"
#include "drawing/Image.h"
#include "resources/EmbeddedPictures.h"
#include "tests/support/BusCalls.h"
#include "tests/support/BusThread.h"
#include "tests/support/PrivateSessionBus.h"

using app::TrayIcon;
using namespace std::chrono_literals;

namespace {

// A StatusNotifierWatcher of the test's own, on a thread of its own: it keeps the names of the
// items that registered, as a panel's watcher does.
class Watcher {
public:
    // Returns a copy taken under the lock, since registrations arrive on the watcher's own thread.
    std::vector<std::string> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    // Reads the registering item's name, records it, and sends an empty reply so that the caller's
    // RegisterStatusNotifierItem call completes.
    static int onRegister(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& watcher = *static_cast<Watcher*>(self);
        const char* name = nullptr;
        sd_bus_message_read(m, "s", &name);
        std::lock_guard lock(watcher.mutex_);
        watcher.items_.emplace_back(name);
        return sd_bus_reply_method_return(m, "");
    }
    // Runs on the bus thread. It exports the watcher object before claiming the watcher's name, so
    // the method is already in place when the name appears.
    void serve(sd_bus* bus) {
        // The table is static because it must stay valid for as long as the object is exported.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &Watcher::onRegister, 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", TrayIcon::kWatcherName,
                                 vtable, this);
        sd_bus_request_name(bus, TrayIcon::kWatcherName, 0);
    }

    std::mutex mutex_;
    std::vector<std::string> items_;
    // Last: it starts once the rest is there, and stops first.
    testbus::BusThread thread_{[this](sd_bus* bus) { serve(bus); }};
};

// A panel's side: calls on a thread of its own while the test's loop serves the item.
class Panel {
public:
    // The constructor does the whole exchange: it starts the thread, serves the loop until the
    // thread sets done or 60 s pass, then joins. The panel's work is therefore over once the
    // object exists.
    Panel(platform::EventLoop& loop, std::string item, std::function<void(sd_bus*, const char*)> work)
        : loop_(loop) {
        // If the bus cannot be opened, the work is skipped but done is still set, so the loop does
        // not wait the full minute.
        thread_ = std::thread([this, item = std::move(item), work = std::move(work)] {
            sd_bus* bus = nullptr;
            if (sd_bus_open_user(&bus) >= 0) {
                work(bus, item.c_str());
                sd_bus_flush_close_unref(bus);
            }
            done_ = true;
            // The empty post wakes the loop, so the runFor predicate checks done_ again at once.
            loop_.post([] {});
        });
        // The thread's calls block until the icon answers, and only running the loop here lets the
        // icon reply.
        loop_.runFor(60s, [this] { return done_.load(); });
        thread_.join();
    }

private:
    platform::EventLoop& loop_;
    // Atomic because the thread writes it while the loop's predicate reads it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A panel's ear for the menu's signals, on a thread of its own: each signal as a line of text,
// "layout REVISION PARENT", or "properties ID{KEY=TYPE:VALUE,...} ... -ID{KEY,...}" for the
// properties that changed and, after the dash, those that went.
class MenuSignals {
public:
    // Each signal wakes `loop`, so that the test sees it at once.
    explicit MenuSignals(platform::EventLoop& loop) : loop_(loop) {}
    // Returns a copy under the lock; signals are appended on the listener's own thread.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // Walks the two arrays of ItemsPropertiesUpdated. Each updated (ia{sv}) entry becomes
    // ID{KEY=value,...}, and each removed (ias) entry becomes -ID{KEY,...}. For example, enabling
    // item 1 again gives "properties 1{} -1{enabled}".
    static std::string propertiesText(sd_bus_message* m) {
        std::string text = "properties";
        sd_bus_message_enter_container(m, 'a', "(ia{sv})");
        while (sd_bus_message_enter_container(m, 'r', "ia{sv}") > 0) {
            std::int32_t id = 0;
            sd_bus_message_read(m, "i", &id);
            std::string values;
            sd_bus_message_enter_container(m, 'a', "{sv}");
            while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(m, "s", &key);
                values += (values.empty() ? "" : ",") + std::string(key) + "=" + testbus::variantText(m);
                sd_bus_message_exit_container(m);
            }
            // Two exits: first the property dictionary, then the (ia{sv}) struct.
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
            text += " " + std::to_string(id) + "{" + values + "}";
        }
        sd_bus_message_exit_container(m);
        sd_bus_message_enter_container(m, 'a', "(ias)");
        while (sd_bus_message_enter_container(m, 'r', "ias") > 0) {
            std::int32_t id = 0;
            sd_bus_message_read(m, "i", &id);
            const std::string gone = testbus::readJoined(m, ",");
            sd_bus_message_exit_container(m);
            // A removal entry with no keys is left out of the text.
            if (!gone.empty()) text += " -" + std::to_string(id) + "{" + gone + "}";
        }
        sd_bus_message_exit_container(m);
        return text;
    }
    // Runs on the listener's thread. LayoutUpdated becomes "layout REVISION PARENT",
    // ItemsPropertiesUpdated goes through propertiesText, and any other member is written as its
    // name alone; the line is appended under the lock and the loop is woken.
    static int onSignal(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& signals = *static_cast<MenuSignals*>(self);
        const std::string member = sd_bus_message_get_member(m);
        std::string line = member;
        if (member == "LayoutUpdated") {
            std::uint32_t revision = 0;
            std::int32_t parent = 0;
            sd_bus_message_read(m, "ui", &revision, &parent);
            line = "layout " + std::to_string(revision) + " " + std::to_string(parent);
        } else if (member == "ItemsPropertiesUpdated") {
            line = propertiesText(m);
        }
        {
            std::lock_guard lock(signals.mutex_);
            signals.lines_.push_back(line);
        }
        signals.loop_.post([] {});
        return 0;
    }

    platform::EventLoop& loop_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // The match takes every signal on the dbusmenu interface from any sender on the bus.
    testbus::BusThread thread_{[this](sd_bus* bus) {
        sd_bus_add_match(bus, nullptr, "type='signal',interface='com.canonical.dbusmenu'",
                         &MenuSignals::onSignal, this);
    }};
};

// The layout as text: "id:label[children]", separators as "-".
std::string layoutText(sd_bus_message* m) {
    // Reads one (ia{sv}av) node recursively, looking only at the label and type properties and
    // skipping the rest. A separator prints as "-" whatever its id, and children follow in
    // brackets, joined by commas. smallMenu's root has no label, so it prints
    // "0:[1:...,-,10:...[11:...]]".
    std::string text;
    std::int32_t id = 0;
    sd_bus_message_enter_container(m, 'r', "ia{sv}av");
    sd_bus_message_read(m, "i", &id);
    std::string label;
    bool separator = false;
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(m, "s", &key);
        const std::string name = key;
        if (name == "label" || name == "type") {
            const char* value = nullptr;
            sd_bus_message_read(m, "v", "s", &value);
            if (name == "label") label = value;
            if (name == "type") separator = std::string(value) == "separator";
        } else {
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    text = separator ? "-" : std::to_string(id) + ":" + label;
    sd_bus_message_enter_container(m, 'a', "v");
    std::string children;
    // Each child is a variant that wraps another node; the recursion reads the whole node before
    // the variant is exited.
    while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
        children += (children.empty() ? "" : ",") + layoutText(m);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    if (!children.empty()) text += "[" + children + "]";
    return text;
}

class TrayIconTest : public ::testing::Test {
protected:
    // An empty address means the private bus could not start a daemon, and every test in this
    // fixture then skips instead of failing.
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        session_ = app::SessionBus::open(loop_);
        ASSERT_TRUE(session_);
    }
    // Activate records 0 and each chosen menu entry records its own id, so chosen_ keeps both
    // kinds of click in order.
    std::unique_ptr<TrayIcon> connect() {
        auto icon = TrayIcon::connect(*session_, {
                                                     .activate = [this] { chosen_.push_back(0); },
                                                     .choose = [this](int id) { chosen_.push_back(id); },
                                                 });
        EXPECT_TRUE(icon);
        return icon;
    }
    // Serves the loop for up to 30 s until done holds; a failure message names what was awaited.
    void serveUntil(const std::function<bool()>& done, const std::string& what) {
        EXPECT_TRUE(loop_.runFor(30s, done)) << what;
    }

    // Members are destroyed in reverse order, so session_ goes before loop_ and the private bus.
    testbus::PrivateSessionBus bus_;
    platform::EventLoop loop_;
    std::unique_ptr<app::SessionBus> session_;
    std::vector<int> chosen_;
};

// Builds a plain entry; separator, enabled and checked keep MenuItem's defaults.
TrayIcon::MenuItem entry(int id, std::string label, std::vector<TrayIcon::MenuItem> children = {}) {
    TrayIcon::MenuItem item;
    item.id = id;
    item.label = std::move(label);
    item.children = std::move(children);
    return item;
}

// Pause at id 1, a separator at id 3, and submenu 10 with one child, 11; the tests below rely on
// these ids.
std::vector<TrayIcon::MenuItem> smallMenu() {
    TrayIcon::MenuItem line = entry(3, "");
    line.separator = true;
    return {entry(1, "暂停"), line, entry(10, "场景", {entry(11, "学习")})};
}

TEST_F(TrayIconTest, RegistersWithTheWatcherAndAgainWhenItComesBack) {
    auto icon = connect();
    // No watcher yet: nothing shows and nothing else changes.
    loop_.runFor(200ms, [] { return false; });
    EXPECT_FALSE(icon->registered());
    // A fresh watcher in each round is destroyed at the end of the inner block. The icon must
    // notice it leave and then register again with the next one.
    for (int round = 0; round < 2; ++round) {
        {
            Watcher watcher;
            serveUntil([&] { return icon->registered(); }, "round " + std::to_string(round));
            // The watcher saw exactly one registration, and it carried the icon's bus name.
            EXPECT_EQ(watcher.items(), std::vector<std::string>{icon->busName()});
        }
        serveUntil([&] { return !icon->registered(); }, "the watcher went away");
    }
}

TEST_F(TrayIconTest, APanelReadsTheItemAndTheMenuAndItsClicksComeBack) {
    auto icon = connect();
    icon->setMenu(smallMenu());
    icon->setToolTip("山岚初起", "林栖 — 岚");
    std::string layout, tooltip, iconName, menuPath, unknownEvent, unknownLayout;
    // The panel's calls block on another thread while Panel's constructor serves the loop, so the
    // captured strings are filled once the statement ends.
    Panel(loop_, icon->busName(), [&](sd_bus* bus, const char* item) {
        sd_bus_message* reply = nullptr;
        const char* names[] = {nullptr};
        sd_bus_message* m = nullptr;
        sd_bus_message_new_method_call(bus, &m, item, TrayIcon::kMenuPath, "com.canonical.dbusmenu",
                                       "GetLayout");
        // Parent 0 with depth -1 asks for the whole tree, and the empty name list asks for every
        // property.
        sd_bus_message_append(m, "ii", 0, -1);
        sd_bus_message_append_strv(m, const_cast<char**>(names));
        if (sd_bus_call(bus, m, 0, nullptr, &reply) >= 0) {
            std::uint32_t revision = 0;
            // The reply starts with the revision, which is read and dropped before the layout
            // node.
            sd_bus_message_read(reply, "u", &revision);
            layout = layoutText(reply);
            sd_bus_message_unref(reply);
        }
        sd_bus_message_unref(m);
        char* value = nullptr;
        sd_bus_get_property_string(bus, item, TrayIcon::kItemPath, "org.kde.StatusNotifierItem",
                                   "IconName", nullptr, &value);
        iconName = value ? value : "";
        free(value);
        if (sd_bus_get_property(bus, item, TrayIcon::kItemPath, "org.kde.StatusNotifierItem",
                                "Menu", nullptr, &reply, "o") >= 0) {
            const char* path = nullptr;
            sd_bus_message_read(reply, "o", &path);
            menuPath = path ? path : "";
            sd_bus_message_unref(reply);
        }
        if (sd_bus_get_property(bus, item, TrayIcon::kItemPath, "org.kde.StatusNotifierItem",
                                "ToolTip", nullptr, &reply, "(sa(iiay)ss)") >= 0) {
            const char *icon = nullptr, *title = nullptr, *text = nullptr;
            sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss");
            sd_bus_message_read(reply, "s", &icon);
            sd_bus_message_skip(reply, "a(iiay)");
            sd_bus_message_read(reply, "ss", &title, &text);
            tooltip = std::string(title) + "|" + text;
            sd_bus_message_unref(reply);
        }
        const char* menu = "com.canonical.dbusmenu";
        // A click on 11, a leaf entry, is a choice and reaches chosen_.
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 11,
                       "clicked", "i", 0, 0u), "");
        // A submenu's title and a separator are no choices; hovering is none either.
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 10,
                       "clicked", "i", 0, 0u), "");
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 3,
                       "clicked", "i", 0, 0u), "");
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 1,
                       "hovered", "i", 0, 0u), "");
        // An unknown id is refused with InvalidArgs, by both Event and AboutToShow.
        unknownEvent = testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 999,
                            "clicked", "i", 0, 0u);
        unknownLayout = testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "AboutToShow", nullptr, "i", 999);
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "AboutToShow", nullptr, "i", 10), "");
        // Activate on the item reaches the activate callback, which records 0.
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kItemPath, "org.kde.StatusNotifierItem", "Activate",
                       nullptr, "ii", 10, 10), "");
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 1,
                       "clicked", "i", 0, 0u), "");
    });
    EXPECT_EQ(layout, "0:[1:暂停,-,10:场景[11:学习]]");
    EXPECT_EQ(iconName, "lanqifm");
    EXPECT_EQ(menuPath, TrayIcon::kMenuPath);
    EXPECT_EQ(tooltip, "山岚初起|林栖 — 岚");
    EXPECT_EQ(unknownEvent, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(unknownLayout, "org.freedesktop.DBus.Error.InvalidArgs");
    // Only the three real choices arrive, in order: 11, then Activate's 0, then 1. The clicks on
    // 10 and 3 and the hover add nothing.
    EXPECT_EQ(chosen_, (std::vector<int>{11, 0, 1}));
}

TEST_F(TrayIconTest, OnlyARealChangeOfTheMenuIsANewRevision) {
    auto icon = connect();
    icon->setMenu(smallMenu());
    const auto revision = icon->menuRevision();
    // The same menu set again keeps the revision; one changed label raises it by exactly one.
    icon->setMenu(smallMenu());
    EXPECT_EQ(icon->menuRevision(), revision);
    auto changed = smallMenu();
    changed[0].label = "继续";
    icon->setMenu(changed);
    EXPECT_EQ(icon->menuRevision(), revision + 1);
}

TEST_F(TrayIconTest, EachChangeOfTheMenuReachesThePanelAsTheMenuInterfaceSays) {
    using Menu = std::vector<TrayIcon::MenuItem>;
    struct Step {
        const char* what;
        std::function<void(Menu&)> change;
        // "layout *" stands for the revision the change made.
        std::vector<std::string> expected;
    };
    // The steps run in order on one menu, each changing the menu the previous step left. A changed
    // property goes out as a properties signal naming only the keys that changed. An added or
    // removed entry gives a layout signal for the parent whose children changed. Checking an entry
    // that had no check mark sends both toggle keys, and enabling again sends enabled as a removed
    // key rather than as true.
    const Step steps[] = {
        {"the first menu", [](Menu& menu) { menu = smallMenu(); }, {"layout * 0"}},
        {"a label", [](Menu& menu) { menu[0].label = "继续"; }, {"properties 1{label=s:继续}"}},
        {"a check mark",
         [](Menu& menu) { menu[2].children[0].checked = false; },
         {"properties 11{toggle-type=s:checkmark,toggle-state=i:0}"}},
        {"ticked", [](Menu& menu) { menu[2].children[0].checked = true; },
         {"properties 11{toggle-state=i:1}"}},
        {"disabled", [](Menu& menu) { menu[0].enabled = false; },
         {"properties 1{enabled=b:false}"}},
        {"enabled again", [](Menu& menu) { menu[0].enabled = true; }, {"properties 1{} -1{enabled}"}},
        {"an entry under the root",
         [](Menu& menu) { menu.insert(menu.begin() + 1, entry(2, "下一首")); },
         {"layout * 0"}},
        {"an entry in a submenu and a label elsewhere",
         [](Menu& menu) {
             menu[0].label = "暂停";
             menu[3].children.push_back(entry(12, "舒缓"));
         },
         {"properties 1{label=s:暂停}", "layout * 10"}},
        {"entries gone from two places",
         [](Menu& menu) {
             menu.erase(menu.begin() + 1);
             menu[2].children.pop_back();
         },
         {"layout * 0"}},
    };
    MenuSignals signals(loop_);
    auto icon = connect();
    Menu menu;
    // Counts the signal lines already compared, so each step checks only the new ones.
    std::size_t seen = 0;
    for (const Step& step : steps) {
        step.change(menu);
        icon->setMenu(menu);
        std::vector<std::string> expected = step.expected;
        for (std::string& line : expected) {
            // A "*" in an expected line becomes the revision that this step's setMenu produced.
            if (const auto star = line.find('*'); star != std::string::npos) {
                line.replace(star, 1, std::to_string(icon->menuRevision()));
            }
        }
        // Waits until at least as many new lines arrived as were expected; comparing everything
        // after seen then reports any extra line as a mismatch.
        serveUntil([&] { return signals.lines().size() >= seen + expected.size(); }, step.what);
        const auto lines = signals.lines();
        // min keeps the start iterator in range if the list is shorter than seen.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(std::min(seen, lines.size())), lines.end()),
                  expected)
            << step.what;
        seen = lines.size();
    }
    // Setting the same menu again tells nothing.
    icon->setMenu(menu);
    // 200 ms with a predicate that never holds gives any stray signal time to arrive.
    loop_.runFor(200ms, [] { return false; });
    EXPECT_EQ(signals.lines().size(), seen);
}

TEST_F(TrayIconTest, APanelThatDoesNotFindTheIconByItsNameHasItsPixmaps) {
    // The player's pixmaps go to connect, and the empty callbacks handle no clicks.
    auto icon = TrayIcon::connect(*session_, {}, app::PlayerTray::iconPixmaps());
    ASSERT_TRUE(icon);
    struct Pixmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Pixmap> pixmaps;
    Panel(loop_, icon->busName(), [&](sd_bus* bus, const char* item) {
        sd_bus_message* reply = nullptr;
        if (sd_bus_get_property(bus, item, TrayIcon::kItemPath, "org.kde.StatusNotifierItem",
                                "IconPixmap", nullptr, &reply, "a(iiay)") < 0) {
            return;
        }
        // Each (iiay) entry holds a width, a height and raw bytes. The bytes are copied out
        // because the read pointer points into the reply, which is freed afterwards.
        sd_bus_message_enter_container(reply, 'a', "(iiay)");
        while (sd_bus_message_enter_container(reply, 'r', "iiay") > 0) {
            Pixmap pixmap;
            const void* bytes = nullptr;
            std::size_t size = 0;
            sd_bus_message_read(reply, "ii", &pixmap.width, &pixmap.height);
            sd_bus_message_read_array(reply, 'y', &bytes, &size);
            const auto* first = static_cast<const std::uint8_t*>(bytes);
            pixmap.bytes.assign(first, first + size);
            sd_bus_message_exit_container(reply);
            pixmaps.push_back(std::move(pixmap));
        }
        sd_bus_message_unref(reply);
    });
    // Five sizes, smallest first: 16, 22, 24, 32 and 48 pixels square, four bytes per pixel.
    ASSERT_EQ(pixmaps.size(), 5u);
    const int sides[] = {16, 22, 24, 32, 48};
    for (std::size_t i = 0; i < pixmaps.size(); ++i) {
        EXPECT_EQ(pixmaps[i].width, sides[i]);
        EXPECT_EQ(pixmaps[i].height, sides[i]);
        ASSERT_EQ(pixmaps[i].bytes.size(), std::size_t(sides[i]) * sides[i] * 4);
        // The rounded square leaves the corners clear.
        EXPECT_EQ(pixmaps[i].bytes[0], 0) << sides[i];
    }
    // The largest is the icon itself, alpha first and each byte in the order of a big-endian
    // ARGB word: a pixel of the blue ground near the top edge.
    const drawing::Image original = drawing::Image::decode(resources::programIcon());
    // Pixel (24,6) of the decoded icon must be opaque, so the comparison tests colour and not
    // transparency.
    const std::uint32_t pixel = original.bitmap().pixel(24, 6);
    ASSERT_EQ(pixel >> 24, 0xFFu);
    // Byte offset of that pixel in the 48-pixel pixmap: (6 * 48 + 24) * 4 = 1248.
    const std::size_t at = (6 * 48 + 24) * 4;
    const std::vector<std::uint8_t> shown(pixmaps[4].bytes.begin() + static_cast<long>(at),
                                          pixmaps[4].bytes.begin() + static_cast<long>(at) + 4);
    // Expected order: full alpha, then the pixel word's three lower bytes from high to low.
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{0xFF, std::uint8_t(pixel >> 16),
                                                 std::uint8_t(pixel >> 8), std::uint8_t(pixel)}));
}

TEST(PlayerTrayMenuTest, ThePagesOwnCommandsOnlyWhereItOffersThem) {
    struct Case {
        bool like;
        bool trash;
        bool liked;
        std::vector<std::string> first;
        std::optional<bool> likeChecked;
    };
    // Each case gives the commands the page offers and whether the song is liked. It then lists
    // the labels up to and including the first separator, whose label is empty, and the like
    // entry's check state, which is absent when there is no like entry.
    const Case cases[] = {
        {false, false, true, {"暂停", "下一首", ""}, std::nullopt},
        {true, false, false, {"暂停", "下一首", "喜欢", ""}, false},
        {true, true, true, {"暂停", "下一首", "喜欢", "不再播放", ""}, true},
        {false, true, false, {"暂停", "下一首", "不再播放", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        app::PlayerState state;
        state.offers = {.like = c.like, .trash = c.trash};
        state.song.liked = c.liked;
        // The second argument is false here; PlayerTray's next test shows that true adds the login
        // entry.
        const auto menu = app::PlayerTray::menuFor(state, false);
        std::vector<std::string> first;
        std::optional<bool> likeChecked;
        for (const auto& item : menu) {
            first.push_back(item.label);
            if (item.id == app::PlayerTray::kLike) likeChecked = item.checked;
            // Stops after the first separator, so only the head of the menu is compared.
            if (item.separator) break;
        }
        EXPECT_EQ(first, c.first) << c.like << c.trash << c.liked;
        EXPECT_EQ(likeChecked, c.likeChecked) << c.like << c.trash << c.liked;
        // The trash command is looked for across the whole top level, not just the head.
        const bool trashThere = std::any_of(menu.begin(), menu.end(), [](const auto& item) {
            return item.id == app::PlayerTray::kTrash && item.label == "不再播放";
        });
        EXPECT_EQ(trashThere, c.trash);
    }
}

TEST(PlayerTrayMenuTest, EveryEntryOfTheCatalogueAndTheWindowsState) {
    app::PlayerState state;
    auto menu = app::PlayerTray::menuFor(state, false);
    // Nine top-level entries when login is not offered: index 3 has six children, and index 4 has
    // six categories holding 42 channels in all.
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[0].label, "暂停");
    EXPECT_EQ(menu[3].children.size(), 6u);
    std::size_t channels = 0;
    for (const auto& category : menu[4].children) channels += category.children.size();
    EXPECT_EQ(menu[4].children.size(), 6u);
    EXPECT_EQ(channels, 42u);
    EXPECT_EQ(menu[6].label, "隐藏窗口");
    EXPECT_EQ(menu[8].label, "退出");
    // Pausing and hiding the window change the labels of entries 0 and 6 but not their places.
    state.play = app::PlayState::Paused;
    state.windowHidden = true;
    menu = app::PlayerTray::menuFor(state, false);
    EXPECT_EQ(menu[0].label, "继续");
    EXPECT_EQ(menu[6].label, "显示窗口");
    // Where the page can be shown for logging in, 登录… comes before 退出.
    menu = app::PlayerTray::menuFor(state, true);
    // Offering login inserts one entry at index 7, which moves the quit entry from 8 to 9.
    ASSERT_EQ(menu.size(), 10u);
    EXPECT_EQ(menu[7].id, app::PlayerTray::kLogin);
    EXPECT_EQ(menu[7].label, "登录…");
    EXPECT_EQ(menu[9].label, "退出");
}

}  // namespace

namespace {

// Paused, nothing changes: the icon, the notifier and their connection wake nobody, whether the
// calls they made at the start were answered by a server or by the bus (nobody there).
TEST_F(TrayIconTest, TheDesktopServicesWakeNobodyWhileNothingChanges) {
    for (const bool watcherThere : {false, true}) {
        // In the second pass the watcher is made before the icon connects, so the icon can
        // register during its start-up.
        std::unique_ptr<Watcher> watcher;
        if (watcherThere) watcher = std::make_unique<Watcher>();
        auto icon = connect();
        auto notifier = app::SongNotifier::connect(*session_, {});
        ASSERT_TRUE(notifier);
        icon->setMenu(smallMenu());
        if (watcherThere) serveUntil([&] { return icon->registered(); }, "registered");
        // 300 ms lets the start-up calls and their answers finish before counting begins.
        loop_.runFor(300ms, [] { return false; });
        const auto before = loop_.wakeups();
        loop_.runFor(500ms, [] { return false; });
        // The one wake-up is the end of the run itself.
        EXPECT_LE(loop_.wakeups() - before, 1u) << "watcher there: " << watcherThere;
    }
}

}  // namespace
