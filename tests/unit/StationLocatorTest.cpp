#include "app/program/StationLocator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using app::StationLocator;

TEST(StationLocatorTest, LooksBesideAnInstalledProgramFirstThenInTheSourceTree) {
    auto folders = StationLocator::candidates("/opt/lanqifm/bin/lanqifm");
    ASSERT_EQ(folders.size(), 2u);
    // The share folder is taken from the parent of bin, not from the program's own folder.
    EXPECT_EQ(folders[0], "/opt/lanqifm/share/lanqifm/station");
    EXPECT_EQ(folders[1], std::string(LANQI_SOURCE_DIR) + "/station");
}

TEST(StationLocatorTest, FindsTheInstalledStationElseTheOneOfTheBuildTree) {
    // A build-tree binary has no installed station next to it, so find falls back to the source
    // tree.
    EXPECT_EQ(StationLocator::find(std::string(LANQI_BINARY_DIR) + "/app/lanqifm"),
              std::string("file://") + LANQI_SOURCE_DIR + "/station/index.html");

    // The random seed makes the folder name differ from run to run, so separate runs do not share
    // it.
    const auto prefix =
        std::filesystem::temp_directory_path() /
        ("lanqifm-locator-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(prefix / "share/lanqifm/station");
    // Only index.html has to exist; the program file itself is never created.
    std::ofstream(prefix / "share/lanqifm/station/index.html") << "<html></html>";
    EXPECT_EQ(StationLocator::find((prefix / "bin/lanqifm").string()),
              "file://" + (prefix / "share/lanqifm/station/index.html").string());
    std::filesystem::remove_all(prefix);
}
