// Forward declaration of the console's processor type.
#pragma once

template <typename Memory> class SallyCore;
class Bus;
using Sally = SallyCore<Bus>;

/// Holds or lets go of the processor's maskable interrupt line (for boards, which cannot see
/// the processor's class; see SallyCore::setIrqLine); a null processor is ignored.
void setSallyIrqLine(Sally* sally, bool held);
