#pragma once

#include <systemd/sd-bus.h>

#include <cstdarg>
#include <string>

namespace testbus {

// Calls a method and gives the error's name, or empty when it succeeded. The answer goes to
// `reply` when one is asked for.
inline std::string callErrorV(sd_bus* bus, const char* destination, const char* path,
                              const char* interface, const char* member, sd_bus_message** reply,
                              const char* signature, va_list args) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
    if (*signature) sd_bus_message_appendv(call, signature, args);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call(bus, call, 0, &error, reply);
    sd_bus_message_unref(call);
    std::string name = r < 0 ? (error.name ? error.name : "?") : "";
    sd_bus_error_free(&error);
    return name;
}

inline std::string callError(sd_bus* bus, const char* destination, const char* path,
                             const char* interface, const char* member, sd_bus_message** reply,
                             const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    std::string name =
        callErrorV(bus, destination, path, interface, member, reply, signature, args);
    va_end(args);
    return name;
}

}  // namespace testbus
