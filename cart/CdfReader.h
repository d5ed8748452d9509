// Reading a Cartridge Descriptor File line by line: the functions every board's `loadCdf`
// uses for its own lines, after the Console has read the magic word and the board name.
//
// A line holds at most 255 characters (a longer one is read as several). Its token is the
// first run of characters other than CR, LF, tab and ";": a space belongs to the token, and
// whatever follows the token's first separator is ignored. A line without a token is blank.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <cstdio>

/// Longest line, longest title, longest folder + file name, each with its NUL.
inline constexpr std::size_t mCDF_LINE_SIZE = 256;

/// Reads the next line into `buffer` and returns its token (inside `buffer`), or null at the
/// end of the file or when the line is blank. Blank lines are not skipped.
char* cdfNextToken(std::FILE* cdf, char buffer[mCDF_LINE_SIZE]);

/// Skips blank lines and matches the next line's token against `table` (first match wins).
/// Returns -1 at the end of the file, 1 when `count` is 0 or nothing matches, and 0 with the
/// entry's position stored through `index` (when not null) on a match.
int cdfMatchKeyword(std::FILE* cdf, const char* const* table, u32 count, u32* index);

/// Skips blank lines and opens the file that the next line names, relative to `folder`
/// (which ends in a separator). "\\" in the name separates folders as "/" does. A name that
/// climbs out of the folder ("..") is refused, as is a folder + name of more than 255
/// characters. With `mode` "rb+" a file that does not exist yet is first created empty; when
/// the descriptor's folder cannot hold it, the image lives in the storage folder instead (see
/// cdfSetStorageFolder), starting as a copy of a read-only image beside the descriptor if
/// there is one. The caller closes the file.
bool cdfOpenReference(const char* folder, std::FILE* cdf, std::FILE** file, const char* mode);

/// Where cdfOpenReference keeps a storage image ("rb+") that cannot be written beside the
/// descriptor (a cartridge in a read-only folder, such as an installed demo): a folder ending
/// in a separator, created when first needed. Empty (the default) keeps no such images.
/// With `always`, every storage image lives there, beside none of the content (a front end
/// with a save folder of its own).
void cdfSetStorageFolder(const char* folder, bool always = false);

/// Opens the file that the next line names, read-only, and hands it to `chip.loadImage`; the
/// file is closed again before it returns. False when either step fails.
template <class Chip> bool cdfLoadChipImage(const char* folder, std::FILE* cdf, Chip& chip) {
    std::FILE* image = nullptr;
    if (!cdfOpenReference(folder, cdf, &image, "rb")) return false;
    const bool loaded = chip.loadImage(image);
    std::fclose(image);
    return loaded;
}

/// As cdfOpenReference, and stores the path it opened (folder + name, with "/" for "\\") in
/// `path`, which holds mCDF_LINE_SIZE characters.
bool cdfOpenReference(const char* folder, std::FILE* cdf, std::FILE** file, const char* mode,
                      char* path);

/// Loads the file that the next line names (see cdfOpenReference): its whole length, cut to
/// `limit` when `limit` is not 0. An empty file or a short read fails. When `*buffer` is null
/// a buffer of that many bytes is allocated with new[] and handed to the caller; otherwise the
/// bytes go into the caller's buffer, which holds `limit` bytes. The amount read is stored
/// through `size` when it is not null.
bool cdfLoadReference(const char* folder, std::FILE* cdf, u8** buffer, u32* size, u32 limit);

/// Reads a board's title line (the line after the board name) into `name`; false when the
/// line is missing or blank.
bool cdfReadTitle(std::FILE* cdf, char name[mCDF_LINE_SIZE]);
