#pragma once

#include <exception>
#include <utility>

namespace page::cdp {

// Messages from the browser are read with the JSON library, which throws on a value of an
// unexpected type. Nothing may leave the page layer by an exception: every entry point runs its
// work through this, which turns one into the entry point's failed result, made by `failed` from
// the exception.
template <typename Work, typename Failed>
auto guarded(Work&& work, Failed&& failed) -> decltype(work()) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception& e) {
        return std::forward<Failed>(failed)(e);
    }
}

}  // namespace page::cdp
