#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drawing/Image.h"

namespace framework {

// The program's own pictures are drawn at their size (picture scale 1) and at twice it (2), for
// screens of twice the density. The one of the two to draw on a window of the scale: twice for
// any scale above 1, since shrunk to 1.5 or enlarged to 3 it stays sharper than the other
// enlarged.
int pictureScaleFor(double windowScale);

// Pictures decoded from bytes in memory, kept with the bytes they came from and an optional name,
// and released together. Controls only borrow the images: a pointer stays valid until the image
// is released through the store (or the store goes). The images share the bytes, so a user that
// keeps what it drew may let go of an image's pixels (drawing::Image::releasePixels).
//
// Lookups distinguish three answers: nullptr (the "-1" of a missing or empty name), an image
// whose isNull() is true (the entry of bytes that did not decode), and a real image.
// User-interface thread only.
class ImageStore {
public:
    ImageStore() = default;
    ~ImageStore() { releaseAll(); }
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Keeps a copy of the bytes (deflated for an uncompressed picture), decodes an image from
    // them and appends the entry, also when decoding failed (the entry's image is then null).
    // `pictureScale`: the picture's pixels to one pixel of the layout (drawing::Image). Never
    // answers nullptr.
    const drawing::Image* loadImage(std::span<const std::uint8_t> bytes,
                                    const std::string& name = {}, int pictureScale = 1);
    // Removes the first entry with the image; an image the store does not hold does nothing.
    void releaseImage(const drawing::Image* image);
    // Removes the first entry with the name; an empty name does nothing.
    void releaseImageNamed(const std::string& name);
    void releaseAll();

    // The bytes of the first entry with the image or the name; empty when there is none.
    std::vector<std::uint8_t> bytesOfImage(const drawing::Image* image) const;
    std::vector<std::uint8_t> bytesNamed(const std::string& name) const;
    // The image of the first entry with the name; nullptr when there is none or the name is
    // empty.
    const drawing::Image* imageNamed(const std::string& name) const;

    std::size_t size() const { return entries_.size(); }

    // The picture bytes all stores of the process hold (as kept, deflated or not), for accounting where memory goes.
    static std::size_t bytesHeldByAll();

private:
    struct Entry {
        // Null when no memory could be had for the copy.
        std::shared_ptr<const drawing::PackedBytes> bytes;
        drawing::Image image;
        std::string name;

        std::size_t size() const { return bytes ? bytes->heldBytes() : 0; }
        std::vector<std::uint8_t> copy() const {
            return bytes ? bytes->unpack() : std::vector<std::uint8_t>{};
        }
    };

    // Entries live on the heap so that the images handed out do not move when others come and go.
    std::vector<std::unique_ptr<Entry>> entries_;
    void erase(std::vector<std::unique_ptr<Entry>>::iterator it);
};

}  // namespace framework
