// The cost of one frame's input poll with four controllers attached: two Xbox-style pads in
// their slots, a controller that SDL maps and a joystick read in its own layout, all of them
// SDL virtual devices.
#include "padloom/Padloom.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Rig {
    std::vector<SDL_Joystick*> devices;
    Padloom pad{17};

    Rig() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Xbox pad", 0x045E, 0x028E, 6, 11, 1);
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Xbox pad", 0x045E, 0x028E, 6, 11, 1);
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pro pad", 0x057E, 0x2009, 6, 15, 0);
        attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, "Stick", 0x1209, 0x0001, 8, 32, 4);
        pad.start(nullptr, 0);
        Joystick_s* joys = nullptr;
        unsigned count = 0;
        pad.peekJoys(&joys, &count);
        // Every action bound to a controller: axes, hats and buttons across the four.
        const GUID zero{};
        for (unsigned i = 0; i < 17; ++i) {
            const Joystick_s& j = joys[i % count];
            const unsigned code = (i * 7) % 64;
            if (j.isXInput)
                pad.setJoy(i, zero, code | (j.type - 0x8000) << 12);
            else
                pad.setJoy(i, j.guid, code);
        }
    }
    ~Rig() {
        pad.close();
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        for (SDL_Joystick* j : devices) SDL_JoystickClose(j);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    void attach(SDL_JoystickType type, const char* name, Uint16 vid, Uint16 pid, int axes,
                int buttons, int hats) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = vid;
        desc.product_id = pid;
        desc.name = name;
        devices.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc)));
    }
};

void BM_Refresh(benchmark::State& state) {
    Rig rig;
    Joystick_s* joys = nullptr;
    unsigned count = 0;
    rig.pad.peekJoys(&joys, &count);
    if (count != 4) state.SkipWithError("four controllers expected");
    int16_t value = 0;
    for (auto _ : state) {
        SDL_JoystickSetVirtualAxis(rig.devices[3], 0, value += 97);
        rig.pad.refresh(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Refresh);

// A whole frame of the emulator's input: refresh, then the 17 actions.
void BM_RefreshAndPoll(benchmark::State& state) {
    Rig rig;
    int pressed = 0;
    for (auto _ : state) {
        rig.pad.refresh(1);
        for (unsigned i = 0; i < 17; ++i) pressed += rig.pad.isPressed(i);
    }
    benchmark::DoNotOptimize(pressed);
}
BENCHMARK(BM_RefreshAndPoll);

} // namespace

BENCHMARK_MAIN();
