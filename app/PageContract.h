#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "page/PageAutomation.h"

namespace app {

// The queries by which the player finds what a station page shows (its page contract), and the
// reads that more than one part of the player makes with them. Class queries match when the
// class name contains the value; the element is the first match in document order.
namespace contract {

inline constexpr const char* kBackground = "className=fm-bg-default";
inline constexpr const char* kChannelName = "className=channel-name";
inline constexpr const char* kTitle = "className=fm-song-title";
inline constexpr const char* kAlbum = "className=fm-album-name";
inline constexpr const char* kArtist = "className=fm-artist-name";
inline constexpr const char* kCover = "class=fm-album";
inline constexpr const char* kLyrics = "className=fm-lrc-main ui-lrc ui-lrc-vertical lrc";
inline constexpr const char* kCurrentLineClass = "ui-lrc-sentence ui-lrc-current";
inline constexpr const char* kPlayLink = "className=play";
inline constexpr const char* kNextLink = "title=下一首[→]";
inline constexpr const char* kListLink = "class=next-page has-click";
inline constexpr const char* kBackLink = "class=prev-page";

// The first element of the tag inside the element of the query.
std::optional<page::PageObject> firstInside(page::PageAutomation& page, std::string_view query,
                                            std::string_view tag);
// The text of the first link inside the element of the query.
std::optional<std::string> firstLinkText(page::PageAutomation& page, std::string_view query);
// The lyric lines of the page, in order; none when the page has no lyrics list.
page::PageObjectList lyricLines(page::PageAutomation& page);
// The lines of the lyrics list found by kLyrics, in order.
page::PageObjectList linesOf(page::PageAutomation& page, const page::PageObject& lyrics);

}  // namespace contract

}  // namespace app
