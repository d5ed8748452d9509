#include "debug/MariaView.h"

std::string describeDisplayLists(Console& console) {
    (void)console;
    return "display lists: not available\n";
}
