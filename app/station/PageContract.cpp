/*
 * Builds the contract queries that take a value; a channel's query keeps the one space the page
 * sets on each side of its name.
 */
#include "app/station/PageContract.h"

namespace app::contract {

std::string coverPicture(std::string_view address) {
    return "src=" + std::string(address);
}

std::string sceneEntry(std::string_view name) {
    return "innerText=" + std::string(name);
}

std::string channelEntry(std::string_view name) {
    return "innerText= " + std::string(name) + " ";
}

}  // namespace app::contract
