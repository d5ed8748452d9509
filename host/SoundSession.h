// The sound output for one cartridge: Hostmix started with the console's sample and
// instrument banks, the console's lock, render registration and the cartridge boards' music
// controls pointed at it, and the console's render callback registered. Shared by the desktop
// program and the runner.
#pragma once

class Console;

class SoundSession {
public:
    SoundSession() = default;
    ~SoundSession();
    SoundSession(const SoundSession&) = delete;
    SoundSession& operator=(const SoundSession&) = delete;

    /// (Re)starts the sound output on the chosen device with the console's banks. Whatever
    /// the result, the console's render callback is registered again, so sound works once a
    /// later start succeeds. False when the output could not start (message 5).
    bool start(Console& console, void* window);
    /// Closes the sound output; the console keeps running silent.
    void close();
    bool isOpen() const { return open; }

private:
    bool open = false;
    bool hostInstalled = false;
};
