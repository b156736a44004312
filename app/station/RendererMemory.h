#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace app {

// The private memory (what the process alone holds, in bytes) of the renderer that shows the
// page: of the browser's descendants that render pages (not its own interface or extensions),
// the largest, since a spare renderer the browser keeps ready holds little. Nothing when the
// browser has no such renderer or /proc cannot be read.
std::optional<std::uint64_t> pageRendererPrivateBytes(pid_t browser);

}  // namespace app
