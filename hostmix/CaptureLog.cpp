/*
 * Writes a WAV capture in one pass: start seeks past a 44-byte gap, append writes audio blocks
 * after it and counts bytes, and finish builds the header from that count, rewinds and writes it
 * over the gap before closing.
 */
#include "hostmix/CaptureLog.h"

#include "hostmix/SoundDevice.h"

namespace hostmix {

namespace {
constexpr uint32_t mHEADER_BYTES = 44;

void put16(uint8_t*& at, uint32_t v) {
    *at++ = uint8_t(v);
    *at++ = uint8_t(v >> 8);
}
// Little-endian, as WAV requires: low half first, each half low byte first.
void put32(uint8_t*& at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at, v >> 16);
}
void putTag(uint8_t*& at, const char* tag) {
    for (int i = 0; i < 4; ++i) *at++ = uint8_t(tag[i]);
}
} // namespace

bool CaptureLog::start(const char* path) {
    if (active_ || file_ != nullptr || path == nullptr) return false;
    file_ = std::fopen(path, "wb");
    if (file_ == nullptr) return false;
    if (std::fseek(file_, mHEADER_BYTES, SEEK_SET) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    active_ = true;
    bytes_ = mHEADER_BYTES;
    return true;
}

void CaptureLog::append(const void* block, uint32_t bytes) {
    if (!active() || bytes_ >= limit_) return;
    bytes_ += uint32_t(std::fwrite(block, 1, bytes, file_));
}

void CaptureLog::finish() {
    if (!active()) return;
    uint8_t header[mHEADER_BYTES];
    uint8_t* at = header;
    putTag(at, "RIFF");
    // The RIFF size leaves out the tag and this field: 1000 audio bytes make bytes_ 1044, so this
    // writes 1036, and the data size below is 1000.
    put32(at, bytes_ - 8);
    putTag(at, "WAVE");
    putTag(at, "fmt ");
    put32(at, 16);
    put16(at, 1); // PCM
    put16(at, 2);
    put32(at, mFRAME_RATE);
    put32(at, mFRAME_RATE * mFRAME_BYTES);
    put16(at, mFRAME_BYTES);
    put16(at, 16);
    putTag(at, "data");
    put32(at, bytes_ - mHEADER_BYTES);
    std::fflush(file_);
    std::rewind(file_);
    std::fwrite(header, 1, sizeof(header), file_);
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
    active_ = false;
}

} // namespace hostmix
