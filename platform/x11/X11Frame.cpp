#include "platform/x11/X11Frame.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <new>

#include "platform/x11/X11Connection.h"

namespace platform {

X11Frame::X11Frame(X11Connection& x, Visual* visual, int depth, int width, int height, bool tryShm)
    : x_(x), width_(width), height_(height) {
    if (tryShm) makeShared(visual, depth);
    if (!image_) {
        std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        auto* plain = new (std::nothrow) std::uint8_t[bytes]();
        if (!plain) return;
        memory_ = std::shared_ptr<void>(plain,
                                        [](void* p) { delete[] static_cast<std::uint8_t*>(p); });
        image_ = XCreateImage(x.display(), visual, depth, ZPixmap, 0,
                              static_cast<char*>(memory_.get()), width, height, 32, 0);
    }
}

X11Frame::~X11Frame() {
    if (!image_) return;
    if (shared_) {
        // The server must be done with the segment before it goes; our side of it stays
        // mapped while a picture drawn in it is still held.
        XShmDetach(x_.display(), &shmInfo_);
        XSync(x_.display(), False);
    }
    image_->data = nullptr;  // the memory is ours (memory_), not Xlib's
    XDestroyImage(image_);
}

bool X11Frame::inFlight() const {
    return inFlight_ &&
           static_cast<long>(LastKnownRequestProcessed(x_.display()) - putSerial_) < 0;
}

void X11Frame::waitUntilServerIsDone() {
    if (inFlight()) XSync(x_.display(), False);
    inFlight_ = false;
}

void X11Frame::put(Drawable target, GC gc, Rect area) {
    // A small area travels in the request itself, copied out at once: it leaves nothing in
    // flight, so its completion does not wake the loop a second time for every frame of a
    // small animation.
    const bool small = static_cast<long long>(area.width) * area.height * 4 <= kSmallPutBytes;
    if (shared_ && !small) {
        putSerial_ = NextRequest(x_.display());
        XShmPutImage(x_.display(), target, gc, image_, area.x, area.y, area.x, area.y, area.width,
                     area.height, True);
        inFlight_ = true;
    } else {
        XPutImage(x_.display(), target, gc, image_, area.x, area.y, area.x, area.y, area.width,
                  area.height);
    }
}

void X11Frame::makeShared(Visual* visual, int depth) {
    XImage* image = XShmCreateImage(x_.display(), visual, depth, ZPixmap, nullptr, &shmInfo_,
                                    width_, height_);
    if (!image) return;
    shmInfo_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height_,
                            IPC_CREAT | 0600);
    if (shmInfo_.shmid < 0) {
        XDestroyImage(image);
        return;
    }
    shmInfo_.shmaddr = image->data = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
    // Marked for removal at once: the segment lives until both sides detach, and never
    // outlives the process.
    shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
    if (shmInfo_.shmaddr == reinterpret_cast<char*>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    memory_ = std::shared_ptr<void>(shmInfo_.shmaddr, [](void* p) { shmdt(p); });
    shmInfo_.readOnly = True;
    // Attaching fails with BadAccess when the server lives in another IPC namespace; the
    // connection's error trap turns that into a plain failure.
    bool attached = x_.trapErrors([&] {
        XShmAttach(x_.display(), &shmInfo_);
        XSync(x_.display(), False);
    });
    if (!attached) {
        memory_.reset();
        image->data = nullptr;
        XDestroyImage(image);
        x_.refuseSharedMemory();
        return;
    }
    image_ = image;
    shared_ = true;
}

}  // namespace platform
