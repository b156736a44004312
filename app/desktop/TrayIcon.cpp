/*
 * Publishes the player as a tray icon on the session bus: a StatusNotifierItem object and a
 * dbusmenu object, both backed by the one TrayIcon passed to sd-bus as userdata. start() exports
 * both objects, takes a per-process bus name and registers it with the tray watcher, registering
 * again whenever a new watcher takes the watcher name. The menu is a tree under the id-0 root_.
 * setMenu() diffs the old tree against the new one and tells panels either which properties
 * changed in place or which part of the layout to read again. Clicks on the icon or on menu
 * entries are not run inside the bus callbacks; they go into choices_ as commands, and are refused
 * when too many wait.
 */
#include "app/desktop/TrayIcon.h"

#include <systemd/sd-bus.h>

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>
#include <variant>

#include "app/desktop/BusText.h"

namespace app {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.kde.StatusNotifierWatcher'";
constexpr const char* kIconName = "lanqifm";
constexpr const char* kTitle = "岚栖FM";
// The dbusmenu version whose layout, events and signals are served here.
constexpr std::uint32_t kMenuVersion = 3;

// sd-bus otherwise treats a method as privileged; with this flag any client may call these
// methods.
constexpr std::uint64_t kOpen = SD_BUS_VTABLE_UNPRIVILEGED;
// Marks a property whose value never changes, so clients may cache it; the properties left without
// it are the ones a panel may read again.
constexpr std::uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;

using Names = std::vector<std::string>;

// An empty list means every property, which is how the menu interface asks for all of them.
bool wanted(const Names& names, std::string_view key) {
    return names.empty() || std::find(names.begin(), names.end(), key) != names.end();
}

// Also returns an empty list, meaning all properties, when the array cannot be read.
Names readNames(sd_bus_message* m) {
    char** list = nullptr;
    Names names;
    // sd_bus_message_read_strv allocates both the array and each string, so the loop below frees
    // each one after copying it.
    if (sd_bus_message_read_strv(m, &list) < 0) return names;
    for (char** name = list; name && *name; ++name) {
        names.emplace_back(*name);
        free(*name);
    }
    free(list);
    return names;
}

// A property of a menu entry as the menu interface carries it.
struct Property {
    // Always points at a string literal, either in propertiesOf() or in kDefaults, so the view
    // outlives every Property that holds it.
    std::string_view key;
    // The three alternatives are sent as the D-Bus types s, b and i by appendValue().
    std::variant<std::string, bool, std::int32_t> value;
    // Compares value as well as key, so propertyChanges() counts an entry that went from one label
    // to another as an update.
    bool operator==(const Property&) const = default;
};
using Properties = std::vector<Property>;

// What a panel assumes of a property an entry leaves out.
const Property kDefaults[] = {
    {"type", std::string("standard")}, {"label", std::string()},
    {"enabled", true},                 {"visible", true},
    {"toggle-type", std::string()},    {"toggle-state", std::int32_t{-1}},
    {"children-display", std::string()},
};

// The entry's properties other than their defaults, as the interface asks them to be sent.
Properties propertiesOf(const TrayIcon::MenuItem& item) {
    // Only non-default properties are listed; a panel falls back to kDefaults for the rest, and
    // GetProperty does the same.
    Properties properties;
    // A separator carries only its type: any label, enabled flag or check state it holds is not
    // sent.
    if (item.separator) {
        properties.push_back({"type", std::string("separator")});
    } else if (item.id != 0) {
        properties.push_back({"label", validUtf8(item.label)});
        if (!item.enabled) properties.push_back({"enabled", false});
        // checked is only tested for presence here: an entry with any value gets a checkmark, and
        // the value picks a state of 1 or 0.
        if (item.checked) {
            properties.push_back({"toggle-type", std::string("checkmark")});
            properties.push_back({"toggle-state", std::int32_t{*item.checked ? 1 : 0}});
        }
    }
    // Applies to separators and to the root as well; any entry with children is announced as a
    // submenu.
    if (!item.children.empty()) properties.push_back({"children-display", std::string("submenu")});
    return properties;
}

int appendValue(sd_bus_message* m, const Property& property) {
    // Each alternative is checked in turn; anything other than a string or a bool must be the
    // int32.
    if (const auto* text = std::get_if<std::string>(&property.value)) {
        return sd_bus_message_append(m, "v", "s", text->c_str());
    }
    if (const auto* flag = std::get_if<bool>(&property.value)) {
        return sd_bus_message_append(m, "v", "b", *flag ? 1 : 0);
    }
    return sd_bus_message_append(m, "v", "i", std::get<std::int32_t>(property.value));
}

// Once any append fails, r stays negative and the remaining properties and the closing call are
// skipped, so the caller sees the first error.
int appendProperties(sd_bus_message* m, const Properties& properties, const Names& names) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const Property& property : properties) {
        // A key filtered out by `names` is skipped, but the array itself is still opened and
        // closed.
        if (r < 0 || !wanted(names, property.key)) continue;
        const std::string key(property.key);
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
        if (r >= 0) r = appendValue(m, property);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Each picture is sent as width, height and its bytes unchanged; an empty vector gives an empty
// array, which is what IconPixmap returns when no pixmaps were given.
int appendPixmaps(sd_bus_message* m, const std::vector<BusPicture>& pixmaps) {
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    for (const BusPicture& pixmap : pixmaps) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiay");
        if (r >= 0) r = sd_bus_message_append(m, "ii", pixmap.width, pixmap.height);
        if (r >= 0) r = sd_bus_message_append_array(m, 'y', pixmap.bytes.data(), pixmap.bytes.size());
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Indexes every entry of the tree by id, the given one included; an id that appears twice keeps
// the entry visited last.
void collectEntries(const TrayIcon::MenuItem& item, std::map<int, const TrayIcon::MenuItem*>& out) {
    out[item.id] = &item;
    for (const auto& child : item.children) collectEntries(child, out);
}

// The entries whose children are other entries in `after` than in `before`, or stand in another
// order.
void collectReshaped(const TrayIcon::MenuItem& before, const TrayIcon::MenuItem& after,
                     std::vector<std::int32_t>& out) {
    // Only ids are compared, so a relabelled entry does not count as reshaped. Example: children
    // [1, 2] becoming [2, 1] or [1, 2, 3] reports this entry's id.
    const bool same = std::equal(before.children.begin(), before.children.end(),
                                 after.children.begin(), after.children.end(),
                                 [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!same) {
        // The panel reads this whole subtree again, so nothing below it is checked.
        out.push_back(after.id);
        return;
    }
    // The child lists have equal length here, so pairing them by index is in range.
    for (std::size_t i = 0; i < after.children.size(); ++i) {
        collectReshaped(before.children[i], after.children[i], out);
    }
}

// One entry of the layout and, `depth` levels down (-1: all), its children.
int appendLayout(sd_bus_message* m, const TrayIcon::MenuItem& item, int depth,
                 const Names& names) {
    // Writes the (ia{sv}av) struct that GetLayout returns: the id, the filtered properties and the
    // children, each child wrapped in a variant.
    int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(m, "i", item.id);
    if (r >= 0) r = appendProperties(m, propertiesOf(item), names);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
    // A depth of 0 leaves the child array empty; a negative depth is passed down unchanged, so
    // every negative value means the whole subtree. Example: depth 1 lists the children with empty
    // child arrays of their own.
    if (depth != 0) {
        for (const auto& child : item.children) {
            if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
            if (r >= 0) r = appendLayout(m, child, depth < 0 ? depth : depth - 1, names);
            if (r >= 0) r = sd_bus_message_close_container(m);
        }
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// The properties an entry that is in both menus has anew, and those it no longer has.
struct PropertyChange {
    // The entry's id, the properties it now has with new values, and the keys it had before but
    // has lost.
    std::int32_t id;
    Properties updated;
    std::vector<std::string> removed;
};

// Leaves out the entries under `reread`, which the panel reads again whole.
std::vector<PropertyChange> propertyChanges(const TrayIcon::MenuItem& before,
                                            const TrayIcon::MenuItem& after,
                                            const TrayIcon::MenuItem* reread) {
    // Entries are matched by id across both trees, not by position.
    std::map<int, const TrayIcon::MenuItem*> old;
    collectEntries(before, old);
    std::map<int, const TrayIcon::MenuItem*> now;
    collectEntries(after, now);
    // The reread entry itself is erased as well, since collectEntries() includes the entry it
    // starts from.
    if (reread) {
        std::map<int, const TrayIcon::MenuItem*> known;
        collectEntries(*reread, known);
        for (const auto& entry : known) now.erase(entry.first);
    }
    std::vector<PropertyChange> changes;
    for (const auto& [id, item] : now) {
        const auto was = old.find(id);
        // An entry that is new has no old properties to compare; only a reshaped part can bring
        // one in, and the panel reads that part again.
        if (was == old.end()) continue;
        PropertyChange change{id, {}, {}};
        const Properties had = propertiesOf(*was->second);
        const Properties has = propertiesOf(*item);
        for (const Property& property : has) {
            if (std::find(had.begin(), had.end(), property) == had.end()) {
                change.updated.push_back(property);
            }
        }
        // A property that was dropped is sent as removed, so the panel falls back to its default.
        // Example: re-enabling an entry drops enabled=false, which sends "enabled" as removed and
        // leaves the panel with the default true.
        for (const Property& property : had) {
            const bool kept = std::any_of(has.begin(), has.end(), [&](const Property& other) {
                return other.key == property.key;
            });
            if (!kept) change.removed.emplace_back(property.key);
        }
        if (!change.updated.empty() || !change.removed.empty()) changes.push_back(std::move(change));
    }
    return changes;
}

// Each change appears in both arrays of the signal, even when one of its lists is empty; the
// properties are sent unfiltered.
void sendPropertyChanges(sd_bus* bus, const std::vector<PropertyChange>& changes) {
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_signal(bus, &m, TrayIcon::kMenuPath, kMenuInterface,
                                      "ItemsPropertiesUpdated");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ia{sv})");
    for (const PropertyChange& change : changes) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "ia{sv}");
        if (r >= 0) r = sd_bus_message_append(m, "i", change.id);
        if (r >= 0) r = appendProperties(m, change.updated, {});
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ias)");
    for (const PropertyChange& change : changes) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "ias");
        if (r >= 0) r = sd_bus_message_append(m, "i", change.id);
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
        for (const std::string& key : change.removed) {
            if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    // The signal is only sent if every part of it was built; on any failure nothing goes out.
    if (r >= 0) sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
}

// Answers with the ids of the entries that are not there, after an empty list when `updates`.
int replyWithIds(sd_bus_message* call, bool updates, const std::vector<std::int32_t>& unknown) {
    // Builds the ai reply of EventGroup or the aiai reply of AboutToShowGroup, whose first array,
    // the entries needing an update, is always empty.
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0 && updates) r = sd_bus_message_append(reply, "ai", 0);
    if (r >= 0) {
        // The array length is given in bytes, hence the multiplication by the element size.
        r = sd_bus_message_append_array(reply, 'i', unknown.data(),
                                        unknown.size() * sizeof(std::int32_t));
    }
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    // A positive return tells sd-bus the handler has sent its own reply.
    return r < 0 ? r : 1;
}

int noSuchEntry(sd_bus_error* error) {
    // sd_bus_error_set returns a negative errno, and a handler that returns it with the error
    // filled makes sd-bus send this error back to the caller.
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "the menu has no entry with this id");
}

}  // namespace

struct TrayBusEntries {
    // Both vtables were registered with this TrayIcon as their userdata.
    static TrayIcon& of(void* self) { return *static_cast<TrayIcon*>(self); }

    // A choice of the user's, by the entry's id (0: a click on the icon). False when too many
    // wait already.
    static bool queue(TrayIcon& tray, int id) {
        // A click on the icon queues the activate command as it is.
        if (id == 0) return tray.choices_.add(tray.commands_.activate);
        // The entry's id is captured by value; commands_.choose is looked up when the command
        // runs, not when it is queued.
        return tray.choices_.add([&tray, id] {
            if (tray.commands_.choose) tray.commands_.choose(id);
        });
    }

    // Serves all four item methods; only Activate has an effect, and every call that is not
    // refused gets an empty reply.
    static int onItemMethod(sd_bus_message* m, void* self, sd_bus_error* error) {
        const std::string_view member = sd_bus_message_get_member(m);
        // A secondary click, the context menu (the panel draws it from the menu) and scrolling
        // do nothing.
        if (member == "Activate" && !queue(of(self), 0)) return WaitingCommands::refuse(error);
        return sd_bus_reply_method_return(m, "");
    }

    // One getter for every item property; the name picks the value, and the value must match the
    // signature declared for it in kItemVtable.
    static int onItemProperty(sd_bus*, const char*, const char*, const char* property,
                              sd_bus_message* reply, void* self, sd_bus_error*) {
        const TrayIcon& tray = of(self);
        const std::string_view name = property;
        if (name == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
        if (name == "Id") return sd_bus_message_append(reply, "s", kIconName);
        if (name == "Title") return sd_bus_message_append(reply, "s", kTitle);
        if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
        if (name == "WindowId") return sd_bus_message_append(reply, "i", 0);
        if (name == "IconName") return sd_bus_message_append(reply, "s", kIconName);
        // With false, a panel sends Activate on a primary click instead of opening the menu.
        if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
        if (name == "Menu") return sd_bus_message_append(reply, "o", TrayIcon::kMenuPath);
        if (name == "ToolTip") {
            // D-Bus strings must be valid UTF-8, so text from outside goes through validUtf8()
            // before it is appended.
            const std::string title = validUtf8(tray.toolTipTitle_);
            const std::string text = validUtf8(tray.toolTipText_);
            // The 0 is the length of the tooltip's pixmap array: the tooltip names its icon and
            // carries no picture.
            return sd_bus_message_append(reply, "(sa(iiay)ss)", kIconName, 0, title.c_str(),
                                         text.c_str());
        }
        // Tested before the ends_with() check below, which would otherwise give IconPixmap an
        // empty array too.
        if (name == "IconPixmap") return appendPixmaps(reply, tray.pixmaps_);
        if (name.ends_with("Pixmap")) return sd_bus_message_append(reply, "a(iiay)", 0);
        // The overlay and attention icons, the attention movie and the theme path: none.
        return sd_bus_message_append(reply, "s", "");
    }

    // IconThemePath is the only property of the menu's not named here, and it falls through to the
    // empty list.
    static int onMenuProperty(sd_bus*, const char*, const char*, const char* property,
                              sd_bus_message* reply, void*, sd_bus_error*) {
        const std::string_view name = property;
        if (name == "Version") return sd_bus_message_append(reply, "u", kMenuVersion);
        if (name == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
        if (name == "Status") return sd_bus_message_append(reply, "s", "normal");
        return sd_bus_message_append(reply, "as", 0);
    }

    static int onGetLayout(sd_bus_message* m, void* self, sd_bus_error* error) {
        const TrayIcon& tray = of(self);
        std::int32_t parent = 0;
        std::int32_t depth = 0;
        // The parent id and the depth come first; readNames() then reads the property filter that
        // follows them.
        int r = sd_bus_message_read(m, "ii", &parent, &depth);
        if (r < 0) return r;
        const Names names = readNames(m);
        const TrayIcon::MenuItem* item = tray.find(parent);
        if (!item) return noSuchEntry(error);
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        // The revision lets a panel match this layout against the revision sent in LayoutUpdated.
        if (r >= 0) r = sd_bus_message_append(reply, "u", tray.revision_);
        if (r >= 0) r = appendLayout(reply, *item, depth, names);
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    static int onGetGroupProperties(sd_bus_message* m, void* self, sd_bus_error*) {
        const TrayIcon& tray = of(self);
        const void* ids = nullptr;
        std::size_t size = 0;
        // The array's size is given in bytes, which is divided by the element size below.
        int r = sd_bus_message_read_array(m, 'i', &ids, &size);
        if (r < 0) return r;
        const std::vector<std::int32_t> wantedIds(
            static_cast<const std::int32_t*>(ids),
            static_cast<const std::int32_t*>(ids) + size / sizeof(std::int32_t));
        const Names names = readNames(m);
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
        for (const std::int32_t id : wantedIds) {
            // Entries that are not there (any more) are left out, as the interface says.
            const TrayIcon::MenuItem* item = tray.find(id);
            if (!item) continue;
            if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
            if (r >= 0) r = sd_bus_message_append(reply, "i", id);
            if (r >= 0) r = appendProperties(reply, propertiesOf(*item), names);
            if (r >= 0) r = sd_bus_message_close_container(reply);
        }
        // Ids that are not found still leave a valid, possibly empty, array.
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    // Looks first among the entry's non-default properties and then in kDefaults. Example:
    // "enabled" on an enabled entry is not in propertiesOf(), so the default true is returned.
    static int onGetProperty(sd_bus_message* m, void* self, sd_bus_error* error) {
        const TrayIcon& tray = of(self);
        std::int32_t id = 0;
        const char* name = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &name);
        if (r < 0) return r;
        const TrayIcon::MenuItem* item = tray.find(id);
        if (!item) return noSuchEntry(error);
        const std::string_view key = name;
        const Properties properties = propertiesOf(*item);
        auto named = [key](const Property& property) { return property.key == key; };
        auto found = std::find_if(properties.begin(), properties.end(), named);
        const Property* property = found != properties.end() ? &*found : nullptr;
        // A key that is neither set nor has a default is an error, not an empty value.
        if (!property) {
            const auto fallback = std::find_if(std::begin(kDefaults), std::end(kDefaults), named);
            if (fallback != std::end(kDefaults)) property = fallback;
        }
        if (!property) {
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "the entry has no such property");
        }
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        if (r >= 0) r = appendValue(reply, *property);
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    // A click on an entry; false for an entry that is not there.
    static bool event(TrayIcon& tray, std::int32_t id, std::string_view kind, bool& accepted) {
        // Unknown ids are the only case that returns false; other event kinds and clicks that are
        // ignored still count as handled.
        const TrayIcon::MenuItem* item = tray.find(id);
        if (!item) return false;
        // Only a click on an enabled leaf entry, neither the root nor a separator, queues a
        // command.
        if (kind == "clicked" && id != 0 && item->children.empty() && !item->separator &&
            item->enabled) {
            accepted = queue(tray, id);
        }
        return true;
    }

    static int onEvent(sd_bus_message* m, void* self, sd_bus_error* error) {
        std::int32_t id = 0;
        const char* kind = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &kind);
        if (r < 0) return r;
        // Stays true unless a click could not be queued, so events that queue nothing are answered
        // normally.
        bool accepted = true;
        if (!event(of(self), id, kind, accepted)) return noSuchEntry(error);
        if (!accepted) return WaitingCommands::refuse(error);
        return sd_bus_reply_method_return(m, "");
    }

    static int onEventGroup(sd_bus_message* m, void* self, sd_bus_error* error) {
        std::vector<std::int32_t> unknown;
        int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
        if (r < 0) return r;
        bool accepted = true;
        // Entering the next struct returns 0 at the end of the array, which ends the loop; a
        // negative value is returned as an error below.
        while ((r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
            std::int32_t id = 0;
            const char* kind = nullptr;
            if ((r = sd_bus_message_read(m, "is", &id, &kind)) < 0) return r;
            // The event's data and timestamp are not used, but they must be skipped to reach the
            // end of the struct.
            if ((r = sd_bus_message_skip(m, "vu")) < 0) return r;
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
            // Unknown ids do not fail the call; they are returned in the reply.
            if (!event(of(self), id, kind, accepted)) unknown.push_back(id);
        }
        if (r < 0) return r;
        if (!accepted) return WaitingCommands::refuse(error);
        return replyWithIds(m, false, unknown);
    }

    // The menu is always up to date: nothing to fetch before it shows.
    static int onAboutToShow(sd_bus_message* m, void* self, sd_bus_error* error) {
        std::int32_t id = 0;
        const int r = sd_bus_message_read(m, "i", &id);
        if (r < 0) return r;
        if (!of(self).find(id)) return noSuchEntry(error);
        // Replies false: the entry needs no update before it shows.
        return sd_bus_reply_method_return(m, "b", 0);
    }

    static int onAboutToShowGroup(sd_bus_message* m, void* self, sd_bus_error*) {
        const void* ids = nullptr;
        std::size_t size = 0;
        int r = sd_bus_message_read_array(m, 'i', &ids, &size);
        if (r < 0) return r;
        std::vector<std::int32_t> unknown;
        // Example: a size of 12 bytes holds three ids.
        for (std::size_t i = 0; i < size / sizeof(std::int32_t); ++i) {
            const std::int32_t id = static_cast<const std::int32_t*>(ids)[i];
            if (!of(self).find(id)) unknown.push_back(id);
        }
        // No entry needs an update before it shows.
        return replyWithIds(m, true, unknown);
    }

    static int onRegistered(sd_bus_message* reply, void* self, sd_bus_error*) {
        TrayIcon& tray = of(self);
        // Drops the finished call's slot first, so a later registerWithWatcher() starts from none.
        tray.registerCall_ = sd_bus_slot_unref(tray.registerCall_);
        // registered_ is true only once the watcher answered without an error.
        tray.registered_ = !sd_bus_message_is_method_error(reply, nullptr);
        return 0;
    }

    static int onWatcherChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0) return 0;
        TrayIcon& tray = of(self);
        // A watcher that went away dropped the registration; one that took the name must be asked
        // again.
        tray.registered_ = false;
        if (after && *after) tray.registerWithWatcher();
        return 0;
    }
};

namespace {

// Item methods and properties for the StatusNotifierItem interface; every property goes through
// onItemProperty().
const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "ii", "", &TrayBusEntries::onItemMethod, kOpen),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", &TrayBusEntries::onItemMethod, kOpen),
    SD_BUS_METHOD("ContextMenu", "ii", "", &TrayBusEntries::onItemMethod, kOpen),
    SD_BUS_METHOD("Scroll", "is", "", &TrayBusEntries::onItemMethod, kOpen),
    SD_BUS_PROPERTY("Category", "s", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("Id", "s", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("Title", "s", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("Status", "s", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("IconName", "s", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("IconThemePath", "s", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("OverlayIconName", "s", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &TrayBusEntries::onItemProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_PROPERTY("Menu", "o", &TrayBusEntries::onItemProperty, 0, kConst),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

// The dbusmenu methods and properties served at kMenuPath.
const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &TrayBusEntries::onGetLayout, kOpen),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})",
                  &TrayBusEntries::onGetGroupProperties, kOpen),
    SD_BUS_METHOD("GetProperty", "is", "v", &TrayBusEntries::onGetProperty, kOpen),
    SD_BUS_METHOD("Event", "isvu", "", &TrayBusEntries::onEvent, kOpen),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &TrayBusEntries::onEventGroup, kOpen),
    SD_BUS_METHOD("AboutToShow", "i", "b", &TrayBusEntries::onAboutToShow, kOpen),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &TrayBusEntries::onAboutToShowGroup, kOpen),
    SD_BUS_PROPERTY("Version", "u", &TrayBusEntries::onMenuProperty, 0, kConst),
    SD_BUS_PROPERTY("TextDirection", "s", &TrayBusEntries::onMenuProperty, 0, kConst),
    SD_BUS_PROPERTY("Status", "s", &TrayBusEntries::onMenuProperty, 0, kConst),
    SD_BUS_PROPERTY("IconThemePath", "as", &TrayBusEntries::onMenuProperty, 0, kConst),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// choices_ is given the session as well.
TrayIcon::TrayIcon(SessionBus& session, Commands commands, std::vector<BusPicture> pixmaps)
    : session_(session),
      commands_(std::move(commands)),
      pixmaps_(std::move(pixmaps)),
      choices_(session) {}

// The slots go first, so no callback or reply can reach this object once it is being destroyed.
TrayIcon::~TrayIcon() {
    sd_bus_slot_unref(registerCall_);
    sd_bus_slot_unref(watcherSlot_);
    sd_bus_slot_unref(itemSlot_);
    sd_bus_slot_unref(menuSlot_);
    // The name is released only if start() got it; no answer is awaited.
    if (session_.bus() && !busName_.empty()) {
        sd_bus_release_name_async(session_.bus(), nullptr, busName_.c_str(), nullptr, nullptr);
        session_.sent();
    }
}

std::unique_ptr<TrayIcon> TrayIcon::connect(SessionBus& session, Commands commands,
                                            std::vector<BusPicture> pixmaps) {
    std::unique_ptr<TrayIcon> tray(new TrayIcon(session, std::move(commands), std::move(pixmaps)));
    // Dropping the unique_ptr runs the destructor, which undoes whatever start() registered before
    // failing.
    if (!tray->start()) return nullptr;
    return tray;
}

bool TrayIcon::start() {
    sd_bus* bus = session_.bus();
    if (!bus) return false;
    // Each registration keeps its slot; the destructor unrefs them, which unregisters the objects
    // and the match.
    if (sd_bus_add_object_vtable(bus, &itemSlot_, kItemPath, kItemInterface, kItemVtable, this) <
            0 ||
        sd_bus_add_object_vtable(bus, &menuSlot_, kMenuPath, kMenuInterface, kMenuVtable, this) <
            0 ||
        sd_bus_add_match_async(bus, &watcherSlot_, kWatcherRule,
                               &TrayBusEntries::onWatcherChanged, nullptr, this) < 0) {
        return false;
    }
    // The name tray watchers expect an item to take: the process's id and the item's number.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // The name is requested synchronously and without flags, so it fails if another connection
    // owns it; busName_ stays empty then.
    if (sd_bus_request_name(bus, name.c_str(), 0) < 0) return false;
    busName_ = name;
    // Registering asks for the name, so the name has to be held before this call.
    registerWithWatcher();
    // What arrived while waiting for the name's answer is only in the library's memory now.
    session_.catchUp();
    return true;
}

void TrayIcon::registerWithWatcher() {
    sd_bus* bus = session_.bus();
    if (!bus) return;
    // Any registration still waiting for its answer is dropped, along with its answer, before a
    // new one is sent.
    registerCall_ = sd_bus_slot_unref(registerCall_);
    sd_bus_call_method_async(bus, &registerCall_, kWatcherName, kWatcherPath, kWatcherName,
                             "RegisterStatusNotifierItem", &TrayBusEntries::onRegistered, this,
                             "s", busName_.c_str());
    session_.sent();
}

void TrayIcon::setMenu(std::vector<MenuItem> items) {
    // An identical menu sends nothing and keeps the revision.
    if (items == root_.children) return;
    // root_ is reset to a default entry before its children are set, and the old tree is kept for
    // the diff.
    const MenuItem before = std::exchange(root_, MenuItem{});
    root_.children = std::move(items);
    // The layout a panel reads carries the entries' properties: any change is a new revision.
    ++revision_;
    announceMenu(before);
}

// Example: if only submenu 5 gained an entry, reshaped is [5], the properties outside 5 change in
// place, and LayoutUpdated names 5; if submenus 5 and 7 both changed, parent is 0 and nothing is
// sent as a property change.
void TrayIcon::announceMenu(const MenuItem& before) {
    sd_bus* bus = session_.bus();
    if (!bus) return;
    // Entries that came, went or moved: the panel reads again the part of the menu they are in,
    // or all of it when they are in more than one part; the properties of the others change in
    // place.
    std::vector<std::int32_t> reshaped;
    collectReshaped(before, root_, reshaped);
    // One reshaped part is reread on its own; two or more, or a reshaped root, reread the whole
    // menu from the root.
    const std::int32_t parent = reshaped.size() == 1 ? reshaped.front() : 0;
    // find() looks up in the new tree, where every reshaped id is present, since each was taken
    // from it.
    const std::vector<PropertyChange> changes =
        propertyChanges(before, root_, reshaped.empty() ? nullptr : find(parent));
    // Property changes are sent before LayoutUpdated.
    if (!changes.empty()) sendPropertyChanges(bus, changes);
    if (!reshaped.empty()) {
        sd_bus_emit_signal(bus, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", revision_,
                           parent);
    }
    session_.sent();
}

void TrayIcon::setToolTip(const std::string& title, const std::string& text) {
    // The new texts are kept even without a bus, so a panel that reads ToolTip later gets them.
    if (title == toolTipTitle_ && text == toolTipText_) return;
    toolTipTitle_ = title;
    toolTipText_ = text;
    if (!session_.bus()) return;
    // NewToolTip carries no value; panels read the ToolTip property again.
    sd_bus_emit_signal(session_.bus(), kItemPath, kItemInterface, "NewToolTip", "");
    session_.sent();
}

// Depth-first search with an explicit stack; id 0 is always the root, and an unknown id gives
// null.
const TrayIcon::MenuItem* TrayIcon::find(int id) const {
    if (id == 0) return &root_;
    std::vector<const MenuItem*> open{&root_};
    while (!open.empty()) {
        const MenuItem* item = open.back();
        open.pop_back();
        for (const MenuItem& child : item->children) {
            // Each child's id is checked before its children are searched, and the first entry
            // found wins if ids repeat.
            if (child.id == id) return &child;
            open.push_back(&child);
        }
    }
    return nullptr;
}

}  // namespace app
