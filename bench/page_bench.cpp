// What the player's page polling costs, in time and protocol round trips, on a page of 2,000
// elements: answered from the mirror while the page is unchanged, and from the page after each
// change. BM_PollingCpu runs the player's polling pattern for a minute (LANQI_BENCH_SECONDS to
// change it) and reports the CPU the browser and the page layer spend on it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "page/PageAutomation.h"
#include "page/cdp/PageHost.h"
#include "platform/EventLoop.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using page::PageObjectList;

namespace {

struct Bench {
    platform::EventLoop loop;
    page::cdp::PageHost host{loop};
    PageAutomation page{loop};
    bool ok = false;

    Bench() {
        ok = host.start();
        if (ok) page.attach(&host);
    }
    void open(const std::string& query = "") {
        page.navigate(std::string("file://") + LANQI_SOURCE_DIR +
                      "/tests/fixtures/pages/bench.html" + query);
        page.waitUntilComplete(10000);
        loop.runFor(300ms);
        page.clearCache();
    }
    // Changes the page and waits until its agent has reported it; not part of what is timed.
    void change() {
        static int n = 0;
        auto before = host.pageGeneration();
        page.runScript("document.getElementById('filler').firstChild.setAttribute('data-n', '" +
                       std::to_string(++n) + "')");
        loop.runFor(200ms, [&] { return host.pageGeneration() != before; });
        loop.runFor(2ms);
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

// The player's pollPage: five lookups, the channel name, three first-a texts, one first-img src.
std::string pollPage(PageAutomation& page) {
    std::string out;
    PageObject el;
    if (page.findElement("className=channel-name", el)) out += page.innerText(el);
    for (const char* q :
         {"className=fm-song-title", "className=fm-album-name", "className=fm-artist-name"}) {
        PageObjectList inner;
        if (page.findElement(q, el) && page.getElementsByTagName(el, "a", &inner))
            out += page.innerText(inner[0]);
    }
    PageObjectList imgs;
    if (page.findElement("class=fm-album", el) && page.getElementsByTagName(el, "img", &imgs))
        out += page.src(imgs[0]);
    return out;
}

// The player's followLyrics: the 1-based position of the current line, 0 when none.
int followLyrics(PageAutomation& page) {
    PageObject lrc;
    page.findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", lrc);
    PageObjectList lines;
    int n = page.getElementsByTagName(lrc, "li", &lines);
    for (int i = 0; i < n; ++i) {
        if (page.attribute(lines[i], "className") == "ui-lrc-sentence ui-lrc-current") return i + 1;
    }
    return 0;
}

template <typename Work>
void measure(benchmark::State& state, bool changing, Work work) {
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError(("no browser: " + b.host.error()).c_str());
        return;
    }
    b.open();
    work(b.page);  // warm the tag cache, as the player's first poll does
    std::vector<double> micros;
    std::uint64_t roundTrips = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            b.change();
            state.ResumeTiming();
        }
        auto rt = b.host.roundTrips();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work(b.page));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        roundTrips += b.host.roundTrips() - rt;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(roundTrips), benchmark::Counter::kAvgIterations);
}

void BM_TrivialRoundTrip(benchmark::State& state) {
    measure(state, false, [](PageAutomation& page) {
        return page.host()->rawCall("Runtime.evaluate", {{"expression", "0"}}).ok;
    });
}

void BM_FindElementClass(benchmark::State& state) {
    measure(state, state.range(0) != 0, [](PageAutomation& page) {
        PageObject el;
        return page.findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", el);
    });
}

void BM_PollPage(benchmark::State& state) {
    measure(state, state.range(0) != 0, pollPage);
}

void BM_FollowLyrics(benchmark::State& state) {
    measure(state, state.range(0) != 0, followLyrics);
}

BENCHMARK(BM_TrivialRoundTrip)->Iterations(2000);
BENCHMARK(BM_FindElementClass)->ArgName("changing")->Arg(0)->Arg(1)->Iterations(300);
BENCHMARK(BM_PollPage)->ArgName("changing")->Arg(0)->Arg(1)->Iterations(300);
BENCHMARK(BM_FollowLyrics)->ArgName("changing")->Arg(0)->Arg(1)->Iterations(300);

// ---- a minute of the player's polling ----------------------------------------------------------

// CPU seconds of every process in the browser's process group.
double groupCpuSeconds(int pgid) {
    double ticks = 0;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::vector<std::string> f;
            for (std::string x; rest >> x && f.size() < 13;) f.push_back(x);
            // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt
            // cmajflt utime stime.
            if (f.size() < 13 || std::atoi(f[2].c_str()) != pgid) continue;
            ticks += std::atof(f[11].c_str()) + std::atof(f[12].c_str());
        }
        closedir(dir);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long long wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void BM_PollingCpu(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError(("no browser: " + b.host.error()).c_str());
        return;
    }
    const char* env = std::getenv("LANQI_BENCH_SECONDS");
    const auto seconds = std::chrono::seconds(env ? std::max(1, std::atoi(env)) : 60);
    for (auto _ : state) {
        b.open("?lyrics");
        pollPage(b.page);
        followLyrics(b.page);

        // The same page, not polled.
        double browser0 = groupCpuSeconds(b.host.browserPid());
        double self0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        b.loop.runFor(seconds);
        double browserIdle = groupCpuSeconds(b.host.browserPid()) - browser0;
        double selfIdle = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - self0;

        // Polled as the player polls it.
        double pageLayer = 0;
        std::vector<std::pair<long long, int>> answers;  // when, which line
        auto poll = b.loop.addTimer(100ms, [&] {
            double t = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            benchmark::DoNotOptimize(pollPage(b.page));
            pageLayer += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t;
        });
        auto lyrics = b.loop.addTimer(10ms, [&] {
            double t = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            int line = followLyrics(b.page);
            pageLayer += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t;
            answers.emplace_back(wallMs(), line - 1);
        });
        auto rt = b.host.roundTrips();
        browser0 = groupCpuSeconds(b.host.browserPid());
        self0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        b.loop.runFor(seconds);
        double browserPolled = groupCpuSeconds(b.host.browserPid()) - browser0;
        double selfPolled = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - self0;
        auto roundTrips = b.host.roundTrips() - rt;
        b.loop.killTimer(poll);
        b.loop.killTimer(lyrics);

        // How far behind the page an answer was: the time since the page moved past it.
        auto changes = nlohmann::json::parse(
            b.page.evaluateScript("JSON.stringify(window.changes)"), nullptr, false);
        long long worst = 0;
        if (changes.is_array()) {
            for (const auto& [when, line] : answers) {
                for (const auto& c : changes) {
                    long long at = c[1].get<long long>();
                    if (at <= when && at > when - 5000 && c[0].get<int>() != line) {
                        // The page showed line c[0] since `at`, the answer still said another:
                        // stale unless a later change brought it back (never, lines only advance).
                        bool later = false;
                        for (const auto& d : changes) {
                            if (d[1].get<long long>() > at && d[1].get<long long>() <= when)
                                later = true;
                        }
                        if (!later) worst = std::max(worst, when - at);
                    }
                }
            }
        }
        const double s = static_cast<double>(seconds.count());
        state.counters["browser_idle_pct"] = 100 * browserIdle / s;
        state.counters["browser_polled_pct"] = 100 * browserPolled / s;
        state.counters["browser_added_pct"] = 100 * (browserPolled - browserIdle) / s;
        state.counters["page_layer_pct"] = 100 * pageLayer / s;
        state.counters["player_process_added_pct"] = 100 * (selfPolled - selfIdle) / s;
        state.counters["round_trips_per_s"] = static_cast<double>(roundTrips) / s;
        state.counters["polls"] = static_cast<double>(answers.size());
        state.counters["max_staleness_ms"] = static_cast<double>(worst);
    }
}

BENCHMARK(BM_PollingCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
