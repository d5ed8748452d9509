/*
 * Emulates the S25FL128P serial flash's command protocol. exchange shifts bits through the frame,
 * and interpret decodes each completed byte into an instruction, a three-byte address and data. On
 * a deselect that frame.endCommand() accepts, commit carries out WREN, WRDI, WRSR, page program,
 * sector erase, bulk erase or deep power-down. Programming collects up to 256 bytes in pageBuffer
 * and ANDs them into memory, while erases set bytes to 0xFF. While deepPowerDown is set, only RES
 * is decoded.
 */
#include "cart/SpiS25FL128P.h"

#include "cart/BoardImage.h"
#include "common/Record.h"

#include <cstring>
#include <new>

namespace {
// Instructions.
constexpr u8 mWRSR = 0x01;
constexpr u8 mPP = 0x02;
constexpr u8 mREAD = 0x03;
constexpr u8 mWRDI = 0x04;
constexpr u8 mRDSR = 0x05;
constexpr u8 mWREN = 0x06;
constexpr u8 mFAST_READ = 0x0B;
constexpr u8 mSE = 0x20;
constexpr u8 mBE = 0x60;
constexpr u8 mREAD_ID = 0x90;
constexpr u8 mRDID = 0x9F;
constexpr u8 mRES = 0xAB;
constexpr u8 mDP = 0xB9;

constexpr u8 mIDENTIFICATION[5] = {0x01, 0x20, 0x18, 0x03, 0x01};
constexpr u8 mSIGNATURE = 0x20;
constexpr u8 mBLOCK_PROTECT = 0x3C;
} // namespace

SpiS25FL128P::SpiS25FL128P() : SpiMemory(mSIZE) {
    reset();
}

void SpiS25FL128P::reset() {
    std::memset(pageBuffer, 0xFF, sizeof pageBuffer);
    status &= mSTATUS_KEPT;
    // Reset also wakes the chip from deep power-down and drops any partly received page.
    address = pageCount = 0;
    writeEnable = deepPowerDown = false;
    frame.clearCommand();
}

u32 SpiS25FL128P::protectionLimit() const {
    static constexpr u32 mLIMITS[8] = {0x1000000, 0xFE0000, 0xFC0000, 0xF80000,
                                       0xF00000,  0xE00000, 0xC00000, 0x800000};
    // Status bits 2-5 pick the limit. A value of 0 protects nothing, 1 keeps the top 128 KB from
    // 0xFE0000, and 7 keeps the top 8 MB from 0x800000. Any value from 8 up returns 0 and protects
    // everything.
    const u32 protect = (status >> 2) & 15;
    return protect < 8 ? mLIMITS[protect] : 0;
}

bool SpiS25FL128P::exchange(bool in) {
    if (!frame.selected) return true;
    const bool out = frame.shiftReg & 0x80;
    if (frame.shiftIn(in)) frame.shiftReg = interpret(frame.shiftReg);
    return out;
}

void SpiS25FL128P::select(bool level) {
    if (level) {
        frame.selected = true;
        return;
    }
    if (!frame.selected) return;
    // Unlike the M95512, WREN, WRDI and DP also take effect only here, at deselect.
    if (frame.endCommand()) commit();
    frame.clearCommand();
}

void SpiS25FL128P::commit() {
    switch (frame.instruction) {
    case mWREN: setWriteEnable(true); break;
    case mWRDI: setWriteEnable(false); break;
    // Bits 0 and 1 keep their current values; lastData was masked to mSTATUS_KEPT in interpret.
    case mWRSR: status = static_cast<u8>((status & 0x03) | frame.lastData); break;
    case mPP: {
        if (!writeEnable) break;
        const u32 limit = protectionLimit();
        // Programs pageCount bytes from the sent address upward, and the address runs past the
        // page end. For example, 200 bytes sent to 0x0000F0 go to 0x0000F0-0x0001B7, each checked
        // against the limit on its own.
        for (u32 i = 0; i < pageCount && i < mPAGE_SIZE; ++i) {
            const u32 a = address & mADDRESS_MASK;
            ++address;
            // ANDing can only clear bits; setting them again takes an erase.
            if (a < limit) memory[a] &= pageBuffer[i];
        }
        setWriteEnable(false);
        break;
    }
    case mSE: {
        if (!writeEnable) break;
        // The sector is the 64 KB block that holds the address; 0x012345 erases 0x010000-0x01FFFF
        // unless 0x010000 is at or above the protection limit.
        const u32 start = address & 0xFFFF0000u;
        if (start < protectionLimit()) std::memset(&memory[start], 0xFF, mSECTOR_SIZE);
        setWriteEnable(false);
        break;
    }
    case mBE:
        // Bulk erase is refused while any of status bits 2-5 is set, whatever limit they select.
        if (!writeEnable || (status & mBLOCK_PROTECT) != 0) break;
        std::memset(memory.get(), 0xFF, mSIZE);
        setWriteEnable(false);
        break;
    // DP needs no write latch.
    case mDP: deepPowerDown = true; break;
    default: break;
    }
}

u8 SpiS25FL128P::interpret(u8 v) {
    SpiFrame_s& f = frame;
    // Any byte after the command has finished marks the frame as errored and is answered with
    // 0xFF.
    if (f.commandDone) {
        f.commandError = true;
        return 0xFF;
    }
    if (f.phase == 0) {
        f.instruction = v;
        // In deep power-down, every instruction but RES ends the command with no error and no
        // reply.
        if (deepPowerDown) {
            // Asleep, the chip answers nothing but the wake-up.
            if (v == mRES) {
                deepPowerDown = false;
                f.phase = 1;
            } else {
                f.commandDone = true;
            }
            return 0xFF;
        }
        switch (v) {
        case mWRSR:
        case mPP:
        case mSE:
            // WRSR, PP and SE need the latch; without it the command is dropped as an error.
            if (writeEnable)
                f.phase = 1;
            else
                f.commandError = f.commandDone = true;
            break;
        case mREAD:
        case mRDSR:
        case mFAST_READ:
        case mREAD_ID: f.phase = 1; break;
        case mRDID:
            // RDID restarts its identification bytes from the first.
            address = 0;
            f.phase = 1;
            break;
        case mWRDI:
        case mWREN:
        case mBE:
        // These take no further bytes; commit runs them at deselect.
        case mDP: f.commitPending = f.commandDone = true; break;
        // Any instruction not listed, including RES while the chip is awake, ends the command with
        // an error.
        default: f.commandError = f.commandDone = true; break;
        }
        return 0xFF;
    }
    switch (f.instruction) {
    case mWRSR:
        f.lastData = v & mSTATUS_KEPT;
        setWriteEnable(false);
        f.commitPending = f.commandDone = true;
        return 0xFF;
    case mRDSR: return status;
    case mRDID: {
        // The index cycles over the five identification bytes and returns to the first after the
        // fifth.
        if (address >= sizeof mIDENTIFICATION) address = 0;
        const u8 reply = mIDENTIFICATION[address];
        address = address + 1 < sizeof mIDENTIFICATION ? address + 1 : 0;
        return reply;
    }
    case mRES:
        // RES answers three dummy bytes (phases 1-3) and then the signature for every byte after.
        if (f.phase < 4) {
            ++f.phase;
            return 0xFF;
        }
        return mSIGNATURE;
    default: break;
    }
    // Commands with a three-byte address: program, read, fast read, sector erase, read ID.
    switch (f.phase) {
    case 1:
        // The address arrives high byte first: 0x12, 0x34, 0x56 build 0x123456.
        address = v;
        f.phase = 2;
        return 0xFF;
    case 2:
        address = (address << 8) | v;
        f.phase = 3;
        return 0xFF;
    case 3:
        address = (address << 8) | v;
        // SE takes no data; PP resets its byte count before its data starts.
        if (f.instruction == mSE) {
            f.commitPending = f.commandDone = true;
        } else {
            if (f.instruction == mPP) pageCount = 0;
            f.phase = 4;
        }
        return 0xFF;
    case 4:
        switch (f.instruction) {
        case mPP:
            // With 300 bytes sent, the buffer ends up holding bytes 45 to 300 and pageCount stays
            // 256.
            if (pageCount < mPAGE_SIZE) {
                pageBuffer[pageCount++] = v;
            } else {
                // Past a page, the last 256 bytes sent are the ones programmed.
                std::memmove(pageBuffer, pageBuffer + 1, mPAGE_SIZE - 1);
                pageBuffer[mPAGE_SIZE - 1] = v;
            }
            f.commitPending = true;
            return 0xFF;
        // READ wraps at the end of the 16 MB array through the mask.
        case mREAD: return memory[address++ & mADDRESS_MASK];
        // FAST_READ swallows one dummy byte; the default branch below then serves the data.
        case mFAST_READ: f.phase = 5; return 0xFF;
        // READ_ID alternates two values by the address's low bit, starting from the address that
        // was sent.
        case mREAD_ID: return (address++ & 1) ? 0x17 : 0x01;
        default: return 0xFF;
        }
    default:
        if (f.instruction == mFAST_READ) return memory[address++ & mADDRESS_MASK];
        return 0xFF;
    }
}

bool SpiS25FL128P::loadImage(std::FILE* file) {
    return memory && loadMirroredImage(file, memory.get(), mSIZE);
}

bool SpiS25FL128P::saveImage(std::FILE* file) {
    if (file == nullptr || !memory) return false;
    std::rewind(file);
    // Only the array is written; the status register is not stored in the image.
    return std::fwrite(memory.get(), 1, mSIZE, file) == mSIZE;
}

bool SpiS25FL128P::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    // The 16-byte record holds the address and pageCount (4 bytes each), the status, the frame's
    // bytes, the power-down flag in bit 7 and the frame flags. complete() needs the frame's part
    // to be five bytes.
    w.put32(address);
    w.put32(pageCount);
    w.put8(status);
    frame.putBytes(w);
    w.put8(deepPowerDown ? 0x80 : 0);
    w.put8(frame.flags());
    return w.complete() && saveMemoryChunk(file, "S25FL128P", memory.get(), mSIZE, pageBuffer,
                                           sizeof pageBuffer, record, sizeof record);
}

bool SpiS25FL128P::loadState(std::FILE* file) {
    std::unique_ptr<u8[]> contents;
    u8 page[mPAGE_SIZE];
    u8 record[mSTATE_SIZE];
    if (!memory || !loadMemoryChunk(file, "S25FL128P", mSIZE, &contents, page, sizeof page, record,
                                    sizeof record))
        return false;
    RecordReader r(record);
    const u32 newAddress = r.get32();
    const u32 newCount = r.get32();
    const u8 newStatus = r.get8();
    SpiFrame_s newFrame;
    newFrame.getBytes(r);
    const bool newPowerDown = r.get8() & 0x80;
    newFrame.setFlags(r.get8());
    // A pageCount above 256 or a bit count of 8 or more rejects the record before anything
    // changes.
    if (!r.complete() || newCount > mPAGE_SIZE || newFrame.bitCount >= 8) return false;
    std::memcpy(memory.get(), contents.get(), mSIZE);
    std::memcpy(pageBuffer, page, sizeof pageBuffer);
    address = newAddress;
    pageCount = newCount;
    status = newStatus;
    // The latch is rebuilt from status bit 1 so the two stay in step.
    writeEnable = status & 0x02;
    deepPowerDown = newPowerDown;
    frame = newFrame;
    return true;
}
