// The console's processor, compiled once against the console bus.
#include "core/Sally.h"

#include "core/Bus.h"

template class SallyCore<Bus>;

void raiseSallyIrq(Sally* sally) {
    if (sally != nullptr) sally->setIrq();
}
