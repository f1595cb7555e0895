// The windows' images: the working directory first, then the installed data directory.
#include "test_support.h"
#include "ui/appWindows.h"
#include "ui/imageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const char* const kImages[] = {"favicon.ico",    "start_icon.ico",    "stop_icon.ico",
                               "clear_icon.ico", "download_icon.ico", "lunaro-logo.png"};

// Installs images into a directory for the lookup and restores the test program's own
// lookup (the working directory only) afterwards.
class InstalledImages : public ::testing::Test {
  protected:
    void SetUp() override { ImageFiles::look_in({installed.path().string()}); }
    void TearDown() override { ImageFiles::look_in({}); }

    void install_all() {
        for (const char* file : kImages)
            fs::copy_file(testsupport::source_dir() / "assets" / file, installed.path() / file);
    }

    testsupport::TempDir installed;
};

TEST_F(InstalledImages, ARunFromAnyDirectoryFindsTheInstalledImages) {
    install_all();
    testsupport::TempDir elsewhere(true);
    ControlsWindow controls;
    InfoWindow info;
    EXPECT_FALSE(controls.windowIcon().pixmap(32, 32).isNull());
    EXPECT_FALSE(controls.ui1.pButton_Start->icon().isNull());
    EXPECT_FALSE(controls.ui1.pButton_Stop->icon().isNull());
    EXPECT_FALSE(controls.ui1.pButton_Clear->icon().isNull());
    EXPECT_FALSE(info.ui3.pButton_Download->icon().isNull());
    EXPECT_EQ(controls.ui1.l3->pixmap(Qt::ReturnByValue).size(), QSize(180, 48));
}

// The working directory's image wins: here its logo is the real one, while the installed
// "logo" is a 32-pixel icon.
TEST_F(InstalledImages, TheWorkingDirectoryComesFirst) {
    fs::copy_file(testsupport::source_dir() / "assets" / "favicon.ico",
                  installed.path() / "lunaro-logo.png");
    testsupport::TempDir working(true);
    fs::copy_file(testsupport::source_dir() / "assets" / "lunaro-logo.png",
                  working.path() / "lunaro-logo.png");
    ControlsWindow controls;
    EXPECT_EQ(controls.ui1.l3->pixmap(Qt::ReturnByValue).size(), QSize(180, 48));

    testsupport::TempDir without(true);
    ControlsWindow installed_only;
    EXPECT_EQ(installed_only.ui1.l3->pixmap(Qt::ReturnByValue).size(), QSize(32, 32));
}

}  // namespace
