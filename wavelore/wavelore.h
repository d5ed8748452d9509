/* Wavelore: a sixteen-voice macro-instrument sampler and sequencer.
 *
 * The engine plays music ("CMUS") and sound effects ("CSFX") with the samples of a "CSMP"
 * bank and the instruments of a "CINS" bank. Every block is owned by the caller and read in
 * place. One call of wl_update is one tick: 200 stereo frames of signed 16-bit output at
 * 48000 frames per second, 240 ticks per second.
 *
 * The engine takes no locks: the host serialises every call against wl_update. All requests
 * take effect at the next wl_update. No call allocates memory.
 *
 * Each block-taking call comes in two forms. The sized form (wl_initSized, wl_playMusicSized,
 * wl_playSFXSized, wl_addSFXSized) guarantees that no read ever leaves the block, whatever
 * its contents. The unsized form trusts the block to keep every offset inside itself. Both
 * forms refuse bad loop points, instrument indexes beyond the bank and note numbers above
 * 127, and neither can make a tick run without end. */
#ifndef WAVELORE_WAVELORE_H
#define WAVELORE_WAVELORE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define WL_API __declspec(dllexport)
#else
#define WL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** One of the sixteen voices that the mixer plays. */
typedef struct Voice_s {
    int32_t mode;       /**< 0 off, 1 one-shot, 2 looping */
    const int8_t* data; /**< first frame of the sample, signed 8-bit mono */
    uint16_t length;    /**< frames in the sample */
    int8_t volume;      /**< voice volume */
    int8_t left;        /**< left level */
    int8_t right;       /**< right level */
    uint32_t position;  /**< 16.16 fixed point; the high half is the frame index */
    int32_t step;       /**< 16.16 frames advanced per output frame */
    int16_t loopStart;  /**< first frame of the loop */
    int16_t loopEnd;    /**< frame just past the loop */
} Voice_s;

/** One of the sixteen channels; channel i runs an instrument program and shapes voice i. */
typedef struct Channel_s {
    Voice_s* voice;         /**< its voice (voice i) */
    int32_t keyed;          /**< non-zero while it plays a note for its track */
    int32_t priority;       /**< 0 free, else the owner's priority */
    const uint8_t* program; /**< running instrument program */
    uint32_t pos;           /**< position of the next program byte */
    uint32_t release;       /**< position taken at note-off */
    uint32_t wait;          /**< ticks left to wait */
    int32_t baseStep;       /**< 16.16 step of the note */
    int32_t bend;           /**< 16.16 pitch bend set by the track */
    int32_t bendRate;       /**< change of bend per tick */
    int32_t pitch;          /**< 16.16 pitch set by the instrument program */
    int32_t pitchRate;      /**< change of pitch per tick */
    uint16_t volume;        /**< 8.8 volume; the high byte is the voice volume */
    int16_t volumeRate;     /**< 8.8 change of volume per tick */
    uint32_t depth;         /**< entries on the loop stack, 0 to 16 */
    int32_t counts[16];     /**< loop stack counters */
    uint32_t returns[16];   /**< loop stack positions */
} Channel_s;

/** One of the sixteen tracks of the playing song; track i plays on channel i. */
typedef struct Track_s {
    Voice_s* voice;         /**< voice i */
    Channel_s* channel;     /**< channel i */
    int32_t priority;       /**< 0 stopped */
    int32_t dirty;          /**< non-zero when the gains need recomputing */
    uint32_t instrument;    /**< instrument index for the next note */
    uint8_t note;           /**< the note sounding, 0x80 for none */
    const uint8_t* program; /**< track program */
    uint32_t pos;           /**< position of the next program byte */
    uint32_t wait;          /**< ticks left to wait */
    int8_t atten;           /**< music attenuation in force */
    int8_t left;            /**< track left level */
    int8_t right;           /**< track right level */
    int8_t gainLeft;        /**< (atten * left) >> 7 */
    int8_t gainRight;       /**< (atten * right) >> 7 */
    uint32_t depth;         /**< entries on the loop and call stack, 0 to 16 */
    int32_t counts[16];     /**< stack counters; -128 marks a call */
    uint32_t returns[16];   /**< stack positions */
} Track_s;

/** Render callback: adds the host's sound into the block (frames of left, right signed
 *  16-bit samples). Called with 48000, 200 and the paused flag (-1 or 0) after every tick.
 *  Returning 0 unregisters it. */
typedef int32_t (*wl_RenderCall)(void* block, uint32_t sampleRate, uint32_t frameCount,
                                 int32_t paused);

/// Resets the engine (all but the paused flag and the mood), unregisters the render callback
/// and accepts a sample bank and an instrument bank, both starting at a multiple of 4.
/// Returns 0 when both are accepted, -1 otherwise (the engine then stays uninitialised).
/// The banks must stay valid and unchanged until the next wl_init.
WL_API int wl_init(const uint8_t* samples, const uint8_t* instruments);

/// As wl_init, for banks of known sizes in bytes. Also refuses a bank whose entry table does
/// not fit its bytes. Entries that point outside the bank are accepted, but no read ever leaves
/// the banks: sample data beyond a bank's bytes plays as silence, and an instrument program
/// that starts or runs past its bank's end stops the note there.
WL_API int wl_initSized(const uint8_t* samples, size_t samplesSize, const uint8_t* instruments,
                        size_t instrumentsSize);

/// Runs one tick into block (800 bytes: 200 frames of left, right int16): requests, music,
/// effects, mixing, then the render callback. Before a successful wl_init the block is
/// silence. A null block does nothing.
WL_API void wl_update(void* block);

/// Pauses: requests are still carried out, but no program runs and the output is silence.
WL_API void wl_pause(void);

/// Resumes after wl_pause; programs continue where they stopped.
WL_API void wl_resume(void);

/// Returns -1 while paused, else 0.
WL_API int wl_isPaused(void);

/// Requests that the song and every effect stop at the next tick.
WL_API void wl_stopAll(void);

/// Registers the render callback (null unregisters), replacing any earlier one.
WL_API void wl_setRenderCall(wl_RenderCall callback);

/// Requests that the current song stop and the song in block start at the next tick.
/// A null block does nothing. The block must stay valid while its song plays.
WL_API void wl_playMusic(const uint8_t* block);

/// As wl_playMusic for a block of size bytes; no read leaves the block.
WL_API void wl_playMusicSized(const uint8_t* block, size_t size);

/// Requests that the current song stop at the next tick.
WL_API void wl_stopMusic(void);

/// Sets the music attenuation (127 is full level) for every track from the next tick on.
WL_API void wl_attenMusic(int8_t atten);

/// Returns 1 while a song plays, else 0 (also 0 before a successful wl_init).
WL_API int wl_checkMusic(void);

/// Returns the mood value that the song's tracks set (0 when no song plays).
WL_API int wl_getMood(void);

/// Queues the effect in block with a non-zero priority (which is also its stop key) and the
/// given left and right levels; it starts at the next tick. The queue holds 31 requests;
/// further ones are dropped. The block must stay valid while any of its parts sound.
WL_API void wl_playSFX(const uint8_t* block, int8_t priority, int8_t left, int8_t right);

/// As wl_playSFX for a block of size bytes; no read leaves the block.
WL_API void wl_playSFXSized(const uint8_t* block, size_t size, int8_t priority, int8_t left,
                            int8_t right);

/// Queues a request to stop, at the next tick, every effect channel whose priority is key.
/// A key of 0 does nothing.
WL_API void wl_stopSFX(int8_t key);

/// As wl_playSFX, but holds the request back until wl_dumpSFX. Touches nothing that
/// wl_update reads, so one thread may add and dump without the host's lock.
WL_API void wl_addSFX(const uint8_t* block, int8_t priority, int8_t left, int8_t right);

/// As wl_addSFX for a block of size bytes; no read leaves the block.
WL_API void wl_addSFXSized(const uint8_t* block, size_t size, int8_t priority, int8_t left,
                           int8_t right);

/// Moves every held-back request, oldest first, to the play queue; those that find it full
/// are discarded.
WL_API void wl_dumpSFX(void);

/// Does nothing and returns -1: the engine has no lock of its own.
WL_API int wl_getMutex(void);

/// Does nothing and returns -1: the engine has no lock of its own.
WL_API int wl_giveMutex(void);

/// Stores the addresses of the 16 voices, channels and tracks in the non-null arguments.
WL_API void wl_getState(Voice_s** voices, Channel_s** channels, Track_s** tracks);

/** The engine's state for a host's save state: returns the bytes it takes, and writes them
 *  when size is that much. Returns 0 (nothing written) before a successful wl_init and
 *  while a sound effect waits in a queue, since a state cannot name the caller's blocks. */
WL_API size_t wl_saveState(void* out, size_t size);

/** Restores a state written by wl_saveState onto the same banks and the same song, which the
 *  host must have requested again (with wl_playMusicSized) when the state holds one. Returns
 *  0, or -1 with nothing changed when the state does not fit the engine as it is. */
WL_API int wl_loadState(const void* in, size_t size);

/// The most samples a sample bank holds.
#define WL_MAX_SAMPLES 256
/// The most frames of a sample that can loop.
#define WL_MAX_SAMPLE_SIZE 32768

/// Stores the engine's fixed figures in the non-null arguments: 16 voices, 48000 frames per
/// second, 240 ticks per second, WL_MAX_SAMPLES samples at most, WL_MAX_SAMPLE_SIZE frames of
/// loopable sample.
WL_API void wl_getInfo(unsigned* voiceCount, unsigned* outputRate, unsigned* tickRate,
                       unsigned* maxSamples, unsigned* maxSampleSize);

#ifdef __cplusplus
}
#endif

#endif
