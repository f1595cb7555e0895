/*
 * Checks how the operating system is recognised from a description text, how its separator is used
 * to build paths, and the basic file and directory helpers. Detection and joining take the
 * description or the separator as arguments, so the rules of every system can be tested on any
 * machine. A few tests ask the running system instead and check only what holds there. The
 * directory tests work in temporary directories of their own.
 */
#include "common/architecture.h"
#include "common/fileManager.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

struct OsCase {
    const char* description;
    OSType os;
    char separator;
};

class OsDetection : public ::testing::TestWithParam<OsCase> {};

TEST_P(OsDetection, FirstWordFoundDecides) {
    const OSType os = Architecture::os_from_description(GetParam().description);
    EXPECT_EQ(os, GetParam().os);
    EXPECT_EQ(Architecture::separator_for(os), GetParam().separator);
}

// The order in which the names are tried decides, not their position in the text. "Windows
// Subsystem for Linux" gives linux and "Darwin on Windows" gives windows, so Linux is tried before
// Windows and Windows before Darwin. Case matters, and whatever is not recognised, the empty text
// included, gets the backslash.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, OsDetection,
    ::testing::Values(OsCase{"Linux-6.1.0-18-amd64-x86_64-with-glibc2.36", OSType::linux, '/'},
                      OsCase{"Windows-10-10.0.19045-SP0", OSType::windows, '\\'},
                      OsCase{"Darwin-22.6.0-arm64-arm-64bit", OSType::macosx, '/'},
                      OsCase{"Windows Subsystem for Linux", OSType::linux, '/'},
                      OsCase{"Darwin on Windows", OSType::windows, '\\'},
                      OsCase{"linux-lowercase", OSType::unknown, '\\'},
                      OsCase{"FreeBSD-13.2", OSType::unknown, '\\'},
                      OsCase{"", OSType::unknown, '\\'}));

TEST(Architecture, DescriptionOfThisSystem) {
    // The two calls must agree, so the name can be compared with text that was printed or logged
    // earlier.
    EXPECT_EQ(Architecture::get_os_name(), Architecture::get_os_name());
#if defined(__linux__)
    EXPECT_EQ(Architecture::get_os(), OSType::linux);
    // A match at position 0 means that the description begins with "Linux-", the word that the
    // detection looks for.
    EXPECT_EQ(Architecture::get_os_name().rfind("Linux-", 0), 0u);
#endif
    EXPECT_TRUE(
        std::regex_match(Architecture::get_runtime_version(), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_TRUE(fs::is_directory(Architecture::get_path()));
}

struct VersionCase {
    int run_major, run_minor;
    bool passes;
};

class RuntimeVersion : public ::testing::TestWithParam<VersionCase> {};

// Major and minor are each compared on their own, so 4.0 fails the 3.2 test; the
// program's minimum is defined that way and kept.
TEST_P(RuntimeVersion, ComponentWiseAgainst3_2) {
    // For 5.15 both parts pass, as 5 >= 3 and 15 >= 2. For 2.9 the major number fails although the
    // minor one is large enough.
    EXPECT_EQ(Architecture::version_at_least(GetParam().run_major, GetParam().run_minor, 3, 2),
              GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Versions, RuntimeVersion,
                         ::testing::Values(VersionCase{3, 2, true}, VersionCase{3, 7, true},
                                           VersionCase{5, 15, true}, VersionCase{2, 9, false},
                                           VersionCase{4, 0, false}, VersionCase{3, 1, false}));

struct PathCase {
    char separator;
    const char* filename;
    const char* extension;
    // Without a value the file name stands alone, with no separator in front of it.
    std::optional<std::string> path;
    const char* expected;
};

class FullPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(FullPath, JoinedWithoutNormalising) {
    const PathCase& c = GetParam();
    EXPECT_EQ(FileManager::create_full_path_with(c.separator, c.filename, c.extension, c.path),
              c.expected);
}

// The separator goes only between path and file name. Slashes already in the path stay as they
// are, so a backslash can follow "logged_data/x", and a path that ends in a slash gets a second
// one. The extension is always appended, even to a name that contains a dot, as in "a.b.csv".
INSTANTIATE_TEST_SUITE_P(
    Separators, FullPath,
    ::testing::Values(PathCase{'/', "sweep_fundamental_0", "txt", "logged_data/x",
                               "logged_data/x/sweep_fundamental_0.txt"},
                      PathCase{'\\', "sweep_fundamental_0", "txt", "logged_data/x",
                               "logged_data/x\\sweep_fundamental_0.txt"},
                      PathCase{'/', "PeakFrequencies", "txt", std::nullopt, "PeakFrequencies.txt"},
                      PathCase{'\\', "PeakFrequencies", "txt", std::nullopt, "PeakFrequencies.txt"},
                      PathCase{'/', "s_3th Overtone", "csv", "logged_data/",
                               "logged_data//s_3th Overtone.csv"},
                      PathCase{'\\', "a.b", "csv", "d", "d\\a.b.csv"}));

TEST(FullPath, DefaultsAndSystemSeparator) {
    // With only a name given, the extension is "txt" and there is no directory.
    EXPECT_EQ(FileManager::create_full_path("sweep"), "sweep.txt");
    // The expected text is built with the separator of the running system, so the test holds on
    // each platform.
    const char s = Architecture::separator_for(Architecture::get_os());
    EXPECT_EQ(FileManager::create_full_path("f", "csv", std::string("p")),
              std::string("p") + s + "f.csv");
}

TEST(FileManager, CreateDirMakesEveryLevelAndIsIdempotent) {
    testsupport::TempDir dir;
    const fs::path deep = dir.path() / "a" / "b" / "c";
    EXPECT_TRUE(FileManager::create_dir(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    // The file is a marker: if the second call emptied or recreated the directory, its content
    // would be gone.
    testsupport::write_file(deep / "keep.txt", "x");
    EXPECT_TRUE(FileManager::create_dir(deep.string()));
    EXPECT_EQ(testsupport::read_file(deep / "keep.txt"), "x");
}

TEST(FileManager, CreateDirReportsAFileInTheWay) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "blocker", "x");
    // The two calls fail at different levels: here the last component is a file, below it is a
    // parent that would have to be a directory.
    EXPECT_THROW(FileManager::create_dir((dir.path() / "blocker").string()), fs::filesystem_error);
    EXPECT_THROW(FileManager::create_dir((dir.path() / "blocker" / "sub").string()),
                 fs::filesystem_error);
}

TEST(FileManager, FileExistsOnlyForRegularFiles) {
    testsupport::TempDir dir;
    // An empty file still counts as existing.
    testsupport::write_file(dir.path() / "f.txt", "");
    EXPECT_TRUE(FileManager::file_exists((dir.path() / "f.txt").string()));
    // The path exists but is a directory, which must not pass for a file that can be read.
    EXPECT_FALSE(FileManager::file_exists(dir.path().string()));
    EXPECT_FALSE(FileManager::file_exists((dir.path() / "missing.txt").string()));
    EXPECT_FALSE(FileManager::file_exists(""));
}

}  // namespace
