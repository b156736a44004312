/*
 * Turns a server's request targets into station reports. Only targets starting with /report?
 * count. Each query is split into decoded name-value pairs, and the fields are read from them
 * before the reports are put in sending order.
 */
#include "StationReport.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace e2etest {

namespace {

// Undoes the form encoding of a query value: '+' for a space, %XX for a byte.
std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // %2F becomes '/': the two hex digits are read as one byte.
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> queryOf(const std::string& target) {
    std::map<std::string, std::string> values;
    std::size_t at = target.find('?');
    while (at != std::string::npos) {
        const std::size_t end = target.find('&', at + 1);
        // A pair runs from after the '?' or '&' to the next '&' or the end. Pairs without '=' are
        // dropped, and a repeated name keeps its last value.
        const std::string pair = target.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) values[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
        at = end;
    }
    return values;
}

}  // namespace

std::vector<StationReport> StationReport::fromRequests(const std::vector<std::string>& targets) {
    std::vector<StationReport> reports;
    for (const auto& target : targets) {
        if (target.rfind("/report?", 0) != 0) continue;
        auto q = queryOf(target);
        StationReport r;
        r.event = q["event"];
        r.on = q["on"];
        // A name missing from the query reads as an empty string, and so as 0 or false.
        r.load = std::atoll(q["load"].c_str());
        r.n = std::atoi(q["n"].c_str());
        r.station = q["station"];
        r.song = std::atoi(q["song"].c_str());
        r.playing = q["playing"] == "1";
        r.view = q["view"];
        reports.push_back(std::move(r));
    }
    // Sorts by load start, then by n. Reports equal in both keep their request order.
    std::stable_sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
        return a.load != b.load ? a.load < b.load : a.n < b.n;
    });
    return reports;
}

}  // namespace e2etest
