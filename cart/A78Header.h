// The 128-byte header of an ".a78" image, read into one record: the cartridge-type word of
// version 3, the mapper, options, audio and interrupt bytes of version 4, the controller,
// television, save-device and pass-through bytes. Pure: no file, no board, no console.
//
// Which fields describe the board:
// - version 4 or later with byte 64 not $FF: bytes 64-69 (they override the type word),
//   unless all six are zero beside a type word that names something (never filled in);
// - version 3, or version 4 whose byte 64 is $FF (the assembler's fill, "unset"): the type
//   word of bytes 53-54, every bit of it; $FFFF marks an image meant for version-4 readers
//   only and is refused;
// - versions 0-2: bytes 53 and 54 as the older loader reads them, byte 53 0, 1 or 2 and byte
//   54 with bits 4-6 cleared, so that every older image keeps the board it always had.
#pragma once

#include "common/Types.h"

#include <cstddef>

inline constexpr std::size_t mA78_HEADER_SIZE = 128;

/// The bank-switching scheme.
enum class A78Mapper_e : u8 { Linear, SuperGame, Activision, Absolute, Souper };

/// What answers at $4000-$7FFF besides a POKEY there.
enum class A78Area_e : u8 {
    None,
    Exram,    ///< 16 KB RAM
    ExramA8,  ///< 8 KB RAM with address line A8 unconnected (each page pair shows one page)
    HaltRam,  ///< 32 KB RAM, one half for the processor and one for Maria (BankSet boards)
    Exrom,    ///< 16 KB extra ROM, stored before the banks
    Exfix,    ///< a fixed copy of the second-to-last bank
    BankedRam ///< 32 KB RAM, its half chosen with the bank register
};

// POKEY locations (bits of A78Header_s::pokeys).
inline constexpr u8 mA78_POKEY_440 = 0x01;
inline constexpr u8 mA78_POKEY_450 = 0x02;
inline constexpr u8 mA78_POKEY_800 = 0x04;
inline constexpr u8 mA78_POKEY_4000 = 0x08;

// Sound chips without a public register description (bits of A78Header_s::otherSound).
inline constexpr u8 mA78_YM2151 = 0x01;
inline constexpr u8 mA78_COVOX = 0x02;
inline constexpr u8 mA78_ADPCM = 0x04;

/// Everything the header says; the raw bytes are kept beside their meaning.
struct A78Header_s {
    u8 version = 0;
    char title[33] = {}; ///< bytes 17-48, NUL-terminated
    u32 romSize = 0;     ///< bytes 49-52, big-endian; both halves of a BankSet image
    u16 typeWord = 0;    ///< bytes 53 (high) and 54 (low) as stored
    bool fromV4 = false; ///< the board comes from bytes 64-69
    bool legacy = false; ///< versions 0-2: bytes 53-54 read as the older loader does
    A78Mapper_e mapper = A78Mapper_e::Linear;
    bool bankSet = false;
    A78Area_e area = A78Area_e::None;
    bool areaConflict = false; ///< the type word names two areas at $4000 (`area` is None)
    u8 pokeys = 0;             ///< mA78_POKEY_* bits
    u8 otherSound = 0;         ///< mA78_YM2151, mA78_COVOX, mA78_ADPCM bits
    /// Which chips drive the interrupt line: bit 0 the POKEY at $4000, $450 or $800, bit 1
    /// the one at $440, bit 2 the YM2151 (the version-4 layout; a version-3 byte 62 is
    /// converted).
    u8 irq = 0;
    u8 controller[2] = {}; ///< bytes 55, 56: the default device of each jack (0-12)
    u8 tv = 0;             ///< byte 57: bit 0 PAL, bit 1 composite, bit 2 multi-region
    u8 saveDevice = 0;     ///< byte 58: bit 0 High Score Cartridge, bit 1 SaveKey/AtariVox
    u8 irqV3 = 0;          ///< byte 62
    u8 passThrough = 0;    ///< byte 63: bit 0 expansion module
    u8 v4[6] = {};         ///< bytes 64-69 as stored
    /// Byte 54 with bits 4-6 cleared: the device code the older boards read.
    u8 legacyLow = 0;
};

/// Why a header is refused.
enum class A78Refusal_e : u8 {
    None,
    Damaged,    ///< signature, end text or ROM size 0
    Type,       ///< a type the loader cannot read (unknown bits, conflicting options)
    V4Only,     ///< type word $FFFF without version-4 fields
    Souper,     ///< the SOUPER mapper, whose registers are not described publicly
    OtherMapper ///< ACTIVISION or ABSOLUTE with chips those boards do not carry
};

/// Reads a header. Refused headers still fill what could be read.
A78Refusal_e parseA78Header(const u8 header[mA78_HEADER_SIZE], A78Header_s* out);
