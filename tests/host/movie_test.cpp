// Input movies: the file format, and sessions recorded here and played back by quillrun.
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/FrameInput.h"
#include "host/MovieFile.h"
#include "host/MoviePlayer.h"
#include "host/MovieRecorder.h"
#include "host/RunDigest.h"
#include "host/Snapshot.h"
#include "tests/host/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Derives a varied input from a number, with each field changing at its own period: switches every
// 50, player1's low four bits every 7 and bit 4 every 13, player2 every 11, the pens every step.
// Equal arguments give equal inputs, which the movie's runs and the sessions' digests rely on.
FrameInput_s someInput(u32 f) {
    FrameInput_s input;
    input.switches = (f / 50) & 0x03;
    input.player1 = ((f / 7) & 0x0F) | ((f / 13) & 1) << 4;
    input.player2 = (f / 11) & 0x0F;
    input.pens[0] = static_cast<u16>(f % 454);
    input.pens[1] = static_cast<u16>(16 + f % 250);
    // The product wraps at 65536 in the u16 cast, so the paddle sweeps its whole range.
    input.ports[0].paddle[1] = static_cast<u16>(f * 97);
    // The cast to s32 comes before the subtraction, so the wheel runs from -2 to 2 instead of
    // wrapping as an unsigned value.
    input.ports[1].wheel = static_cast<s32>(f % 5) - 2;
    // One 20-step block in three holds no key; the others give keys 0 to 11, just below the 12 the
    // parser refuses below.
    input.ports[1].keypadKey = (f / 20) % 3 == 0 ? mKEYPAD_NONE : static_cast<u8>(f % 12);
    // Masking with mPAD_ALL keeps only the bits in that mask, so the 0x80 set in the damaged case
    // below is an out-of-mask button.
    input.ports[1].padButtons = f & mPAD_ALL;
    return input;
}

// Every header field is non-zero and distinct, so a field written or read at the wrong place shows
// up in the round trip.
Movie_s sampleMovie() {
    Movie_s movie;
    movie.header.imageHash = 0x0123456789ABCDEFull;
    movie.header.region = 1;
    movie.header.ports[0] = 2;
    movie.header.ports[1] = 13;
    movie.header.control = 0x8089;
    movie.startState = {1, 2, 3, 4, 5};
    // f / 4 repeats each input for four frames: 100 frames pack into 25 runs of 4.
    for (u32 f = 0; f < 100; ++f) movie.append(someInput(f / 4));
    return movie;
}

TEST(MovieFile, WritesAndReadsBackEveryField) {
    const Movie_s movie = sampleMovie();
    EXPECT_EQ(movie.frames, 100u);
    EXPECT_EQ(movie.runs.size(), 25u) << "frames with the same input share a run";
    const std::vector<u8> bytes = serializeMovie(movie);
    Movie_s back;
    std::string error;
    ASSERT_TRUE(parseMovie(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.header.imageHash, movie.header.imageHash);
    EXPECT_EQ(back.header.region, 1);
    EXPECT_EQ(back.header.ports[0], 2);
    EXPECT_EQ(back.header.ports[1], 13);
    EXPECT_EQ(back.header.control, 0x8089u);
    EXPECT_EQ(back.startState, movie.startState);
    EXPECT_EQ(serializeMovie(back), bytes);
}

TEST(MovieFile, TruncateKeepsTheFirstFrames) {
    Movie_s movie = sampleMovie();
    movie.truncate(10); // two runs and half of the third
    EXPECT_EQ(movie.frames, 10u);
    ASSERT_EQ(movie.runs.size(), 3u);
    // 10 frames are 4 + 4 + 2, so the third run keeps a count of 2.
    EXPECT_EQ(movie.runs[2].count, 2u);
    // Asking for more frames than the movie holds leaves it as it is.
    movie.truncate(50);
    EXPECT_EQ(movie.frames, 10u);
}

TEST(MovieFile, RefusesWhatIsNotAWholeMovie) {
    const std::vector<u8> good = serializeMovie(sampleMovie());
    // The first run's offset, taken as the 32-byte header followed by the five state bytes of
    // sampleMovie.
    const std::size_t firstRun = 32 + 5;
    const struct {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
        const char* message;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, "not an input movie"},
        {"short", [](auto& b) { b.resize(20); }, "not an input movie"},
        {"version", [](auto& b) { b[4] = 2; }, "newer version"},
        {"header length", [](auto& b) { b[6] = 8; }, "damaged"},
        {"region", [](auto& b) { b[16] = 2; }, "damaged"},
        {"device", [](auto& b) { b[18] = 14; }, "damaged"},
        {"control", [](auto& b) { b[21] = 0x40; }, "damaged"},
        {"frame count", [](auto& b) { b[24] ^= 1; }, "damaged"},
        {"state past the end", [](auto& b) { b[31] = 0x7F; }, "damaged"},
        {"cut run", [](auto& b) { b.pop_back(); }, "damaged"},
        {"extra byte", [](auto& b) { b.push_back(0); }, "damaged"},
        {"empty run", [](auto& b) { std::memset(&b[firstRun], 0, 4); }, "damaged"},
        {"keypad key", [](auto& b) { b[firstRun + 4 + 20 + 21] = 12; }, "damaged"},
        {"pad button", [](auto& b) { b[firstRun + 4 + 20 + 23 + 22] = 0x80; }, "damaged"},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        Movie_s movie = sampleMovie();
        // A marker value: a refused parse must leave the output movie untouched, frame count
        // included.
        movie.frames = 7;
        std::string error;
        EXPECT_FALSE(parseMovie(bytes.data(), bytes.size(), movie, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(movie.frames, 7u) << c.what << ": a refused file leaves the movie";
    }
}

// The hash follows the program file a descriptor names, not the descriptor's own bytes; a name
// leading out of the descriptor's folder, or a missing file, is refused.
TEST(MovieFile, ImageHashCoversADescriptorsProgramImage) {
    TempFolder temp;
    temp.write("game.bin", "program");
    // CRLF line endings and a trailing space after the program's name are still read as game.bin.
    temp.write("game.cdf", "DarUzuvad\r\nEMPTY\r\nGame\r\ngame.bin \r\n");
    u64 first = 0, second = 0;
    std::string error;
    ASSERT_TRUE(imageHash(temp.file("game.cdf"), first, error)) << error;
    temp.write("game.bin", "Program");
    ASSERT_TRUE(imageHash(temp.file("game.cdf"), second, error)) << error;
    EXPECT_NE(first, second);
    temp.write("other.cdf", "DarUzuvad\nEMPTY\nGame\n../game.bin\n");
    EXPECT_FALSE(imageHash(temp.file("other.cdf"), first, error));
    EXPECT_FALSE(imageHash(temp.file("missing.a78"), first, error));
}

/// The digest quillrun prints for a movie, or 0 when it fails.
u64 quillrunDigest(const std::string& movie, const std::string& cartridge, std::string& output) {
    // Paths are single-quoted for the shell, and 2>&1 puts quillrun's errors in `output` for the
    // failure message.
    const std::string command = std::string(QUILLRUN) + " --digest --movie '" + movie + "' " +
                                (cartridge.empty() ? "" : "'" + cartridge + "'") + " 2>&1";
    output.clear();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    char line[512];
    u64 digest = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        output += line;
        unsigned long long value = 0;
        // The last line reading "digest" followed by hex wins.
        if (std::sscanf(line, "digest %llX", &value) == 1) digest = value;
    }
    // A non-zero exit status gives 0 even when a digest line was printed.
    return ::pclose(pipe) == 0 ? digest : 0;
}

/// A board demo copied into `temp` (without a storage image: each run starts from a new one).
std::string copyDemo(const TempFolder& temp, const std::string& descriptor) {
    namespace fs = std::filesystem;
    const fs::path from = QUILL_BOARD_DEMOS;
    for (const char* name : {"lattice.bin", "galleon.bin", "music.csmp", "music.cins", "tune.cmus",
                             "jingle.cmus", descriptor.c_str()})
        fs::copy_file(from / name, temp.path / name, fs::copy_options::overwrite_existing);
    // Needed because copyDemo runs again after recording, when closing the console has written the
    // storage image back; removing it makes playback start from the same new image as the
    // recording.
    fs::remove(temp.path / "lattice.eep");
    return temp.file(descriptor);
}

// The parameter is a descriptor name; the empty string selects the built-in demo.
class MovieSessions : public testing::TestWithParam<const char*> {};

// A session recorded live that branches twice: a snapshot taken at frame 80 is loaded at frame
// 200 and play goes on with other input (frames 81-200 leave the movie), then one taken at
// frame 30 is loaded at frame 140. quillrun plays the movie back and shows the frames the
// session ended up with, on the demo and both board demos.
TEST_P(MovieSessions, PlaybackShowsTheRecordedFrames) {
    TempFolder temp;
    const std::string descriptor = GetParam();
    const std::string cartridge = descriptor.empty() ? "" : copyDemo(temp, descriptor);
    auto console = std::make_unique<Console>();
    std::string folder, error;
    u64 hash = 0;
    if (cartridge.empty()) {
        ASSERT_TRUE(loadDemoCartridge(*console));
        hash = demoImageHash();
    } else {
        ASSERT_EQ(loadCartridgeFile(*console, cartridge, folder), 0);
        ASSERT_TRUE(imageHash(cartridge, hash, error)) << error;
    }
    MovieRecorder recorder;
    // true starts the movie from power-on, against the false start from a state in the MoviePlayer
    // test below.
    ASSERT_TRUE(recorder.start(*console, hash, true, error)) << error;

    // The digest after each frame of the session's final line of frames.
    std::vector<u64> digests;
    RunDigest digest;
    // digests.size() grows inside the loop, so the input index is size * seed + n: the first play
    // gives 2n, the second 30 + 2n, and the branch after loading at 80 gives 240 + 4n, input other
    // than the frames it replaces.
    const auto play = [&](u32 frames, u32 seed) {
        for (u32 n = 0; n < frames; ++n) {
            const FrameInput_s input = someInput(static_cast<u32>(digests.size()) * seed + n);
            recorder.record(input);
            applyFrameInput(*console, input);
            console->runFrame();
            digest.frameDone(*console);
            // digests[i] is the running digest after frame i + 1 of the line of frames the movie
            // keeps.
            digests.push_back(digest.value());
        }
    };
    std::vector<u8> at30, at80;
    play(30, 1);
    ASSERT_TRUE(saveSnapshot(*console, at30));
    play(50, 1);
    ASSERT_TRUE(saveSnapshot(*console, at80));
    play(120, 1);
    const auto loadAt = [&](const std::vector<u8>& state, u32 frame) {
        ASSERT_TRUE(loadSnapshot(*console, state.data(), state.size()));
        recorder.stateLoaded(*console);
        // Drops the digests of the frames that leave the movie, and setValue continues the running
        // digest from the value after `frame`, as if the dropped frames never ran.
        digests.resize(frame);
        digest.setValue(digests.back());
    };
    loadAt(at80, 80);
    play(60, 3);
    loadAt(at30, 30);
    play(90, 5);
    // 200 recorded, cut to 80, plus 60 makes 140, cut to 30, plus 90 makes 120.
    ASSERT_EQ(recorder.getMovie().frames, 120u);
    ASSERT_TRUE(recorder.stop(temp.file("session.qmv"), error)) << error;
    console.reset(); // writes the storage image back; the playback starts from a new one
    if (!cartridge.empty()) copyDemo(temp, descriptor);

    std::string output;
    // quillrun prints the digest after the movie's last frame, which must match the session's last
    // kept value.
    EXPECT_EQ(quillrunDigest(temp.file("session.qmv"), cartridge, output), digests.back())
        << output;
}

// Test names take the descriptor up to its first dot, or "demo" for the empty one, since a dot
// cannot appear in a gtest parameter name.
INSTANTIATE_TEST_SUITE_P(Cartridges, MovieSessions,
                         testing::Values("", "lattice.cdf", "galleon.cdf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.empty() ? std::string("demo")
                                                 : name.substr(0, name.find('.'));
                         });

// A movie from a state, and one made for another image, which playback refuses.
TEST(MoviePlayer, StartsFromTheMoviesStateAndRefusesAnotherImage) {
    TempFolder temp;
    auto console = std::make_unique<Console>();
    ASSERT_TRUE(loadDemoCartridge(*console));
    // 45 frames run before recording starts, so the movie has to carry a mid-game start state.
    for (u32 f = 0; f < 45; ++f) {
        applyFrameInput(*console, someInput(f));
        console->runFrame();
    }
    MovieRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start(*console, demoImageHash(), false, error)) << error;
    // The digest starts after those 45 frames, covering only the recorded ones.
    RunDigest digest;
    for (u32 f = 0; f < 60; ++f) {
        const FrameInput_s input = someInput(f * 7);
        recorder.record(input);
        applyFrameInput(*console, input);
        console->runFrame();
        digest.frameDone(*console);
    }
    ASSERT_TRUE(recorder.stop(temp.file("state.qmv"), error)) << error;
    std::string output;
    EXPECT_EQ(quillrunDigest(temp.file("state.qmv"), "", output), digest.value()) << output;

    Movie_s movie;
    ASSERT_TRUE(readMovieFile(temp.file("state.qmv"), movie, error)) << error;
    MoviePlayer player;
    const u32 frameBefore = console->getFrameCount();
    // Flipping the low bit gives a hash other than the demo's, so the player refuses the movie.
    EXPECT_FALSE(player.start(*console, movie, demoImageHash() ^ 1, error));
    EXPECT_NE(error.find("another cartridge image"), std::string::npos) << error;
    EXPECT_EQ(console->getFrameCount(), frameBefore) << "a refused movie changes nothing";
    FrameInput_s input;
    // A refused start leaves the player with no input to hand out.
    EXPECT_FALSE(player.next(input));

    // A cartridge file whose contents are not the demo makes quillrun fail, and the helper gives
    // 0.
    temp.write("game.a78", "not the demo");
    EXPECT_EQ(quillrunDigest(temp.file("state.qmv"), temp.file("game.a78"), output), 0u);
}

} // namespace
