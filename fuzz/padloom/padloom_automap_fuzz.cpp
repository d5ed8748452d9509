// Any auto-map text is read or refused whole; a map that loads is consistent.
#include "fuzz_common.h"

#include "padloom/AutoMap.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Padloom::AutoMap_s map;
    // A refused text must leave the map as it was built: not ready, and with no keys, groups or
    // joystick maps.
    if (!padloom::parseAutoMap(text, plfuzz::mNAMES, 17, map)) {
        if (map.ready || !map.keys.empty() || !map.groups.empty() || !map.joyMaps.empty())
            __builtin_trap();
        return 0;
    }
    // A loaded map has 1 to 128 keys and at most 128 slots per group. Its groups and joystick maps
    // stay within the capacities it records.
    if (map.keys.empty() || map.keys.size() > 128 || map.groupSize > 128) __builtin_trap();
    if (map.groups.size() > map.groupCapacity || map.joyMaps.size() > map.joyMapCapacity)
        __builtin_trap();
    // Every group fills each slot with an action index below both the key count and 17.
    for (const auto& group : map.groups) {
        if (group.actions.size() != map.groupSize) __builtin_trap();
        for (uint32_t a : group.actions)
            if (a >= map.keys.size() || a >= 17) __builtin_trap();
    }
    // Every joystick map gives one code per slot, each below mTOTAL_JOYSCANS.
    for (const auto& joy : map.joyMaps) {
        if (joy.inputs.size() != map.groupSize) __builtin_trap();
        for (uint32_t code : joy.inputs)
            if (code >= mTOTAL_JOYSCANS) __builtin_trap();
    }
    return 0;
}
