// The engine's state for a host's save states: every field of the voices, channels and
// tracks, with the pointers written as places in the blocks they point into.
#include "wavelore/banks.h"
#include "wavelore/engine.h"

#include <cstring>
#include <initializer_list>

namespace wavelore {

namespace {

// Blocks a pointer can point into; the first is none (a null pointer).
enum Base_e : uint64_t { mNONE, mSAMPLES, mINSTRUMENTS, mMUSIC, mEMPTY_SAMPLE, mBASES };

// The version is written first and checked first by wl_loadState, which refuses any other value.
constexpr uint32_t mVERSION = 1;
constexpr int mVOICE_FIELDS = 10;
// These are counts of 8-byte fields per record, matching what wl_saveState writes; a channel has
// 14 scalars plus a count and a return for each stack slot.
constexpr int mCHANNEL_FIELDS = 14 + 2 * mSTACK_DEPTH;
constexpr int mTRACK_FIELDS = 13 + 2 * mSTACK_DEPTH;
constexpr int mLIMIT_FIELDS = 3;
// The globals are version, paused, flags, music size, attenuation, mood, the stop queue's read and
// write, its 32 keys and 5 zero fields, 45 in all.
constexpr int mGLOBAL_FIELDS = 11 + mQUEUE_SLOTS + 2;
// With 16 voices this comes to 8 * (45 + 16 * (10 + 46 + 45 + 3)) = 13672 bytes.
constexpr size_t mSTATE_SIZE =
    8 * (size_t(mGLOBAL_FIELDS) +
         size_t(mVOICES) * (mVOICE_FIELDS + mCHANNEL_FIELDS + mTRACK_FIELDS + mLIMIT_FIELDS));

struct Base_s {
    const uint8_t* data;
    uint64_t size;
};

// mEMPTY_SAMPLE covers the 4 bytes at the data lookupSample returns for UINT32_MAX, so a voice
// playing that data can be named too.
void bases(Base_s out[mBASES]) {
    out[mNONE] = {nullptr, 0};
    out[mSAMPLES] = {engine.samples.data, engine.samples.size};
    out[mINSTRUMENTS] = {engine.instruments.data, engine.instruments.size};
    out[mMUSIC] = {engine.music.data, engine.music.size};
    out[mEMPTY_SAMPLE] = {reinterpret_cast<const uint8_t*>(lookupSample(UINT32_MAX).data), 4};
}

// A pointer as its block (top byte) and its offset in it.
bool name(const void* pointer, uint64_t& named) {
    if (pointer == nullptr) {
        named = 0;
        return true;
    }
    Base_s known[mBASES];
    bases(known);
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    // Blocks are tried in enum order, and the first that starts at or before the pointer and still
    // holds it wins; an offset equal to the size is accepted. Example: 300 bytes into the
    // instruments block is named 2 << 56 | 300.
    for (uint64_t b = mSAMPLES; b < mBASES; ++b) {
        const Base_s& base = known[b];
        if (base.data == nullptr || p < base.data) continue;
        const uint64_t offset = uint64_t(p - base.data);
        if ((base.size == mUNSIZED || offset <= base.size) && offset < (uint64_t(1) << 56)) {
            named = b << 56 | offset;
            return true;
        }
    }
    // A pointer into none of the known blocks, such as a caller's effect block, cannot be named,
    // so the state cannot be saved.
    return false;
}

// The pointer a name stands for and the bytes readable from it; false when the block is not
// there now or the offset lies past its end.
bool resolve(uint64_t named, const uint8_t*& pointer, uint64_t& after) {
    Base_s known[mBASES];
    bases(known);
    const uint64_t b = named >> 56;
    const uint64_t offset = named & ((uint64_t(1) << 56) - 1);
    if (b == mNONE) {
        pointer = nullptr;
        after = 0;
        // The null name must carry no offset.
        return offset == 0;
    }
    if (b >= mBASES || known[b].data == nullptr) return false;
    if (known[b].size != mUNSIZED && offset > known[b].size) return false;
    pointer = known[b].data + offset;
    // The value returned in after feeds the bound checks in wl_loadState.
    after = bytesAfter(known[b].size, offset);
    return true;
}

class Writer {
public:
    explicit Writer(uint8_t* to) : at(to) {}
    // Each field is eight little-endian bytes, and nothing checks the room left, so the caller
    // must already have checked that the buffer holds mSTATE_SIZE bytes.
    void put(uint64_t v) {
        for (int i = 0; i < 8; ++i) *at++ = uint8_t(v >> (8 * i));
    }
    void putSigned(int64_t v) { put(uint64_t(v)); }

private:
    uint8_t* at;
};

class Reader {
public:
    explicit Reader(const uint8_t* from) : at(from) {}
    // get mirrors Writer::put and reads without bounds, which wl_loadState allows only after
    // checking size against mSTATE_SIZE.
    uint64_t get() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(*at++) << (8 * i);
        return v;
    }
    int64_t getSigned() { return int64_t(get()); }

private:
    const uint8_t* at;
};

} // namespace

} // namespace wavelore

using namespace wavelore;

extern "C" {

size_t wl_saveState(void* out, size_t size) {
    if (!engine.initialised) return 0;
    // Sound effects play from the caller's blocks, which a state cannot name.
    if (engine.playQueue.read != engine.playQueue.write ||
        engine.pendingQueue.read != engine.pendingQueue.write)
        return 0;
    // Every pointer is named before the size check, so a size query with a null out also returns 0
    // when the state could not be saved.
    uint64_t voiceData[mVOICES], channelProgram[mVOICES], trackProgram[mVOICES];
    for (int i = 0; i < mVOICES; ++i)
        if (!name(engine.voices[i].data, voiceData[i]) ||
            !name(engine.channels[i].program, channelProgram[i]) ||
            !name(engine.tracks[i].program, trackProgram[i]))
            return 0;
    // Returning the size without writing lets the host ask for it first with a null or short
    // buffer.
    if (out == nullptr || size < mSTATE_SIZE) return mSTATE_SIZE;

    Writer w(static_cast<uint8_t*>(out));
    w.put(mVERSION);
    w.putSigned(engine.paused);
    w.put(uint64_t(engine.stopAllRequest) | uint64_t(engine.stopMusicRequest) << 1 |
          uint64_t(engine.startMusicRequest) << 2 | uint64_t(engine.attenRequest) << 3 |
          uint64_t(engine.songPlaying) << 4);
    // Only the song's size is kept, not its bytes or address, and wl_loadState compares it with
    // the song in place at load time.
    w.put(engine.music.data != nullptr ? engine.music.size : 0);
    w.putSigned(engine.musicAtten);
    w.putSigned(engine.mood);
    w.put(engine.stopQueue.read);
    w.put(engine.stopQueue.write);
    for (int8_t key : engine.stopQueue.keys) w.putSigned(key);
    // These are five zero fields that wl_loadState reads and discards.
    w.put(0);
    w.put(0);
    w.put(0);
    w.put(0);
    w.put(0);
    for (int i = 0; i < mVOICES; ++i) {
        const Voice_s& v = engine.voices[i];
        w.putSigned(v.mode);
        w.put(voiceData[i]);
        w.put(v.length);
        w.putSigned(v.volume);
        w.putSigned(v.left);
        w.putSigned(v.right);
        w.put(v.position);
        w.putSigned(v.step);
        w.putSigned(v.loopStart);
        w.putSigned(v.loopEnd);

        const Channel_s& c = engine.channels[i];
        for (int64_t f : {int64_t(c.keyed), int64_t(c.priority)}) w.putSigned(f);
        w.put(channelProgram[i]);
        for (int64_t f :
             {int64_t(c.pos), int64_t(c.release), int64_t(c.wait), int64_t(c.baseStep),
              int64_t(c.bend), int64_t(c.bendRate), int64_t(c.pitch), int64_t(c.pitchRate),
              int64_t(c.volume), int64_t(c.volumeRate), int64_t(c.depth)})
            w.putSigned(f);
        for (int k = 0; k < mSTACK_DEPTH; ++k) {
            w.putSigned(c.counts[k]);
            w.put(c.returns[k]);
        }

        const Track_s& t = engine.tracks[i];
        for (int64_t f :
             {int64_t(t.priority), int64_t(t.dirty), int64_t(t.instrument), int64_t(t.note)})
            w.putSigned(f);
        w.put(trackProgram[i]);
        for (int64_t f :
             {int64_t(t.pos), int64_t(t.wait), int64_t(t.atten), int64_t(t.left), int64_t(t.right),
              int64_t(t.gainLeft), int64_t(t.gainRight), int64_t(t.depth)})
            w.putSigned(f);
        for (int k = 0; k < mSTACK_DEPTH; ++k) {
            w.putSigned(t.counts[k]);
            w.put(t.returns[k]);
        }

        w.put(engine.channelLimit[i]);
        w.put(engine.trackLimit[i]);
        w.put(engine.voiceReadable[i]);
    }
    return mSTATE_SIZE;
}

int wl_loadState(const void* in, size_t size) {
    if (!engine.initialised || in == nullptr || size < mSTATE_SIZE) return -1;
    Reader r(static_cast<const uint8_t*>(in));
    if (r.get() != mVERSION) return -1;
    // Everything is built in a copy and copied into engine only after every check passes, so a
    // refused state leaves the engine as it was.
    Engine_s e = engine;
    // Any nonzero saved pause becomes -1, the value wl_pause uses.
    e.paused = int32_t(r.getSigned()) != 0 ? -1 : 0;
    const uint64_t flags = r.get();
    e.stopAllRequest = flags & 1;
    e.stopMusicRequest = flags & 2;
    e.startMusicRequest = flags & 4;
    e.attenRequest = flags & 8;
    e.songPlaying = flags & 16;
    // The song must be the one the host has asked for again since (same size, or none).
    const uint64_t musicSize = r.get();
    if (musicSize != (engine.music.data != nullptr ? engine.music.size : 0)) return -1;
    e.musicAtten = int8_t(r.getSigned());
    e.mood = int32_t(r.getSigned());
    e.stopQueue.read = uint32_t(r.get());
    e.stopQueue.write = uint32_t(r.get());
    if (e.stopQueue.read >= mQUEUE_SLOTS || e.stopQueue.write >= mQUEUE_SLOTS) return -1;
    for (int8_t& key : e.stopQueue.keys) key = int8_t(r.getSigned());
    for (int k = 0; k < 5; ++k) r.get();
    // The effect queues are not part of the state, so they start empty.
    e.playQueue.read = e.playQueue.write = 0;
    e.pendingQueue.read = e.pendingQueue.write = 0;
    for (int i = 0; i < mVOICES; ++i) {
        Voice_s& v = e.voices[i];
        v.mode = int32_t(r.getSigned());
        const uint8_t* p = nullptr;
        uint64_t after = 0;
        // Modes outside 0 to 2 are refused, along with data names that cannot be resolved against
        // the blocks now in place.
        if (v.mode < 0 || v.mode > 2 || !resolve(r.get(), p, after)) return -1;
        v.data = reinterpret_cast<const int8_t*>(p);
        v.length = uint16_t(r.get());
        v.volume = int8_t(r.getSigned());
        v.left = int8_t(r.getSigned());
        v.right = int8_t(r.getSigned());
        v.position = uint32_t(r.get());
        v.step = int32_t(r.getSigned());
        v.loopStart = int16_t(r.getSigned());
        v.loopEnd = int16_t(r.getSigned());
        const uint64_t voiceAfter = after;

        Channel_s& c = e.channels[i];
        // The links point at engine's arrays rather than e's, because e is copied into engine and
        // these are the addresses the links must hold there.
        c.voice = &engine.voices[i];
        c.keyed = int32_t(r.getSigned());
        c.priority = int32_t(r.getSigned());
        if (!resolve(r.get(), p, after)) return -1;
        c.program = p;
        const uint64_t channelAfter = after;
        c.pos = uint32_t(r.get());
        c.release = uint32_t(r.get());
        c.wait = uint32_t(r.get());
        c.baseStep = int32_t(r.getSigned());
        c.bend = int32_t(r.getSigned());
        c.bendRate = int32_t(r.getSigned());
        c.pitch = int32_t(r.getSigned());
        c.pitchRate = int32_t(r.getSigned());
        c.volume = uint16_t(r.get());
        c.volumeRate = int16_t(r.getSigned());
        c.depth = uint32_t(r.get());
        // A depth above mSTACK_DEPTH would index past counts and returns, so it is refused.
        if (c.depth > uint32_t(mSTACK_DEPTH)) return -1;
        for (int k = 0; k < mSTACK_DEPTH; ++k) {
            c.counts[k] = int32_t(r.getSigned());
            c.returns[k] = uint32_t(r.get());
        }

        Track_s& t = e.tracks[i];
        t.voice = &engine.voices[i];
        t.channel = &engine.channels[i];
        t.priority = int32_t(r.getSigned());
        t.dirty = int32_t(r.getSigned());
        t.instrument = uint32_t(r.get());
        t.note = uint8_t(r.get());
        if (!resolve(r.get(), p, after)) return -1;
        t.program = p;
        const uint64_t trackAfter = after;
        t.pos = uint32_t(r.get());
        t.wait = uint32_t(r.get());
        t.atten = int8_t(r.getSigned());
        t.left = int8_t(r.getSigned());
        t.right = int8_t(r.getSigned());
        t.gainLeft = int8_t(r.getSigned());
        t.gainRight = int8_t(r.getSigned());
        t.depth = uint32_t(r.get());
        if (t.depth > uint32_t(mSTACK_DEPTH)) return -1;
        for (int k = 0; k < mSTACK_DEPTH; ++k) {
            t.counts[k] = int32_t(r.getSigned());
            t.returns[k] = uint32_t(r.get());
        }

        // The bounds that keep every read inside the blocks may not exceed the blocks.
        e.channelLimit[i] = r.get();
        e.trackLimit[i] = r.get();
        e.voiceReadable[i] = uint32_t(r.get());
        // Example: a channel program resolved at offset 900 of a 1000-byte instruments block has
        // 100 bytes after it, so a saved channel limit of 120 is refused. voiceReadable counts
        // one-byte frames, so it is compared with bytes too.
        if (e.channelLimit[i] > channelAfter || e.trackLimit[i] > trackAfter ||
            e.voiceReadable[i] > voiceAfter)
            return -1;
    }
    std::memcpy(static_cast<void*>(&engine), &e, sizeof engine);
    return 0;
}

} // extern "C"
