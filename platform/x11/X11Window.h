#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "platform/x11/X11Frame.h"
#include "platform/x11/X11WindowSystem.h"

namespace platform {

// What the backend knows of one of its windows; shared by the files the backend is written in.
struct X11WindowSystem::Window {
    ::Window xid = 0;
    WindowKind kind = WindowKind::TopLevel;
    Rect bounds;
    bool mapped = false;
    bool visibleWanted = false;
    bool minimised = false;
    GC gc = nullptr;
    MessageHandler handler;
    // Keeps the last presented picture: nothing else does without a compositing manager, and
    // the server asks for it again on every Expose (after mapping, after being uncovered).
    std::unique_ptr<X11Frame> frame;
    // Whether `frame` holds that picture, rather than a buffer being drawn or not yet drawn.
    bool framePresented = false;
    // Whether `frame` holds what was last drawn into it through frameBuffer, untouched since.
    bool bufferLent = false;
};

}  // namespace platform
