#include "app/desktop/WaitingCommands.h"

#include <utility>

namespace app {

WaitingCommands::WaitingCommands(SessionBus& session) : session_(session) {
    followUp_ = session_.afterMessages([this] { run(); });
}

WaitingCommands::~WaitingCommands() {
    session_.forget(followUp_);
}

bool WaitingCommands::add(std::function<void()> command) {
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back(std::move(command));
    return true;
}

void WaitingCommands::run() {
    // A command that runs the loop may bring more commands; the outer call runs them in order.
    if (running_) return;
    running_ = true;
    while (!waiting_.empty()) {
        const std::function<void()> command = std::move(waiting_.front());
        waiting_.pop_front();
        if (command) command();
    }
    running_ = false;
}

int WaitingCommands::refuse(sd_bus_error* error) {
    return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED,
                            "too many commands are waiting; try again later");
}

}  // namespace app
