#pragma once

#include <string>
#include <vector>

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

    // A mapped top-level window, with the process its client names as its own (_NET_WM_PID; 0
    // when it names none) and its title.
    struct Window {
        unsigned long id = 0;
        int pid = 0;
        std::string title;
    };
    std::vector<Window> windows();
    // Asks the window's client to close it, as a window manager does when the user closes it.
    void askToClose(unsigned long window);

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace e2etest
