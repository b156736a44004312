#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace app {

// One player per profile. A player holds a lock on a file in the profile folder (flock, so the
// system lets go of it with the last process holding it, however that process ended), and the
// browsers it starts inherit it: the profile stays locked until the browser of a killed player
// has ended too, and a player started on its heels waits for that instead of opening the
// profile beside it. The file holds the process id of the player that took the lock.
//
// The browser's own lock (a link named SingletonLock, to "host-pid", made by a browser with a
// window) left by a browser that is gone is taken over; one whose browser runs makes the profile
// unusable.
class ProfileLock {
public:
    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(ProfileLock&& other) noexcept;
    ProfileLock& operator=(ProfileLock&& other) noexcept;

    // Locks the profile folder for this process. A lock whose player is gone (its browser still
    // ending) is waited for up to `wait`; one held by a running player is not waited for. Not
    // held() when the profile cannot be had, and problem() then says why in one line.
    static ProfileLock take(const std::string& profile, std::chrono::milliseconds wait);
    // The process id of the player holding the profile's lock, or of the one that took it when
    // only its browser holds it now; 0 when nobody holds it, -1 when a process that wrote no id
    // does.
    static pid_t holder(const std::string& profile);

    bool held() const { return fd_ >= 0; }
    // The lock's descriptor, for the browsers to inherit; -1 when not held.
    int fd() const { return fd_; }
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    std::string problem_;
};

}  // namespace app
