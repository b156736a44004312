#include "app/player/Player.h"

namespace app {

// The player shows what the page shows, learnt only by reading the page. Both page timers find
// the same again for as long as the page layer's mirror answers their reads and nothing in it
// moves. So a run that asked the page nothing while nothing moved puts its timer to sleep, and
// the page host's notice of a change wakes both timers on their own phases: the page is followed
// as closely as by ticking on, without waking the player while the page is still.

namespace {

constexpr const char* kCoverName = "封面";
constexpr const char* kLikePicture = "红心";
constexpr const char* kLikedPicture = "红心已收藏";
constexpr int kLyricTickMs = 10;

}  // namespace

// A run that found the page as the run before it left it needs no successor until the page
// moves.
void Player::sleepIfNothingMoved(controls::Timer& timer, std::uint64_t before) {
    if (station_.hasHost() && station_.readStamp() == before) timer.sleep();
}

void Player::showChannel(const std::string& name) {
    state_.channel = name;
    channelNameLabel.setText(name);
}

void Player::takeCover(const std::string& address) {
    // Remembered before taking it: a picture that cannot be taken is not tried again until the
    // page shows another cover.
    state_.song.coverAddress = address;
    const StationPage::Bytes bytes = station_.coverPicture(address);
    // The old picture goes only once the new one shows: taking it runs the loop, and the window
    // may paint the cover meanwhile.
    const drawing::Image* old = images.imageNamed(kCoverName);
    state_.song.cover = images.loadImage(bytes, kCoverName);
    coverPicture.setImage(state_.song.cover);
    images.releaseImage(old);
}

void Player::clearLyrics() {
    lyricsView.clearLines();
    state_.song.lyrics.clear();
    lyricsView.relayout();
}

// Copies the page's channel, song facts and cover, and starts the lyrics; answers whether the
// song changed. What the footer's contract check needs is found along the way, each once.
bool Player::showSong(ContractHealth::Findings& found) {
    bool newSong = false;
    if (auto channel = station_.channelName()) showChannel(*channel);
    const auto title = station_.title();
    found.title = title.has_value();
    if (title) {
        // A new title is a new song: its lyrics are loaded afresh below. The emptied view is
        // shown empty at once, so that a song without lyrics does not show the last song's.
        if (*title != state_.song.title) {
            newSong = true;
            clearLyrics();
            // The last song's characters are rarely the next one's: an evening of songs would
            // otherwise keep the glyphs of thousands of characters.
            memoryTidy_.textReplaced();
        }
        state_.song.title = *title;
        titleLabel.setText(*title);
    }
    if (auto album = station_.album()) {
        state_.song.album = *album;
        albumLabel.setText(*album);
    }
    if (auto artist = station_.artist()) {
        state_.song.artist = *artist;
        artistLabel.setText(*artist);
    }
    if (auto address = station_.coverAddress()) {
        if (*address != state_.song.coverAddress && *address != defaultCoverAddress_ &&
            !page.busy()) {
            takeCover(*address);
        }
    }
    const std::optional<page::PageObject> lyrics = station_.lyricsList();
    found.lyrics = lyrics.has_value();
    if (state_.song.lyrics.empty()) {
        loadLyrics(lyrics.value_or(page::PageObject()));
        lyricTimer.setInterval(kLyricTickMs);
    }
    found.playLink = station_.hasPlayControl();
    lookForOffers(found, newSong);
    return newSong;
}

// What the footer's contract check needs, looked for when no song is shown.
void Player::lookForContract(ContractHealth::Findings& found) {
    found.title = station_.title().has_value();
    found.lyrics = station_.lyricsList().has_value();
    found.playLink = station_.hasPlayControl();
    lookForOffers(found, false);
}

// Whether the song is liked is read when the song changes or the page starts offering the like
// link; in between only a click changes it.
void Player::lookForOffers(ContractHealth::Findings& found, bool newSong) {
    found.like = station_.link(StationPage::Link::Like).has_value();
    found.trash = station_.link(StationPage::Link::Trash).has_value();
    const bool likeAppeared = found.like && !state_.offers.like;
    state_.offers = {found.like, found.trash};
    if (newSong || likeAppeared || (!found.like && state_.song.liked)) readLiked();
}

void Player::readLiked() {
    state_.song.liked = station_.liked().value_or(false);
    likeButton.setImage(images.imageNamed(state_.song.liked ? kLikedPicture : kLikePicture));
}

// The page is being loaded again, or its channel chosen again: what it shows meanwhile (its
// first channel) is nobody's choice, so the window goes on showing the song it showed. So from
// the loss on: the page host may have the page back before the next poll, with its facts still
// empty or its first channel's.
bool Player::replacingPage() const {
    return pageReload_.reloading() || keeper_.replacing();
}

// Nothing the user does or sees is in the middle of something: the music plays and the channel
// panel is closed and still. (PageReload itself waits for the user's input to rest.) The page
// may be loading: a service page fetches things at every song change.
bool Player::quietMoment() const {
    return state_.play == PlayState::Playing && state_.panel == PanelState::Closed;
}

// Once the page loaded again has settled, the user's channel is chosen on it the way it is after
// a crash (which waits for the page to be complete).
void Player::followReload() {
    if (!pageReload_.loadSettled(page.busy())) return;
    pageReload_.end();
    keeper_.notePageReloaded();
}

void Player::pollPage() {
    const std::uint64_t stamp = station_.readStamp();

    ContractHealth::Findings found;
    if (replacingPage()) {
        lookForContract(found);
    } else if (showSong(found) && quietMoment() && pageReload_.dueAtSongChange()) {
        // A browser that could not open the new page is being replaced: the channel is chosen
        // again once it is back, as after the reload.
        if (station_.reload()) pageReload_.begin();
    }
    followReload();
    // The entry plays after its two clicks, as a new page plays its first channel by itself: a
    // player the user paused, before the loss or since, pauses the page again.
    if (keeper_.follow(state_.channel) && state_.play == PlayState::Paused) syncPlayStateToPage();
    found.complete = !page.busy();
    found.document = station_.incarnation();
    contractHealth.observe(found);
    // While the page loads, a cover waits for time to pass, which no notice tells.
    if (!page.busy()) sleepIfNothingMoved(pollTimer, stamp);
}

void Player::loadLyrics(const page::PageObject& lyrics) {
    const page::PageObjectList lines = station_.linesOf(lyrics);
    if (lines.empty()) return;
    // Read in full first: each read runs the loop, and nobody may see half a song's lines.
    std::optional<std::vector<std::string>> texts = station_.lineTexts(lines);
    // A read the page did not answer leaves the view empty, so that the next poll reads the
    // lines again; taken as they are, the lines it could not read would stay blank for the whole
    // song.
    if (!texts) return;
    lyricsView.clearLines();
    for (const auto& text : *texts) lyricsView.addLine(text);
    state_.song.lyrics = std::move(*texts);
    lyricsView.relayout();
}

void Player::followLyrics() {
    const std::uint64_t stamp = station_.readStamp();
    if (!replacingPage()) {
        // 0 (no line marked) is ignored by the view, so the last marked line stays.
        const int before = lyricsView.currentLine();
        lyricsView.setCurrentLine(station_.currentLyricLine());
        if (lyricsView.currentLine() != before) memoryTidy_.textAdded();
    }
    sleepIfNothingMoved(lyricTimer, stamp);
}

void Player::wakeOnPageChanges() {
    page::cdp::PageHost* host = page.host();
    if (!host) return;
    host->setChangeListener([this] {
        pollTimer.wake();
        lyricTimer.wake();
    });
}

}  // namespace app
