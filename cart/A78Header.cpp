#include "cart/A78Header.h"

#include <cstring>

namespace {

constexpr char mSIGNATURE[] = "ATARI7800";
constexpr std::size_t mSIGNATURE_OFFSET = 1;
constexpr char mEND_MARKER[] = "ACTUAL CART DATA STARTS HERE";
constexpr std::size_t mEND_MARKER_OFFSET = 100;
constexpr std::size_t mTITLE = 17;
constexpr std::size_t mTITLE_LENGTH = 32;
constexpr std::size_t mROM_SIZE = 49;
constexpr std::size_t mTYPE_HIGH = 53;
constexpr std::size_t mTYPE_LOW = 54;
constexpr std::size_t mV4 = 64;
constexpr u8 mV4_UNSET = 0xFF;
constexpr u16 mTYPE_V4_ONLY = 0xFFFF;

// Type word bits (byte 53 holds bits 15-8).
constexpr u16 mW_POKEY_4000 = 1u << 0;
constexpr u16 mW_SUPERGAME = 1u << 1;
constexpr u16 mW_EXRAM = 1u << 2;
constexpr u16 mW_EXROM = 1u << 3;
constexpr u16 mW_EXFIX = 1u << 4;
constexpr u16 mW_BANKED_RAM = 1u << 5;
constexpr u16 mW_POKEY_450 = 1u << 6;
constexpr u16 mW_EXRAM_A8 = 1u << 7;
constexpr u16 mW_ACTIVISION = 1u << 8;
constexpr u16 mW_ABSOLUTE = 1u << 9;
constexpr u16 mW_POKEY_440 = 1u << 10;
constexpr u16 mW_YM2151 = 1u << 11;
constexpr u16 mW_SOUPER = 1u << 12;
constexpr u16 mW_BANKSET = 1u << 13;
constexpr u16 mW_HALT_RAM = 1u << 14;
constexpr u16 mW_POKEY_800 = 1u << 15;

// Byte 62 (version 3 interrupt sources), one bit per chip address.
constexpr u8 mIRQ3_POKEY_4000 = 0x01;
constexpr u8 mIRQ3_POKEY_450 = 0x02;
constexpr u8 mIRQ3_POKEY_440 = 0x04;
constexpr u8 mIRQ3_YM2151 = 0x08;
constexpr u8 mIRQ3_POKEY_800 = 0x10;

// Version 4 bytes, from byte 64.
constexpr u8 mV4_BANKSET = 0x80;
constexpr u8 mV4_AREA_MASK = 0x07;
constexpr u8 mV4_POKEY_MASK = 0x07;
constexpr u8 mV4_YM2151 = 0x08;
constexpr u8 mV4_COVOX = 0x10;
constexpr u8 mV4_ADPCM = 0x20;

// Byte 65's area codes, in order; codes 4 and up exist for SuperGame only.
constexpr A78Area_e mV4_AREAS[] = {
    A78Area_e::None,  A78Area_e::Exram, A78Area_e::ExramA8,   A78Area_e::HaltRam,
    A78Area_e::Exrom, A78Area_e::Exfix, A78Area_e::BankedRam,
};
constexpr u8 mV4_LINEAR_AREAS = 4;

// Byte 67 bits 2-0: the POKEYs; 6 and 7 name nothing.
constexpr u8 mV4_POKEYS[] = {
    0,
    mA78_POKEY_440,
    mA78_POKEY_450,
    mA78_POKEY_440 | mA78_POKEY_450,
    mA78_POKEY_800,
    mA78_POKEY_4000,
};

A78Refusal_e readV4(A78Header_s* h) {
    const u8 mapper = h->v4[0];
    const u8 options = h->v4[1];
    const u8 audio = h->v4[3];
    if (mapper > static_cast<u8>(A78Mapper_e::Souper)) return A78Refusal_e::Type;
    h->mapper = static_cast<A78Mapper_e>(mapper);
    h->bankSet = options & mV4_BANKSET;
    const u8 area = options & mV4_AREA_MASK;
    const u8 areas = h->mapper == A78Mapper_e::SuperGame ? sizeof mV4_AREAS : mV4_LINEAR_AREAS;
    // Bits 6-3 name nothing; the header tool never sets them.
    if (area >= areas || (options & 0x78) != 0) return A78Refusal_e::Type;
    h->area = mV4_AREAS[area];
    if ((audio & mV4_POKEY_MASK) >= sizeof mV4_POKEYS) return A78Refusal_e::Type;
    h->pokeys = mV4_POKEYS[audio & mV4_POKEY_MASK];
    h->otherSound = static_cast<u8>(((audio & mV4_YM2151) ? mA78_YM2151 : 0) |
                                    ((audio & mV4_COVOX) ? mA78_COVOX : 0) |
                                    ((audio & mV4_ADPCM) ? mA78_ADPCM : 0));
    h->irq = h->v4[5] & 0x07;
    return A78Refusal_e::None;
}

A78Refusal_e readTypeWord(A78Header_s* h) {
    const u16 w = h->typeWord;
    if (w == mTYPE_V4_ONLY) return A78Refusal_e::V4Only;
    // The older loader gave these two boards every image whose byte 53 named them, whatever
    // byte 54 held; those boards carry nothing that byte 54 could name.
    if (w >> 8 == mW_ACTIVISION >> 8 || w >> 8 == mW_ABSOLUTE >> 8) {
        h->mapper = (w & mW_ACTIVISION) ? A78Mapper_e::Activision : A78Mapper_e::Absolute;
        return A78Refusal_e::None;
    }
    const u16 mappers = w & (mW_SUPERGAME | mW_ACTIVISION | mW_ABSOLUTE | mW_SOUPER);
    if ((mappers & (mappers - 1)) != 0) return A78Refusal_e::Type; // two mappers
    h->mapper = (w & mW_SUPERGAME)    ? A78Mapper_e::SuperGame
                : (w & mW_ACTIVISION) ? A78Mapper_e::Activision
                : (w & mW_ABSOLUTE)   ? A78Mapper_e::Absolute
                : (w & mW_SOUPER)     ? A78Mapper_e::Souper
                                      : A78Mapper_e::Linear;
    h->bankSet = w & mW_BANKSET;
    // EXFIX, then bank RAM, give way to any other area bit, as in the older loader, which
    // never saw either.
    u16 areas = w & (mW_EXRAM | mW_EXROM | mW_EXFIX | mW_BANKED_RAM | mW_EXRAM_A8 | mW_HALT_RAM);
    if (areas != mW_EXFIX) areas &= static_cast<u16>(~mW_EXFIX);
    if (areas != mW_BANKED_RAM) areas &= static_cast<u16>(~mW_BANKED_RAM);
    // Two areas at once: only a board that ignores the area (48K) can take the image.
    h->areaConflict = (areas & (areas - 1)) != 0;
    h->area = areas == mW_EXRAM        ? A78Area_e::Exram
              : areas == mW_EXROM      ? A78Area_e::Exrom
              : areas == mW_EXFIX      ? A78Area_e::Exfix
              : areas == mW_BANKED_RAM ? A78Area_e::BankedRam
              : areas == mW_EXRAM_A8   ? A78Area_e::ExramA8
              : areas == mW_HALT_RAM   ? A78Area_e::HaltRam
                                       : A78Area_e::None;
    h->pokeys = static_cast<u8>(
        ((w & mW_POKEY_440) ? mA78_POKEY_440 : 0) | ((w & mW_POKEY_450) ? mA78_POKEY_450 : 0) |
        ((w & mW_POKEY_800) ? mA78_POKEY_800 : 0) | ((w & mW_POKEY_4000) ? mA78_POKEY_4000 : 0));
    h->otherSound = (w & mW_YM2151) ? mA78_YM2151 : 0;
    // Byte 62 has a bit per address; "POKEY 1" is whichever of $4000, $450 and $800 it is.
    const u8 v3 = h->irqV3;
    h->irq =
        static_cast<u8>(((v3 & (mIRQ3_POKEY_4000 | mIRQ3_POKEY_450 | mIRQ3_POKEY_800)) ? 0x01 : 0) |
                        ((v3 & mIRQ3_POKEY_440) ? 0x02 : 0) | ((v3 & mIRQ3_YM2151) ? 0x04 : 0));
    return A78Refusal_e::None;
}

/// Bytes 53-54 as the older loader read them: byte 53 0 (plain or SuperGame), 1 (ACTIVISION)
/// or 2 (ABSOLUTE); byte 54 bits 4-6 cleared, its device left for the board to decode.
A78Refusal_e readLegacy(A78Header_s* h) {
    const u8 high = static_cast<u8>(h->typeWord >> 8);
    switch (high) {
    case 0: h->mapper = (h->legacyLow & 0x02) ? A78Mapper_e::SuperGame : A78Mapper_e::Linear; break;
    case 1: h->mapper = A78Mapper_e::Activision; break;
    case 2: h->mapper = A78Mapper_e::Absolute; break;
    default: return A78Refusal_e::Type;
    }
    return A78Refusal_e::None;
}

/// Version-4 bytes left all zero beside a type word that names a board: a header written
/// with the version raised but the newer bytes never filled in. The header tool keeps both in
/// agreement, so this only happens by hand, and such an image always loaded by its type word;
/// it still does. ($FFFF beside zeros is a version-4-only linear image: its zeros count.)
bool v4Blank(const A78Header_s& h) {
    for (u8 b : h.v4)
        if (b != 0) return false;
    return h.typeWord != 0 && h.typeWord != mTYPE_V4_ONLY;
}

} // namespace

A78Refusal_e parseA78Header(const u8 header[mA78_HEADER_SIZE], A78Header_s* out) {
    A78Header_s h;
    h.version = header[0];
    std::memcpy(h.title, header + mTITLE, mTITLE_LENGTH);
    h.romSize = static_cast<u32>(header[mROM_SIZE]) << 24 |
                static_cast<u32>(header[mROM_SIZE + 1]) << 16 |
                static_cast<u32>(header[mROM_SIZE + 2]) << 8 | header[mROM_SIZE + 3];
    h.typeWord = static_cast<u16>(header[mTYPE_HIGH] << 8 | header[mTYPE_LOW]);
    h.legacyLow = header[mTYPE_LOW] & 0x8F;
    h.controller[0] = header[55];
    h.controller[1] = header[56];
    h.tv = header[57];
    h.saveDevice = header[58];
    h.irqV3 = header[62];
    h.passThrough = header[63];
    std::memcpy(h.v4, header + mV4, sizeof h.v4);
    A78Refusal_e result = A78Refusal_e::None;
    if (std::memcmp(header + mSIGNATURE_OFFSET, mSIGNATURE, sizeof mSIGNATURE - 1) != 0 ||
        std::memcmp(header + mEND_MARKER_OFFSET, mEND_MARKER, sizeof mEND_MARKER - 1) != 0 ||
        h.romSize == 0) {
        result = A78Refusal_e::Damaged;
    } else if (h.version < 3) {
        h.legacy = true;
        result = readLegacy(&h);
    } else if (h.version >= 4 && h.v4[0] != mV4_UNSET && !v4Blank(h)) {
        h.fromV4 = true;
        result = readV4(&h);
    } else {
        result = readTypeWord(&h);
    }
    if (result == A78Refusal_e::None && h.mapper == A78Mapper_e::Souper)
        result = A78Refusal_e::Souper;
    *out = h;
    return result;
}
