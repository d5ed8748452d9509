// The bindings in the settings file and the device history file.
#include "fixture.h"

#include "ini/ProfileFile.h"
#include "padloom/Internal.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace pltest;

namespace {

// Tests saving and loading bindings in an INI settings file, and loading and saving the binary
// device history. The Files fixture starts a five-action object and names its actions the same as
// automap_test. The helpers read and write raw bytes, build history files record by record, and
// patch bytes in place to make damaged files. Each test writes its input with writeAll before the
// load call it checks, and TearDown removes the file before closing the object.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk when the
// next call reads them.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Files : public PadloomTest {
protected:
    void SetUp() override {
        PadloomTest::SetUp();
        ASSERT_EQ(pad.start(nullptr, 0), 1);
        const char* names[] = {"reset", "p1up", "p1a", "p2up", "p2a"};
        for (unsigned i = 0; i < 5; ++i) ASSERT_EQ(pad.setName(i, names[i]), 1);
    }
    // The object is closed before the base TearDown shuts SDL's joystick layer down.
    void TearDown() override {
        std::remove(path.c_str());
        pad.close();
        PadloomTest::TearDown();
    }
    // Built with five actions before SetUp starts it.
    Padloom pad{5};
    std::string path = tempPath("files");
};

TEST_F(Files, SaveMapWritesEveryBindingUntilTheFirstUnboundOne) {
    writeAll(path, "; settings\n[general]\nbios=x\n[padloom]\nold=keep\n");
    GUID device{0x01020304, 0xA0B0, 0xC0D0, {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xF8}};
    ASSERT_EQ(pad.setKey(0, 0x10), 1);
    ASSERT_EQ(pad.setJoy(1, mZERO, 0x1023), 1); // button 3 of slot 2
    ASSERT_EQ(pad.setJoy(2, device, 17), 1);
    ASSERT_EQ(pad.setKey(3, 0xC8), 1);
    // saveMap still writes actions 0 to 3, stops at unbound action 4, and reports 0.
    EXPECT_EQ(pad.saveMap(path.c_str()), 0) << "action 4 is unbound";
    ProfileFile file;
    ASSERT_EQ(file.load(path), ProfileFile::Load::mOK);
    EXPECT_EQ(file.getString("padloom", "reset", ""), "key, 16");
    EXPECT_EQ(file.getString("padloom", "p1up", ""),
              "joy, 00000000-0000-0000-0000-000000000000, 4131");
    EXPECT_EQ(file.getString("padloom", "p1a", ""),
              "joy, 01020304-a0b0-c0d0-e1e2-e3e4e5e6e7f8, 17");
    EXPECT_EQ(file.getString("padloom", "p2up", ""), "key, 200");
    EXPECT_FALSE(file.has("padloom", "p2a"));
    // Only the section's own keys are written; other sections and unknown keys in it stay.
    EXPECT_EQ(file.getString("general", "bios", ""), "x") << "the rest of the file is kept";
    EXPECT_EQ(file.getString("padloom", "old", ""), "keep");

    ASSERT_EQ(pad.setKey(4, 0x22), 1);
    EXPECT_EQ(pad.saveMap(path.c_str()), 1);

    // Loading it into a fresh object gives the same bindings.
    Padloom other(5);
    ASSERT_EQ(other.start(nullptr, 0), 1);
    const char* names[] = {"reset", "p1up", "p1a", "p2up", "p2a"};
    for (unsigned i = 0; i < 5; ++i) ASSERT_EQ(other.setName(i, names[i]), 1);
    // Names must be set first, because entries are looked up by action name.
    EXPECT_EQ(other.loadMap(path.c_str()), 1);
    unsigned char scan = 0;
    EXPECT_EQ(other.getKey(0, &scan), 1);
    EXPECT_EQ(scan, 0x10);
    GUID read{};
    unsigned code = 0;
    ASSERT_EQ(other.getJoy(2, &read, &code), 1);
    EXPECT_TRUE(padloom::sameGuid(read, device));
    EXPECT_EQ(code, 17u);
    ASSERT_EQ(other.getJoy(1, &read, &code), 1);
    EXPECT_EQ(code, 0x1023u);
}

TEST_F(Files, LoadMapKeepsBindingsThatItCannotRead) {
    // The section and type match in any case, and spaces around commas are optional.
    writeAll(path, "[PadLoom]\n"
                   "reset = KEY, 16\n"
                   "p1up=joy,01020304-A0B0-C0D0-E1E2-E3E4E5E6E7F8,3\n"
                   "p1a=key, 65\n"            // no such key: the action ends up unbound
                   "p2up=joy, 0102-a0b0, 3\n" // a broken GUID: left as it was
                   "p2a=pad, 3\n");
    // Every action is bound to key 0x2C first, so any entry that loadMap cannot read still shows
    // that key.
    for (unsigned i = 0; i < 5; ++i) ASSERT_EQ(pad.setKey(i, 0x2C), 1);
    // Returns 0 because some entries could not be read, though the readable ones are applied.
    EXPECT_EQ(pad.loadMap(path.c_str()), 0);
    unsigned char scan = 0;
    EXPECT_EQ(pad.getKey(0, &scan), 1);
    EXPECT_EQ(scan, 0x10);
    unsigned code = 0;
    EXPECT_EQ(pad.getJoy(1, nullptr, &code), 1);
    EXPECT_EQ(code, 3u);
    // A key value with no scan row clears the action instead of keeping 0x2C.
    EXPECT_EQ(pad.getKey(2, nullptr), 0);
    EXPECT_EQ(pad.getJoy(2, nullptr, nullptr), 0);
    EXPECT_EQ(pad.getKey(3, &scan), 1);
    EXPECT_EQ(scan, 0x2C);
    // The unknown type "pad" leaves action 4's key as it was.
    EXPECT_EQ(pad.getKey(4, &scan), 1);

    EXPECT_EQ(pad.loadMap(nullptr), 0);
    Padloom idle(1);
    EXPECT_EQ(idle.loadMap(path.c_str()), 0);
    EXPECT_EQ(idle.saveMap(path.c_str()), 0);
}

// A history file's bytes: the header with a count, then records {guid, vid, pid, name}.
std::string history(uint32_t count, const std::vector<std::pair<uint32_t, std::string>>& devices,
                    uint32_t lengthOverride = 0) {
    std::string out = "CJDL";
    // Writes v in little-endian order, low byte first.
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    // Header: "CJDL", a zero word, "ANSI", then the record count, 16 bytes in all.
    put(0, 4);
    out += "ANSI";
    put(count, 4);
    for (const auto& [id, name] : devices) {
        put(id, 4); // id 0 makes an all-zero GUID
        put(id ? 0x1111 : 0, 2);
        put(id ? 0x2222 : 0, 2);
        out += std::string(8, id ? '\x33' : '\0');
        put(0x054C, 2);
        put(0x05C4, 2);
        // The length counts the trailing NUL. lengthOverride replaces it when nonzero, to make
        // broken records.
        put(lengthOverride ? lengthOverride : static_cast<uint32_t>(name.size() + 1), 4);
        out += name;
        out.push_back('\0');
    }
    return out;
}

// Overwrites bytes in place starting at at; the caller keeps at plus with.size() within bytes.
std::string withBytes(std::string bytes, std::size_t at, const std::string& with) {
    for (std::size_t i = 0; i < with.size(); ++i) bytes[at + i] = with[i];
    return bytes;
}

std::vector<std::string> historyNames(Padloom& pad) {
    JoyDevice_s* list = nullptr;
    unsigned count = 0;
    std::vector<std::string> names;
    // An empty vector when peekHistory reports no history.
    if (pad.peekHistory(&list, &count))
        for (unsigned i = 0; i < count; ++i) names.push_back(list[i].name);
    return names;
}

TEST_F(Files, HistoryIsWrittenOldestFirstAndReadBackInOrder) {
    // saveHistory returns 0 while the history is empty.
    EXPECT_EQ(pad.saveHistory(path.c_str()), 0) << "nothing to write";
    const std::string file = history(3, {{1, "Oldest"}, {2, "Middle"}, {3, "Newest"}});
    writeAll(path, file);
    ASSERT_EQ(pad.loadHistory(path.c_str()), 1);
    // Records load oldest first, and each new one goes to the front, so the list reads newest
    // first.
    EXPECT_EQ(historyNames(pad), (std::vector<std::string>{"Newest", "Middle", "Oldest"}));
    JoyDevice_s* list = nullptr;
    ASSERT_EQ(pad.peekHistory(&list, nullptr), 1);
    EXPECT_EQ(list[0].guid.Data1, 3u);
    EXPECT_EQ(list[0].guid.Data4[7], 0x33);
    EXPECT_EQ(list[0].vid, 0x054C);
    const std::string again = path + ".again";
    ASSERT_EQ(pad.saveHistory(again.c_str()), 1);
    // Saving writes oldest first, the reverse of the list, so the bytes match the input file.
    EXPECT_EQ(readAll(again), file) << "the same bytes";
    std::remove(again.c_str());
}

TEST_F(Files, DamagedHistoryKeepsTheRecordsBeforeTheDamage) {
    // A third record whose name length is 0.
    std::string file = history(3, {{1, "One"}, {2, "Two"}, {3, "Bad"}});
    // Each record here is 28 bytes: 16 GUID, 2 vid, 2 pid, 4 length, and "Bad" with its NUL. So
    // size − 28 is the third record's start, and + 20 is its length field.
    file = withBytes(file, file.size() - 28 + 20, std::string(4, '\0'));
    writeAll(path, file);
    // Reports 0, yet keeps the two records read before the damage.
    EXPECT_EQ(pad.loadHistory(path.c_str()), 0);
    EXPECT_EQ(historyNames(pad), (std::vector<std::string>{"Two", "One"}));

    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"signature", "CJDX" + history(1, {{9, "X"}}).substr(4)},
        {"second word", withBytes(history(1, {{9, "X"}}), 4, "\x01")},
        {"text marker", withBytes(history(1, {{9, "X"}}), 8, "UTF8")},
        {"count of 0", history(0, {{9, "X"}})},
        {"short header", "CJDL"},
    };
    // A bad header adds nothing and leaves the two entries already loaded untouched.
    for (const auto& r : refused) {
        writeAll(path, r.bytes);
        EXPECT_EQ(pad.loadHistory(path.c_str()), 0) << r.what;
        EXPECT_EQ(historyNames(pad).size(), 2u) << r.what;
    }
    const struct {
        const char* what;
        std::string bytes;
        unsigned added;
    } cut[] = {
        {"name without its NUL", history(1, {{9, "Ab"}}, 2), 0},
        {"name longer than 512", history(1, {{9, std::string(512, 'n')}}), 0},
        {"short record", history(2, {{9, "Nine"}}), 1},
        {"zero GUID is skipped", history(1, {{0, "Zero"}}), 0},
        {"empty name is skipped", history(1, {{10, ""}}), 0},
    };
    // Each case uses a fresh object so its count starts at zero. The return value is not checked,
    // only what was added.
    for (const auto& c : cut) {
        Padloom fresh(1);
        ASSERT_EQ(fresh.start(nullptr, 0), 1);
        writeAll(path, c.bytes);
        fresh.loadHistory(path.c_str());
        EXPECT_EQ(historyNames(fresh).size(), c.added) << c.what;
    }
}

TEST_F(Files, HistoryAddingRule) {
    // 65 devices: the oldest falls off; a device seen again moves to the front.
    std::vector<std::pair<uint32_t, std::string>> devices;
    for (uint32_t i = 1; i <= 65; ++i) devices.push_back({i, "Pad " + std::to_string(i)});
    writeAll(path, history(65, devices));
    ASSERT_EQ(pad.loadHistory(path.c_str()), 1);
    // 65 records into a 64-entry history: Pad 1, the oldest, falls off.
    auto names = historyNames(pad);
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names.front(), "Pad 65");
    EXPECT_EQ(names.back(), "Pad 2");
    // Position 5 counts from the front: 65, 64, 63, 62, 61, 60.
    writeAll(path, history(1, {{60, "Pad 60 again"}})); // at position 5
    ASSERT_EQ(pad.loadHistory(path.c_str()), 1);
    names = historyNames(pad);
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names[0], "Pad 60 again");
    // Pad 60 moves to the front, so 61 and 59 close the gap at 5 and 6.
    EXPECT_EQ(names[5], "Pad 61");
    EXPECT_EQ(names[6], "Pad 59");

    // Attached controllers join the history when the list is built.
    auto stick = plainStick("Live Stick");
    // Rebuilding the list adds each attached device to the front of the history.
    pad.setupJoys();
    EXPECT_EQ(historyNames(pad).front(), "Live Stick");
}

} // namespace
