// Save-state files by path, as the programs use them.
#pragma once

#include <string>

class Console;

/// Saves the machine to `path` without ever leaving a half-written file there: the state goes
/// to a temporary file in the same folder, which replaces `path` only once it is complete and
/// closed. A failed or interrupted save leaves a previous file at `path` as it was.
bool saveStateFile(Console& console, const std::string& path);

/// Restores the machine from the file at `path`; on any failure the machine keeps running as
/// it was.
bool loadStateFile(Console& console, const std::string& path);
