// Reading cartridge images into board storage: titles, file lengths and whole reads.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <cstdio>
#include <memory>

// Fields of the 128-byte image header that the boards read.
inline constexpr std::size_t mHEADER_SIZE = 128;
inline constexpr std::size_t mHEADER_TITLE = 17;
inline constexpr std::size_t mHEADER_TITLE_LENGTH = 32;
inline constexpr std::size_t mHEADER_DEVICE = 54;

/// One bank of a bank-switched board's ROM.
inline constexpr u32 mBANK_SIZE = 16384;

/// Copies the header's title into a board name, terminated after the title field.
void copyHeaderTitle(char* name, const u8* header);

/// Sets a board name to a fixed title.
void setBoardTitle(char* name, const char* title);

/// Length of a file in bytes, measured from its end; the file is rewound. -1 when the file
/// cannot be measured.
long measureImage(std::FILE* file);

/// Reads exactly `count` bytes; false on a short read.
bool readImage(std::FILE* file, u8* buffer, std::size_t count);

/// Rewinds `file` and reads up to `capacity` bytes into `memory`, which is first filled with
/// 0xFF; a shorter image is then repeated over the whole capacity (mirrorImage). False when
/// nothing could be read.
bool loadMirroredImage(std::FILE* file, u8* memory, u32 capacity);

/// A memory chip's state chunk: the tag, the whole memory, the chip's page buffer (none when
/// `pageSize` is 0), then the chip's record. False when there is no memory or a write fails.
bool saveMemoryChunk(std::FILE* file, const char* tag, const u8* memory, u32 memorySize,
                     const u8* page, std::size_t pageSize, const u8* record,
                     std::size_t recordSize);
/// Checks the tag and reads the rest of such a chunk: the memory into `contents` (allocated
/// here, so that the chip keeps its own until the record has been checked), the page buffer
/// into `page` and the record into `record`. False on a wrong tag, a shortfall or no memory.
bool loadMemoryChunk(std::FILE* file, const char* tag, u32 memorySize,
                     std::unique_ptr<u8[]>* contents, u8* page, std::size_t pageSize, u8* record,
                     std::size_t recordSize);
