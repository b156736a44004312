#pragma once

#include <string>
#include <string_view>

namespace app::contract {

// The queries by which the player finds what a station page shows and clicks what drives it (its
// page contract); no other part of the player writes a query. Class queries match when the class
// name contains the value; the element is the first match in document order.

inline constexpr const char* kBackground = "className=fm-bg-default";
inline constexpr const char* kChannelName = "className=channel-name";
// The song's facts are the texts of the first link inside these.
inline constexpr const char* kTitle = "className=fm-song-title";
inline constexpr const char* kAlbum = "className=fm-album-name";
inline constexpr const char* kArtist = "className=fm-artist-name";
// The cover's address is the src of the first picture inside it.
inline constexpr const char* kCover = "class=fm-album";
// One li per lyric line, in order; the current one has exactly kCurrentLineClass.
inline constexpr const char* kLyrics = "className=fm-lrc-main ui-lrc ui-lrc-vertical lrc";
inline constexpr const char* kCurrentLineClass = "ui-lrc-sentence ui-lrc-current";

// Links, clicked as the first link the query matches. kPlayLink also matches a link of class
// "play stop" that comes first.
inline constexpr const char* kResumeLink = "className=play stop";
inline constexpr const char* kPlayLink = "className=play";
inline constexpr const char* kNextLink = "title=下一首[→]";
inline constexpr const char* kListLink = "class=next-page has-click";
inline constexpr const char* kBackLink = "class=prev-page";

// Optional: a page without them still meets the contract. A click on the like link toggles
// whether the playing song is liked, and while it is, the link's class name contains
// kLikedClass; a click on the trash link bans the song from the station and goes on to the next.
inline constexpr const char* kLikeLink = "title=喜欢";
inline constexpr const char* kLikedClass = "liked";
inline constexpr const char* kTrashLink = "title=不再播放";

// Not the station's: the browser's own error page names its error here.
inline constexpr const char* kErrorCode = "className=error-code";

// The element whose picture is the cover at this address.
std::string coverPicture(std::string_view address);
// A scene is found by its whole inner text, a channel by its name with the one space the page
// puts on each side of it.
std::string sceneEntry(std::string_view name);
std::string channelEntry(std::string_view name);

}  // namespace app::contract
