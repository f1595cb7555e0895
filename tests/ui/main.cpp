#include "ui/imageFiles.h"
#include "ui/updateCheck.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>

// The window tests need one application object for the whole program; ctest runs them on
// the offscreen platform. No test reaches the maker's site: the update check goes to a
// local port where nothing listens, so it answers offline at once.
int main(int argc, char** argv) {
    // Listing the tests at build time runs this program without ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Laid out in the font size of a usual desktop session rather than the offscreen
    // platform's larger one, so that sizes and places are those users see.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
    UpdateCheck::set_default_site("http://127.0.0.1:9");
    // As the program does: images from the working directory, no installed ones.
    ImageFiles::look_in({});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
