/*
 * Keeps a list of named window classes, each tied to one of two message procedures. The
 * constructor registers the three built-in classes, and registerClass refuses duplicate names.
 * createWindow looks the class up, makes a platform window and installs a handler that forwards
 * every message to the class's procedure. It then gives the window the class cursor.
 */
#include "framework/WindowClasses.h"

#include <algorithm>

namespace framework {

using namespace platform::msg;

namespace {
constexpr std::uintptr_t kEscapeKey = 27;
}  // namespace

WindowClasses::WindowClasses(platform::WindowSystem& windows) : windows_(windows) {
    registerClass(kComboBox, Procedure::Default);
    registerClass(kMenu, Procedure::Menu);
    registerClass(kDialogBox, Procedure::Default);
}

bool WindowClasses::registerClass(const std::string& name, Procedure procedure) {
    // An empty name is stored as kUnnamed, so a second unnamed registration is refused like any
    // other duplicate.
    const std::string actual = name.empty() ? kUnnamed : name;
    if (find(actual)) return false;
    classes_.push_back({actual, procedure});
    return true;
}

const WindowClasses::WindowClass* WindowClasses::find(const std::string& name) const {
    auto it = std::find_if(classes_.begin(), classes_.end(),
                           [&](const WindowClass& c) { return c.name == name; });
    // The pointer points into classes_, and a later registerClass may reallocate the vector and
    // leave it dangling.
    return it == classes_.end() ? nullptr : &*it;
}

platform::WindowId WindowClasses::createWindow(const std::string& className, platform::Rect bounds,
                                               const std::string& title,
                                               platform::WindowKind kind) {
    const WindowClass* windowClass = find(className);
    // An unknown class name returns 0 before any platform window is made.
    if (!windowClass) return 0;
    platform::WindowId window = windows_.createWindow(kind, bounds, title);
    if (!window) return 0;
    // The handler captures the WindowSystem pointer and a copy of the procedure, not windowClass.
    // It therefore stays valid when classes_ grows.
    platform::WindowSystem* windows = &windows_;
    const Procedure procedure = windowClass->procedure;
    windows_.setMessageHandler(window, [windows, procedure](platform::WindowId w, std::uint32_t msg,
                                                            std::uintptr_t wParam,
                                                            std::intptr_t lParam) {
        return procedure == Procedure::Menu ? menuProcedure(*windows, w, msg, wParam, lParam)
                                            : defaultProcedure(*windows, w, msg, wParam, lParam);
    });
    // The cursor comes from the class's cursorKind, which is the arrow unless changed.
    windows_.setWindowCursor(window, windows_.standardCursor(windowClass->cursorKind));
    return window;
}

std::intptr_t WindowClasses::defaultProcedure(platform::WindowSystem& windows,
                                              platform::WindowId window, std::uint32_t msg,
                                              std::uintptr_t wParam, std::intptr_t lParam) {
    if (msg == WM_CLOSE) {
        windows.destroyWindow(window);
        return 0;
    }
    return windows.defaultHandling(window, msg, wParam, lParam);
}

std::intptr_t WindowClasses::menuProcedure(platform::WindowSystem& windows,
                                           platform::WindowId window, std::uint32_t msg,
                                           std::uintptr_t wParam, std::intptr_t lParam) {
    // A menu also goes away when it loses focus or gets Escape; each of these destroys it and
    // returns 0 without default handling.
    if (msg == WM_CLOSE || msg == WM_KILLFOCUS || (msg == WM_KEYDOWN && wParam == kEscapeKey)) {
        windows.destroyWindow(window);
        return 0;
    }
    return windows.defaultHandling(window, msg, wParam, lParam);
}

}  // namespace framework
