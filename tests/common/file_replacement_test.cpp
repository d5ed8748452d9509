// Rewriting a file through a temporary file and a rename: the previous contents survive every
// failure, and no temporary file is left behind.
#include "common/FileReplacement.h"
#include "tests/media/ScratchFolder.h"

#include <filesystem>

namespace {

const std::vector<u8> mOLD = {1, 2, 3};
const std::vector<u8> mNEW = {9, 8, 7, 6};

bool writeAll(std::FILE* file, const std::vector<u8>& bytes) {
    return file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

TEST(FileReplacement, ReplacesOnlyWhenCommitted) {
    ScratchFolder folder;
    folder.write("image", mOLD);
    {
        FileReplacement out(folder.path("image"));
        ASSERT_TRUE(writeAll(out.get(), mNEW));
        EXPECT_EQ(folder.read("image"), mOLD); // nothing changes before the commit
        ASSERT_TRUE(out.commit());
    }
    EXPECT_EQ(folder.read("image"), mNEW);
    EXPECT_FALSE(folder.exists("image.part"));

    // A writer that gives up (a short write, a crash) leaves the file as it was.
    {
        FileReplacement out(folder.path("image"));
        ASSERT_TRUE(writeAll(out.get(), mOLD));
    }
    EXPECT_EQ(folder.read("image"), mNEW);
    EXPECT_FALSE(folder.exists("image.part"));

    // A file that does not exist yet is created.
    FileReplacement fresh(folder.path("new"));
    ASSERT_TRUE(writeAll(fresh.get(), mNEW));
    ASSERT_TRUE(fresh.commit());
    EXPECT_EQ(folder.read("new"), mNEW);
}

TEST(FileReplacement, FailuresKeepThePreviousFile) {
    ScratchFolder folder;
    folder.write("image", mOLD);
    // The temporary file cannot be made.
    std::filesystem::create_directories(folder.path("image.part"));
    {
        FileReplacement blocked(folder.path("image"));
        EXPECT_EQ(blocked.get(), nullptr);
        EXPECT_FALSE(blocked.commit());
    }
    EXPECT_EQ(folder.read("image"), mOLD);
    EXPECT_TRUE(folder.exists("image.part")); // not its own, so not removed
    std::filesystem::remove(folder.path("image.part"));

    // The rename cannot replace the target.
    std::filesystem::create_directories(folder.path("folder/inside"));
    {
        FileReplacement out(folder.path("folder"));
        ASSERT_TRUE(writeAll(out.get(), mNEW));
        EXPECT_FALSE(out.commit());
    }
    EXPECT_TRUE(folder.exists("folder/inside"));
    EXPECT_FALSE(folder.exists("folder.part"));

    FileReplacement nameless("");
    EXPECT_EQ(nameless.get(), nullptr);
    EXPECT_FALSE(nameless.commit());
}

// The probe at load time: a folder that takes the temporary file, and nothing left behind.
TEST(FileReplacement, ProbeTellsWhetherAReplacementCanBeMade) {
    ScratchFolder folder;
    folder.write("image", mOLD);
    EXPECT_TRUE(FileReplacement::canReplace(folder.path("image")));
    EXPECT_TRUE(FileReplacement::canReplace(folder.path("new")));
    EXPECT_FALSE(folder.exists("image.part"));
    EXPECT_FALSE(folder.exists("new"));
    // Anything at the temporary name is left alone, so the replacement cannot be made.
    std::filesystem::create_directories(folder.path("image.part"));
    EXPECT_FALSE(FileReplacement::canReplace(folder.path("image")));
    EXPECT_TRUE(folder.exists("image.part"));
    EXPECT_FALSE(FileReplacement::canReplace(folder.path("missing/image")));
    EXPECT_FALSE(FileReplacement::canReplace(""));
    EXPECT_EQ(folder.read("image"), mOLD);
}

} // namespace
