// The console's processor, compiled once against the console bus.
#include "core/Sally.h"

#include "core/Bus.h"

template class SallyCore<Bus>;

void setSallyIrqLine(Sally* sally, bool held) {
    if (sally != nullptr) sally->setIrqLine(held);
}
