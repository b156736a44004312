/*
 * Keeps copies of image bytes beside their decoded images, hands out pointers to the images, and
 * releases entries by pointer, by name or all at once. Entries are held through unique_ptr, so an
 * Image pointer stays valid while other entries come and go, until its own entry is released. A
 * file-wide counter totals the sizes of all entries in every store: loadImage adds to it and
 * erase, the only removal path, subtracts.
 */
#include "framework/ImageStore.h"

#include <algorithm>
#include <new>

namespace framework {

namespace {
std::size_t bytesHeld = 0;
}  // namespace

int pictureScaleFor(double windowScale) {
    // Any scale above 1 selects double-resolution pictures; e.g. 1.25 gives 2, while 1 gives 1.
    return windowScale > 1 ? 2 : 1;
}

std::size_t ImageStore::bytesHeldByAll() {
    return bytesHeld;
}

const drawing::Image* ImageStore::loadImage(std::span<const std::uint8_t> bytes,
                                            const std::string& name, int pictureScale) {
    auto entry = std::make_unique<Entry>();
    // A copy that cannot be made (no memory) leaves the entry with a null image, as undecodable
    // bytes do.
    try {
        entry->bytes = std::make_shared<const drawing::PackedBytes>(bytes);
    } catch (const std::bad_alloc&) {
    }
    // An entry is stored, counted and returned even when decoding fails, so callers need to check
    // the image.
    if (entry->bytes) entry->image = drawing::Image::decode(entry->bytes);
    entry->image.setPictureScale(pictureScale);
    entry->name = name;
    bytesHeld += entry->size();
    entries_.push_back(std::move(entry));
    return &entries_.back()->image;
}

void ImageStore::releaseImage(const drawing::Image* image) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [image](const auto& e) { return &e->image == image; });
    // A pointer the store does not hold is ignored.
    if (it != entries_.end()) erase(it);
}

void ImageStore::releaseImageNamed(const std::string& name) {
    if (name.empty()) return;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&name](const auto& e) { return e->name == name; });
    // Only the first entry with that name is released; duplicates stay.
    if (it != entries_.end()) erase(it);
}

void ImageStore::releaseAll() {
    while (!entries_.empty()) erase(entries_.end() - 1);
}

void ImageStore::erase(std::vector<std::unique_ptr<Entry>>::iterator it) {
    bytesHeld -= (*it)->size();
    entries_.erase(it);
}

std::vector<std::uint8_t> ImageStore::bytesOfImage(const drawing::Image* image) const {
    for (const auto& e : entries_) {
        if (&e->image == image) return e->copy();
    }
    return {};
}

std::vector<std::uint8_t> ImageStore::bytesNamed(const std::string& name) const {
    for (const auto& e : entries_) {
        if (e->name == name) return e->copy();
    }
    return {};
}

const drawing::Image* ImageStore::imageNamed(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (const auto& e : entries_) {
        if (e->name == name) return &e->image;
    }
    return nullptr;
}

}  // namespace framework
