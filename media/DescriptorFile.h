// Loading Cartridge Descriptor Files into a console: the magic word "DarUzuvad", the board
// line, then the board reads its own lines.
//
// Loading removes the console's cartridge first and power-cycles the machine whatever
// happens; it returns whether a board is attached afterwards. Nothing is shown: the caller
// shows the descriptor message.
#pragma once

#include <cstdio>
#include <string>

class Console;

/// Loads a descriptor open in text mode at its start; `folder` is its folder with the
/// trailing separator, put in front of every file it names.
bool loadCdf(Console& console, const char* folder, std::FILE* cdf);

/// The folder that a descriptor's file names are relative to: its path up to and including
/// the last folder separator, or "./" for a bare file name.
std::string descriptorFolder(const std::string& path);

/// Opens the descriptor in text mode, loads it into the console from its own folder and
/// closes it. True when a board is attached afterwards.
bool loadDescriptorFile(Console& console, const std::string& path);
