// Maria's display-list list and display lists as text.
#pragma once

#include <string>

class Console;

std::string describeDisplayLists(Console& console);
