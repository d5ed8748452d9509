/* Hostmix: the sound output that runs the Wavelore engine.
 *
 * Hostmix opens a sound device with a 102400-byte looping buffer (128 blocks of 800 bytes,
 * 48000 frames per second, 16-bit stereo), ticks Wavelore on its own timer thread (which
 * looks at the device every 2 ms) as fast as the device consumes audio, lets the host add its own
 * sound to every block through a render callback, and can capture the output to a WAV file.
 *
 * Threads and locks. Every hm_ call is made from one host thread. The timer thread renders
 * while holding the engine mutex; the host takes the same mutex with hm_getMutex and
 * hm_giveMutex around anything that the render callback reads. The engine mutex is
 * re-entrant: the render callback may take it again.
 *
 * Devices. The device is chosen when hm_init runs: the last hm_setDevice choice, else the
 * environment variable HOSTMIX_DEVICE, else "sdl".
 *   "sdl"     SDL2 audio (SDL_AUDIODRIVER picks SDL's driver; "dummy" plays nothing).
 *   "null"    the cursors advance with the clock and nothing is heard.
 *   "manual"  the cursors move only when the host calls hm_advanceDevice, which also runs
 *             the timer callbacks that fall due, on the caller's thread. No timer thread
 *             runs, so the same calls always give the same audio and the same capture.
 *
 * Driving the manual device (headless hosts): hm_setDevice("manual"), hm_init(...),
 * hm_setRenderCall(...); then after every emulated frame call hm_advanceDevice(800) (one
 * frame at 60 Hz; 960 at 50 Hz). Timer callbacks fall due every 192 frames (4 ms) of device
 * time, counted from hm_init; each one is run with the device's cursors at its due time, so
 * about one block is rendered per callback and, over time, exactly one engine tick per 200
 * frames the device has consumed. */
#ifndef HOSTMIX_HOSTMIX_H
#define HOSTMIX_HOSTMIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define HM_API __declspec(dllexport)
#else
#define HM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Result of hm_init: 0 on success, negative on failure. */
typedef int32_t hm_HRESULT;

/** Success. */
#define HM_S_OK ((hm_HRESULT)0)
/** Null arguments, refused banks, or a lock or timer that could not be made. */
#define HM_E_FAIL ((hm_HRESULT)0x80004005u)
/** The device setting names no known device. */
#define HM_E_INVALIDARG ((hm_HRESULT)0x80070057u)
/** The chosen sound device could not be opened. */
#define HM_E_NODEVICE ((hm_HRESULT)0x88780078u)
/** A system error code e (from the timer thread's creation) as a result. */
#define HM_HRESULT_FROM_ERROR(e) ((hm_HRESULT)(0x80070000u | ((uint32_t)(e)&0xFFFFu)))

/** Render callback: adds the host's audio into block (200 frames of left, right signed
 *  16-bit samples, wrapping addition) and returns non-zero to stay registered. Called on
 *  the timer thread with 48000, 200 and the paused flag (-1 or 0), holding the engine
 *  mutex. It may call hm_getMutex/hm_giveMutex and the forwarding functions, but never
 *  hm_init, hm_close or hm_advanceDevice. */
typedef int (*hm_RenderCall)(void* block, unsigned int frameRate, unsigned int frameCount,
                             int paused);

/// Opens the chosen device, initialises the engine with the two banks and starts the timer.
/// window is an opaque handle of the host's window; it is not used, but must not be null.
/// Returns HM_S_OK, or a negative result with everything closed again: HM_E_FAIL for a null
/// argument, refused banks or a failed lock; HM_E_INVALIDARG for an unknown device name;
/// HM_E_NODEVICE when the device cannot open; HM_HRESULT_FROM_ERROR for a timer failure.
/// When Hostmix is already open it is closed first. The banks must stay valid until
/// hm_close. Any earlier render callback is forgotten: register it again afterwards.
HM_API hm_HRESULT hm_init(void* window, const unsigned char* samples,
                          const unsigned char* instruments);

/// As hm_init, for banks of known sizes in bytes; no read of the engine leaves them.
HM_API hm_HRESULT hm_initSized(void* window, const unsigned char* samples, size_t samplesSize,
                               const unsigned char* instruments, size_t instrumentsSize);

/// Stops the timer and the device, finishes any capture and releases everything. Safe when
/// closed and after a failed hm_init. The calling thread must not hold the engine mutex
/// (the running timer callback could never finish).
HM_API void hm_close(void);

/// Pauses the engine: it renders silence and the render callback receives paused -1.
HM_API void hm_pause(void);

/// Resumes after hm_pause.
HM_API void hm_resume(void);

/// Returns -1 while paused or when not open, else 0.
HM_API int hm_isPaused(void);

/// Requests that the song and every effect stop at the next tick.
HM_API void hm_stopAll(void);

/// Registers the render callback (null unregisters). Does nothing while closed.
HM_API void hm_setRenderCall(hm_RenderCall callback);

/// Starts the song in block at the next tick, stopping the current one. The block must stay
/// valid while it plays.
HM_API void hm_playMusic(const unsigned char* block);

/// As hm_playMusic for a block of size bytes.
HM_API void hm_playMusicSized(const unsigned char* block, size_t size);

/// Requests that the song stop at the next tick.
HM_API void hm_stopMusic(void);

/// Sets the music attenuation (127 is full level) from the next tick on.
HM_API void hm_attenMusic(signed char atten);

/// Returns 1 while a song plays, else 0 (also when not open).
HM_API int hm_checkMusic(void);

/// Returns the song's mood value; 0 when not open.
HM_API int hm_getMood(void);

/// Queues an effect with a non-zero priority (also its stop key) and left/right levels.
/// A priority of 0 does nothing and takes no lock.
HM_API void hm_playSFX(const unsigned char* block, signed char priority, signed char left,
                       signed char right);

/// As hm_playSFX for a block of size bytes.
HM_API void hm_playSFXSized(const unsigned char* block, size_t size, signed char priority,
                            signed char left, signed char right);

/// Stops every effect whose priority is key at the next tick.
HM_API void hm_stopSFX(signed char key);

/// As hm_playSFX, but held back until hm_dumpSFX. Takes no lock: only one thread may add
/// and dump.
HM_API void hm_addSFX(const unsigned char* block, signed char priority, signed char left,
                      signed char right);

/// As hm_addSFX for a block of size bytes.
HM_API void hm_addSFXSized(const unsigned char* block, size_t size, signed char priority,
                           signed char left, signed char right);

/// Releases every held-back effect at once.
HM_API void hm_dumpSFX(void);

/// Takes the engine mutex, waiting as long as needed; returns 0, or -1 without waiting when
/// not open. Re-entrant; every 0 must be matched by one hm_giveMutex on the same thread.
HM_API int hm_getMutex(void);

/// Releases one hold of the engine mutex that this thread took with hm_getMutex; returns 0,
/// or -1 when this thread holds none.
HM_API int hm_giveMutex(void);

/// Starts capturing every rendered block to a WAV file at path (created or truncated).
/// Returns 0, or -1 when not open, a capture is running, or the file cannot be made.
HM_API int hm_logOutput(const char* path);

/// Finishes the capture: writes the WAV header and closes the file. hm_close does this too.
HM_API void hm_closeLog(void);

/// Stores, in each non-null argument: the engine's voice, channel and track arrays; -1 when
/// open, else 0; the ticks run since hm_init; the four-block ring; its 1600 samples. Takes
/// no lock: the values are live and the timer thread changes them.
HM_API void hm_getState(void** voices, void** channels, void** tracks, int* initialised,
                        unsigned int* ticks, short** ring, unsigned int* ringSamples);

/// Stores the engine's figures (voices, frames per second, ticks per second, samples, sample
/// size) in the non-null arguments; returns 0 when they are 16, 48000 and 240, else -1.
HM_API int hm_getInfo(unsigned int* voiceCount, unsigned int* outputRate, unsigned int* tickRate,
                      unsigned int* maxSamples, unsigned int* maxSampleSize);

/// Chooses the device for the next hm_init: "sdl", "null" or "manual"; null forgets the
/// choice (HOSTMIX_DEVICE or "sdl" then apply). Returns 0, or -1 for an unknown name.
HM_API int hm_setDevice(const char* name);

/// With the manual device: advances it by frames (48000 a second), running every timer
/// callback that falls due, each at its due time, on the calling thread. Returns the number
/// of callbacks run, or -1 when not open with the manual device or called from a callback.
HM_API int hm_advanceDevice(unsigned int frames);

/** Receives every rendered block (frameCount stereo frames, left then right), in order, on
 *  the thread that renders it, under the engine mutex; the same audio that the capture log
 *  writes. */
typedef void (*hm_CaptureCall)(const short* block, unsigned int frameCount);

/// Hands every block rendered from now on to call as well (null stops it): for a host
/// without a device of its own, such as a plug-in that passes the sound on to its player.
/// It survives hm_close and hm_init.
HM_API void hm_setCaptureCall(hm_CaptureCall call);

/* The output's state for a host's save states, with the manual device only: the device's
 * place, the stream's, the rendered blocks not yet handed on and the engine's music. Returns
 * the bytes it takes and writes them when size is that much; 0 when there is nothing that can
 * be saved (another device, closed, or the engine holding a sound effect). */
HM_API size_t hm_saveState(void* out, size_t size);

/* Restores a state that hm_saveState wrote, after the host has requested again the song the
 * state's machine plays. Returns 0, or -1 with nothing changed when it does not fit. */
HM_API int hm_loadState(const void* in, size_t size);

#ifdef __cplusplus
}
#endif

#endif
