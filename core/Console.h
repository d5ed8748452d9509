// The whole emulated machine: it owns the chips, the cartridge board, the frame buffer and
// the control word, and runs the machine one scan line and one frame at a time.
#pragma once

#include "cart/A78Header.h"
#include "cart/CartBoard.h"
#include "common/ClockRates.h"
#include "common/FrameGeometry.h"
#include "common/Types.h"
#include "core/Bus.h"
#include "core/ControlWord.h"
#include "core/ControllerPorts.h"
#include "core/DebugHook.h"
#include "core/Maria.h"
#include "core/Riot.h"
#include "core/Sally.h"
#include "sound/Tia.h"
#include "sound/XBoard.h"

#include <atomic>
#include <cstdio>
#include <memory>

/// A light-pen target and its sensing state for the current frame.
struct PenTarget_s {
    u32 line;      ///< target row (Maria line number)
    u32 clock;     ///< target clock within the line, 0 to 453
    u32 offset;    ///< line x mLINE_CLOCKS + clock: index into the frame buffer
    u32 lastTotal; ///< total clocks at the previous sensing step
    u32 litClocks; ///< clocks counted since the beam passed a bright target
    bool passed;   ///< the beam has passed the target this frame
    bool lit;      ///< the target pixel was bright when the beam passed it
};

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Power cycle; the cartridge stays inserted.
    void reset();
    /// Render callback for the sound output: the TIA, the expansion module and the board of
    /// the console that holds the sound registration add their sound into the block. Runs on
    /// the sound thread, under the sound lock.
    ///
    /// The registration is one per process, because the callback carries no context: the
    /// newest console takes it at construction, and only the console holding it clears it, at
    /// destruction (under the sound lock, so no block is being rendered from it then).
    /// Replacing a console by a new one therefore leaves the new one heard.
    static int renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused);
    /// Registers renderAudio with the sound output (after every successful start of it).
    void registerAudio();
    /// Selects NTSC (0) or PAL (any other value) and resets when the region changes. The
    /// clock record changes under the sound lock, so the sound output may stay open.
    void setRegion(u8 pal);
    u8 getRegion() const { return pal; }
    /// This console's clock record, handed to every sound chip it owns or inserts.
    const ClockRates_s& getClockRates() const { return clockRates; }
    /// Latches the front end's input words into port and pin levels (once per frame).
    void setInputs(u32 switches, u32 player1, u32 player2);
    /// Plugs a device into a jack (0 left, 1 right). The light gun is the light pen of the
    /// control word, whose bit it sets; moving off the light gun clears the bit again.
    void setPortDevice(u32 port, PortDevice_e device);
    PortDevice_e getPortDevice(u32 port) const { return controllerPorts.getDevice(port); }
    /// What the front end tells a jack's device for the coming frames (beyond the player
    /// word); latched with the player words by setInputs.
    void setPortInput(u32 port, const PortInput_s& input) { controllerPorts.setInput(port, input); }
    /// The jacks and their devices, with the SaveKey's memory.
    ControllerPorts& getControllerPorts() { return controllerPorts; }
    /// Aims both light pens at display coordinates.
    void setPenTargets(u32 x1, u32 y1, u32 x2, u32 y2);
    bool setControl(u32 word);
    u32 getControl() const { return control; }
    bool isLoaded() const { return loaded; }
    void runFrame();
    /// Live play, after each frame: hands the frame's sound-register writes to the sound
    /// thread at once and keeps synthesis within a frame and an eighth of emulation, so that
    /// the sound follows the picture closely. Headless runs, which synthesise after each frame
    /// anyway, leave it out and so record exactly what they always did.
    void handOverSound();
    /// One scan line: a processor step per pass, with DMA and the other chips in between.
    void runLine();
    const u8* getFrameBuffer() const { return frameBuffer.get(); }
    /// Puts back a frame buffer (mFRAME_BUFFER_SIZE bytes) kept beside a save state, which
    /// does not hold the picture: cells that a game's frames rarely paint then match too, so
    /// a restored state shows exactly the frames that followed the save.
    void restoreFrameBuffer(const u8* picture);
    /// The cartridge title, or the program name when no cartridge is inserted.
    const char* getTitle() const;
    bool loadBios(std::FILE* file);

    // The loaders of the file formats (media/) remove the cartridge, build the new board and
    // hand it to insertBoard.

    /// Removes the current cartridge and power-cycles the machine.
    void closeCart();

    /// Writes the whole machine (file open for binary writing). False with no cartridge, or
    /// at the first short write.
    bool saveState(std::FILE* file);
    /// Restores a whole machine saved on this cartridge. A file that is refused or damaged
    /// anywhere leaves the machine running as it was before the call.
    bool loadState(std::FILE* file);
    /// Completes a load: connects the board (fully for image and descriptor loads, which may
    /// carry a processor-interrupting board and sound banks), attaches it and sets it running.
    /// The caller has emptied the console first; the machine is reset either way.
    bool insertBoard(std::unique_ptr<CartBoard> newBoard, bool connectChips);

    const u8* getSampleBank() const { return sampleBank; }
    const u8* getInstrumentBank() const { return instrumentBank; }
    /// Sizes of the banks in bytes; 0 when not known.
    std::size_t getSampleBankSize() const;
    std::size_t getInstrumentBankSize() const;

    /// The storage image (a cartridge's serial EEPROM) that could not be written back when a
    /// cartridge was last removed, or null. The previous image was kept; the user should be
    /// told, since the player's newer data is lost.
    const char* getWriteBackFailure() const {
        return writeBackFailure[0] != '\0' ? writeBackFailure : nullptr;
    }
    void clearWriteBackFailure() { writeBackFailure[0] = '\0'; }
    /// The inserted board's persistent memory (`CartBoard::persistentMemory`), or null.
    u8* getPersistentMemory(std::size_t* size);

    /// The header of the inserted cartridge's ".a78" image (its controller bytes 55 and 56 are
    /// each jack's default device), or null when the cartridge did not come from one.
    const A78Header_s* getImageHeader() const { return hasImageHeader ? &imageHeader : nullptr; }
    /// Set by the image loader after a successful load; removing the cartridge clears it.
    void setImageHeader(const A78Header_s& header) {
        imageHeader = header;
        hasImageHeader = true;
    }

    /// Installs a debugger's hook, or removes it with null. While a hook is installed every
    /// line runs step by step and asks it at each instruction boundary; a run it stops ends
    /// runLine and runFrame early, and the next call goes on from where it stopped. The
    /// machine runs exactly as without it. The hook must outlive its installation.
    void setDebugHook(DebugHook* hook);
    DebugHook* getDebugHook() const { return debugHook; }
    /// The last runLine or runFrame was cut short by the hook.
    bool wasStopped() const { return stopped; }
    /// The next run goes on from the current instruction boundary without asking the hook
    /// there (after a debugger restored a state taken where it had stopped).
    void skipNextBoundary() { resumeAtBoundary = true; }
    /// The hook stopped the run at the boundary the next run goes on from.
    bool resumesAtBoundary() const { return resumeAtBoundary; }
    /// A stop lies within the current frame (runFrame will finish it).
    bool isMidFrame() const { return midFrame; }

    u32 getFrameCount() const { return frameCount; }
    u32 getLineCount() const { return lineCount; }
    u32 getTotalClocks() const { return totalClocks; }
    u32 getLineClock() const { return lineClock; }
    u32 getTotalTicks() const { return totalTicks; }
    u32 getClocksPerCycle() const { return clocksPerCycle; }

    /// A jammed processor's idle time is passed in one step per stretch in which nothing
    /// happens, unless this is switched off (then one clock per step). The machine ends up
    /// the same either way, which the tests check by comparing the two.
    void setIdleSkipping(bool on) { idleSkipping = on; }

    // The chips, for tools, tests and the debugger.
    Bus& getBus() { return *bus; }
    Sally& getSally() { return *sally; }
    Maria& getMaria() { return *maria; }
    Tia& getTia() { return *tia; }
    Riot& getRiot() { return *riot; }
    XBoard& getXBoard() { return *xboard; }
    const Bus& getBus() const { return *bus; }
    const Maria& getMaria() const { return *maria; }
    /// The inserted board, read-only (null with no cartridge).
    const CartBoard* getBoard() const { return board.get(); }

private:
    void emptyConsole();
    /// The sound chips whose synthesis a state carries: the TIA's is written apart; then the
    /// module's POKEY and the board's two, each null when absent.
    void soundChips(Pokey* chips[3]);
    bool saveSynthesis(std::FILE* file);
    bool loadSynthesis(std::FILE* file);
    /// Power-cycles, then sets the six timing counters of a state and reads every chip's
    /// chunk from the file.
    bool applyState(const u32* counters, std::FILE* file);
    bool loadPortsState(std::FILE* file);
    void sensePens(u32 dmaClock);
    template <bool IrqLine> void runPlainLine();
    void runSteppedLine();
    /// The stepped lines' DMA pass from `start`: Maria halts the processor (WSYNC waits for
    /// the line's end), the clocks move on, and the light pens look at the beam.
    void runSteppedDma(u32 start);
    void stepAndClock(u32 start);
    /// The stepped line with the debugger's hook; false when the hook stopped it.
    bool runDebugLine();
    bool runDebugSteppedLine();
    u32 idleUntil(u32 start) const;

    bool loaded = false;
    u8 pal = 0;
    bool slowCycles = true;
    bool coarseRender = false;
    bool mergeButtons = true;
    PenTarget_s pens[2] = {};
    u32 totalClocks = 0;
    u32 lineClock = 0;
    u32 totalTicks = 0;
    u32 tickRemainder = 0;
    u32 clocksPerCycle = 4;
    u32 frameCount = 0;
    u32 lineCount = 0;
    u32 control = 0x8080;
    bool idleSkipping = true;
    DebugHook* debugHook = nullptr;
    bool stopped = false;
    bool resumeAtBoundary = false; ///< the hook stopped at the boundary the line resumes at
    bool midFrame = false;
    ClockRates_s clockRates = mCLOCKS_NTSC;
    std::unique_ptr<Bus> bus;
    std::unique_ptr<Sally> sally;
    std::unique_ptr<Maria> maria;
    std::unique_ptr<Tia> tia;
    std::unique_ptr<Riot> riot;
    std::unique_ptr<XBoard> xboard;
    std::unique_ptr<CartBoard> board;
    std::unique_ptr<u8[]> frameBuffer;
    ControllerPorts controllerPorts;
    const u8* sampleBank;
    const u8* instrumentBank;
    std::size_t boardSampleBankSize = 0;
    std::size_t boardInstrumentBankSize = 0;
    char writeBackFailure[256] = {};
    A78Header_s imageHeader;
    bool hasImageHeader = false;

    /// The board the render callback mixes: set by a connected insertion, cleared under the
    /// sound lock before the board is removed.
    std::atomic<CartBoard*> audioBoard{nullptr};

    /// The console whose sound the render callback mixes.
    static std::atomic<Console*> audioConsole;
};
