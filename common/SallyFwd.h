// Forward declaration of the console's processor type.
#pragma once

template <typename Memory> class SallyCore;
class Bus;
using Sally = SallyCore<Bus>;

/// Requests the processor's maskable interrupt (for boards, which cannot see the processor's
/// class); a null processor is ignored.
void raiseSallyIrq(Sally* sally);
