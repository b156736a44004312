#include "framework/FrameworkContext.h"

#include <chrono>
#include <cmath>
#include <random>

#include "framework/Control.h"
#include "framework/OsVersion.h"

namespace framework {

namespace {
FrameworkContext* currentContext = nullptr;

ControlId randomSeed() {
    std::random_device device;
    std::seed_seq seq{
        static_cast<std::uint64_t>(device()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::mt19937 generator(seq);
    std::uniform_int_distribution<ControlId> pick(FrameworkContext::kMinIdSeed,
                                                  FrameworkContext::kMaxIdSeed);
    return pick(generator);
}
}  // namespace

FrameworkContext::FrameworkContext(platform::WindowSystem& windows)
    : FrameworkContext(windows, Options{}) {}

// Start-up in the order the rest of the framework relies on: empty state first, then the OS
// version, the id counter, the window classes and the default style.
FrameworkContext::FrameworkContext(platform::WindowSystem& windows, Options options)
    : scale_(std::isfinite(options.scale) && options.scale > 0 ? options.scale : 1),
      scaled_(scale_ == 1 ? nullptr
                          : std::make_unique<platform::ScaledWindowSystem>(windows, scale_)),
      windows_(scaled_ ? *scaled_ : windows),
      previous_(currentContext),
      osVersionCode_(framework::osVersionCode(options.osVersionText)),
      idSeed_(options.idSeed ? *options.idSeed : randomSeed()),
      idCounter_(idSeed_),
      windowClasses_(windows_) {
    currentContext = this;
}

FrameworkContext::~FrameworkContext() {
    // Owners are told one by one: unregistering may touch other records (the parent's child
    // list), so the table is walked from the end while it shrinks.
    while (!registry_.empty()) {
        ControlRecord* record = registry_.records().back().get();
        const ControlId id = record->id;
        if (Control* owner = record->owner) {
            owner->unregisterControl();
            // The object may outlive this context; it must not reach back into it.
            if (owner->context_ == this) owner->context_ = nullptr;
        }
        registry_.remove(id);
    }
    if (tip_) tip_->closeTip();
    tip_.reset();
    if (currentContext == this) currentContext = previous_;
}

FrameworkContext* FrameworkContext::current() {
    return currentContext;
}

void FrameworkContext::setTip(std::unique_ptr<TipService> tip) {
    if (tip_) tip_->closeTip();
    tip_ = std::move(tip);
}

}  // namespace framework
