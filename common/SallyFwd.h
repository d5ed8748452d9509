// Forward declaration of the console's processor type.
#pragma once

template <typename Memory> class SallyCore;
class Bus;
using Sally = SallyCore<Bus>;
