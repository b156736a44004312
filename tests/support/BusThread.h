#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testbus {

// A connection of the test's own to its session bus, served on a thread of its own for as long as
// the object lives: a desktop's program (a panel, a notification server) that the code under test
// speaks to. `setUp` runs on that thread first and adds its objects, names and matches; the
// constructor returns once it ran. Then the connection's messages are handled there, and
// `eachTurn`, when given, runs between its waits (at least every 10 ms).
class BusThread {
public:
    explicit BusThread(std::function<void(sd_bus*)> setUp,
                       std::function<void(sd_bus*)> eachTurn = {}) {
        thread_ = std::thread([this, setUp = std::move(setUp), eachTurn = std::move(eachTurn)] {
            sd_bus* bus = nullptr;
            sd_bus_open_user(&bus);
            setUp(bus);
            ready_ = true;
            while (!stop_) {
                if (eachTurn) eachTurn(bus);
                while (sd_bus_process(bus, nullptr) > 0) {
                }
                sd_bus_wait(bus, 10'000);
            }
            sd_bus_flush_close_unref(bus);
        });
        while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BusThread() {
        stop_ = true;
        thread_.join();
    }
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

private:
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testbus
