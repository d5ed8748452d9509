#include "libretro/LibretroCore.h"

#include "media/StateBuffer.h"

#include "cart/A78Header.h"
#include "common/InputWords.h"
#include "core/Console.h"
#include "host/CartLoader.h"
#include "hostmix/hostmix.h"
#include "video/PictureGeometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// A serialized state: this header, the frame buffer (which the state routines leave out),
/// the console's state as they write it, the sound output's (its length, then Hostmix's state,
/// then the count of frames rendered but not yet handed on, and those frames), then zeros up
/// to the fixed size of the loaded game. The checksum covers everything after the header, so
/// a damaged buffer is refused before anything changes. A state of version 1 has no sound
/// output's part: the sound then starts afresh.
constexpr char mMAGIC[4] = {'Q', 'M', 'L', 'R'};
constexpr u32 mSTATE_VERSION = 2;
constexpr std::size_t mSTATE_HEADER = 16;
/// Room for the expansion module's chunk when it is not plugged in at load time.
constexpr std::size_t mXBOARD_ROOM = 136 * 1024;
/// Room for the writes that the four sound chips may hold queued, over what they held at load.
constexpr std::size_t mQUEUE_ROOM = 4 * std::size_t(RegisterStream::mCAPACITY) * 10;
/// Most frames waiting to be handed on, and the room the sound output's part takes.
constexpr std::size_t mMAX_WAITING = 4096;

u32 checksum(const u8* data, std::size_t size) {
    u32 hash = 0x811C9DC5u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x01000193u;
    return hash;
}

void put32(u8* to, u32 v) {
    for (int i = 0; i < 4; ++i) to[i] = static_cast<u8>(v >> (8 * i));
}

u32 get32(const u8* from) {
    return from[0] | from[1] << 8 | from[2] << 16 | static_cast<u32>(from[3]) << 24;
}

const char* environmentFolder(retro_environment_t environment, unsigned command) {
    const char* folder = nullptr;
    if (environment == nullptr || !environment(command, &folder)) return nullptr;
    return folder != nullptr && folder[0] != '\0' ? folder : nullptr;
}

} // namespace

LibretroCore::LibretroCore(FrontendCalls_s& frontend)
    : calls(frontend), console(std::make_unique<Console>()) {
    if (const char* f = environmentFolder(calls.environment, mENV_GET_SAVE_DIRECTORY))
        saveFolder = f;
    if (const char* f = environmentFolder(calls.environment, mENV_GET_SYSTEM_DIRECTORY))
        systemFolder = f;
    // Some front ends answer true and leave the value alone: the answer is what counts.
    bool supported = false;
    bitmasks =
        calls.environment != nullptr && calls.environment(mENV_GET_INPUT_BITMASKS, &supported);
}

LibretroCore::~LibretroCore() {
    // Writes back the cartridge's storage before the sound output goes.
    console->closeCart();
    sound.close();
}

u32 LibretroCore::controlWord() const {
    u32 control =
        console->getControl() & ~(mCTL_SPEED | mCTL_TRIPLE_BANDWIDTH | mCTL_SLOW_CYCLES |
                                  mCTL_COARSE_RENDER | mCTL_XBOARD | mCTL_PEN1 | mCTL_PEN2);
    control |= settings.speedBits | mCTL_BANDWIDTH_SET;
    if (settings.slowCycles) control |= mCTL_SLOW_CYCLES;
    if (settings.coarse) control |= mCTL_COARSE_RENDER;
    if (settings.xboard) control |= mCTL_XBOARD;
    if (!settings.bios) control &= ~mCTL_BIOS;
    if ((portDevice[0] & mRETRO_DEVICE_MASK) == mRETRO_DEVICE_LIGHTGUN) control |= mCTL_PEN1;
    if ((portDevice[1] & mRETRO_DEVICE_MASK) == mRETRO_DEVICE_LIGHTGUN) control |= mCTL_PEN2;
    return control;
}

void LibretroCore::applySettings(bool loading) {
    const CoreSettings_s previous = settings;
    settings = readCoreSettings(calls.environment);
    const bool wantPal = settings.region == RegionChoice_e::Pal ||
                         (settings.region == RegionChoice_e::Auto && headerPal);
    const bool regionChanged = wantPal != pal;
    if (loading || settings.bios != previous.bios) {
        // The BIOS is read once per choice; without it the bit stays clear.
        const std::string name = wantPal ? "bios-pal.rom" : "bios-ntsc.rom";
        if (settings.bios && !systemFolder.empty()) {
            FilePtr bios(std::fopen((systemFolder + "/quillmark/" + name).c_str(), "rb"));
            if (bios) console->loadBios(bios.get());
        }
    }
    if (regionChanged) console->setRegion(wantPal ? 1 : 0);
    pal = wantPal;
    console->setControl(controlWord());
    u32 palette[256];
    buildPalette(settings.colors, pal, palette);
    picture.setPalette(palette);
    if (regionChanged && !loading && calls.environment != nullptr) {
        retro_system_av_info info{};
        avInfo(info);
        calls.environment(mENV_SET_SYSTEM_AV_INFO, &info);
    }
}

bool LibretroCore::load(const char* path) {
    if (path == nullptr) {
        if (!loadDemoCartridge(*console)) return false;
    } else {
        std::string folder;
        const std::string storage = saveFolder.empty() ? "" : saveFolder + "/quillmark/";
        if (loadCartridgeFile(*console, path, folder, storage) != 0) {
            console->closeCart();
            return false;
        }
    }
    // The region the image's header asks for (bit 0 of its TV byte); the options read next
    // may overrule it. Setting the region and reading a BIOS both restart the machine.
    const A78Header_s* header = console->getImageHeader();
    headerPal = header != nullptr && (header->tv & 1) != 0;
    settings = CoreSettings_s{};
    pal = false;
    applySettings(true);
    console->setControl(controlWord());
    if (!startSound()) return false;

    std::vector<u8> state;
    if (!saveConsole(state)) return false;
    soundStateSize = hm_saveState(nullptr, 0);
    fixedStateSize = mSTATE_HEADER + mFRAME_BUFFER_SIZE + state.size() +
                     (settings.xboard ? 0 : mXBOARD_ROOM) + mQUEUE_ROOM + 8 + soundStateSize +
                     4 * mMAX_WAITING;
    fixedStateSize += (1024 - fixedStateSize % 1024) % 1024;
    scratch.reserve(fixedStateSize);
    announceMemory();
    return true;
}

bool LibretroCore::startSound() {
    return sound.start(*console);
}

void LibretroCore::announceMemory() {
    if (calls.environment == nullptr) return;
    static retro_memory_descriptor descriptor{};
    descriptor = {};
    descriptor.flags = mRETRO_MEMDESC_SYSTEM_RAM;
    descriptor.ptr = memoryData(mRETRO_MEMORY_SYSTEM_RAM);
    descriptor.start = 0x1800;
    descriptor.len = 0x1000;
    descriptor.addrspace = "RAM";
    retro_memory_map map{&descriptor, 1};
    calls.environment(mENV_SET_MEMORY_MAPS, &map);
}

void LibretroCore::avInfo(retro_system_av_info& info) const {
    info.geometry.base_width = mWIDTH;
    info.geometry.base_height = sourceHeight(pal);
    info.geometry.max_width = mWIDTH;
    info.geometry.max_height = mMAX_HEIGHT;
    info.geometry.aspect_ratio = 4.0f / 3.0f;
    info.timing.fps = pal ? 50.0 : 60.0;
    info.timing.sample_rate = 48000.0;
}

void LibretroCore::setPortDevice(unsigned port, unsigned device) {
    if (port >= 2) return;
    portDevice[port] = device;
    console->setControl(controlWord());
}

void LibretroCore::reset() {
    console->reset();
}

void LibretroCore::readInputs() {
    if (calls.poll != nullptr) calls.poll();
    u32 switches = (settings.leftAdvanced ? mSWITCH_LEFT_ADVANCED : 0) |
                   (settings.rightAdvanced ? mSWITCH_RIGHT_ADVANCED : 0);
    u32 players[2] = {};
    u32 pen[2][2] = {{0, 0}, {0, 0}};
    for (unsigned port = 0; port < 2 && calls.input != nullptr; ++port) {
        const unsigned device = portDevice[port] & mRETRO_DEVICE_MASK;
        if (device == mRETRO_DEVICE_LIGHTGUN) {
            const auto gun = [&](unsigned id) {
                return calls.input(port, mRETRO_DEVICE_LIGHTGUN, 0, id);
            };
            if (gun(mLIGHTGUN_TRIGGER) != 0) players[port] |= mPLAYER_GUN_TRIGGER;
            if (gun(mLIGHTGUN_IS_OFFSCREEN) == 0) {
                // -0x7FFF to 0x7FFF across the picture.
                const int x = gun(mLIGHTGUN_SCREEN_X) + 0x7FFF;
                const int y = gun(mLIGHTGUN_SCREEN_Y) + 0x7FFF;
                pen[port][0] = mTELEVISION_FIRST_COLUMN + static_cast<u32>(x) * mWIDTH / 0xFFFF;
                pen[port][1] = 17 + static_cast<u32>(y) * sourceHeight(pal) / 0xFFFF;
            }
            continue;
        }
        if (device != mRETRO_DEVICE_JOYPAD) continue;
        u32 held = 0;
        if (bitmasks) {
            held = static_cast<u16>(calls.input(port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_MASK));
        } else {
            for (unsigned id = 0; id <= mJOYPAD_R; ++id)
                if (calls.input(port, mRETRO_DEVICE_JOYPAD, 0, id) != 0) held |= 1u << id;
        }
        const auto pressed = [held](unsigned id) { return (held >> id & 1) != 0; };
        constexpr struct {
            unsigned id;
            u32 bit;
        } mPAD[] = {{mJOYPAD_UP, mPLAYER_UP},     {mJOYPAD_DOWN, mPLAYER_DOWN},
                    {mJOYPAD_LEFT, mPLAYER_LEFT}, {mJOYPAD_RIGHT, mPLAYER_RIGHT},
                    {mJOYPAD_B, mPLAYER_B},       {mJOYPAD_A, mPLAYER_A},
                    {mJOYPAD_Y, mPLAYER_VCS}};
        for (const auto& p : mPAD)
            if (pressed(p.id)) players[port] |= p.bit;
        if (pressed(mJOYPAD_START)) switches |= mSWITCH_RESET;
        if (pressed(mJOYPAD_SELECT)) switches |= mSWITCH_SELECT;
        if (pressed(mJOYPAD_X)) switches |= mSWITCH_PAUSE;
    }
    console->setInputs(switches, players[0], players[1]);
    if (console->getControl() & (mCTL_PEN1 | mCTL_PEN2))
        console->setPenTargets(pen[0][0], pen[0][1], pen[1][0], pen[1][1]);
}

void LibretroCore::run() {
    bool updated = false;
    if (calls.environment != nullptr && calls.environment(mENV_GET_VARIABLE_UPDATE, &updated) &&
        updated)
        applySettings(false);
    // A front end running ahead neither shows nor plays its hidden frames: the picture is
    // then not converted and the sound not handed on, though both are made as always (the
    // machine and the sound must end up the same).
    int enabled = mAV_ENABLE_VIDEO | mAV_ENABLE_AUDIO;
    if (calls.environment != nullptr && !calls.environment(mENV_GET_AUDIO_VIDEO_ENABLE, &enabled))
        enabled = mAV_ENABLE_VIDEO | mAV_ENABLE_AUDIO;
    readInputs();
    u8* ram = const_cast<u8*>(console->getBus().getRam());
    for (const Cheat_s& c : cheats) ram[c.offset] = c.value;
    console->runFrame();
    if (enabled & mAV_ENABLE_VIDEO)
        sendPicture();
    else if (calls.video != nullptr)
        calls.video(picture.pixels(), mWIDTH, sourceHeight(pal), mWIDTH * 4);
    u32 frames = 0;
    const s16* samples = sound.renderFrame(pal, frames);
    const bool heard = (enabled & mAV_ENABLE_AUDIO) != 0;
    for (u32 done = 0; heard && calls.audio != nullptr && done < frames;) {
        const std::size_t taken = calls.audio(samples + 2 * done, frames - done);
        if (taken == 0) break;
        done += static_cast<u32>(taken);
    }
    sound.release(frames);
}

void LibretroCore::sendPicture() {
    const u32* pixels = picture.convert(console->getFrameBuffer(), pal);
    if (calls.video != nullptr) calls.video(pixels, mWIDTH, sourceHeight(pal), mWIDTH * 4);
}

bool LibretroCore::saveConsole(std::vector<u8>& out) {
    return saveStateToBuffer(*console, out);
}

bool LibretroCore::serialize(void* data, std::size_t size) {
    if (data == nullptr || size < fixedStateSize || !saveConsole(scratch)) return false;
    // The sound output's place, when it can be saved; without it a restore starts it afresh.
    const std::vector<s16>& pending = sound.waiting();
    const std::size_t waiting = pending.size() / 2;
    const std::size_t sound = hm_saveState(nullptr, 0);
    const bool withSound = sound != 0 && sound == soundStateSize && waiting <= mMAX_WAITING;
    const std::size_t consoleEnd = mSTATE_HEADER + mFRAME_BUFFER_SIZE + scratch.size();
    const std::size_t used = consoleEnd + 8 + (withSound ? sound + 4 * waiting : 0);
    if (used > fixedStateSize) return false;
    u8* out = static_cast<u8*>(data);
    u8* body = out + mSTATE_HEADER;
    std::memcpy(out, mMAGIC, 4);
    put32(out + 4, mSTATE_VERSION);
    put32(out + 8, static_cast<u32>(scratch.size()));
    std::memcpy(body, console->getFrameBuffer(), mFRAME_BUFFER_SIZE);
    std::memcpy(body + mFRAME_BUFFER_SIZE, scratch.data(), scratch.size());
    u8* at = out + consoleEnd;
    put32(at, static_cast<u32>(withSound ? sound : 0));
    if (withSound) {
        hm_saveState(at + 4, sound);
        put32(at + 4 + sound, static_cast<u32>(waiting));
        std::memcpy(at + 8 + sound, pending.data(), 4 * waiting);
    } else {
        put32(at + 4, 0);
    }
    put32(out + 12, checksum(body, used - mSTATE_HEADER));
    std::memset(out + used, 0, fixedStateSize - used);
    return true;
}

bool LibretroCore::unserialize(const void* data, std::size_t size) {
    const u8* in = static_cast<const u8*>(data);
    if (in == nullptr || size < mSTATE_HEADER + mFRAME_BUFFER_SIZE ||
        std::memcmp(in, mMAGIC, 4) != 0)
        return false;
    const u32 version = get32(in + 4);
    const u32 length = get32(in + 8);
    const u8* body = in + mSTATE_HEADER;
    const std::size_t room = size - mSTATE_HEADER - mFRAME_BUFFER_SIZE;
    if ((version != 1 && version != mSTATE_VERSION) || length == 0 || length > room) return false;
    // The sound output's part (none in version 1).
    const u8* soundPart = nullptr;
    std::size_t soundSize = 0;
    const u8* waiting = nullptr;
    std::size_t waitingFrames = 0;
    std::size_t covered = mFRAME_BUFFER_SIZE + length;
    if (version == mSTATE_VERSION) {
        const std::size_t left = room - length;
        const u8* at = body + covered;
        if (left < 8) return false;
        soundSize = get32(at);
        if (soundSize > left - 8) return false;
        waitingFrames = get32(at + 4 + soundSize);
        if (waitingFrames > mMAX_WAITING || 4 * waitingFrames > left - 8 - soundSize) return false;
        soundPart = at + 4;
        waiting = at + 8 + soundSize;
        covered += 8 + soundSize + 4 * waitingFrames;
    }
    if (checksum(body, covered) != get32(in + 12)) return false;

    const u8* consoleState = body + mFRAME_BUFFER_SIZE;
    if (soundSize == 0) {
        // The sound output starts afresh, so that what follows depends on the state alone;
        // the board's restored music starts in it.
        startSound();
        if (!loadStateFromBuffer(*console, consoleState, length)) return false;
        console->restoreFrameBuffer(body);
        return true;
    }
    // Loading the machine asks for its song again, onto which the sound output's own state
    // goes; should that not fit, the output starts afresh and the machine is loaded again.
    if (!loadStateFromBuffer(*console, consoleState, length)) return false;
    if (hm_loadState(soundPart, soundSize) == 0) {
        sound.setWaiting(waiting, waitingFrames);
    } else {
        startSound();
        if (!loadStateFromBuffer(*console, consoleState, length)) return false;
    }
    console->restoreFrameBuffer(body);
    return true;
}

namespace {

/// A hexadecimal number of 1 to `digits` digits ending at `end` (or at the string's end).
bool readHex(const char*& at, char end, unsigned digits, u32& value) {
    value = 0;
    unsigned n = 0;
    for (; *at != '\0' && *at != end; ++at, ++n) {
        const char c = *at;
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0 || n == digits) return false;
        value = value << 4 | static_cast<u32>(d);
    }
    return n > 0;
}

/// The offset in console RAM that an address shows, or -1.
int ramOffset(u32 address) {
    if (address >= 0x1800 && address < 0x2800) return static_cast<int>(address - 0x1800);
    if ((address >= 0x40 && address < 0x100) || (address >= 0x140 && address < 0x200))
        return static_cast<int>(address + 0x2000 - 0x1800);
    return -1;
}

} // namespace

bool LibretroCore::setCheat(unsigned index, bool enabled, const char* code) {
    std::erase_if(cheats, [index](const Cheat_s& c) { return c.index == index; });
    if (code == nullptr) return false;
    std::vector<Cheat_s> parsed;
    for (const char* at = code; *at != '\0';) {
        u32 address = 0, value = 0;
        if (!readHex(at, ':', 4, address) || *at++ != ':' || !readHex(at, '+', 2, value))
            return false;
        const int offset = ramOffset(address);
        if (offset < 0) return false;
        parsed.push_back({index, static_cast<u16>(offset), static_cast<u8>(value)});
        if (*at == '+') ++at;
    }
    if (enabled) cheats.insert(cheats.end(), parsed.begin(), parsed.end());
    return !parsed.empty();
}

// Save RAM is the memory that the front end stores between sessions itself (GALLERY's flash,
// kept in its save folder as the content's ".srm"). A serial EEPROM is not save RAM: the board
// writes its image file into the save folder through a replacement file when it is unloaded.
void* LibretroCore::memoryData(unsigned id) {
    std::size_t size = 0;
    if (id == mRETRO_MEMORY_SYSTEM_RAM) return const_cast<u8*>(console->getBus().getRam());
    if (id == mRETRO_MEMORY_SAVE_RAM) return console->getPersistentMemory(&size);
    return nullptr;
}

std::size_t LibretroCore::memorySize(unsigned id) const {
    std::size_t size = 0;
    if (id == mRETRO_MEMORY_SYSTEM_RAM) return 4096;
    if (id == mRETRO_MEMORY_SAVE_RAM) console->getPersistentMemory(&size);
    return size;
}
