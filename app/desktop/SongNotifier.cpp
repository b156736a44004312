#include "app/desktop/SongNotifier.h"

#include <systemd/sd-bus.h>

#include <string_view>

#include "app/desktop/BusText.h"

namespace app {

namespace {

constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "岚栖FM";
constexpr const char* kAppIcon = "lanqifm";
// The server's own time: a song's bubble goes when the server's rules say so.
constexpr std::int32_t kServerExpiry = -1;
constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.Notifications'";

// The body is read as markup by many servers: the page's text must stay text.
std::string escapedMarkup(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string bodyOf(const SongNotifier::Song& song) {
    std::string body = song.artist;
    if (!song.artist.empty() && !song.album.empty()) body += " — ";
    body += song.album;
    return escapedMarkup(validUtf8(body));
}

// A call to the server that is running, if any. The bus is not asked to start one: a server the
// desktop does not run itself would be started by a music player as a side effect, and its
// start-up could take longer than any song waits for its bubble.
int newServerCall(sd_bus* bus, sd_bus_message** m, const char* member) {
    int r = sd_bus_message_new_method_call(bus, m, SongNotifier::kServerName, kServerPath,
                                           kServerInterface, member);
    if (r >= 0) r = sd_bus_message_set_auto_start(*m, 0);
    return r;
}

int appendStringHint(sd_bus_message* m, const char* key, const char* value) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_append(m, "v", "s", value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int appendImageHint(sd_bus_message* m, const BusPicture& picture) {
    const int rowBytes = picture.width * 4;
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "image-data");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(iiibiiay)");
    if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiibiiay");
    if (r >= 0) {
        r = sd_bus_message_append(m, "iiibii", picture.width, picture.height, rowBytes, 1, 8, 4);
    }
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', picture.bytes.data(), picture.bytes.size());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

// The bus library's entries into the object: answers and signals.
struct NotifierBusEntries {
    static int onCapabilities(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& notifier = *static_cast<SongNotifier*>(self);
        notifier.capabilitiesCall_ = sd_bus_slot_unref(notifier.capabilitiesCall_);
        notifier.hasActions_ = false;
        if (sd_bus_message_is_method_error(reply, nullptr)) return 0;
        if (sd_bus_message_enter_container(reply, 'a', "s") < 0) return 0;
        const char* capability = nullptr;
        while (sd_bus_message_read(reply, "s", &capability) > 0) {
            if (std::string_view(capability) == "actions") notifier.hasActions_ = true;
        }
        return 0;
    }
    static int onNotified(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& notifier = *static_cast<SongNotifier*>(self);
        notifier.notifyCall_ = sd_bus_slot_unref(notifier.notifyCall_);
        // A server that failed or never answered keeps the last bubble's id: the next song
        // still asks to replace it, and a server that does not know the id shows a new one.
        std::uint32_t id = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "u", &id) > 0) {
            notifier.bubble_ = id;
        }
        if (notifier.waiting_) {
            const auto song = std::move(notifier.waiting_);
            notifier.send(*song);
        }
        return 0;
    }
    static int onAction(sd_bus_message* signal, void* self, sd_bus_error*) {
        auto& notifier = *static_cast<SongNotifier*>(self);
        std::uint32_t id = 0;
        const char* key = nullptr;
        if (sd_bus_message_read(signal, "us", &id, &key) < 0) return 0;
        // Other programs' bubbles, and this one's older ones, are none of the player's.
        if (id == 0 || id != notifier.bubble_) return 0;
        const std::string_view chosen = key;
        // A flood of choices beyond what waits already is dropped: a signal has no answer.
        if (chosen == SongNotifier::kNextAction) notifier.chosen_.add(notifier.actions_.next);
        if (chosen == SongNotifier::kLikeAction) notifier.chosen_.add(notifier.actions_.like);
        return 0;
    }
    static int onOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
        auto& notifier = *static_cast<SongNotifier*>(self);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0) return 0;
        // A server that went away took its bubbles along; one that came may offer other things.
        notifier.bubble_ = 0;
        notifier.hasActions_ = false;
        if (after && *after) notifier.askCapabilities();
        return 0;
    }
};

SongNotifier::SongNotifier(SessionBus& session, Actions actions)
    : session_(session), actions_(std::move(actions)), chosen_(session) {}

SongNotifier::~SongNotifier() {
    sd_bus_slot_unref(actionSlot_);
    sd_bus_slot_unref(ownerSlot_);
    // Unreferencing a call's slot also forgets its answer.
    sd_bus_slot_unref(capabilitiesCall_);
    sd_bus_slot_unref(notifyCall_);
}

std::unique_ptr<SongNotifier> SongNotifier::connect(SessionBus& session, Actions actions) {
    std::unique_ptr<SongNotifier> notifier(new SongNotifier(session, std::move(actions)));
    if (!notifier->start()) return nullptr;
    return notifier;
}

bool SongNotifier::start() {
    sd_bus* bus = session_.bus();
    if (!bus) return false;
    if (sd_bus_match_signal_async(bus, &actionSlot_, nullptr, kServerPath, kServerInterface,
                                  "ActionInvoked", &NotifierBusEntries::onAction, nullptr,
                                  this) < 0 ||
        sd_bus_add_match_async(bus, &ownerSlot_, kOwnerRule, &NotifierBusEntries::onOwnerChanged,
                               nullptr, this) < 0) {
        return false;
    }
    askCapabilities();
    return true;
}

void SongNotifier::askCapabilities() {
    sd_bus* bus = session_.bus();
    if (!bus) return;
    capabilitiesCall_ = sd_bus_slot_unref(capabilitiesCall_);
    sd_bus_message* m = nullptr;
    if (newServerCall(bus, &m, "GetCapabilities") >= 0) {
        sd_bus_call_async(bus, &capabilitiesCall_, m, &NotifierBusEntries::onCapabilities, this, 0);
    }
    sd_bus_message_unref(m);
    session_.sent();
}

void SongNotifier::show(const Song& song) {
    if (notifyCall_) {
        waiting_ = std::make_unique<Song>(song);
        return;
    }
    send(song);
}

void SongNotifier::send(const Song& song) {
    sd_bus* bus = session_.bus();
    if (!bus) return;
    sd_bus_message* m = nullptr;
    if (newServerCall(bus, &m, "Notify") < 0) {
        sd_bus_message_unref(m);
        return;
    }
    const std::string title = escapedMarkup(validUtf8(song.title));
    const std::string body = bodyOf(song);
    int r = sd_bus_message_append(m, "susss", kAppName, bubble_, kAppIcon, title.c_str(),
                                  body.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
    if (r >= 0 && hasActions_ && actions_.next) {
        r = sd_bus_message_append(m, "ss", kNextAction, "下一首");
    }
    if (r >= 0 && hasActions_ && actions_.like && song.likable) {
        r = sd_bus_message_append(m, "ss", kLikeAction, "喜欢");
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = appendStringHint(m, "desktop-entry", kAppIcon);
    if (r >= 0 && !song.cover.bytes.empty()) r = appendImageHint(m, song.cover);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_append(m, "i", kServerExpiry);
    if (r >= 0) r = sd_bus_call_async(bus, &notifyCall_, m, &NotifierBusEntries::onNotified, this, 0);
    sd_bus_message_unref(m);
    session_.sent();
}

}  // namespace app
