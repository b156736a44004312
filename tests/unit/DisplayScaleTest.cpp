/*
 * Checks how the display scale is chosen. parseScaleStep accepts only the steps 1, 1.25, 1.5,
 * 1.75, 2 and 3. chooseDisplayScale takes the command-line option first, then GDK_SCALE, then
 * Xft.dpi, and otherwise 1. A setting that is out of range or unreadable is skipped and reported
 * in a one-line complaint.
 */
#include "app/program/DisplayScale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using app::chooseDisplayScale;
using app::parseScaleStep;
using app::ScaleSources;

TEST(DisplayScaleTest, TheOptionNamesOnlyTheSteps) {
    struct Row {
        const char* text;
        std::optional<double> step;
    };
    // "1e0" is accepted while " 2", "+2" and "2x" are refused, so the text is read as a number
    // that must fill the whole string. A value between steps, such as 1.3 or 2.5, is refused
    // rather than rounded.
    const Row rows[] = {
        {"1", 1},    {"1.25", 1.25}, {"1.5", 1.5}, {"1.50", 1.5}, {"1.75", 1.75}, {"2", 2},
        {"2.0", 2},  {"3", 3},       {"0", {}},    {"-2", {}},    {"nan", {}},    {"NaN", {}},
        {"inf", {}}, {"100", {}},    {"2.5", {}},  {"1.3", {}},   {"two", {}},    {"", {}},
        {" 2", {}},  {"2x", {}},     {"+2", {}},   {"1e0", 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parseScaleStep(row.text), row.step) << '"' << row.text << '"';
    }
}

TEST(DisplayScaleTest, TheOptionThenGdkScaleThenXftDpiElseOne) {
    struct Row {
        std::optional<double> option;
        std::string gdkScale;
        std::string xftDpi;
        double scale;
        bool complains;
    };
    // From these rows, Xft.dpi is divided by 96 and snapped to the nearest step within 1 to 3: 110
    // gives 1.146, which becomes 1.25; 100.5 becomes 1; 72 is raised to 1; 400 is capped at 3.
    // GDK_SCALE must be a whole number: 4 is capped to 3, but 99, 0 and 1.5 are complained about.
    // With an option of 2, the bad later sources raise no complaint, so they are never looked at.
    const Row rows[] = {
        {{}, "", "", 1, false},
        {1.5, "2", "192", 1.5, false},
        {1, "2", "", 1, false},
        {{}, "2", "96", 2, false},
        {{}, "1", "192", 1, false},
        {{}, "3", "", 3, false},
        {{}, "4", "", 3, false},
        {{}, "", "96", 1, false},
        {{}, "", "192", 2, false},
        {{}, "", "120", 1.25, false},
        {{}, "", "144", 1.5, false},
        {{}, "", "168", 1.75, false},
        {{}, "", "288", 3, false},
        {{}, "", "110", 1.25, false},
        {{}, "", "100.5", 1, false},
        {{}, "", "72", 1, false},
        {{}, "", "400", 3, false},
        // Absurd settings are told of and passed over.
        {{}, "", "0", 1, true},
        {{}, "", "10000", 1, true},
        {{}, "", "-96", 1, true},
        {{}, "", "lots", 1, true},
        {{}, "0", "192", 2, true},
        {{}, "1.5", "", 1, true},
        {{}, "99", "", 1, true},
        {{}, "big", "0", 1, true},
        {2, "big", "0", 2, false},
    };
    for (const Row& row : rows) {
        const auto choice = chooseDisplayScale({row.option, row.gdkScale, row.xftDpi});
        const std::string shown = (row.option ? std::to_string(*row.option) : "-") +
                                  " GDK_SCALE=" + row.gdkScale + " Xft.dpi=" + row.xftDpi;
        EXPECT_EQ(choice.scale, row.scale) << shown;
        EXPECT_EQ(!choice.complaint.empty(), row.complains) << shown << ": " << choice.complaint;
        // The complaint must fit on a single line.
        EXPECT_EQ(choice.complaint.find('\n'), std::string::npos) << shown;
    }
}
