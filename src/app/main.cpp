/*
 * Takes one application object through construct, run and close and returns its status; a logger
 * or data directory error thrown on the way becomes a standard-error message and status 1.
 */
#include "app/dataDirectory.h"
#include "app/lunaro.h"
#include "common/constants.h"
#include "common/logger.h"

#include <iostream>

int main(int argc, char** argv) {
    Constants::load();  // fixes the start stamp: the program's start time
    try {
        LUNARO app(argc, argv);
        app.run();
        return app.close();
    } catch (const LoggerSetupError& e) {
        std::cerr << "lunaro: error: " << e.what() << std::endl;
        return 1;
    } catch (const DataDirectoryError& e) {
        std::cerr << "lunaro: error: " << e.what() << std::endl;
        return 1;
    }
}
