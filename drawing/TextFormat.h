#pragma once

namespace drawing {

// How text sits in its layout rectangle: flags, horizontal and vertical alignment and trimming.
// A format that was never created (or was released) has a null handle; text routines given a null
// format use the defaults (flags 0, near / near, character trimming).
class TextFormat {
public:
    enum Flags : int {
        MeasureTrailingSpaces = 0x800,  // trailing spaces count for size and alignment
        NoWrap = 0x1000,                // lines break only at line breaks in the text
        NoClip = 0x4000,                // text may spill out of the layout rectangle
    };
    enum Align : int { Near = 0, Center = 1, Far = 2 };
    enum Trimming : int {
        TrimNone = 0,
        TrimCharacter = 1,
        TrimWord = 2,
        TrimEllipsisCharacter = 3,
        TrimEllipsisWord = 4,
        TrimEllipsisPath = 5,
    };

    TextFormat() = default;
    ~TextFormat() { release(); }

    // Releases, then creates the format with the flags and the defaults. The language argument is
    // accepted for the callers' sake; text is always laid out as Simplified Chinese.
    const TextFormat* create(int flags = 0, int language = 0);
    const TextFormat* handle() const { return created_ ? this : nullptr; }

    void setFlags(int flags) { flags_ = flags; }
    int flags() const { return flags_; }
    // Values outside 0..2 are kept, and laid out as Near.
    void setAlign(int align) { align_ = align; }
    int align() const { return align_; }
    void setLineAlign(int align) { lineAlign_ = align; }
    int lineAlign() const { return lineAlign_; }
    void setTrimming(int trimming) { trimming_ = trimming; }
    int trimming() const { return trimming_; }

    void release();

private:
    bool created_ = false;
    int flags_ = 0;
    int align_ = Near;
    int lineAlign_ = Near;
    int trimming_ = TrimCharacter;
};

}  // namespace drawing
