/*
 * Routing that every backend shares: sendMessage asks the backend's handlerOf for the window's
 * handler and falls back to defaultHandling, and postMessage defers a send through the loop's
 * thread-safe post. openWindowSystem picks the backend.
 */
#include "platform/WindowSystem.h"

#include <cstdlib>

#include "platform/offscreen/OffscreenWindowSystem.h"
#include "platform/x11/X11WindowSystem.h"

namespace platform {

std::intptr_t WindowSystem::sendMessage(WindowId window, std::uint32_t msg, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    MessageHandler* handler = handlerOf(window);
    if (handler && *handler) {
        // A copy: the handler may replace itself or destroy the window while it runs.
        MessageHandler call = *handler;
        return call(window, msg, wParam, lParam);
    }
    // With no handler, or an empty one, only an existing window gets the default handling.
    return exists(window) ? defaultHandling(window, msg, wParam, lParam) : 0;
}

std::intptr_t WindowSystem::defaultHandling(WindowId window, std::uint32_t msg,
                                            std::uintptr_t wParam, std::intptr_t) {
    if (!exists(window)) return 0;
    switch (msg) {
        case msg::WM_CLOSE:
            destroyWindow(window);
            return 0;
        case msg::WM_NCLBUTTONDOWN:
            if (wParam == msg::HTCAPTION) beginMove(window);
            return 0;
        case msg::WM_SYSCOMMAND:
            // The low four bits of a system command are masked off, so 0xF022 still minimises.
            if ((wParam & 0xFFF0) == msg::SC_MINIMIZE) minimise(window);
            if ((wParam & 0xFFF0) == msg::SC_RESTORE) restore(window);
            return 0;
        default:
            return 0;
    }
}

void WindowSystem::postMessage(WindowId window, std::uint32_t msg, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    // The task holds this object, so the object must outlive the task. The window is checked again
    // when the task runs because it may have been destroyed in the meantime.
    loop().post([this, window, msg, wParam, lParam] {
        if (exists(window)) sendMessage(window, msg, wParam, lParam);
    });
}

std::unique_ptr<WindowSystem> openWindowSystem(EventLoop& loop, bool offscreen,
                                               std::string* error) {
    if (offscreen) return std::make_unique<OffscreenWindowSystem>(loop);
    // The X11 result is passed on as it is, null included.
    auto x11 = X11WindowSystem::open(loop, error);
    return x11;
}

}  // namespace platform
