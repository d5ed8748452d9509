// Screenshots: the pictures folder, the names, and files that never overwrite each other.
#include "common/FrameGeometry.h"
#include "host/ScreenshotWriter.h"
#include "tests/host/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

/// Sets an environment variable for one test, putting the old value back afterwards.
class ScopedEnv {
public:
    // The old value is kept only when the variable exists, so the destructor can tell a missing
    // variable from one set to an empty value. A null value unsets the variable for the test.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) before = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was absent at construction is removed again rather than set to an empty
    // value.
    ~ScopedEnv() {
        if (before)
            ::setenv(name, before->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};

TEST(Screenshot, FolderFollowsTheUsersPicturesFolder) {
    TempFolder temp;
    temp.write("user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    ScopedEnv home("HOME", "/home/player");
    // With the config home pointed at the temporary folder, user-dirs.dirs is read from there.
    // $HOME in it expands to the HOME set just above.
    ScopedEnv config("XDG_CONFIG_HOME", temp.path.c_str());
    {
        // The explicit variable wins over the file. Its scope ends before the next check, so the
        // file's entry is used there.
        ScopedEnv pictures("XDG_PICTURES_DIR", "/data/shots");
        EXPECT_EQ(screenshotFolder(), "/data/shots/Quillmark/");
    }
    ScopedEnv pictures("XDG_PICTURES_DIR", nullptr);
    EXPECT_EQ(screenshotFolder(), "/home/player/Bilder/Quillmark/");
    // The file now lacks a pictures entry. The expected fallback to HOME/Pictures relies on
    // screenshotFolder reading the file on each call.
    temp.write("user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(screenshotFolder(), "/home/player/Pictures/Quillmark/");
}

TEST(Screenshot, NameHoldsTheTitleAndTheTime) {
    // tzset makes the C library apply the new TZ, so the names do not depend on the host's time
    // zone.
    ScopedEnv zone("TZ", "UTC");
    ::tzset();
    const std::time_t when = 1797000000; // 2026-12-11 14:40:00 UTC
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Quillmark Demo", "Quillmark Demo 2026-12-11 14-40-00.png"},
        {"a/b:c*?", "a_b_c__ 2026-12-11 14-40-00.png"},
        {"", "Quillmark 2026-12-11 14-40-00.png"},
        {"Space Trail   ", "Space Trail 2026-12-11 14-40-00.png"},
    };
    // Path-unsafe characters each become "_", an empty title falls back to the program name, and
    // trailing spaces are trimmed.
    for (const auto& c : cases) EXPECT_EQ(screenshotName(c.title, when), c.name) << c.title;
}

TEST(Screenshot, SavingTwiceInOneSecondKeepsBothPictures) {
    TempFolder temp;
    std::vector<u8> frame(mFRAME_BUFFER_SIZE);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<u8>(i * 7);
    u32 palette[256];
    for (u32 i = 0; i < 256; ++i) palette[i] = i * 0x010203u;
    const std::string folder = temp.folder() + "Pictures/Quillmark/";
    std::string first, second, error;
    ASSERT_TRUE(saveScreenshot(folder, "Game", 0, frame.data(), palette, false,
                               Aspect_e::Television, first, error))
        << error;
    ASSERT_TRUE(saveScreenshot(folder, "Game", 0, frame.data(), palette, false,
                               Aspect_e::Television, second, error))
        << error;
    EXPECT_NE(first, second);
    // The second save within the same second must not overwrite the first, so its name gets " 2"
    // before the extension. Both files hold the same bytes.
    EXPECT_EQ(second.substr(second.size() - 6), " 2.png");
    EXPECT_EQ(temp.read("Pictures/Quillmark/" + first.substr(folder.size())),
              temp.read("Pictures/Quillmark/" + second.substr(folder.size())));
    // Bytes 1 to 3 of every PNG file spell "PNG" in its signature.
    EXPECT_EQ(temp.read("Pictures/Quillmark/" + first.substr(folder.size())).substr(1, 3), "PNG");
    // An existing file followed by "/" cannot be made into a folder, so the save fails with that
    // message.
    EXPECT_FALSE(
        saveScreenshot(temp.file("Pictures/Quillmark/" + first.substr(folder.size())) + "/", "Game",
                       0, frame.data(), palette, false, Aspect_e::Television, first, error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

} // namespace
