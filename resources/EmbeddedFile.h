#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// The bytes of a file of resources/pictures, or of the program's icon, compiled into the program,
// by its file name ("sprites.png"); an empty span for a name that is not there. The bytes live as
// long as the program.
std::span<const std::uint8_t> embeddedFile(std::string_view name);

}  // namespace resources
