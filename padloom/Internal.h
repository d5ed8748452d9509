#pragma once
// The library's inner records and tables, shared by its source files and its own tests.
#include "padloom/Padloom.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace padloom {

/// One identification row of a known controller model.
struct JoyModel_s {
    uint32_t type;       ///< an aJoyTypes id
    uint32_t vidpid;     ///< vendor in the low 16 bits, product in the high; 0: no number
    const char* product; ///< product name, compared without regard to case; or null
};

inline constexpr unsigned mTOTAL_JOYMODELS = 76;
extern const JoyModel_s aJoyModels[mTOTAL_JOYMODELS];
/// The four pad slots: {type, name}.
extern const JoyAlias_s aXInputSlots[4];

/// The model of a controller: the first row whose non-zero vidpid is the controller's, or
/// whose product name equals its name ignoring case; 0 (Generic) when none does.
uint32_t identifyModel(uint32_t vidpid, const char* name);

inline constexpr uint32_t mTYPE_XINPUT = 0x8000;
inline constexpr uint32_t mTYPE_UNKNOWN = 0x8004;
inline constexpr uint32_t mCODE_EMPTY = 0x40;
inline constexpr uint32_t mCODE_SLOTS = 0x3000;
inline constexpr uint32_t mPOV_CENTRED = 36000;

bool isZero(const GUID& guid);
bool sameGuid(const GUID& a, const GUID& b);
/// "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", in upper or lower case.
std::string formatGuid(const GUID& guid, bool upper);

} // namespace padloom

struct Padloom::ActionMap_s {
    int32_t mapped;
    int32_t missing;
    char name[512];
    int32_t isKey;
    int32_t isJoy;
    double smoothed;
    double smoothing;
    uint32_t input;
    GUID device;
};
