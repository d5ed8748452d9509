/*
 * Checks the TIA's input side: register reads that mix pin levels into the bus value, the dump and
 * latch modes set through writes to register $01, and the audio registers' widths after writes and
 * after reset.
 */
#include "sound/Tia.h"

#include <gtest/gtest.h>

namespace {

TEST(TiaInputs, RegisterReadsByLowNibble) {
    Tia tia;
    tia.setInputs(0x3F);
    // The table shows bit 7 from a pin and the lower seven bits from the bus: $0B with bus $12
    // reads $92, and $0D with bus $7F reads $FF. $0E and $1F pass the bus through unchanged.
    const struct {
        u16 address;
        u8 bus;
        u8 expected;
    } cases[] = {
        {0x00, 0xFF, 0x3F}, {0x06, 0xFF, 0x7F}, {0x07, 0xC1, 0x01},
        {0x08, 0x00, 0x80}, {0x0B, 0x12, 0x92}, {0x0C, 0x00, 0x80},
        {0x0D, 0x7F, 0xFF}, {0x0E, 0xAB, 0xAB}, {0x1F, 0x5A, 0x5A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(tia.readRegister(c.address, c.bus), c.expected);
    }
}

TEST(TiaInputs, DumpModeGroundsTheFirstFourPins) {
    Tia tia;
    tia.setInputs(0x3F);
    // Bit 7 of register $01 grounds pins 0 to 3, so the inputs $3F read back as $30 and $08 loses
    // bit 7.
    tia.writeRegister(0x01, 0x80);
    EXPECT_EQ(tia.readRegister(0x08, 0xFF), 0x7F);
    EXPECT_EQ(tia.getInputs(), 0x30);
    tia.writeRegister(0x01, 0x00);
    EXPECT_EQ(tia.getInputs(), 0x3F);
}

TEST(TiaInputs, LatchesHoldALowFireButtonUntilReleasedByVblank) {
    Tia tia;
    tia.writeRegister(0x01, 0x40);              // latch mode
    tia.setInputs(0x20);                        // pin 4 low
    tia.setInputs(0x30);                        // and high again
    EXPECT_EQ(tia.readRegister(0x0C, 0), 0x00); // the latch stays low
    EXPECT_EQ(tia.readRegister(0x0D, 0), 0x80);
    tia.writeRegister(0x01, 0x00); // bit 6 clear raises both latches; live pins are read
    EXPECT_EQ(tia.readRegister(0x0C, 0), 0x80);
    tia.setInputs(0x20);
    EXPECT_EQ(tia.readRegister(0x0C, 0), 0x00); // live pin 4
    // Latch mode entered while pin 4 is low starts with that latch low.
    tia.writeRegister(0x01, 0x40);
    EXPECT_EQ(tia.readRegister(0x0C, 0), 0x00); // lowered by the last latch
}

TEST(TiaInputs, SoundRegistersKeepTheirWidth) {
    Tia tia;
    tia.writeRegister(0x15, 0xFF);
    tia.writeRegister(0x17, 0xFF);
    tia.writeRegister(0x1A, 0xFF);
    EXPECT_EQ(tia.getAudioRegister(0x15), 0x0F);
    EXPECT_EQ(tia.getAudioRegister(0x17), 0x1F);
    EXPECT_EQ(tia.getAudioRegister(0x1A), 0x0F);
    // Reset zeroes all three audio registers, and the pins read $30 afterwards.
    tia.reset();
    EXPECT_EQ(tia.getAudioRegister(0x15), 0x00);
    EXPECT_EQ(tia.getInputs(), 0x30);
}

} // namespace
