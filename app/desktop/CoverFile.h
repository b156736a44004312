#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace app {

// The cover picture as a file that other programs of the desktop (a sound menu, a lock screen)
// can read through the file: address the player hands them. It lives in a folder of the user's
// runtime directory that only the user may enter, and only the user may read it.
//
// Every cover gets a file of its own name, because readers keep a picture by its address; the
// file before it is removed, and so is the last one when the object goes. Files left behind by
// a player that did not end cleanly are removed once their process is gone.
class CoverFile {
public:
    // `runtimeDirectory`: the user's runtime directory ($XDG_RUNTIME_DIR); empty: there is none,
    // and no cover is ever written.
    explicit CoverFile(std::string runtimeDirectory);
    ~CoverFile();
    CoverFile(const CoverFile&) = delete;
    CoverFile& operator=(const CoverFile&) = delete;

    // The runtime directory the environment names, or empty.
    static std::string userRuntimeDirectory();

    // Writes the picture (PNG bytes) and answers its file: address; empty when the picture is
    // empty or cannot be written (no runtime directory, a read-only one, a folder that someone
    // else owns or that others may enter). The previous file is removed in any case.
    std::string write(std::span<const std::uint8_t> png);

private:
    // The folder's descriptor, made and checked on first use (and tried again on the next
    // write while it is unusable); -1 when it is unusable.
    int openFolder();
    void removeCurrent();
    void removeAbandoned();

    std::string runtimeDirectory_;
    std::string folderPath_;
    int folderFd_ = -1;
    std::string currentName_;
    std::uint64_t written_ = 0;
};

}  // namespace app
