// The settings file: checked reading, writing that keeps what it does not know, and the
// files it must not use or must not touch. Every test works on a file of its own.
#include "common/console.h"
#include "common/settingsStore.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Counts line feeds, so each message must end with one to be counted. An empty text gives 0.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    // The path lies inside the test's own temporary directory, and nothing exists there until a
    // test writes or saves it.
    std::string file() const { return (dir.path() / "lunaro.conf").string(); }
    void write(const std::string& text) const { testsupport::write_file(file(), text); }

    testsupport::TempDir dir;
    ConsoleCapture console;
};

TEST_F(SettingsStoreTest, WrittenValuesReadBackAndUnknownKeysStay) {
    // The group "later" stands for keys this program does not know. They must survive a save that
    // changes other groups.
    write("[General]\nformat=1\n[later]\nkey=kept\n");
    {
        SettingsStore store(file());
        store.set("a/number", 7);
        store.set("a/flag", true);
        store.set("a/text", QString("SIMULATED-K5"));
        store.set("a/place", QRect(10, 20, 300, 200));
        EXPECT_TRUE(store.save());
    }
    // The first store has left its scope, so these values can only come from the file.
    const SettingsStore again(file());
    EXPECT_TRUE(again.used());
    EXPECT_EQ(again.whole_number("a/number", 0, 10), 7);
    EXPECT_EQ(again.flag("a/flag"), true);
    EXPECT_EQ(again.text("a/text"), "SIMULATED-K5");
    // The second argument gives the bounds that the stored rectangle is checked against, and this
    // one lies well inside them.
    EXPECT_EQ(again.rectangle("a/place", QRect(0, 0, 1000, 1000)), QRect(10, 20, 300, 200));
    EXPECT_EQ(again.text("later/key"), "kept");
    // A key that is absent gives an empty result without a warning, as the empty console below
    // confirms.
    EXPECT_EQ(again.whole_number("a/absent", 0, 10), std::nullopt);
    EXPECT_EQ(console.text(), "") << "nothing to report about good values";
}

enum class Reader { whole_number, number, flag, choice, rectangle };

struct BadValue {
    Reader reader;
    const char* stored;  // the value in the file, as key v of group a
    const char* reason;  // the end of the one warning line
};

// Calls the reader that a case asks for, always on key a/v, and brings the different result types
// down to an optional text so that one comparison serves them all. The limits passed here are the
// ones that the expected messages quote.
std::optional<std::string> read_with(const SettingsStore& store, Reader reader) {
    // Replaces any value by the word "read", since the test needs to know only whether something
    // was returned.
    const auto shown = [](const auto& v) {
        return v ? std::optional<std::string>("read") : std::nullopt;
    };
    switch (reader) {
        case Reader::whole_number:
            return shown(store.whole_number("a/v", 0, 1));
        case Reader::number:
            return shown(store.number("a/v", 1e6, 51e6));
        case Reader::flag:
            return shown(store.flag("a/v"));
        case Reader::choice:
            return store.text("a/v", {"@5MHz_QCM", "@10MHz_QCM"});
        case Reader::rectangle:
            return shown(store.rectangle("a/v", QRect(-100, -100, 5000, 5000)));
    }
    // The switch has no default, so a value outside the enumeration would otherwise run off the
    // end of the function.
    return std::nullopt;
}

class SettingsStoreBadValue : public ::testing::TestWithParam<BadValue> {};

// Each kind of reader meets a value it cannot take: the value is not used and one line
// names the key and the value, while the other values of the file are still used.
TEST_P(SettingsStoreBadValue, IsIgnoredWithOneLine) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "lunaro.conf").string();
    // The file has no format entry and is used all the same. The good key follows the bad one,
    // which shows that reading goes on after a refusal.
    testsupport::write_file(path, std::string("[a]\nv=") + GetParam().stored + "\ngood=1\n");
    // The capture starts before the store is built, so lines printed while the file is being
    // opened are counted too.
    ConsoleCapture console;
    const SettingsStore store(path);
    EXPECT_EQ(read_with(store, GetParam().reader), std::nullopt);
    EXPECT_EQ(store.whole_number("a/good", 0, 1), 1);
    EXPECT_EQ(lines(console.text()), 1) << console.text();
    EXPECT_THAT(console.text(), HasSubstr(" Warning: setting a/v = '"));
    EXPECT_THAT(console.text(), ::testing::EndsWith(std::string(GetParam().reason) + "\n"));
}

// The reason depends on which check fails first. 99999999999 does not fit an int, so it is no
// whole number at all rather than one outside 0 to 1. An unquoted comma makes QSettings read a
// list, hence "not a single text". Four bare numbers lack the @Rect(...) form in which QSettings
// stores a rectangle, and a rectangle needs a width above zero. A flag must be spelled as true or
// false, so 1 is refused.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsStoreBadValue,
    ::testing::Values(
        BadValue{Reader::whole_number, "2", "ignored: outside 0 to 1"},
        BadValue{Reader::whole_number, "-1", "ignored: outside 0 to 1"},
        BadValue{Reader::whole_number, "1.5", "ignored: not a whole number"},
        BadValue{Reader::whole_number, "one", "ignored: not a whole number"},
        BadValue{Reader::whole_number, "99999999999", "ignored: not a whole number"},
        BadValue{Reader::number, "abc", "ignored: not a number"},
        BadValue{Reader::number, "nan", "ignored: not a number"},
        BadValue{Reader::number, "9e9", "ignored: outside 1000000.0 to 51000000.0"},
        BadValue{Reader::number, "0.5", "ignored: outside 1000000.0 to 51000000.0"},
        BadValue{Reader::flag, "yes", "ignored: neither true nor false"},
        BadValue{Reader::flag, "1", "ignored: neither true nor false"},
        BadValue{Reader::choice, "@7MHz_QCM", "ignored: not one of @5MHz_QCM, @10MHz_QCM"},
        BadValue{Reader::choice, "\"\"", "ignored: not a single text"},
        BadValue{Reader::choice, "@5MHz_QCM, @10MHz_QCM", "ignored: not a single text"},
        BadValue{Reader::rectangle, "530 568 980 150", "ignored: not a rectangle"},
        BadValue{Reader::rectangle, "@Rect(0 0 0 150)", "ignored: outside the bounds of a window"},
        BadValue{Reader::rectangle, "@Rect(0 0 -5 150)", "ignored: outside the bounds of a window"},
        BadValue{Reader::rectangle, "@Rect(900000 0 300 150)",
                 "ignored: outside the bounds of a window"}));

TEST_F(SettingsStoreTest, NewerVersionsFileIsNeitherUsedNorOverwritten) {
    const std::string newer = "[General]\nformat=2\n[a]\nv=1\n";
    write(newer);
    SettingsStore store(file());
    EXPECT_FALSE(store.used());
    EXPECT_EQ(store.whole_number("a/v", 0, 1), std::nullopt);
    store.set("a/v", 0);
    // Saving reports success although nothing is written: leaving the file of a newer version
    // alone is the intended outcome, not a failure.
    EXPECT_TRUE(store.save());
    // The whole text is compared, so even a reordered or reformatted file would fail.
    EXPECT_EQ(testsupport::read_file(file()), newer);
    // One line in total: neither the read, the set nor the save adds another to the one about the
    // version.
    EXPECT_EQ(lines(console.text()), 1);
    EXPECT_THAT(console.text(), HasSubstr("was written by a newer version (format 2)"));
}

struct UnusableFile {
    const char* name;
    // Puts the unusable thing at the given path. It runs before the store is built, because the
    // store judges the file when it opens it.
    std::function<void(const fs::path&)> make;
    const char* reason;
};

// A file that cannot be used gives one line and the defaults; saving afterwards replaces
// a broken file and reports (once more, one line) a path that cannot take a file.
TEST(SettingsStoreUnusable, GivesOneLineAndTheDefaults) {
    const UnusableFile cases[] = {
        {"directory in the way", [](const fs::path& p) { fs::create_directories(p); },
         "cannot be read"},
        {"unknown format number",
         [](const fs::path& p) { testsupport::write_file(p, "[General]\nformat=two\n[a]\nv=1\n"); },
         "has an unknown format 'two'"},
        // What was read, not what it looks like: a damaged line must not read as format 1.
        {"format with a control character",
         [](const fs::path& p) {
             testsupport::write_file(p, "[General]\nformat=1\x01\n[a]\nv=1\n");
         },
         "has an unknown format '1\\u0001'"},
        {"format split into a list",
         [](const fs::path& p) {
             // QSettings splits the value at the unquoted comma, so the store gets a list of two
             // entries instead of the text "1".
             testsupport::write_file(p, "[General]\nformat=1, 1\n[a]\nv=1\n");
         },
         "has an unknown format 'a list of 2: 1, 1'"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "lunaro.conf";
        c.make(path);
        ConsoleCapture console;
        SettingsStore store(path.string());
        EXPECT_FALSE(store.used()) << c.name;
        EXPECT_EQ(store.whole_number("a/v", 0, 1), std::nullopt) << c.name;
        EXPECT_EQ(lines(console.text()), 1) << c.name << ": " << console.text();
        EXPECT_THAT(console.text(), HasSubstr(c.reason)) << c.name;

        // Drops the line about the unusable file, so that the checks below see only what saving
        // prints.
        console.clear();
        store.set("a/v", 1);
        const bool saved = store.save();
        // The cases part here: a directory still blocks the path after the attempt to save, while
        // a broken file can be replaced.
        if (fs::is_directory(path)) {
            EXPECT_FALSE(saved) << c.name;
            EXPECT_THAT(console.text(), HasSubstr("Warning: settings not saved: ")) << c.name;
        } else {
            EXPECT_TRUE(saved) << c.name;
            // A second capture watches the reopening on its own. It must stay empty, which shows
            // that the replaced file has a valid format again.
            ConsoleCapture quiet;
            EXPECT_EQ(SettingsStore(path.string()).whole_number("a/v", 0, 1), 1) << c.name;
            EXPECT_EQ(quiet.text(), "") << c.name;
        }
    }
}

// A refused value is reported once: the next save drops it from the file (a value set
// anew replaces it), while the keys nobody read stay.
TEST_F(SettingsStoreTest, ARefusedValueIsDroppedAtTheNextSave) {
    // Two values are refused for different reasons: v lies outside 0 to 1 and w is no number. Only
    // w is set anew below, so the two ways out of the file can be told apart.
    write("[General]\nformat=1\n[a]\nv=2\nw=one\n[later]\nkey=kept\n");
    {
        SettingsStore store(file());
        // The reading itself matters here, because a value counts as refused only once a reader
        // has turned it down. The key in "later" is not read before the save and therefore stays.
        EXPECT_EQ(store.whole_number("a/v", 0, 1), std::nullopt);
        EXPECT_EQ(store.whole_number("a/w", 0, 1), std::nullopt);
        EXPECT_EQ(lines(console.text()), 2) << console.text();
        store.set("a/w", 1);
        EXPECT_TRUE(store.save());
    }
    console.clear();
    const SettingsStore again(file());
    // The result is empty as before, but now because the key is gone. The empty console at the end
    // tells the two apart, since a refused value would print its warning again.
    EXPECT_EQ(again.whole_number("a/v", 0, 1), std::nullopt);
    EXPECT_EQ(again.whole_number("a/w", 0, 1), 1);
    EXPECT_EQ(again.text("later/key"), "kept");
    EXPECT_EQ(console.text(), "") << "the refused value is gone, so is its warning";
}

TEST_F(SettingsStoreTest, SaveIntoAPathThatCannotHoldAFileReportsOnce) {
    // A regular file takes the name of the parent directory, so the directories for the settings
    // file cannot be created.
    testsupport::write_file(dir.path() / "config", "a file where the directory belongs");
    SettingsStore store((dir.path() / "config" / "lunaro" / "lunaro.conf").string());
    store.set("a/v", 1);
    EXPECT_FALSE(store.save());
    // Building the store on this path prints nothing, as a missing file is no error. The one line
    // comes from the failed save.
    EXPECT_EQ(lines(console.text()), 1);
    EXPECT_THAT(console.text(), HasSubstr("Warning: settings not saved: "));
}

TEST_F(SettingsStoreTest, SaveCreatesMissingDirectoriesAndForgetRemovesTheFile) {
    const std::string nested = (dir.path() / "config" / "lunaro" / "lunaro.conf").string();
    SettingsStore store(nested);
    store.set("a/v", 1);
    // Asserted, because the checks on removing the file mean nothing unless the file was there
    // first.
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(fs::is_regular_file(nested));
    EXPECT_TRUE(SettingsStore::forget(nested));
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_TRUE(SettingsStore::forget(nested)) << "a missing file is already forgotten";
    EXPECT_EQ(console.text(), "");
}

}  // namespace
