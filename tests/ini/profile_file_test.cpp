/*
 * Tests of the profile reader and writer: parsing text from a string and querying it by section
 * and key, editing that text in place, and file-level calls that read, create and rewrite a file
 * on disk. The string tests go through a ProfileFile object with parse, the getters, the setters
 * and text. The file tests use the free profile functions on a path inside a temporary folder made
 * for each test.
 */
#include "ini/ProfileFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Opens in binary mode so that line endings come back exactly as written, which the whole-text
// comparisons depend on.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own folder, named from the run's random seed and the test's name so that
// separate tests never share files. Everything in it is deleted when the object goes out of scope.
struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("ini_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

} // namespace

TEST(ProfileFile, ReadsLikeTheProfileFunctions) {
    ProfileFile f;
    f.parse(";Quillmark Configuration\r\n"
            "[General]\r\n"
            "  Soft_Timing = n  \r\n"
            "; bios=/commented/out\r\n"
            "recent_0=\"/games/a b.a78\"\r\n"
            "[display]\n"
            "width=100px\n"
            "height=abc\n"
            "neg=-5\n"
            "[general]\n"
            "insomnia=n\n");
    // Section and key lookups ignore case, the spaces around key and value are dropped, and lines
    // starting with ';' are skipped.
    EXPECT_EQ(f.getString("general", "soft_timing", "y"), "n");
    EXPECT_EQ(f.getString("GENERAL", "bios", "none"), "none");
    EXPECT_EQ(f.getString("general", "recent_0", ""), "/games/a b.a78");
    EXPECT_EQ(f.getInt("display", "width", 640), 100);
    // A value with no leading digits reads as 0 rather than the default, and so does a negative
    // one. Only a missing key gives the default.
    EXPECT_EQ(f.getInt("display", "height", 480), 0);
    EXPECT_EQ(f.getInt("display", "neg", 7), 0);
    EXPECT_EQ(f.getInt("display", "depth", 32), 32);
    // The first section of a name is the one that counts.
    EXPECT_EQ(f.getString("general", "insomnia", "y"), "y");
    EXPECT_EQ(f.getString("missing", "key", "dflt"), "dflt");
}

TEST(ProfileFile, WritesInPlaceAndKeepsEverythingElse) {
    ProfileFile f;
    f.parse(";header\n[general]\nbios=old\n; note\nunknown=kept\n\n[display]\nwidth=800\n");
    f.setString("general", "bios", "new");
    f.setString("general", "recent_0", "/x.a78");
    f.setString("input", "pen1", "y");
    f.setString("DISPLAY", "width", "1024");
    // A new key goes after the last entry of its section, before the blank line. A new section is
    // appended at the end, and an existing section keeps the case it was written in.
    EXPECT_EQ(f.text(), ";header\n[general]\nbios=new\n; note\nunknown=kept\nrecent_0=/x.a78\n\n"
                        "[display]\nwidth=1024\n[input]\npen1=y\n");
    f.remove("general", "unknown");
    EXPECT_FALSE(f.has("general", "unknown"));
}

TEST(ProfileFile, FilesAreReplacedWholeAndMissingOnesCreated) {
    TempDir dir;
    const std::string path = dir.file("Quillmark.ini");
    EXPECT_EQ(profileGetString(path, "general", "bios", "dflt"), "dflt");
    ASSERT_TRUE(profileWriteString(path, "general", "bios", "/b.rom"));
    ASSERT_TRUE(profileWriteString(path, "display", "width", "640"));
    EXPECT_EQ(readAll(path), "[general]\nbios=/b.rom\n[display]\nwidth=640\n");
    EXPECT_EQ(profileGetInt(path, "display", "width", 0), 640);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    // The last argument caps the length returned: three characters of the stored value.
    EXPECT_EQ(profileGetString(path, "general", "bios", "", 3), "/b.");

    // A folder where the file should be cannot be read or replaced, and stays as it was.
    const std::string folder = dir.file("folder.ini");
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(profileWriteString(folder, "general", "bios", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
