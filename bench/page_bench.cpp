// What the player's page polling costs, in time and protocol round trips, on a page of 2,000
// elements: answered from the mirror while the page is unchanged, and after a change the player
// does not read. BM_StationPolling runs the player's polling pattern for a minute
// (LANQI_BENCH_SECONDS to change it) against the bundled station, quiet and busy, beside the same
// page loaded and not polled and beside a plain headless browser showing it, and reports the CPU
// each browser and the polling process spend, the round trips and how far behind the page the
// answers were.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/station/StationPage.h"
#include "page/PageAutomation.h"
#include "page/cdp/BrowserProcess.h"
#include "page/cdp/Connection.h"
#include "page/cdp/PageHost.h"
#include "page/cdp/PipeTransport.h"
#include "platform/EventLoop.h"
#include "tests/support/Processes.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;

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
    // Changes something the player does not read, as a busy page does; not part of what is
    // timed.
    void change() {
        static int n = 0;
        page.runScript("document.getElementById('filler').firstChild.setAttribute('data-n', '" +
                       std::to_string(++n) + "')");
        loop.runFor(5ms);
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

// The player's pollPage reads: the busy state, the channel name, three first-a texts, one
// first-img src.
std::string pollPage(PageAutomation& page) {
    app::StationPage station(page);
    std::string out = page.busy() ? "busy" : "";
    for (const auto& fact : {station.channelName(), station.title(), station.album(),
                             station.artist(), station.coverAddress()}) {
        out += fact.value_or("");
    }
    return out;
}

// The player's followLyrics: the 1-based position of the current line, 0 when none.
int followLyrics(PageAutomation& page) {
    return app::StationPage(page).currentLyricLine();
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

// ---- a minute of the player's polling on the station -----------------------------------------

// CPU seconds of every process in the process group.
double groupCpuSeconds(int pgid) {
    long long ticks = 0;
    for (const testprocesses::ProcessStat& p : testprocesses::allProcesses()) {
        if (p.group == pgid) ticks += p.cpuTicks;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

std::string stationUrl(bool busy) {
    // Songs of a minute: a lyric line every three or four seconds and a new title every minute,
    // enough changes to see how far behind the answers are; and one song rendered to audio per
    // minute in each browser, which costs a browser about as much as the whole minute's polling.
    return std::string("file://") + LANQI_SOURCE_DIR + "/station/index.html?songLength=60" +
           (busy ? "&busy=1" : "");
}

// The page host as the player uses it.
struct Player {
    page::cdp::PageHost host;
    PageAutomation page;
    Player(platform::EventLoop& loop) : host(loop), page(loop) {}
    bool open(const std::string& url) {
        if (!host.start()) return false;
        page.attach(&host);
        page.navigate(url);
        return page.waitUntilComplete(30000);
    }
};

// The same browser, flags and viewport, driven by the smallest client that shows a page: no page
// agent, no events asked for.
struct PlainBrowser {
    platform::EventLoop& loop;
    page::cdp::BrowserProcess process;
    std::unique_ptr<page::cdp::Connection> connection;

    explicit PlainBrowser(platform::EventLoop& l) : loop(l) {}
    bool open(const std::string& url) {
        if (!process.start({})) return false;
        int writeFd = process.takeWriteFd();
        int readFd = process.takeReadFd();
        connection = std::make_unique<page::cdp::Connection>(
            loop, std::make_unique<page::cdp::PipeTransport>(loop, writeFd, readFd));
        const auto timeout = 15s;
        auto targets = connection->call("Target.getTargets", nlohmann::json::object(), "", timeout);
        std::string target;
        for (const auto& info : targets.result.value("targetInfos", nlohmann::json::array())) {
            if (info.value("type", "") == "page") target = info.value("targetId", "");
        }
        auto attached = connection->call("Target.attachToTarget",
                                         {{"targetId", target}, {"flatten", true}}, "", timeout);
        std::string session = attached.result.value("sessionId", "");
        connection->call(
            "Emulation.setDeviceMetricsOverride",
            {{"width", 1280}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}},
            session, timeout);
        return connection->call("Page.navigate", {{"url", url}}, session, timeout).ok;
    }
};

// An answer of the player, and when it was given.
struct Answer {
    long long at;
    std::string what;  // "line" (0-based, -1 for none) or "title"
    std::string value;
};

// How far behind the page each answer was: 0 when the page showed that value at that moment,
// else the time since the page last moved away from it. Returns the worst and how many answers
// were more than one poll behind (10 ms for lines, 100 ms for titles).
std::pair<long long, int> staleness(const std::vector<Answer>& answers,
                                    const nlohmann::json& history, const std::string& what,
                                    long long poll) {
    std::vector<std::pair<long long, std::string>> shown;  // when, value
    for (const auto& h : history) {
        if (h.value("what", "") != what) continue;
        const auto& v = h["value"];
        shown.emplace_back(h.value("t", 0LL), v.is_string() ? v.get<std::string>() : v.dump());
    }
    long long worst = 0;
    int late = 0;
    for (const auto& a : answers) {
        if (a.what != what) continue;
        // The page's value at the moment of the answer: the last change not after it.
        auto after = std::upper_bound(shown.begin(), shown.end(), a.at,
                                      [](long long t, const auto& s) { return t < s.first; });
        if (after == shown.begin()) continue;  // before the first record
        auto now = std::prev(after);
        if (now->second == a.value) continue;
        // The page left the answer's value at the first change after it was last shown.
        long long left = now->first;
        for (auto it = now; it != shown.begin();) {
            --it;
            if (it->second == a.value) {
                left = std::next(it)->first;
                break;
            }
        }
        worst = std::max(worst, a.at - left);
        if (a.at - left > poll) ++late;
    }
    return {worst, late};
}

void BM_StationPolling(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    const char* env = std::getenv("LANQI_BENCH_SECONDS");
    const auto window = std::chrono::seconds(env ? std::max(1, std::atoi(env)) : 60);
    const double seconds = static_cast<double>(window.count());
    for (auto _ : state) {
        platform::EventLoop loop;
        Player polled(loop), beside(loop);
        PlainBrowser plain(loop);
        const std::string url = stationUrl(busy);
        if (!polled.open(url) || !beside.open(url) || !plain.open(url)) {
            state.SkipWithError("a browser did not start or load the station");
            return;
        }
        loop.runFor(3s);
        pollPage(polled.page);
        followLyrics(polled.page);

        struct Cpu {
            double polled, beside, plain, self;
        };
        auto sample = [&] {
            return Cpu{groupCpuSeconds(polled.host.browserPid()),
                       groupCpuSeconds(beside.host.browserPid()),
                       groupCpuSeconds(plain.process.pid()), cpuSeconds(CLOCK_PROCESS_CPUTIME_ID)};
        };
        // One window: the player's two timers, doing nothing or the player's polls.
        std::vector<Answer> answers;
        std::uint64_t polls = 0;
        auto run = [&](bool timers, bool poll) {
            std::vector<platform::EventLoop::TimerId> ids;
            if (timers) {
                ids.push_back(loop.addTimer(100ms, [&, poll] {
                    if (!poll) return;
                    const std::string title =
                        app::StationPage(polled.page).title().value_or("");
                    benchmark::DoNotOptimize(pollPage(polled.page));
                    answers.push_back({wallMs(), "title", title});
                    ++polls;
                }));
                ids.push_back(loop.addTimer(10ms, [&, poll] {
                    if (!poll) return;
                    const int line = followLyrics(polled.page);
                    answers.push_back({wallMs(), "line", std::to_string(line - 1)});
                    ++polls;
                }));
            }
            const Cpu a = sample();
            loop.runFor(window);
            const Cpu b = sample();
            for (auto id : ids) loop.killTimer(id);
            return Cpu{b.polled - a.polled, b.beside - a.beside, b.plain - a.plain,
                       b.self - a.self};
        };

        // All three loaded, nobody polled; then the player's timers doing nothing (what waking
        // up costs the process); then the player's polls.
        const Cpu idle = run(false, false);
        const Cpu woken = run(true, false);
        const auto roundTrips = polled.host.roundTrips();
        const Cpu polling = run(true, true);
        const double trips = static_cast<double>(polled.host.roundTrips() - roundTrips);

        auto history = nlohmann::json::parse(
            polled.page.evaluateScript("JSON.stringify(lanqiStation.history())"), nullptr, false);
        if (!history.is_array()) history = nlohmann::json::array();
        auto [lineWorst, lineLate] = staleness(answers, history, "line", 10);
        auto [titleWorst, titleLate] = staleness(answers, history, "title", 100);

        auto pct = [&](double cpu) { return 100 * cpu / seconds; };
        // The two page hosts differ a little even when neither is polled (what their pages do
        // when): that difference, measured with nobody polling, is taken off.
        const double gap = ((idle.polled - idle.beside) + (woken.polled - woken.beside)) / 2;
        state.counters["browser_added_pct"] = pct(polling.polled - polling.beside - gap);
        state.counters["browser_polled_pct"] = pct(polling.polled);
        state.counters["browser_beside_pct"] = pct(polling.beside);
        state.counters["browser_gap_unpolled_pct"] = pct(gap);
        state.counters["process_added_pct"] = pct(polling.self - woken.self);
        state.counters["process_wakeups_pct"] = pct(woken.self - idle.self);
        const double host = (idle.polled + idle.beside + woken.polled + woken.beside) / 4;
        const double plainCpu = (idle.plain + woken.plain) / 2;
        state.counters["host_unpolled_pct"] = pct(host);
        state.counters["plain_pct"] = pct(plainCpu);
        state.counters["host_vs_plain"] = host / std::max(plainCpu, 1e-9);
        state.counters["round_trips_per_s"] = trips / seconds;
        state.counters["polls"] = static_cast<double>(polls);
        state.counters["line_stale_max_ms"] = static_cast<double>(lineWorst);
        state.counters["line_late"] = lineLate;
        state.counters["title_stale_max_ms"] = static_cast<double>(titleWorst);
        state.counters["title_late"] = titleLate;
        state.counters["page_changes"] = static_cast<double>(history.size());
    }
}

BENCHMARK(BM_StationPolling)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
