/*
 * Defines clockRates, a clock record that starts with the NTSC rates.
 */
#include "common/ClockRates.h"

ClockRates_s clockRates = mCLOCKS_NTSC;
