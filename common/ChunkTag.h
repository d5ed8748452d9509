// Save-state framing: every chunk opens with its tag text and the tag's NUL.
#pragma once

#include <cstdio>

/// Writes the tag's characters and its NUL; true when all were written.
bool writeChunkTag(const char* tag, std::FILE* file);

/// Reads exactly strlen(tag) + 1 bytes and tells whether they are the tag and its NUL.
/// There is no search or skip: the tag must stand at the current position.
bool readChunkTag(const char* tag, std::FILE* file);
