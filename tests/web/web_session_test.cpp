// The web page's console session, natively: loading, the picture in RGBA bytes, one frame of
// sound per frame, page states (damaged ones refused), and storage images written back while
// the game goes on.
#include "host/Messages.h"
#include "tests/host/TempFolder.h"
#include "web/WebSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::vector<u32> pictureOf(const WebSession& session) {
    return {session.picture(), session.picture() + WebSession::mWIDTH * session.height()};
}

} // namespace

TEST(WebSession, DemoFramesGivePictureAndSound) {
    WebSession session;
    ASSERT_EQ(session.load(""), 0);
    EXPECT_STREQ(session.title(), "Quillmark Demo");
    u32 frames = 0;
    for (int i = 0; i < 60; ++i) {
        session.runFrame();
        EXPECT_EQ(session.sampleFrames(), 800u);
        frames += session.sampleFrames();
    }
    EXPECT_EQ(frames, 60u * 800);
    EXPECT_EQ(session.height(), 240u);
    // Opaque RGBA pixels, and a picture with more than one colour.
    const std::vector<u32> picture = pictureOf(session);
    bool varied = false;
    for (u32 pixel : picture) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
        varied |= pixel != picture[0];
    }
    EXPECT_TRUE(varied);
}

TEST(WebSession, RefusedFilesLeaveTheConsoleEmpty) {
    TempFolder temp;
    temp.write("broken.a78", std::string(300, 'x'));
    temp.write("broken.cdf", "DarUzuvad\nLATTICE\nTitle\nmissing.bin\n");
    WebSession session;
    EXPECT_EQ(session.load(temp.file("broken.a78")), mMSG_LOAD_A78);
    EXPECT_FALSE(session.isLoaded());
    EXPECT_EQ(session.load(temp.file("broken.cdf")), mMSG_LOAD_CDF);
    EXPECT_FALSE(session.isLoaded());
    session.runFrame(); // an empty console runs nothing and gives no sound
    EXPECT_EQ(session.sampleFrames(), 0u);
    EXPECT_FALSE(session.saveState());
}

TEST(WebSession, StatesRoundTripAndDamagedOnesAreRefused) {
    WebSession session;
    ASSERT_EQ(session.load(""), 0);
    for (int i = 0; i < 30; ++i) session.runFrame();
    ASSERT_TRUE(session.saveState());
    const std::vector<u8> state = session.stateData();
    const std::vector<u32> saved = pictureOf(session);
    // As the page does, the inputs are set before every frame (a state holds its own).
    const auto run = [&session](u32 player1) {
        for (int i = 0; i < 30; ++i) {
            session.setInputs(0, player1, 0);
            session.runFrame();
        }
    };
    run(0x08);
    const std::vector<u32> later = pictureOf(session);
    ASSERT_NE(later, saved);

    const std::size_t machine = 8 + mFRAME_BUFFER_SIZE; // where the machine's state starts
    // Damaged: cut inside the header, inside the picture, inside the machine; a wrong version.
    std::vector<u8> wrongVersion = state;
    wrongVersion[4] = 99;
    const std::vector<std::vector<u8>> damaged = {
        {state.begin(), state.begin() + 6},
        {state.begin(), state.begin() + 5000},
        {state.begin(),
         state.begin() + static_cast<std::ptrdiff_t>(machine + (state.size() - machine) / 2)},
        {state.begin(), state.end() - 1},
        wrongVersion,
    };
    for (const std::vector<u8>& bytes : damaged) {
        EXPECT_FALSE(session.loadState(bytes.data(), bytes.size())) << bytes.size();
        EXPECT_EQ(pictureOf(session), later) << bytes.size();
    }

    ASSERT_TRUE(session.loadState(state.data(), state.size()));
    EXPECT_EQ(pictureOf(session), saved);
    run(0x08);
    EXPECT_EQ(pictureOf(session), later);

    // A state file's bytes (without the page's header and picture) load too.
    EXPECT_TRUE(session.loadState(state.data() + machine, state.size() - machine));
}

TEST(WebSession, StorageIsWrittenBackWhileTheGameGoesOn) {
    TempFolder temp;
    for (const char* f :
         {"lattice.cdf", "lattice.bin", "music.csmp", "music.cins", "tune.cmus", "jingle.cmus"})
        std::filesystem::copy_file(std::string(QUILL_DEMOS_DIR) + "/" + f, temp.file(f));
    WebSession session;
    ASSERT_EQ(session.load(temp.file("lattice.cdf")), 0);
    for (int i = 0; i < 60; ++i) session.runFrame();
    const std::string before = temp.read("lattice.eep");
    const std::vector<u32> picture = pictureOf(session);
    ASSERT_TRUE(session.syncStorage());
    EXPECT_EQ(pictureOf(session), picture); // the same moment of the game, not a new start
    const std::string after = temp.read("lattice.eep");
    // The demo counts its starts in the image: the count is now on disk.
    EXPECT_NE(after, before);
    EXPECT_TRUE(session.isLoaded());
    session.runFrame();
    EXPECT_EQ(session.sampleFrames(), 800u);
}
