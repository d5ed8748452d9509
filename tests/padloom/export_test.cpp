// The shared library exports the class and its tables, and nothing from inside.
#include "padloom/Padloom.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Checks by dynamic lookup that the loaded Padloom library exposes the three tables and some
// Padloom class members, while internal helpers and the INI reader stay hidden. A second test
// spot-checks rows of the exported tables.
TEST(PadloomExports, TheInterfaceAndTablesOnly) {
    // The library is found by its own file name.
    void* library = dlopen(mMODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << mMODULE;
    for (const char* name : {"aJoyScans", "aKeyScans", "aJoyTypes", "_ZN7Padloom7refreshEi",
                             "_ZN7PadloomC1Ej", "_ZN7Padloom9isPressedEj"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    for (const char* name : {"_ZN7padloom10aJoyModelsE", "_ZN7padloom13identifyModelEjPKc",
                             "_ZN11ProfileFile4loadERKNSt7__cxx1112basic_stringIcSt11char_"
                             "traitsIcESaIcEEE",
                             "_ZNK7Padloom7findJoyEj"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST(PadloomExports, TablesHoldTheirRows) {
    // Spot checks at fixed indices, so reordering or inserting rows in the tables fails here.
    EXPECT_EQ(aJoyTypes[58].id, 0x8004u);
    EXPECT_STREQ(aJoyTypes[27].name, "XInput (P1)");
    EXPECT_STREQ(aKeyScans[24].name, "\\");
    EXPECT_EQ(aKeyScans[64].scan, 0xCD);
    EXPECT_STREQ(aJoyScans[63].name, "BUTTON 31");
    // Each joy scan row's code equals its index: row 63, "BUTTON 31", has code 63.
    for (unsigned i = 0; i < mTOTAL_JOYSCANS; ++i) EXPECT_EQ(aJoyScans[i].code, i);
}

} // namespace
