// The image header reader: the example headers that the header tool writes for today's
// homebrew, the reading rules for each header version, and the board each header gets.
#include "cart/A78Header.h"
#include "cart/BoardTable.h"
#include "tests/cart/CartImages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// A version-4 header as the header tool writes it: bytes 53, 54, 62 and 64-69.
std::vector<u8> toolHeader(u32 romSize, u8 b53, u8 b54, u8 b62, u8 b64, u8 b65, u8 b67, u8 b69,
                           u8 version = 4) {
    std::vector<u8> h = imageHeader(romSize, b53, b54);
    h[0] = version;
    // Both controller bytes are set to 1 so the first test can expect controller[0] and
    // controller[1] to equal 1 in every case. Bytes 66 and 68 stay zero from imageHeader, and
    // bytes 53 and 54 hold the type word written there by imageHeader.
    h[55] = h[56] = 1;
    h[62] = b62;
    h[64] = b64;
    h[65] = b65;
    h[67] = b67;
    h[69] = b69;
    return h;
}

// Each case is parsed twice, once as version 4 and once as version 3. The expected fields are the
// same for both, so each row's type word and byte 62 must describe the same board as its bytes 64,
// 65, 67 and 69.
TEST(A78Header, ReadsTheHeadersTheHeaderToolWrites) {
    using M = A78Mapper_e;
    using A = A78Area_e;
    // The b-fields are the raw header bytes of the same number. The mapper through irq fields are
    // what the parser must produce, and line is the board name that headerBoardLine must return.
    struct Case {
        const char* name;
        u32 romSize;
        u8 b53, b54, b62, b64, b65, b67, b69;
        M mapper;
        bool bankSet;
        A area;
        u8 pokeys;
        u8 irq;
        const char* line; ///< null: refused
    };
    // For example, "48 KB + POKEY $450" puts 0x40 in byte 54 for the version-3 reading and audio 2
    // in byte 67 for version 4. Both readings must yield a Linear mapper, mA78_POKEY_450 and the
    // SUPERGAME line.
    const Case cases[] = {
        {"32 KB linear", 0x8000, 0x00, 0x00, 0, 0, 0x00, 0, 0, M::Linear, false, A::None, 0, 0,
         "32K"},
        {"48 KB linear", 0xC000, 0x00, 0x00, 0, 0, 0x00, 0, 0, M::Linear, false, A::None, 0, 0,
         "48K"},
        {"128kRAM + POKEY $450", 0x20000, 0x00, 0x46, 0, 1, 0x01, 2, 0, M::SuperGame, false,
         A::Exram, mA78_POKEY_450, 0, "SUPERGAME"},
        {"48 KB + POKEY $450", 0xC000, 0x00, 0x40, 0, 0, 0x00, 2, 0, M::Linear, false, A::None,
         mA78_POKEY_450, 0, "SUPERGAME"},
        {"BankSet 2 x 32 KB", 0x10000, 0x20, 0x00, 0, 0, 0x80, 0, 0, M::Linear, true, A::None, 0, 0,
         "BANKSET"},
        {"BankSet 128 KB SuperGame", 0x40000, 0x20, 0x02, 0, 1, 0x80, 0, 0, M::SuperGame, true,
         A::None, 0, 0, "BANKSET"},
        {"BankSet 128kRAM", 0x40000, 0x60, 0x02, 0, 1, 0x83, 0, 0, M::SuperGame, true, A::HaltRam,
         0, 0, "BANKSET"},
        {"128kBANKRAM", 0x20000, 0x00, 0x22, 0, 1, 0x06, 0, 0, M::SuperGame, false, A::BankedRam, 0,
         0, "SUPERGAME"},
        {"256kBANKRAM (says no RAM)", 0x40000, 0x00, 0x02, 0, 1, 0x00, 0, 0, M::SuperGame, false,
         A::None, 0, 0, "SUPER"},
        {"144 KB EXROM", 0x24000, 0x00, 0x0A, 0, 1, 0x04, 0, 0, M::SuperGame, false, A::Exrom, 0, 0,
         "SUPER"},
        {"POKEY $800 with its IRQ", 0x8000, 0x80, 0x00, 0x10, 0, 0x00, 4, 1, M::Linear, false,
         A::None, mA78_POKEY_800, 1, "SUPERGAME"},
        {"POKEY $4000", 0x8000, 0x00, 0x01, 0, 0, 0x00, 5, 0, M::Linear, false, A::None,
         mA78_POKEY_4000, 0, "32K"},
        {"two POKEYs", 0x8000, 0x04, 0x40, 0x04, 0, 0x00, 3, 2, M::Linear, false, A::None,
         mA78_POKEY_440 | mA78_POKEY_450, 2, "SUPERGAME"},
        {"SOUPER", 0x20000, 0x10, 0x00, 0, 4, 0x00, 0, 0, M::Souper, false, A::None, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 4 reads bytes 64-69, version 3 the type word and byte 62: same meaning.
        for (u8 version : {4, 3}) {
            SCOPED_TRACE(static_cast<int>(version));
            const std::vector<u8> raw =
                toolHeader(c.romSize, c.b53, c.b54, c.b62, c.b64, c.b65, c.b67, c.b69, version);
            A78Header_s h;
            // The fields are checked before the refusal is looked at. For the SOUPER row the
            // mapper must therefore read as Souper, whichever of the two calls refuses it.
            const A78Refusal_e refusal = parseA78Header(raw.data(), &h);
            EXPECT_EQ(h.fromV4, version == 4);
            EXPECT_EQ(h.mapper, c.mapper);
            EXPECT_EQ(h.bankSet, c.bankSet);
            EXPECT_EQ(h.area, c.area);
            EXPECT_EQ(h.pokeys, c.pokeys);
            EXPECT_EQ(h.irq, c.irq);
            EXPECT_EQ(h.controller[0], 1);
            EXPECT_EQ(h.controller[1], 1);
            u8 code = 0;
            // why starts as the parse result, so a parser refusal is still what the Souper check
            // sees when headerBoardLine is skipped.
            A78Refusal_e why = refusal;
            const char* line =
                refusal == A78Refusal_e::None ? headerBoardLine(h, &code, &why) : nullptr;
            if (c.line == nullptr) {
                EXPECT_EQ(line, nullptr);
                EXPECT_EQ(why, A78Refusal_e::Souper);
            } else {
                EXPECT_EQ(refusal, A78Refusal_e::None);
                // Bank-switched RAM from the type word alone keeps the board such an image
                // always had.
                const bool older = c.area == A::BankedRam && version == 3;
                EXPECT_STREQ(line, older ? "SUPER" : c.line);
            }
        }
    }
}

// One buffer is edited step by step, so each check depends on the bytes that the earlier steps
// left behind.
TEST(A78Header, VersionRulesDecideWhichBytesCount) {
    // Version 4 fields win over a type word that says otherwise.
    std::vector<u8> raw = toolHeader(0x20000, 0x00, 0x06, 0, 1, 0x00, 2, 0);
    A78Header_s h;
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_EQ(h.area, A78Area_e::None);
    EXPECT_EQ(h.pokeys, mA78_POKEY_450);
    // Byte 64 = $FF means the version-4 bytes are unset: the type word counts.
    raw[64] = 0xFF;
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_FALSE(h.fromV4);
    EXPECT_EQ(h.area, A78Area_e::Exram);
    EXPECT_EQ(h.pokeys, 0);
    // $FFFF is for version-4 readers only.
    raw[53] = raw[54] = 0xFF;
    EXPECT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::V4Only);
    raw[64] = 1;
    EXPECT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    // Beside $FFFF, zeros in bytes 64-69 are a linear image's own.
    std::fill(raw.begin() + 64, raw.begin() + 70, 0);
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_TRUE(h.fromV4);
    EXPECT_EQ(h.mapper, A78Mapper_e::Linear);
    // Beside a type word that names a board, all-zero bytes 64-69 were never filled in.
    raw[53] = 0x00;
    raw[54] = 0x06;
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_FALSE(h.fromV4);
    EXPECT_EQ(h.area, A78Area_e::Exram);
    // Versions 0-2: the older reading, whatever the newer bytes hold.
    raw = toolHeader(0x10000, 0x20, 0x00, 0, 0, 0x80, 0, 0, 2);
    EXPECT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::Type);
    // For version 1 with byte 54 = 0x46, the test expects the legacy flag and legacyLow 0x06.
    raw = toolHeader(0x20000, 0x00, 0x46, 0, 1, 0x01, 2, 0, 1);
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_TRUE(h.legacy);
    EXPECT_EQ(h.legacyLow, 0x06);
    // Bytes the header carries beside the board.
    raw[55] = 3;
    raw[56] = 11;
    raw[57] = 0x05;
    raw[58] = 0x02;
    raw[63] = 0x01;
    ASSERT_EQ(parseA78Header(raw.data(), &h), A78Refusal_e::None);
    EXPECT_EQ(h.controller[0], 3);
    EXPECT_EQ(h.controller[1], 11);
    EXPECT_EQ(h.tv, 0x05);
    EXPECT_EQ(h.saveDevice, 0x02);
    EXPECT_EQ(h.passThrough, 0x01);
    // The title is imageHeader's default, which is shorter than the 32-byte field.
    EXPECT_STREQ(h.title, "Test Cartridge");
}

// First, headers that parseA78Header itself refuses. Then headers that it accepts but that
// headerBoardLine cannot place on any board.
TEST(A78Header, RefusesWhatNoBoardCarries) {
    struct Case {
        const char* name;
        std::vector<u8> raw;
        A78Refusal_e refusal;
    };
    const Case cases[] = {
        {"two mappers", toolHeader(0x20000, 0x03, 0x00, 0, 0xFF, 0, 0, 0, 3), A78Refusal_e::Type},
        {"v4 mapper 5", toolHeader(0x20000, 0, 0, 0, 5, 0, 0, 0), A78Refusal_e::Type},
        {"v4 linear EXROM", toolHeader(0x8000, 0, 0, 0, 0, 4, 0, 0), A78Refusal_e::Type},
        {"v4 option 7", toolHeader(0x20000, 0, 0, 0, 1, 7, 0, 0), A78Refusal_e::Type},
        {"v4 audio 6", toolHeader(0x8000, 0, 0, 0, 0, 0, 6, 0), A78Refusal_e::Type},
        {"damaged signature",
         [] {
             std::vector<u8> r = toolHeader(0x8000, 0, 0, 0, 0, 0, 0, 0);
             // A lower-case letter in the signature that imageHeader writes at byte 1 makes the
             // header count as damaged.
             r[1] = 'a';
             return r;
         }(),
         A78Refusal_e::Damaged},
        {"size 0", toolHeader(0, 0, 0, 0, 0, 0, 0, 0), A78Refusal_e::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        A78Header_s h;
        EXPECT_EQ(parseA78Header(c.raw.data(), &h), c.refusal);
    }
    // Valid headers whose boards cannot carry them.
    struct LineCase {
        const char* name;
        std::vector<u8> raw;
        A78Refusal_e refusal;
    };
    // For example, "linear 56 KB" is a valid mapper 0 header with a POKEY at $450 (audio 2). Its
    // 0xE000 bytes still fit no board, so it is refused with Type.
    const LineCase lines[] = {
        {"ACTIVISION with a POKEY", toolHeader(0x20000, 0, 0, 0, 2, 0, 2, 0),
         A78Refusal_e::OtherMapper},
        {"halt-banked RAM without BankSet", toolHeader(0x20000, 0, 0, 0, 1, 3, 0, 0),
         A78Refusal_e::Type},
        {"BankSet of an odd size", toolHeader(0x10001, 0, 0, 0, 0, 0x80, 0, 0), A78Refusal_e::Type},
        {"linear 56 KB", toolHeader(0xE000, 0, 0, 0, 0, 0, 2, 0), A78Refusal_e::Type},
        {"48 KB with RAM at $4000", toolHeader(0xC000, 0, 0, 0, 0, 1, 2, 0), A78Refusal_e::Type},
        {"v3 RAM with and without A8", toolHeader(0x8000, 0, 0x84, 0, 0xFF, 0, 0, 0, 3),
         A78Refusal_e::Type},
        {"POKEY and RAM at $4000", toolHeader(0x20000, 0, 0, 0, 1, 1, 5, 0), A78Refusal_e::Type},
    };
    for (const LineCase& c : lines) {
        SCOPED_TRACE(c.name);
        A78Header_s h;
        // The parse must succeed here, so that a parser refusal is never mistaken for a refusal by
        // headerBoardLine.
        ASSERT_EQ(parseA78Header(c.raw.data(), &h), A78Refusal_e::None);
        u8 code = 0;
        // why starts at None, so each null line must also set its own reason.
        A78Refusal_e why = A78Refusal_e::None;
        EXPECT_EQ(headerBoardLine(h, &code, &why), nullptr);
        EXPECT_EQ(why, c.refusal);
    }
}

} // namespace
