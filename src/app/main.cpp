#include "app/dataDirectory.h"
#include "app/lunaro.h"
#include "common/constants.h"
#include "common/logger.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    Constants::load();  // fixes the start stamp: the program's start time
    // Under a file-size limit (ulimit -f) the system would end the program at the write that
    // crosses it, mid-row, taking the run with it; ignored, that write fails with EFBIG and
    // is reported as any data file that cannot be written, while the run goes on.
    std::signal(SIGXFSZ, SIG_IGN);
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
