// The desktop program's play session: movies recorded and played back around rewinds and
// state loads, run-ahead's picture, and the [play] settings.
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/MovieFile.h"
#include "host/PlayCommands.h"
#include "host/PlaySession.h"
#include "host/Snapshot.h"
#include "tests/host/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

FrameInput_s inputOf(u32 f) {
    FrameInput_s input;
    input.switches = (f / 40) & 0x03;
    input.player1 = ((f / 7) & 0x0F) | ((f / 13) & 1) << 11;
    input.player2 = (f / 11) & 0x0F;
    return input;
}

u64 pictureHash(const Console& console) {
    return fnv1a64(console.getFrameBuffer(), mFRAME_BUFFER_SIZE);
}

// Plays the movie at `path` back, with other live input, and compares each picture.
void expectPlayback(PlaySession& play, Console& console, const std::string& path,
                    const std::vector<u64>& seen) {
    std::string error;
    ASSERT_TRUE(play.startPlayback(console, path, demoImageHash(), error)) << error;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(play.isPlaying());
        play.runFrame(console, inputOf(static_cast<u32>(i * 5))); // the movie's input counts
        ASSERT_EQ(pictureHash(console), seen[i]) << "frame " << i;
    }
    play.runFrame(console, FrameInput_s{});
    EXPECT_FALSE(play.isPlaying()) << "the playback ends with the movie";
}

// A session recorded while the player rewinds, loads a state file or changes the region,
// plays back the pictures the player saw from the movie's start; a movie for another image
// is refused.
TEST(PlaySession, MoviesRecordedAcrossARewindOrAStateLoadPlayBackFrameForFrame) {
    TempFolder temp;
    auto console = std::make_unique<Console>();
    ASSERT_TRUE(loadDemoCartridge(*console));
    PlaySession play;
    std::string error;
    for (u32 f = 0; f < 20; ++f) play.runFrame(*console, inputOf(f));
    std::vector<u8> state;
    ASSERT_TRUE(saveSnapshot(*console, state));

    // From power-on; back 15 frames, then on with other input: the frames rewound go.
    ASSERT_TRUE(play.startRecording(*console, demoImageHash(), true, error)) << error;
    std::vector<u64> seen;
    u32 f = 100;
    for (; f < 160; ++f) {
        play.runFrame(*console, inputOf(f));
        seen.push_back(pictureHash(*console));
    }
    ASSERT_TRUE(play.setRewindHeld(true, *console));
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(play.rewindStep(*console));
    play.setRewindHeld(false, *console);
    seen.resize(seen.size() - 15);
    for (; f < 200; ++f) {
        play.runFrame(*console, inputOf(f * 3));
        seen.push_back(pictureHash(*console));
    }
    EXPECT_EQ(play.recordedFrames(), seen.size());
    const std::string rewound = temp.file("rewound.qmv");
    ASSERT_TRUE(play.stopRecording(rewound, error)) << error;
    EXPECT_FALSE(play.isRecording());
    expectPlayback(play, *console, rewound, seen);

    // From now; a state file from another history (its frame counter lies on the recorded
    // stretch): the movie starts afresh from that state.
    ASSERT_TRUE(play.startRecording(*console, demoImageHash(), false, error)) << error;
    for (u32 i = 0; i < 30; ++i) play.runFrame(*console, inputOf(f++));
    ASSERT_TRUE(loadSnapshot(*console, state.data(), state.size()));
    play.stateLoaded(*console);
    seen.clear();
    for (u32 i = 0; i < 60; ++i) {
        play.runFrame(*console, inputOf(f++));
        seen.push_back(pictureHash(*console));
    }
    EXPECT_EQ(play.recordedFrames(), 60u);
    const std::string loaded = temp.file("loaded.qmv");
    ASSERT_TRUE(play.stopRecording(loaded, error)) << error;
    expectPlayback(play, *console, loaded, seen);

    // From now; the region changes on the way: the movie starts afresh in the new region,
    // and plays back in it when the console runs in the old one.
    ASSERT_TRUE(play.startRecording(*console, demoImageHash(), false, error)) << error;
    for (u32 i = 0; i < 30; ++i) play.runFrame(*console, inputOf(f++));
    console->setRegion(1);
    play.machineChanged(*console);
    seen.clear();
    for (u32 i = 0; i < 40; ++i) {
        play.runFrame(*console, inputOf(f++));
        seen.push_back(pictureHash(*console));
    }
    EXPECT_EQ(play.recordedFrames(), 40u);
    const std::string pal = temp.file("pal.qmv");
    ASSERT_TRUE(play.stopRecording(pal, error)) << error;
    console->setRegion(0);
    expectPlayback(play, *console, pal, seen);
    EXPECT_EQ(console->getRegion(), 1u);

    const u32 frame = console->getFrameCount();
    EXPECT_FALSE(play.startPlayback(*console, loaded, demoImageHash() ^ 1, error));
    EXPECT_NE(error.find("another"), std::string::npos) << error;
    EXPECT_FALSE(play.startPlayback(*console, temp.file("missing.qmv"), demoImageHash(), error));
    EXPECT_FALSE(play.isPlaying());
    EXPECT_EQ(console->getFrameCount(), frame) << "a refused movie changes nothing";
}

TEST(PlaySession, RunAheadShowsThePictureOfTheFramesAheadAndTheMachineStaysExact) {
    auto ahead = std::make_unique<Console>();
    auto plain = std::make_unique<Console>();
    ASSERT_TRUE(loadDemoCartridge(*ahead));
    ASSERT_TRUE(loadDemoCartridge(*plain));
    PlaySession play;
    PlaySettings_s settings;
    settings.runAhead = 2;
    settings.rewindEnabled = false;
    play.configure(settings);
    std::vector<u64> pictures, shown;
    for (u32 f = 0; f < 60; ++f) {
        play.runFrame(*ahead, inputOf(f));
        applyFrameInput(*plain, inputOf(f));
        plain->runFrame();
        pictures.push_back(pictureHash(*plain));
        ASSERT_EQ(pictureHash(*ahead), pictures.back()) << "frame " << f;
        shown.push_back(fnv1a64(play.shownFrame(*ahead), mFRAME_BUFFER_SIZE));
    }
    // Where the input holds for the frames ahead, the picture shown is theirs.
    int compared = 0;
    for (u32 f = 0; f + 2 < 60; ++f) {
        if (!sameFrameInput(inputOf(f), inputOf(f + 1)) ||
            !sameFrameInput(inputOf(f), inputOf(f + 2)))
            continue;
        EXPECT_EQ(shown[f], pictures[f + 2]) << "frame " << f;
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

TEST(PlaySettings, ReadWithDefaultsForBadValuesAndWrittenBack) {
    TempFolder temp;
    const std::string ini = temp.file("Quillmark.ini");
    PlaySettings_s settings;
    readPlaySettings(ini, settings); // no file: the defaults
    EXPECT_EQ(settings.fastSpeed, 8u);
    EXPECT_TRUE(settings.rewindEnabled);
    EXPECT_EQ(settings.rewindMegabytes, 64u);
    EXPECT_EQ(settings.runAhead, 0u);

    temp.write("Quillmark.ini", "[play]\nfast_speed=9\nrewind_mb=0\nrun_ahead=3\nrewind=x\n"
                                "fast_mute=y\nscreenshot_aspect=square\n");
    readPlaySettings(ini, settings);
    EXPECT_EQ(settings.fastSpeed, 8u);
    EXPECT_EQ(settings.rewindMegabytes, 64u);
    EXPECT_EQ(settings.runAhead, 0u);
    EXPECT_TRUE(settings.rewindEnabled);
    EXPECT_TRUE(settings.fastMuted);
    EXPECT_TRUE(settings.screenshotSquare);

    settings = PlaySettings_s{};
    settings.fastSpeed = 4;
    settings.rewindEnabled = false;
    settings.rewindMegabytes = 200;
    settings.runAhead = 1;
    ASSERT_TRUE(writePlaySettings(ini, settings));
    PlaySettings_s back;
    readPlaySettings(ini, back);
    EXPECT_EQ(back.fastSpeed, 4u);
    EXPECT_FALSE(back.rewindEnabled);
    EXPECT_EQ(back.rewindMegabytes, 200u);
    EXPECT_EQ(back.runAhead, 1u);
    EXPECT_FALSE(back.screenshotSquare);
}

} // namespace
