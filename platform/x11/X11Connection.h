#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One open display with what every window needs from it: the ARGB visual and its colormap,
// interned atoms, the window manager's abilities, and a trap for protocol errors. Xlib's default
// error handler ends the process; this one keeps errors from windows that vanish behind the
// program's back harmless, and a lost connection ends the program with one clear line.
class X11Connection {
public:
    static std::unique_ptr<X11Connection> open(std::string* error);
    // What runs when the connection is lost, before the program exits (Xlib lets no program
    // go on after that). One for the process, as Xlib's own handler is.
    static void setLostHandler(std::function<void()> handler);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    int screen() const { return screen_; }
    ::Window root() const { return root_; }
    Visual* visual() const { return visual_; }
    int depth() const { return depth_; }
    Colormap colormap() const { return colormap_; }

    Atom atom(const char* name);
    std::vector<long> cardinalProperty(::Window window, const char* name);
    void setUtf8Property(::Window window, const char* name, const std::string& value);
    bool windowManagerRunning();
    bool windowManagerSupports(const char* atomName);

    // Runs `requests` and tells whether the server answered any of them with an error.
    bool trapErrors(const std::function<void()>& requests);

    bool hasXFixes() const { return xfixesEventBase_ >= 0; }
    int xfixesEventBase() const { return xfixesEventBase_; }
    bool sharedMemoryUsable() const { return shmUsable_; }
    void refuseSharedMemory() { shmUsable_ = false; }

private:
    X11Connection() = default;

    Display* display_ = nullptr;
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    Colormap colormap_ = 0;
    bool ownColormap_ = false;
    int xfixesEventBase_ = -1;
    bool shmUsable_ = false;
    std::map<std::string, Atom> atoms_;
};

}  // namespace platform
