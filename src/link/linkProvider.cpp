/*
 * Tests whether a port name belongs to a family, by equality, by prefix or without condition.
 */
#include "link/linkProvider.h"

bool PortFamily::holds(const std::string& port_name) const {
    switch (kind_) {
        case Kind::exact:
            return port_name == text_;
        case Kind::prefix:
            // A name shorter than the prefix compares unequal, so it needs no length check.
            return port_name.compare(0, text_.size(), text_) == 0;
        case Kind::any:
            return true;
    }
    return false;
}
