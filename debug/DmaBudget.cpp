/*
 * Reports whether the last line ran out of DMA time; here always false.
 */
#include "debug/DmaBudget.h"

bool lineRanOut(Console& console) {
    (void)console;
    return false;
}
