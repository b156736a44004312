#pragma once

#include <systemd/sd-bus.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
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

// Reads the array of strings the message stands at, its elements joined by `separator`.
inline std::string readJoined(sd_bus_message* m, const char* separator) {
    char** values = nullptr;
    sd_bus_message_read_strv(m, &values);
    std::string joined;
    for (char** value = values; value && *value; ++value) {
        joined += (joined.empty() ? "" : separator) + std::string(*value);
        free(*value);
    }
    free(values);
    return joined;
}

// The value of the variant the message stands at, as text: "b:true", "s:岚栖FM", "i:-1", "d:1"
// (the whole part only); for other types only their signature and a colon ("as:"), the value
// skipped.
inline std::string variantText(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v') return "?";
    const std::string signature = contents;
    sd_bus_message_enter_container(m, 'v', contents);
    std::string text = signature + ":";
    if (signature == "b") {
        int value = 0;
        sd_bus_message_read(m, "b", &value);
        text += value ? "true" : "false";
    } else if (signature == "s") {
        const char* value = nullptr;
        sd_bus_message_read(m, "s", &value);
        text += value;
    } else if (signature == "i") {
        std::int32_t value = 0;
        sd_bus_message_read(m, "i", &value);
        text += std::to_string(value);
    } else if (signature == "d") {
        double value = 0;
        sd_bus_message_read(m, "d", &value);
        text += std::to_string(static_cast<int>(value));
    } else {
        sd_bus_message_skip(m, contents);
    }
    sd_bus_message_exit_container(m);
    return text;
}

}  // namespace testbus
