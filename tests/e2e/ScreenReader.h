#pragma once

#include <string>

#include "ScreenPicture.h"

struct _XDisplay;

namespace e2etest {

// Reads back what an X server shows, through a connection of its own, as any other client
// (a screenshot tool) would.
class ScreenReader {
public:
    explicit ScreenReader(const std::string& display);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The screen rectangle, clipped to the screen; empty when there is no connection.
    ScreenPicture grab(platform::Rect area);
    // How many top-level windows are mapped.
    int mappedWindows();

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace e2etest
