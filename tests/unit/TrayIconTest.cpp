#include "app/desktop/TrayIcon.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/PlayerTray.h"
#include "app/desktop/SongNotifier.h"
#include "tests/support/BusCalls.h"
#include "tests/support/PrivateSessionBus.h"

using app::TrayIcon;
using namespace std::chrono_literals;

namespace {

// A StatusNotifierWatcher of the test's own, on a thread of its own: it keeps the names of the
// items that registered, as a panel's watcher does.
class Watcher {
public:
    Watcher() {
        thread_ = std::thread([this] { serve(); });
        while (!ready_) std::this_thread::sleep_for(1ms);
    }
    ~Watcher() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    static int onRegister(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& watcher = *static_cast<Watcher*>(self);
        const char* name = nullptr;
        sd_bus_message_read(m, "s", &name);
        std::lock_guard lock(watcher.mutex_);
        watcher.items_.emplace_back(name);
        return sd_bus_reply_method_return(m, "");
    }
    void serve() {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &Watcher::onRegister, 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        sd_bus_open_user(&bus);
        sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", TrayIcon::kWatcherName,
                                 vtable, this);
        sd_bus_request_name(bus, TrayIcon::kWatcherName, 0);
        ready_ = true;
        while (!stop_) {
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            sd_bus_wait(bus, 10'000);
        }
        sd_bus_flush_close_unref(bus);
    }

    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> items_;
};

// A panel's side: calls on a thread of its own while the test's loop serves the item.
class Panel {
public:
    Panel(platform::EventLoop& loop, std::string item, std::function<void(sd_bus*, const char*)> work)
        : loop_(loop) {
        thread_ = std::thread([this, item = std::move(item), work = std::move(work)] {
            sd_bus* bus = nullptr;
            if (sd_bus_open_user(&bus) >= 0) {
                work(bus, item.c_str());
                sd_bus_flush_close_unref(bus);
            }
            done_ = true;
            loop_.post([] {});
        });
        loop_.runFor(60s, [this] { return done_.load(); });
        thread_.join();
    }

private:
    platform::EventLoop& loop_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The layout as text: "id:label[children]", separators as "-".
std::string layoutText(sd_bus_message* m) {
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
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        session_ = app::SessionBus::open(loop_);
        ASSERT_TRUE(session_);
    }
    std::unique_ptr<TrayIcon> connect() {
        auto icon = TrayIcon::connect(*session_, {
                                                     .activate = [this] { chosen_.push_back(0); },
                                                     .choose = [this](int id) { chosen_.push_back(id); },
                                                 });
        EXPECT_TRUE(icon);
        return icon;
    }
    void serveUntil(const std::function<bool()>& done, const std::string& what) {
        EXPECT_TRUE(loop_.runFor(30s, done)) << what;
    }

    testbus::PrivateSessionBus bus_;
    platform::EventLoop loop_;
    std::unique_ptr<app::SessionBus> session_;
    std::vector<int> chosen_;
};

std::vector<TrayIcon::MenuItem> smallMenu() {
    TrayIcon::MenuItem pause{.id = 1, .label = "暂停", .separator = false, .enabled = true, .children = {}};
    TrayIcon::MenuItem line{.id = 3, .label = "", .separator = true, .enabled = true, .children = {}};
    TrayIcon::MenuItem scene{.id = 11, .label = "学习", .separator = false, .enabled = true, .children = {}};
    TrayIcon::MenuItem scenes{.id = 10, .label = "场景", .separator = false, .enabled = true, .children = {scene}};
    return {pause, line, scenes};
}

TEST_F(TrayIconTest, RegistersWithTheWatcherAndAgainWhenItComesBack) {
    auto icon = connect();
    // No watcher yet: nothing shows and nothing else changes.
    loop_.runFor(200ms, [] { return false; });
    EXPECT_FALSE(icon->registered());
    for (int round = 0; round < 2; ++round) {
        {
            Watcher watcher;
            serveUntil([&] { return icon->registered(); }, "round " + std::to_string(round));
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
    Panel(loop_, icon->busName(), [&](sd_bus* bus, const char* item) {
        sd_bus_message* reply = nullptr;
        const char* names[] = {nullptr};
        sd_bus_message* m = nullptr;
        sd_bus_message_new_method_call(bus, &m, item, TrayIcon::kMenuPath, "com.canonical.dbusmenu",
                                       "GetLayout");
        sd_bus_message_append(m, "ii", 0, -1);
        sd_bus_message_append_strv(m, const_cast<char**>(names));
        if (sd_bus_call(bus, m, 0, nullptr, &reply) >= 0) {
            std::uint32_t revision = 0;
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
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 11,
                       "clicked", "i", 0, 0u), "");
        // A submenu's title and a separator are no choices; hovering is none either.
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 10,
                       "clicked", "i", 0, 0u), "");
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 3,
                       "clicked", "i", 0, 0u), "");
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 1,
                       "hovered", "i", 0, 0u), "");
        unknownEvent = testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "Event", nullptr, "isvu", 999,
                            "clicked", "i", 0, 0u);
        unknownLayout = testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "AboutToShow", nullptr, "i", 999);
        EXPECT_EQ(testbus::callError(bus, item, TrayIcon::kMenuPath, menu, "AboutToShow", nullptr, "i", 10), "");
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
    EXPECT_EQ(chosen_, (std::vector<int>{11, 0, 1}));
}

TEST_F(TrayIconTest, OnlyARealChangeOfTheMenuIsANewRevision) {
    auto icon = connect();
    icon->setMenu(smallMenu());
    const auto revision = icon->menuRevision();
    icon->setMenu(smallMenu());
    EXPECT_EQ(icon->menuRevision(), revision);
    auto changed = smallMenu();
    changed[0].label = "继续";
    icon->setMenu(changed);
    EXPECT_EQ(icon->menuRevision(), revision + 1);
}

TEST(PlayerTrayMenuTest, EveryEntryOfTheCatalogueAndTheWindowsState) {
    app::PlayerState state;
    auto menu = app::PlayerTray::menuFor(state);
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[0].label, "暂停");
    EXPECT_EQ(menu[3].children.size(), 6u);
    std::size_t channels = 0;
    for (const auto& category : menu[4].children) channels += category.children.size();
    EXPECT_EQ(menu[4].children.size(), 6u);
    EXPECT_EQ(channels, 42u);
    EXPECT_EQ(menu[6].label, "隐藏窗口");
    EXPECT_EQ(menu[8].label, "退出");
    state.play = app::PlayState::Paused;
    state.windowHidden = true;
    menu = app::PlayerTray::menuFor(state);
    EXPECT_EQ(menu[0].label, "继续");
    EXPECT_EQ(menu[6].label, "显示窗口");
}

}  // namespace

namespace {

// Paused, nothing changes: the icon, the notifier and their connection wake nobody, whether the
// calls they made at the start were answered by a server or by the bus (nobody there).
TEST_F(TrayIconTest, TheDesktopServicesWakeNobodyWhileNothingChanges) {
    for (const bool watcherThere : {false, true}) {
        std::unique_ptr<Watcher> watcher;
        if (watcherThere) watcher = std::make_unique<Watcher>();
        auto icon = connect();
        auto notifier = app::SongNotifier::connect(*session_, {});
        ASSERT_TRUE(notifier);
        icon->setMenu(smallMenu());
        if (watcherThere) serveUntil([&] { return icon->registered(); }, "registered");
        loop_.runFor(300ms, [] { return false; });
        const auto before = loop_.wakeups();
        loop_.runFor(500ms, [] { return false; });
        // The one wake-up is the end of the run itself.
        EXPECT_LE(loop_.wakeups() - before, 1u) << "watcher there: " << watcherThere;
    }
}

}  // namespace
