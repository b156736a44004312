#include "app/desktop/CoverFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using app::CoverFile;
namespace fs = std::filesystem;

namespace {

// Arbitrary bytes; the tests only need them to come back unchanged.
const std::vector<std::uint8_t> kPicture = {0x89, 'P', 'N', 'G', 1, 2, 3};

class CoverFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX and creates the directory with mode 0700, returning null on
        // failure.
        char name[] = "/tmp/lanqifm-runtime-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        runtime_ = name;
    }
    // Removes whatever CoverFile left behind, so tests do not see each other's folders.
    void TearDown() override { fs::remove_all(runtime_); }

    static std::string pathOf(const std::string& address) {
        return address.rfind("file://", 0) == 0 ? address.substr(7) : "";
    }
    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // lstat does not follow links, so a link is judged by itself. The 01000 returned on failure
    // lies outside the 0777 bits and so matches no expected mode.
    static unsigned mode(const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
    }

    std::string runtime_;
};

TEST_F(CoverFileTest, WritesAPrivateFileInAPrivateFolder) {
    CoverFile cover(runtime_);
    const std::string first = pathOf(cover.write(kPicture));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(runtime_) / "lanqifm");
    EXPECT_EQ(contents(first), std::string(kPicture.begin(), kPicture.end()));
    // Owner read and write only for the file, and 0700 for the folder.
    EXPECT_EQ(mode(first), 0600u);
    EXPECT_EQ(mode(runtime_ + "/lanqifm"), 0700u);

    // Every cover has a name of its own, and only the newest is kept.
    const std::string second = pathOf(cover.write(kPicture));
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    // Writing no bytes returns no address and removes the previous file as well.
    EXPECT_EQ(cover.write({}), "");
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(CoverFileTest, TheLastFileGoesWithThePlayer) {
    std::string path;
    {
        CoverFile cover(runtime_);
        path = pathOf(cover.write(kPicture));
        ASSERT_TRUE(fs::exists(path));
    }
    // The destructor deletes the last file written.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(CoverFileTest, FilesOfPlayersThatAreGoneAreRemoved) {
    fs::create_directory(runtime_ + "/lanqifm");
    fs::permissions(runtime_ + "/lanqifm", fs::perms::owner_all);
    // A process id that cannot be running (above the kernel's limit), and one that runs.
    const std::string gone = runtime_ + "/lanqifm/cover-99999999-3.png";
    const std::string running = runtime_ + "/lanqifm/cover-1-3.png";
    // Both files exist before the CoverFile is built.
    std::ofstream(gone) << "x";
    std::ofstream(running) << "x";
    CoverFile cover(runtime_);
    EXPECT_FALSE(cover.write(kPicture).empty());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(running));
}

TEST_F(CoverFileTest, NoFileWhereItCannotBePrivate) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> prepare;  // gives the runtime directory
    };
    const Case cases[] = {
        {"no runtime directory", [](const std::string&) { return std::string(); }},
        {"a runtime directory that does not exist",
         [](const std::string& dir) { return dir + "/missing"; }},
        {"a folder others may enter",
         [](const std::string& dir) {
             fs::create_directory(dir + "/lanqifm");
             // 0701 lets others enter the folder, so it is not private.
             fs::permissions(dir + "/lanqifm", fs::perms::owner_all | fs::perms::others_exec);
             return dir;
         }},
        {"a link in place of the folder",
         [](const std::string& dir) {
             fs::create_directory(dir + "/elsewhere");
             fs::permissions(dir + "/elsewhere", fs::perms::owner_all);
             // The link's target is private, yet a link in the folder's place is refused.
             fs::create_directory_symlink(dir + "/elsewhere", dir + "/lanqifm");
             return dir;
         }},
        {"a file in place of the folder",
         [](const std::string& dir) {
             std::ofstream(dir + "/lanqifm") << "x";
             return dir;
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty runtime directory.
        fs::remove_all(runtime_);
        fs::create_directory(runtime_);
        CoverFile cover(c.prepare(runtime_));
        EXPECT_EQ(cover.write(kPicture), "") << c.name;
    }
}

}  // namespace
