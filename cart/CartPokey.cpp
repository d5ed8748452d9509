#include "cart/CartPokey.h"

#include <new>

bool CartPokey::create() {
    chip.reset(new (std::nothrow) Pokey);
    if (chip && !chip->isValid()) chip.reset(); // a chip without its queue is unusable
    if (chip) chip->attachClock(clockRates);
    return chip != nullptr;
}
