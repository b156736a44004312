/*
 * Publishes the player on the session bus as an MPRIS media player: two interface tables on one
 * object, served by static callbacks that reach the service through the userdata pointer. Control
 * requests from other programs become Commands queued in the WaitingCommands member and later run
 * through the caller-supplied callbacks, with bursts of Next folded by a timer. The playing state,
 * song and cover address are pushed in by setters, which emit property-change signals only when a
 * value actually changes; property reads are answered from those fields. connect builds and starts
 * the service and gives nullptr when registration or the bus name fails.
 */
#include "app/desktop/MprisService.h"

#include <systemd/sd-bus.h>

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "app/desktop/BusText.h"

namespace app {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kIdentity = "岚栖FM";
constexpr const char* kDesktopEntry = "lanqifm";

// The flags of everything a bus client may call: the session bus lets in only the user's own
// programs.
constexpr std::uint64_t kOpen = SD_BUS_VTABLE_UNPRIVILEGED;
constexpr std::uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr std::uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// One entry of the metadata dictionary: the key and its value in a variant.
template <typename... Values>
int appendEntry(sd_bus_message* m, const char* key, const char* signature, Values... values) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', signature);
    if (r >= 0) r = sd_bus_message_append(m, signature, values...);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

struct Flag {
    std::string_view name;
    bool value;
};
// onProperty answers these names from this table before any other check, so each value here must
// agree with the vtables' flags and with the methods onMethod accepts.
constexpr Flag kFlags[] = {
    {"CanQuit", true},    {"CanRaise", true},       {"HasTrackList", false},
    {"CanGoNext", true},  {"CanGoPrevious", false}, {"CanPlay", true},
    {"CanPause", true},   {"CanSeek", false},       {"CanControl", true},
};

}  // namespace

struct MprisBusEntries {
    static int onMethod(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onProperty(sd_bus* bus, const char* path, const char* interface,
                          const char* property, sd_bus_message* reply, void* self,
                          sd_bus_error* error);
    static int appendMetadata(const MprisService& self, sd_bus_message* reply);
};

namespace {

const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Quit", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_PROPERTY("CanQuit", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanRaise", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("HasTrackList", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("Identity", "s", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("DesktopEntry", "s", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Previous", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Pause", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("PlayPause", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Stop", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Play", "", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("Seek", "x", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("SetPosition", "ox", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_METHOD("OpenUri", "s", "", &MprisBusEntries::onMethod, kOpen),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", &MprisBusEntries::onProperty, 0, kChanges),
    SD_BUS_PROPERTY("Metadata", "a{sv}", &MprisBusEntries::onProperty, 0, kChanges),
    SD_BUS_PROPERTY("Rate", "d", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("MinimumRate", "d", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("MaximumRate", "d", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("Volume", "d", &MprisBusEntries::onProperty, 0, kConst),
    // The page's playing time is not followed, and a position announces no changes anyway.
    SD_BUS_PROPERTY("Position", "x", &MprisBusEntries::onProperty, 0, 0),
    SD_BUS_PROPERTY("CanGoNext", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanGoPrevious", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanPlay", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanPause", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanSeek", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_PROPERTY("CanControl", "b", &MprisBusEntries::onProperty, 0, kConst),
    SD_BUS_VTABLE_END,
};

}  // namespace

// The member initialiser list runs in the header's declaration order, so the fields declared there
// decide which of these are set up first.
MprisService::MprisService(SessionBus& session, Commands commands)
    : session_(session), loop_(session.loop()), commands_(std::move(commands)), waiting_(session) {}

MprisService::~MprisService() {
    // The Next spacing timer is stopped first so its callback, which uses this, cannot fire after
    // the object is gone.
    if (nextTimer_) loop_.killTimer(nextTimer_);
    disconnect();
}

std::unique_ptr<MprisService> MprisService::connect(SessionBus& session, Commands commands) {
    std::unique_ptr<MprisService> service(new MprisService(session, std::move(commands)));
    if (!service->start()) return nullptr;
    return service;
}

bool MprisService::start() {
    sd_bus* bus = session_.bus();
    if (!bus) return false;
    // Both interfaces are registered before the name is requested, so a client that calls as soon
    // as the name appears finds the object in place.
    if (sd_bus_add_object_vtable(bus, &rootSlot_, kObjectPath, kRootInterface, kRootVtable,
                                 this) < 0 ||
        sd_bus_add_object_vtable(bus, &playerSlot_, kObjectPath, kPlayerInterface,
                                 kPlayerVtable, this) < 0) {
        disconnect();
        return false;
    }
    busName_ = kBusName;
    int r = sd_bus_request_name(bus, busName_.c_str(), 0);
    // With no flags the request neither queues nor replaces: a name already held by someone else
    // gives -EEXIST and a second name is tried with ".instance" and the process id appended, for
    // example ".instance1234".
    if (r == -EEXIST) {
        // Another player of ours holds the name; the MPRIS way for a second one.
        busName_ += ".instance" + std::to_string(getpid());
        r = sd_bus_request_name(bus, busName_.c_str(), 0);
    }
    if (r < 0) {
        // The name is cleared so that disconnect does not try to release a name never obtained.
        busName_.clear();
        disconnect();
        return false;
    }
    // What arrived while waiting for the name's answer is only in the library's memory now.
    session_.catchUp();
    return session_.connected();
}

void MprisService::disconnect() {
    // sd_bus_slot_unref returns null, so both slots end up null; announce tests playerSlot_ and so
    // stays silent after a disconnect.
    rootSlot_ = sd_bus_slot_unref(rootSlot_);
    playerSlot_ = sd_bus_slot_unref(playerSlot_);
    // The name goes back with the connection when it closes; a service that ends before it
    // gives the name back itself, without waiting for the answer.
    if (session_.bus() && !busName_.empty()) {
        sd_bus_release_name_async(session_.bus(), nullptr, busName_.c_str(), nullptr, nullptr);
        session_.sent();
    }
}

void MprisService::run(Command command) {
    // A command not handled in the switch, or a callback that was never set, does nothing.
    const std::function<void()>* action = nullptr;
    switch (command) {
        case MprisService::Command::PlayPause: action = &commands_.playPause; break;
        case MprisService::Command::Play: action = &commands_.play; break;
        case MprisService::Command::Pause: action = &commands_.pause; break;
        case MprisService::Command::Next: action = &commands_.next; break;
        case MprisService::Command::Raise: action = &commands_.raise; break;
        case MprisService::Command::Quit: action = &commands_.quit; break;
    }
    if (action && *action) (*action)();
}

bool MprisService::request(Command command) {
    // The command is only queued here; its callback runs later when the waiting commands are run,
    // and the returned value tells onMethod whether to refuse the call.
    return waiting_.add([this, command] { run(command); });
}

bool MprisService::requestNext() {
    // While the spacing timer is pending, further Next requests are only remembered: three calls
    // within kNextSpacing give one Next now and exactly one more when the timer fires.
    if (nextTimer_) {
        nextFolded_ = true;
        return true;
    }
    if (!request(MprisService::Command::Next)) return false;
    nextTimer_ = loop_.addTimer(kNextSpacing, [this] {
        // The timer is killed on its first tick, making it one-shot; the folded Next is then
        // requested again, which also starts a fresh timer, and the waiting commands are run.
        loop_.killTimer(nextTimer_);
        nextTimer_ = 0;
        if (!nextFolded_) return;
        nextFolded_ = false;
        requestNext();
        waiting_.run();
    });
    return true;
}

void MprisService::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    announce("PlaybackStatus");
}

void MprisService::setSong(const Song& song) {
    if (song == song_) return;
    // The track number only moves when the title changes, so new lyrics or a new rating for the
    // same song keep the same mpris:trackid.
    if (song.title != song_.title) ++track_;
    song_ = song;
    announce("Metadata");
}

void MprisService::setCoverAddress(const std::string& address) {
    if (address == coverAddress_) return;
    coverAddress_ = address;
    announce("Metadata");
}

void MprisService::announce(const char* property) {
    // Nothing is emitted before the player interface is registered or after disconnect.
    if (!session_.bus() || !playerSlot_) return;
    sd_bus_emit_properties_changed(session_.bus(), kObjectPath, kPlayerInterface, property,
                                   nullptr);
    // A signal the socket could not take at once waits for the connection to be writable.
    session_.sent();
}

std::string MprisService::trackPath() const {
    // With no title the track is the MPRIS NoTrack path; otherwise it is numbered, e.g. track_ 3
    // gives /org/lanqifm/track/3.
    if (song_.title.empty()) return kNoTrack;
    return "/org/lanqifm/track/" + std::to_string(track_);
}

int MprisBusEntries::onMethod(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<MprisService*>(userdata);
    // Methods are told apart by member name, because both vtables route every method to this one
    // callback.
    const std::string_view member = sd_bus_message_get_member(message);
    bool accepted = true;
    if (member == "PlayPause") {
        accepted = self->request(MprisService::Command::PlayPause);
    } else if (member == "Play") {
        accepted = self->request(MprisService::Command::Play);
    } else if (member == "Pause" || member == "Stop") {
        // A station has no stopped state: stopping silences it as pausing does.
        accepted = self->request(MprisService::Command::Pause);
    } else if (member == "Next") {
        accepted = self->requestNext();
    } else if (member == "Raise") {
        accepted = self->request(MprisService::Command::Raise);
    } else if (member == "Quit") {
        accepted = self->request(MprisService::Command::Quit);
    } else if (member == "OpenUri") {
        // OpenUri is refused with an error instead of being silently accepted like the other
        // unsupported methods.
        return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                "岚栖FM plays its station page and opens no other address");
    }
    // Previous, Seek and SetPosition have no effect: CanGoPrevious and CanSeek are false.
    if (!accepted) return WaitingCommands::refuse(error);
    return sd_bus_reply_method_return(message, "");
}

int MprisBusEntries::onProperty(sd_bus*, const char*, const char*, const char* property,
                             sd_bus_message* reply, void* userdata, sd_bus_error*) {
    const auto* self = static_cast<const MprisService*>(userdata);
    const std::string_view name = property;
    for (const Flag& flag : kFlags) {
        if (flag.name == name) return sd_bus_message_append(reply, "b", flag.value ? 1 : 0);
    }
    if (name == "Identity") return sd_bus_message_append(reply, "s", kIdentity);
    if (name == "DesktopEntry") return sd_bus_message_append(reply, "s", kDesktopEntry);
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") {
        // The count 0 makes an empty string array for both properties.
        return sd_bus_message_append(reply, "as", 0);
    }
    if (name == "PlaybackStatus") {
        return sd_bus_message_append(reply, "s", self->playing_ ? "Playing" : "Paused");
    }
    if (name == "Metadata") return appendMetadata(*self, reply);
    // Position is always reported as 0.
    if (name == "Position") return sd_bus_message_append(reply, "x", std::int64_t{0});
    // Rate, MinimumRate, MaximumRate and Volume: the page plays at its own speed and volume.
    return sd_bus_message_append(reply, "d", 1.0);
}

int MprisBusEntries::appendMetadata(const MprisService& self, sd_bus_message* reply) {
    // The dictionary always carries mpris:trackid; the song fields are added only when there is a
    // title, so NoTrack metadata holds nothing else.
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    const std::string track = self.trackPath();
    if (r >= 0) r = appendEntry(reply, "mpris:trackid", "o", track.c_str());
    if (!self.song_.title.empty()) {
        // Every string from the page passes through validUtf8 first, since a single bad byte would
        // make the bus refuse the whole reply.
        const std::string title = validUtf8(self.song_.title);
        const std::string album = validUtf8(self.song_.album);
        const std::string artist = validUtf8(self.song_.artist);
        std::string lyrics;
        for (const std::string& line : self.song_.lyrics) {
            if (!lyrics.empty()) lyrics += '\n';
            lyrics += line;
        }
        // The lyric lines are joined with newlines and the joined text is checked once.
        lyrics = validUtf8(lyrics);
        if (r >= 0) r = appendEntry(reply, "xesam:title", "s", title.c_str());
        if (r >= 0) r = appendEntry(reply, "xesam:album", "s", album.c_str());
        // xesam:artist is an array; the count 1 makes it a one-element list holding the single
        // artist string.
        if (r >= 0) r = appendEntry(reply, "xesam:artist", "as", 1, artist.c_str());
        if (r >= 0 && !lyrics.empty()) r = appendEntry(reply, "xesam:asText", "s", lyrics.c_str());
        // The rating is present only when liked holds a value: 1.0 for liked, 0.0 for not liked.
        if (r >= 0 && self.song_.liked) {
            r = appendEntry(reply, "xesam:userRating", "d", *self.song_.liked ? 1.0 : 0.0);
        }
        if (r >= 0 && !self.coverAddress_.empty()) {
            r = appendEntry(reply, "mpris:artUrl", "s", self.coverAddress_.c_str());
        }
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

}  // namespace app
