/*
 * Checks MemoryReport::scheduleFor, which turns a setting string into the delay before the first
 * memory report and the period of the reports that follow, where a period of 0 means no repeats.
 */
#include <gtest/gtest.h>

#include "framework/MemoryReport.h"

namespace framework {
namespace {

using std::chrono::milliseconds;

TEST(MemoryReport, TheVariableSaysWhenTheFirstReportComesAndHowOftenOthersFollow) {
    struct Case {
        const char* value;
        milliseconds first;
        milliseconds every;
    };
    // The number before the comma is seconds to the first report and falls back to 10 s when it is
    // missing, zero, negative, huge or not a number. The number after the comma is the period in
    // seconds; 0.1, text and the same bad values all give 0.
    const Case cases[] = {
        {"", milliseconds(10000), milliseconds(0)},
        {"0", milliseconds(10000), milliseconds(0)},
        {"2.5", milliseconds(2500), milliseconds(0)},
        {"-3", milliseconds(10000), milliseconds(0)},
        {"30,60", milliseconds(30000), milliseconds(60000)},
        {",20", milliseconds(10000), milliseconds(20000)},
        {"5,0.1", milliseconds(5000), milliseconds(0)},
        {"5,x", milliseconds(5000), milliseconds(0)},
        {"1e30,1e30", milliseconds(10000), milliseconds(0)},
        {"nan,nan", milliseconds(10000), milliseconds(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const MemoryReport::Schedule schedule = MemoryReport::scheduleFor(c.value);
        EXPECT_EQ(schedule.first, c.first);
        EXPECT_EQ(schedule.every, c.every);
    }
}

}  // namespace
}  // namespace framework
