// The input library as the front end uses it. Until libpadloom is part of the build, a
// keyboard-only stand-in with the same interface takes its place.
#pragma once

#if __has_include("padloom/Padloom.h")
#include "padloom/Padloom.h"
#else
#include <cstring>

enum KeySource_e : unsigned { KEY_SOURCE_DINPUT = 1, KEY_SOURCE_WMKEY = 2, KEY_SOURCE_ALL = 3 };

// Binds each action to one scan code and reports it pressed while that code's state byte is
// nonzero; isMissing, autoLoad and autoSet always return 0, and the map and history calls only
// report whether start has run.
class Padloom {
public:
    // At most 32 actions are kept, the size of keys; setKey and isPressed turn down any action at
    // or past that count.
    explicit Padloom(unsigned count) : actionCount(count < 32 ? count : 32) {}
    int start(void*, int) { return started = 1; }
    void close() { started = 0; }
    int setName(unsigned, const char*) { return started; }
    int setKey(unsigned action, unsigned char scan) {
        if (action >= actionCount) return 0;
        keys[action] = scan;
        return 1;
    }
    void setSource(KeySource_e) {}
    // With pollKeyboard 0 every key state is cleared, so a key held when polling stops does not
    // stay pressed.
    void refresh(int pollKeyboard) {
        if (!pollKeyboard) std::memset(state, 0, sizeof state);
    }
    void keyEvent(unsigned, unsigned char scan, int down) { state[scan] = down ? 0xFF : 0; }
    int isPressed(unsigned action) {
        // Scan code 0 means unbound, so an action never set is never pressed, and nothing is
        // pressed before start or after close.
        return started && action < actionCount && keys[action] && state[keys[action]];
    }
    int isMissing() { return 0; }
    int saveMap(const char*) { return started; }
    int loadMap(const char*) { return started; }
    int saveHistory(const char*) { return started; }
    int loadHistory(const char*) { return started; }
    int autoLoad(const char*) { return 0; }
    int autoSet() { return 0; }
    // Letters go through mLETTERS and virtual codes 0x25-0x28 through mARROWS; digits 1-9 count up
    // from 2 (so '3' gives 4), '0' gives 0x0B, and anything else 0.
    static unsigned char scanOfVirtualKey(unsigned virtualKey) {
        static constexpr unsigned char mLETTERS[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        static constexpr unsigned char mARROWS[4] = {0xCB, 0xC8, 0xCD, 0xD0};
        if (virtualKey >= 'A' && virtualKey <= 'Z') return mLETTERS[virtualKey - 'A'];
        if (virtualKey >= '1' && virtualKey <= '9')
            return static_cast<unsigned char>(virtualKey - '1' + 2);
        if (virtualKey == '0') return 0x0B;
        if (virtualKey >= 0x25 && virtualKey <= 0x28) return mARROWS[virtualKey - 0x25];
        return 0;
    }

private:
    unsigned actionCount;
    int started = 0;
    unsigned char keys[32] = {};
    unsigned char state[256] = {};
};
#endif
