// The WAV capture log: every rendered block appended to a file whose 44-byte header is
// written when the capture ends.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hostmix {

class CaptureLog {
public:
    /// No audio is written once the file holds this many bytes (header included).
    static constexpr uint32_t mLIMIT = 0x40000000;

    explicit CaptureLog(uint32_t limit = mLIMIT) : limit_(limit) {}
    ~CaptureLog() { finish(); }
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    /// Creates or truncates the file and starts capturing; false when a capture is running
    /// or the file cannot be made.
    bool start(const char* path);
    /// Appends one block, unless the file has reached the limit.
    void append(const void* block, uint32_t bytes);
    /// Writes the header and closes the file; does nothing when no capture runs.
    void finish();
    bool active() const { return active_ && file_ != nullptr; }
    /// Bytes the file holds, counting the header.
    uint32_t bytes() const { return bytes_; }

private:
    std::FILE* file_ = nullptr;
    bool active_ = false;
    uint32_t bytes_ = 0;
    uint32_t limit_;
};

} // namespace hostmix
