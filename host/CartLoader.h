// Loading a cartridge file by its type, shared by the desktop program and the headless runner.
#pragma once

#include <string>
#include <string_view>

class Console;

enum class FileType_e { None, Cdf, A78, Bin, State, Other };

/// The type a path's extension names (compared without case): "cdf", "a78", "bin", "sav";
/// a path without an extension is None, any other extension Other.
FileType_e fileTypeOf(std::string_view path);

/// The folder of a path with its trailing separator ("/", "\\", ":" or ">"), or "" when it
/// has none.
std::string folderOf(std::string_view path);

/// Loads the file at `path` into `console` by its type (the console's previous cartridge is
/// removed either way). `folder` receives the path's folder when the file is a descriptor,
/// whose file names are read relative to it. A storage image (a serial EEPROM) lives beside
/// the descriptor, or where that folder cannot be written in the user's data folder
/// ($XDG_DATA_HOME/quillmark/storage/, else ~/.local/share/quillmark/storage/). A non-empty
/// `storageFolder` (ending in a separator) keeps every storage image instead, starting from a
/// copy of the image beside the descriptor. Returns 0, or the number of the message to show.
int loadCartridgeFile(Console& console, const std::string& path, std::string& folder,
                      const std::string& storageFolder = "");

/// The SaveKey's file, shared by every game: savekey.eep in the user's data folder
/// ($XDG_DATA_HOME/quillmark/, else ~/.local/share/quillmark/), which is created. Empty when
/// there is no such folder.
std::string saveKeyFile();

/// The number of the message that tells the user about a loaded cartridge's sound chips that
/// stay silent (a YM2151, COVOX or ADPCM named by its header), or 0. The front ends show it
/// once per run.
int cartridgeNotice(const Console& console);

/// Loads the built-in demo cartridge.
bool loadDemoCartridge(Console& console);
