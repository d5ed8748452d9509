// Any text parses; reading a key never fails; writing a key and parsing the result again
// gives back exactly the written value, and leaves the other keys as they were.
#include "ini/ProfileFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProfileFile file;
    file.parse(text);
    const std::string before = file.getString("display", "mode", "NTSC");
    (void)file.getInt("display", "width", 640);
    file.setString("general", "bios", "/tmp/bios.rom");
    ProfileFile again;
    again.parse(file.text());
    if (again.getString("general", "bios", "") != "/tmp/bios.rom") __builtin_trap();
    if (again.getString("display", "mode", "NTSC") != before) __builtin_trap();
    return 0;
}
