#include "core/constants.h"

int main() {
    Constants::load();
    return 0;
}
