/*
 * Emulates the M95512 EEPROM's command protocol one bit at a time. exchange shifts each bit
 * through the frame's shift register and hands every completed byte to interpret, which steps
 * through the instruction, two address bytes and then data. Writes land only in pageBuffer, which
 * is preloaded from the addressed 128-byte page once the address is complete. On deselect, if
 * frame.endCommand() returns true, select copies that whole page to memory or stores WRSR's status
 * bits. Block protection in status bits 2-3 sets the lowest address that stays unwritten.
 */
#include "cart/SpiM95512.h"

#include "cart/BoardImage.h"
#include "common/Record.h"

#include <cstring>
#include <new>

namespace {
// Instructions.
constexpr u8 mWRSR = 0x01;
constexpr u8 mWRITE = 0x02;
constexpr u8 mREAD = 0x03;
constexpr u8 mWRDI = 0x04;
constexpr u8 mRDSR = 0x05;
constexpr u8 mWREN = 0x06;
} // namespace

SpiM95512::SpiM95512() : SpiMemory(mSIZE) {
    reset();
}

void SpiM95512::reset() {
    std::memset(pageBuffer, 0xFF, sizeof pageBuffer);
    // Keeps only the block-protection and status-write-disable bits; bit 1, the write-enable
    // latch, is cleared here together with writeEnable below.
    status &= mSTATUS_KEPT;
    address = 0;
    writeEnable = false;
    frame.clearCommand();
}

u32 SpiM95512::protectionLimit() const {
    static constexpr u32 mLIMITS[4] = {0x10000, 0xC000, 0x8000, 0};
    // Status bits 2-3 index the table. A value of 0 gives 0x10000, above every address, so nothing
    // is protected; 1 gives 0xC000, so pages from 0xC000 up are refused; 3 gives 0, so every page
    // is protected.
    return mLIMITS[(status >> 2) & 3];
}

bool SpiM95512::exchange(bool in) {
    // While deselected, the output line reads high.
    if (!frame.selected) return true;
    // The output is bit 7 of the shift register as it stands before this exchange's input is
    // taken.
    const bool out = frame.shiftReg & 0x80;
    // When shiftIn returns true, the register's byte goes through interpret and the reply replaces
    // it, to be read out on later exchanges.
    if (frame.shiftIn(in)) frame.shiftReg = interpret(frame.shiftReg);
    return out;
}

void SpiM95512::select(bool level) {
    if (level) {
        frame.selected = true;
        return;
    }
    // A deselect with no select before it changes nothing.
    if (!frame.selected) return;
    if (frame.endCommand()) {
        if (frame.instruction == mWRSR) {
            // Bits 0 and 1 keep their current values; the rest come from lastData, which interpret
            // has already masked to mSTATUS_KEPT.
            status = static_cast<u8>((status & 0x03) | frame.lastData);
        } else if (frame.instruction == mWRITE) {
            // The page base comes from address, which data bytes advance only inside the page:
            // 0x12FF & 0xFF80 = 0x1280. The whole buffer is copied, so bytes that were not sent
            // keep the values loaded in phase 2.
            const u32 page = address & 0xFF80u;
            if (page < protectionLimit()) std::memcpy(&memory[page], pageBuffer, mPAGE_SIZE);
        }
    }
    frame.clearCommand();
}

u8 SpiM95512::interpret(u8 v) {
    SpiFrame_s& f = frame;
    // Any byte after the command has finished marks the frame as errored and is answered with
    // 0xFF.
    if (f.commandDone) {
        f.commandError = true;
        return 0xFF;
    }
    // phase counts the command's bytes: 0 is the instruction, 1 and 2 the address (or the single
    // status byte), and 3 onward the data.
    switch (f.phase) {
    case 0:
        f.instruction = v;
        switch (v) {
        case mWREN:
            setWriteEnable(true);
            f.commandDone = true;
            break;
        case mWRDI:
            setWriteEnable(false);
            f.commandDone = true;
            break;
        case mRDSR:
        case mREAD: f.phase = 1; break;
        case mWRSR:
        case mWRITE:
            // WRSR and WRITE need the latch set by an earlier WREN; without it the command is
            // dropped as an error.
            if (writeEnable)
                f.phase = 1;
            else
                f.commandError = f.commandDone = true;
            break;
        default: f.commandError = f.commandDone = true; break;
        }
        return 0xFF;
    case 1:
        switch (f.instruction) {
        // RDSR never leaves phase 1, so it returns the status for every further byte.
        case mRDSR: return status;
        case mWRSR:
            // WRSR takes one byte and clears the latch at once. The status itself changes only at
            // deselect, through commitPending.
            f.lastData = v & mSTATUS_KEPT;
            setWriteEnable(false);
            f.commitPending = f.commandDone = true;
            return 0xFF;
        default: // READ, WRITE: the address's high byte
            // The high byte replaces bits 8-15 and keeps the low byte, which phase 2 then
            // replaces.
            address = static_cast<u16>((v << 8) | (address & 0xFF));
            f.phase = 2;
            return 0xFF;
        }
    case 2:
        address = static_cast<u16>((address & 0xFF00) | v);
        f.phase = 3;
        // WRITE clears the latch as soon as its address is complete and preloads the page buffer
        // with the page's current contents, so a partial write leaves the rest of the page
        // unchanged at commit.
        if (f.instruction == mWRITE) {
            setWriteEnable(false);
            std::memcpy(pageBuffer, &memory[address & 0xFF80u], mPAGE_SIZE);
            f.commitPending = true;
        }
        return 0xFF;
    default:
        // READ runs on through memory; the u16 address wraps from 0xFFFF to 0.
        if (f.instruction == mREAD) {
            const u8 reply = memory[address];
            address = static_cast<u16>(address + 1);
            return reply;
        }
        // Only the low seven bits advance, so data wraps inside the page: after address 0x12FF the
        // next byte goes to 0x1280.
        pageBuffer[address & 0x7F] = v;
        address = static_cast<u16>((address & 0xFF80) | ((address + 1) & 0x7F));
        return 0xFF;
    }
}

bool SpiM95512::loadImage(std::FILE* file) {
    if (file == nullptr || !memory) return false;
    std::rewind(file);
    // If the file ends before its final byte, status stays 0 while memory keeps whatever was read.
    status = 0;
    if (std::fread(memory.get(), 1, mSIZE, file) != mSIZE) return false;
    u8 stored = 0;
    if (std::fread(&stored, 1, 1, file) != 1) return false;
    // Only the persistent bits are taken from the file, so a stored write-enable latch is dropped.
    status = stored & mSTATUS_KEPT;
    return true;
}

bool SpiM95512::saveImage(std::FILE* file) {
    if (file == nullptr || !memory) return false;
    std::rewind(file);
    return std::fwrite(memory.get(), 1, mSIZE, file) == mSIZE &&
           std::fwrite(&status, 1, 1, file) == 1;
}

bool SpiM95512::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    // The 12-byte record holds the address (2 bytes), two zero bytes, the status, the frame's
    // bytes, one zero byte and the frame flags. complete() holds only if the frame writes exactly
    // five bytes.
    w.put16(address);
    w.skip(2);
    w.put8(status);
    frame.putBytes(w);
    w.skip(1);
    w.put8(frame.flags());
    return w.complete() && saveMemoryChunk(file, "M95512", memory.get(), mSIZE, pageBuffer,
                                           sizeof pageBuffer, record, sizeof record);
}

bool SpiM95512::loadState(std::FILE* file) {
    std::unique_ptr<u8[]> contents;
    u8 page[mPAGE_SIZE];
    u8 record[mSTATE_SIZE];
    if (!memory || !loadMemoryChunk(file, "M95512", mSIZE, &contents, page, sizeof page, record,
                                    sizeof record))
        return false;
    RecordReader r(record);
    const u16 newAddress = r.get16();
    r.skip(2);
    SpiFrame_s newFrame;
    const u8 newStatus = r.get8();
    newFrame.getBytes(r);
    r.skip(1);
    newFrame.setFlags(r.get8());
    // Every field is decoded into locals and checked first, so a rejected record, or a bit count
    // of 8 or more, leaves the chip untouched.
    if (!r.complete() || newFrame.bitCount >= 8) return false;
    std::memcpy(memory.get(), contents.get(), mSIZE);
    std::memcpy(pageBuffer, page, sizeof pageBuffer);
    address = newAddress;
    status = newStatus;
    // The latch is rebuilt from status bit 1 so the two stay in step.
    writeEnable = status & 0x02;
    frame = newFrame;
    return true;
}
