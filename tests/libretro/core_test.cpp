// The libretro core as a front end sees it: loading, pictures and sound against quillrun's,
// save states, options, reset and unloading.
#include "tests/libretro/TestFrontend.h"
#include "video/PictureGeometry.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dlfcn.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A fresh copy of the demo cartridges (the board demos write their storage), with raw
/// images of the demo's ROM for the plain boards.
class CoreTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named from the process id and the test's name, so runs side
    // by side never share files. Anything left from an earlier run is removed before the folder is
    // made again.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("quill-libretro-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "saves");
        // Only the content and data files are copied. The board demos write their storage into
        // these copies, never into the demos folder.
        for (const auto& entry : fs::directory_iterator(QUILL_DEMOS_DIR)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cdf" || ext == ".bin" || ext == ".a78" || ext == ".csmp" ||
                ext == ".cins" || ext == ".cmus")
                fs::copy_file(entry.path(), folder / entry.path().filename());
        }
        // The raw ROM is the .a78 image with its 128-byte header cut off.
        std::ifstream a78(folder / "demo.a78", std::ios::binary);
        const std::vector<char> image{std::istreambuf_iterator<char>(a78), {}};
        rom.assign(image.begin() + 128, image.end());
        // Each raw image is padded at the front up to its board's size. For example, a 32768-byte
        // ROM gets 16384 bytes of 0xFF in demo48k.bin (49152 in all) and 98304 in demosuper.bin
        // (131072 in all). demo32k.bin is the ROM alone.
        writeRaw("demo32k.bin", 0);
        writeRaw("demo48k.bin", 49152 - rom.size());
        writeRaw("demosuper.bin", 131072 - rom.size());
    }
    void TearDown() override { fs::remove_all(folder); }

    /// A raw image: `padding` bytes of 0xFF, then the demo's ROM (its vectors stay last).
    void writeRaw(const char* name, std::size_t padding) {
        std::ofstream out(folder / name, std::ios::binary);
        const std::string fill(padding, '\xFF');
        out.write(fill.data(), static_cast<std::streamsize>(fill.size()));
        out.write(rom.data(), static_cast<std::streamsize>(rom.size()));
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    // Every test needs the core, so a core that cannot be opened ends the whole program after
    // recording the failure. dlerror supplies the dynamic loader's last message.
    std::unique_ptr<TestFrontend> open() {
        auto frontend = std::make_unique<TestFrontend>(QUILL_CORE);
        // Save files are then written under this test's folder. The unloading test looks for them
        // there.
        frontend->saveFolder = (folder / "saves").string();
        if (!frontend->isOpen()) {
            const char* error = dlerror();
            ADD_FAILURE() << "the core lacks an entry point or cannot be opened: "
                          << (error != nullptr ? error : "");
            std::exit(1);
        }
        return frontend;
    }

    fs::path folder;
    std::vector<char> rom;
};

/// The content of every kind, by file name ("" is the built-in demo).
const char* const mCONTENT[] = {"",
                                "demo.a78",
                                "lattice.cdf",
                                "galleon.cdf",
                                "galleon-gallery.cdf",
                                "demo32k.bin",
                                "demo48k.bin",
                                "demosuper.bin"};

TEST_F(CoreTest, LoadsEveryKindOfContentAndRefusesBadContent) {
    auto f = open();
    ASSERT_TRUE(f->isOpen()) << "the core lacks an entry point or cannot be opened";
    // The core must report libretro API version 1 and ask for full paths, because content is only
    // accepted as a file path.
    EXPECT_EQ(f->api().apiVersion(), 1u);
    retro_system_info info{};
    f->api().systemInfo(&info);
    EXPECT_STREQ(info.valid_extensions, "a78|bin|cdf");
    EXPECT_TRUE(info.need_fullpath);
    for (const char* name : mCONTENT) {
        SCOPED_TRACE(name);
        // An empty name loads no content, and the core runs its built-in demo.
        ASSERT_TRUE(f->load(*name ? path(name) : ""));
        f->run(3);
        EXPECT_EQ(f->width, mTELEVISION_WIDTH);
        EXPECT_EQ(f->height, 240u);
        // 800 stereo frames per NTSC frame (48000 / 60), two samples each, over 3 frames: 4800
        // samples.
        EXPECT_EQ(f->samples.size(), 3u * 800 * 2);
        f->samples.clear();
    }
    // Each bad file fails in its own way: no image at all, an unknown board, and a descriptor path
    // that climbs out of its folder. "missing" has no extension at all.
    std::ofstream(folder / "junk.a78") << "not an image";
    std::ofstream(folder / "junk.cdf") << "DarUzuvad\nNO SUCH BOARD\n";
    std::ofstream(folder / "escape.cdf") << "DarUzuvad\nLATTICE\nX\n../../etc/passwd\n";
    for (const char* bad : {"junk.a78", "junk.cdf", "escape.cdf", "missing.a78", "missing"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(f->load(path(bad)));
    }
    // Content handed over in memory is refused: a descriptor needs its folder.
    retro_game_info inMemory{nullptr, rom.data(), rom.size(), nullptr};
    // loadGame is called directly here, so the core is restarted by hand, as load() would do after
    // a failure.
    EXPECT_FALSE(f->api().loadGame(&inMemory));
    f->api().deinit();
    f->api().init();
    // After all that, a good cartridge still loads and runs.
    ASSERT_TRUE(f->load(path("lattice.cdf")));
    f->run(2);
    // 8 contents at 3 frames each, plus these 2 frames: 26. No failed load, and no restart,
    // delivered a picture.
    EXPECT_EQ(f->videoCalls, 3 * 8 + 2);
}

/// The pixels of a PNG file as 0x00RRGGBB.
std::vector<uint32_t> readPng(const std::string& file, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    // On failure the pixels come back empty and width and height are left as the caller set them.
    // The size check after the call then fails.
    if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // With PNG_FORMAT_RGB the buffer holds 3 bytes per pixel. The loop packs each triple into
    // 0x00RRGGBB.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
    width = image.width;
    height = image.height;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return pixels;
}

std::vector<int16_t> readWav(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The first 44 bytes are taken as the WAV header and skipped. min keeps a file shorter than
    // that from underflowing: it yields no samples. For example, a 1000-byte file gives (1000 -
    // 44) / 2 = 478 samples.
    std::vector<int16_t> samples((bytes.size() - std::min<std::size_t>(bytes.size(), 44)) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST_F(CoreTest, PicturesAndSoundEqualQuillrunsOnTheSameInput) {
    constexpr int mFRAMES = 150;
    // Three contents are compared: the built-in demo and two cartridges.
    for (const char* name : {"", "lattice.cdf", "galleon.cdf"}) {
        SCOPED_TRACE(name);
        // Each program gets its own copy, so that neither sees storage the other wrote.
        const fs::path runFolder = folder / "quillrun";
        fs::remove_all(runFolder);
        fs::create_directories(runFolder);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), runFolder / entry.path().filename());
        const std::string shot = (folder / "shot.png").string();
        const std::string wav = (folder / "run.wav").string();
        std::string command = QUILLRUN;
        command += " --frames " + std::to_string(mFRAMES);
        // quillrun holds reset on frames 40 to 42 and right on frames 50 to 90. The loop below
        // presses Start and Right on those same frames, counting from 1.
        command += " --press reset@40-42 --press p1right@50-90 --aspect native";
        for (const std::string& part :
             {std::string(" --screenshot "), shot, std::string(" --wav "), wav})
            command.append(part);
        if (*name) command.append(" ").append((runFolder / name).string());
        command += " >/dev/null";
        // With a shell, system returns 0 only when quillrun exits with status 0. Its output is
        // discarded.
        ASSERT_EQ(std::system(command.c_str()), 0);

        auto f = open();
        ASSERT_TRUE(f->load(*name ? path(name) : ""));
        for (int frame = 1; frame <= mFRAMES; ++frame) {
            f->setPad(0, mJOYPAD_START, frame >= 40 && frame <= 42);
            f->setPad(0, mJOYPAD_RIGHT, frame >= 50 && frame <= 90);
            f->run(1);
        }
        unsigned width = 0, height = 0;
        const std::vector<uint32_t> expected = readPng(shot, width, height);
        ASSERT_EQ(width, f->width);
        ASSERT_EQ(height, f->height);
        std::vector<uint32_t> got = f->picture;
        // The core's pixels carry an upper byte that the PNG cannot hold, so only the low 24 bits
        // are compared.
        for (uint32_t& pixel : got) pixel &= 0xFFFFFF;
        EXPECT_TRUE(got == expected) << "the last picture differs from quillrun's";

        // The core hands on the rendered stream, which the recording holds, after one block
        // of silence that evens out the frames: a gap or click at a frame seam shows here.
        const std::vector<int16_t> recorded = readWav(wav);
        ASSERT_EQ(recorded.size(), f->samples.size());
        // 200 stereo frames, 400 samples, must be zero. Everything after them must match the
        // recording sample for sample.
        constexpr std::size_t mLEAD = 200 * 2;
        EXPECT_TRUE(std::all_of(f->samples.begin(), f->samples.begin() + mLEAD,
                                [](int16_t s) { return s == 0; }));
        EXPECT_TRUE(std::equal(f->samples.begin() + mLEAD, f->samples.end(), recorded.begin()))
            << "the sound differs from quillrun's recording";
    }
}

/// Runs frames and returns what they showed and played.
struct Run_s {
    std::vector<uint64_t> frames;
    std::vector<int16_t> samples;
    std::vector<uint8_t> stateAfter;
};

// Each call restarts the input pattern at i = 0. Two calls from the same state therefore see the
// same presses. Right is held for 3 of every 7 frames, and B is pressed on frames 0, 11 and 22.
Run_s runFrom(TestFrontend& f, int frames) {
    f.frameDigests.clear();
    f.samples.clear();
    for (int i = 0; i < frames; ++i) {
        f.setPad(0, mJOYPAD_RIGHT, i % 7 < 3);
        f.setPad(0, mJOYPAD_B, i % 11 == 0);
        f.run(1);
    }
    // The state taken after the frames makes later comparisons cover the whole machine, not just
    // what was shown and heard.
    return {f.frameDigests, f.samples, f.serialize()};
}

TEST_F(CoreTest, StatesRoundTripExactlyOnEveryBoard) {
    for (const char* name : mCONTENT) {
        SCOPED_TRACE(name);
        auto f = open();
        ASSERT_TRUE(f->load(*name ? path(name) : ""));
        f->run(45);
        // The state size must stay the same while the game runs, so a front end can keep buffers
        // of one size.
        const std::size_t size = f->api().serializeSize();
        const std::vector<uint8_t> state = f->serialize();
        ASSERT_FALSE(state.empty());
        const Run_s straight = runFrom(*f, 30);
        EXPECT_EQ(f->api().serializeSize(), size) << "the state size changed";

        // Run-ahead: load, run, load again and run the same frames again.
        ASSERT_TRUE(f->api().unserialize(state.data(), state.size()));
        const Run_s first = runFrom(*f, 30);
        ASSERT_TRUE(f->api().unserialize(state.data(), state.size()));
        const Run_s second = runFrom(*f, 30);
        EXPECT_EQ(first.frames, straight.frames);
        // (The SUPER image is silent in these frames.)
        EXPECT_TRUE(std::string(name) == "demosuper.bin" ||
                    std::any_of(straight.samples.begin(), straight.samples.end(),
                                [](int16_t s) { return s != 0; }))
            << "no sound to compare";
        EXPECT_TRUE(first.samples == straight.samples) << "the sound after a restore differs";
        EXPECT_EQ(first.stateAfter, straight.stateAfter);
        EXPECT_EQ(second.frames, first.frames);
        EXPECT_EQ(second.samples, first.samples);
        EXPECT_EQ(second.stateAfter, first.stateAfter);

        // A damaged, cut or foreign state is refused and the game runs on as if it was not
        // offered.
        ASSERT_TRUE(f->api().unserialize(state.data(), state.size()));
        // A byte of the picture, of the console's state, of the length in the header.
        for (std::size_t at :
             {std::size_t(5000), std::size_t(16 + mFRAME_BUFFER_SIZE + 100), std::size_t(8)}) {
            std::vector<uint8_t> damaged = state;
            damaged[at] ^= 0x40;
            EXPECT_FALSE(f->api().unserialize(damaged.data(), damaged.size())) << at;
        }
        // A state cut to 40 bytes, an empty one, and one of all zeros at full length must all be
        // refused.
        EXPECT_FALSE(f->api().unserialize(state.data(), 40));
        EXPECT_FALSE(f->api().unserialize(state.data(), 0));
        std::vector<uint8_t> zeros(state.size());
        EXPECT_FALSE(f->api().unserialize(zeros.data(), zeros.size()));
        // The refused states leave the game where the restore before them put it, so the next 30
        // frames repeat first's.
        const Run_s after = runFrom(*f, 30);
        EXPECT_EQ(after.frames, first.frames);
        EXPECT_EQ(after.stateAfter, first.stateAfter);
        // A buffer one byte short of serializeSize must make serialize fail.
        EXPECT_FALSE(f->api().serialize(zeros.data(), size - 1)) << "a buffer too small";
    }
}

TEST_F(CoreTest, AGameThatPausedItsMusicLeavesTheNextOneHeard) {
    // The sound library stays in memory from game to game while the core is loaded. The
    // GALLEON demo pauses its music (and with it the chips' sound) on the left button.
    const auto heard = [](const std::vector<int16_t>& samples) {
        return std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    };
    auto f = open();
    // The silent baseline is demo32k.bin on its own in a fresh core. It must make sound.
    ASSERT_TRUE(f->load(path("demo32k.bin")));
    f->run(30);
    const std::vector<int16_t> fresh = f->samples;
    ASSERT_TRUE(heard(fresh));
    ASSERT_TRUE(f->load(path("galleon.cdf")));
    f->run(45);
    // B is held for 2 frames while GALLEON runs. The following 10 frames must be silent.
    f->setPad(0, mJOYPAD_B, true);
    f->run(2);
    f->setPad(0, mJOYPAD_B, false);
    f->samples.clear();
    f->run(10);
    ASSERT_FALSE(heard(f->samples)) << "the demo no longer pauses on the button";
    // Loading another game over the paused one must give exactly the fresh sound. Nothing of the
    // pause may carry over.
    ASSERT_TRUE(f->load(path("demo32k.bin")));
    f->samples.clear();
    f->run(30);
    EXPECT_TRUE(f->samples == fresh) << "the next game does not sound as it does on its own";
}

TEST_F(CoreTest, TheImagesHeaderChoosesTheRegionUnlessTheOptionDoes) {
    // The demo's image marked PAL in its header (byte 57, bit 0).
    std::ifstream in(folder / "demo.a78", std::ios::binary);
    std::vector<char> image{std::istreambuf_iterator<char>(in), {}};
    // Byte 57 is counted from the start of the image, including its header.
    image[57] |= 1;
    std::ofstream(folder / "pal.a78", std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    const struct {
        const char* content;
        const char* option;
        double fps;
        unsigned height;
    } cases[] = {
        {"pal.a78", "auto", 50.0, 288},     {"pal.a78", "ntsc", 60.0, 240},
        {"demo.a78", "auto", 60.0, 240},    {"demo.a78", "pal", 50.0, 288},
        {"lattice.cdf", "auto", 60.0, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content) + " " + c.option);
        auto f = open();
        f->setOption("quillmark_region", c.option);
        ASSERT_TRUE(f->load(path(c.content)));
        retro_system_av_info av{};
        f->api().avInfo(&av);
        EXPECT_EQ(av.timing.fps, c.fps);
        EXPECT_EQ(av.geometry.base_height, c.height);
        f->run(2);
        EXPECT_EQ(f->height, c.height);
        // PAL gives 2 frames × 960 × 2 = 3840 samples, and NTSC gives 2 × 800 × 2 = 3200.
        EXPECT_EQ(f->samples.size(), 2u * static_cast<unsigned>(48000 / c.fps) * 2);
        EXPECT_EQ(f->api().region(), c.fps == 50.0 ? mRETRO_REGION_PAL : mRETRO_REGION_NTSC);
    }
}

TEST_F(CoreTest, HiddenFramesAreNeitherShownNorHeardButRunTheSame) {
    auto f = open();
    ASSERT_TRUE(f->load(""));
    // The first call only advances past the start. shown records the next 20 frames.
    runFrom(*f, 10);
    const Run_s shown = runFrom(*f, 20);
    // Reloading returns to the start. Hidden then runs the same 10 frames as the first call did,
    // and rest the same 20 as shown, with the same inputs.
    ASSERT_TRUE(f->load(""));
    f->audioVideo = 0; // as a front end runs ahead
    const int calls = f->videoCalls;
    const Run_s hidden = runFrom(*f, 10);
    // The video callback is still called on every hidden frame, once each.
    EXPECT_EQ(f->videoCalls, calls + 10) << "one picture per frame all the same";
    EXPECT_TRUE(hidden.samples.empty());
    f->audioVideo = 3;
    const Run_s rest = runFrom(*f, 20);
    EXPECT_EQ(rest.frames, shown.frames);
    EXPECT_TRUE(rest.samples == shown.samples);
    EXPECT_EQ(rest.stateAfter, shown.stateAfter);
}

TEST_F(CoreTest, AStateOfAnotherCartridgeIsRefused) {
    auto f = open();
    ASSERT_TRUE(f->load(path("galleon.cdf")));
    f->run(10);
    const std::vector<uint8_t> galleon = f->serialize();
    ASSERT_TRUE(f->load(""));
    f->run(10);
    std::vector<uint8_t> padded = galleon;
    // The old state is padded to at least the size this game expects, so a size check alone cannot
    // refuse it. The refusal must come from the state belonging to another cartridge.
    padded.resize(std::max(galleon.size(), f->api().serializeSize()));
    EXPECT_FALSE(f->api().unserialize(padded.data(), padded.size()));
    const Run_s runs = runFrom(*f, 5);
    // After the refusal, all 5 frames still run and deliver pictures.
    EXPECT_EQ(runs.frames.size(), 5u);
}

enum class Shows_e { Picture, State, Geometry };

struct OptionCase_s {
    const char* key;
    const char* value;
    Shows_e shows;
};

TEST_F(CoreTest, EveryOptionChangesWhatItShould) {
    const OptionCase_s cases[] = {
        {"quillmark_region", "pal", Shows_e::Geometry},
        {"quillmark_expansion", "disabled", Shows_e::State},
        {"quillmark_left_difficulty", "a", Shows_e::State},
        {"quillmark_right_difficulty", "a", Shows_e::State},
        {"quillmark_cpu_speed", "3.58", Shows_e::State},
        {"quillmark_cpu_speed", "7.16", Shows_e::State},
        {"quillmark_slow_cycles", "disabled", Shows_e::State},
        {"quillmark_coarse", "enabled", Shows_e::Picture},
        {"quillmark_brightness", "80", Shows_e::Picture},
        {"quillmark_contrast", "20", Shows_e::Picture},
        {"quillmark_hue", "10", Shows_e::Picture},
        {"quillmark_saturation", "90", Shows_e::Picture},
        {"quillmark_warmth", "75", Shows_e::Picture},
    };
    auto reference = open();
    ASSERT_TRUE(reference->load(path("lattice.cdf")));
    // The reference runs the same content with default options. It is destroyed before any case
    // opens its own front end, which unloads and deinitialises the core.
    const Run_s plain = runFrom(*reference, 40);
    reference.reset();
    for (const OptionCase_s& c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.value);
        auto f = open();
        ASSERT_NE(f->definitions, nullptr);
        bool known = false;
        // The definitions array ends at the entry whose key is null.
        for (const retro_core_option_v2_definition* d = f->definitions->definitions; d->key; ++d)
            known = known || std::string(d->key) == c.key;
        EXPECT_TRUE(known) << "not among the registered options";
        ASSERT_TRUE(f->load(path("lattice.cdf")));
        // One frame plus the 39 below makes 40, as in the reference. tail drops the reference's
        // first digest to line up the 39 frames that follow it.
        f->run(1);
        // Changed while the game runs, as a player does in the menu.
        f->setOption(c.key, c.value);
        f->frameDigests.clear();
        f->samples.clear();
        const Run_s changed = runFrom(*f, 39);
        const std::vector<uint64_t> tail(plain.frames.begin() + 1, plain.frames.end());
        switch (c.shows) {
        case Shows_e::Geometry:
            EXPECT_TRUE(f->avInfoAnnounced);
            EXPECT_EQ(f->announced.timing.fps, 50.0);
            EXPECT_EQ(f->announced.geometry.base_height, 288u);
            EXPECT_EQ(f->height, 288u);
            // 39 frames × 960 × 2 = 74880 samples. Every frame after the change already runs at
            // the PAL rate.
            EXPECT_EQ(f->samples.size(), 39u * 960 * 2);
            EXPECT_EQ(f->api().region(), mRETRO_REGION_PAL);
            break;
        case Shows_e::State: EXPECT_NE(changed.stateAfter, plain.stateAfter); break;
        case Shows_e::Picture:
            EXPECT_NE(changed.frames, tail);
            // A picture option must not announce new AV info to the front end.
            EXPECT_FALSE(f->avInfoAnnounced);
            break;
        }
    }
}

TEST_F(CoreTest, ResetRestartsTheGame) {
    auto f = open();
    ASSERT_TRUE(f->load(""));
    const Run_s fresh = runFrom(*f, 20);
    runFrom(*f, 50);
    f->api().reset();
    const Run_s again = runFrom(*f, 20);
    EXPECT_EQ(again.frames, fresh.frames);
}

TEST_F(CoreTest, MemoryIsMappedForAchievementsAndCheats) {
    auto f = open();
    ASSERT_TRUE(f->load(""));
    ASSERT_EQ(f->memoryMap.size(), 1u);
    // RAM is 0x1000 (4096) bytes starting at 0x1800. memoryData must hand out the same pointer as
    // the map, so both see one buffer.
    EXPECT_EQ(f->memoryMap[0].start, 0x1800u);
    EXPECT_EQ(f->memoryMap[0].len, 0x1000u);
    EXPECT_EQ(f->api().memorySize(mRETRO_MEMORY_SYSTEM_RAM), 4096u);
    auto* ram = static_cast<uint8_t*>(f->api().memoryData(mRETRO_MEMORY_SYSTEM_RAM));
    ASSERT_EQ(ram, f->memoryMap[0].ptr);
    f->run(30);
    const std::vector<uint8_t> before(ram, ram + 4096);
    // The state carries the RAM: poking it shows up in the next save.
    const std::vector<uint8_t> state = f->serialize();
    // Offset 0x100 is address 0x1900.
    ram[0x100] ^= 0xFF;
    EXPECT_NE(f->serialize(), state);
    EXPECT_EQ(f->api().memoryData(mRETRO_MEMORY_SAVE_RAM), nullptr);
    EXPECT_EQ(f->api().memorySize(mRETRO_MEMORY_SAVE_RAM), 0u);
}

TEST_F(CoreTest, CheatsHoldRamBytes) {
    auto f = open();
    ASSERT_TRUE(f->load(""));
    auto* ram = static_cast<uint8_t*>(f->api().memoryData(mRETRO_MEMORY_SYSTEM_RAM));
    // Bytes the demo leaves alone: in the main RAM, and behind page 1 ($0140-$01FF).
    std::vector<bool> untouched(4096, true);
    std::vector<uint8_t> previous(ram, ram + 4096);
    // A byte counts as untouched only if it kept its value after each of 60 frames.
    for (int frame = 0; frame < 60; ++frame) {
        f->run(1);
        for (int i = 0; i < 4096; ++i) untouched[i] = untouched[i] && ram[i] == previous[i];
    }
    const auto find = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (untouched[i]) return i;
        return -1;
    };
    // Offsets 0x100 to 0x7FF are addresses 0x1900 to 0x1FFF. Offsets 0x940 to 0x9FF are page one's
    // $0140 to $01FF.
    const int main = find(0x100, 0x800), pageOne = find(0x940, 0xA00);
    ASSERT_GE(main, 0);
    ASSERT_GE(pageOne, 0);
    char code[32];
    // For example, main = 0x100 and pageOne = 0x940 give "1900:5A+140:A5": two bytes held by one
    // code.
    std::snprintf(code, sizeof code, "%04X:5A+%03x:A5", 0x1800 + main, pageOne - 0x800);
    f->api().cheatSet(0, true, code);
    std::snprintf(code, sizeof code, "%04X:11", 0x1800 + main);
    // The disabled code names the same byte with 0x11. The byte must still read 0x5A, so a
    // disabled code is not applied.
    f->api().cheatSet(1, false, code); // disabled: not held
    // Refused codes keep nothing: an address outside RAM, too many digits, no value.
    for (const char* bad : {"4000:01", "12345:01", "1900:123", "1900", "1900:", "zz:01"})
        f->api().cheatSet(2, true, bad);
    f->run(1);
    EXPECT_EQ(ram[main], 0x5A);
    EXPECT_EQ(ram[pageOne], 0xA5);
    // The byte is overwritten between frames. The cheat must write it back within one frame.
    ram[main] = 0;
    f->run(1);
    EXPECT_EQ(ram[main], 0x5A) << "held again before the next frame";
    f->api().cheatReset();
    // The demo never writes this byte, so after cheatReset a 0 written here stays.
    ram[main] = 0;
    f->run(1);
    EXPECT_EQ(ram[main], 0) << "a cleared cheat is still held";
}

TEST_F(CoreTest, GallerysFlashIsSaveRamAndGalleonHasNone) {
    auto f = open();
    ASSERT_TRUE(f->load(path("galleon.cdf")));
    EXPECT_EQ(f->api().memoryData(mRETRO_MEMORY_SAVE_RAM), nullptr);
    EXPECT_EQ(f->api().memorySize(mRETRO_MEMORY_SAVE_RAM), 0u);

    ASSERT_TRUE(f->load(path("galleon-gallery.cdf")));
    // 524288 bytes (512 KiB) of flash.
    ASSERT_EQ(f->api().memorySize(mRETRO_MEMORY_SAVE_RAM), 524288u);
    auto* flash = static_cast<uint8_t*>(f->api().memoryData(mRETRO_MEMORY_SAVE_RAM));
    ASSERT_NE(flash, nullptr);
    f->run(10);
    // It is the live flash: what a front end writes into it (a stored ".srm") is what the
    // board holds, and so what its state carries.
    const std::vector<uint8_t> state = f->serialize();
    // Flipping a byte changes the next state. Flipping it back restores it exactly, so the state
    // reads the flash directly.
    flash[0x1234] ^= 0x5A;
    EXPECT_NE(f->serialize(), state);
    flash[0x1234] ^= 0x5A;
    EXPECT_EQ(f->serialize(), state);
}

TEST_F(CoreTest, UnloadingAndLoadingAnotherGameLeavesNothingBehind) {
    auto f = open();
    ASSERT_TRUE(f->load(""));
    const Run_s demo = runFrom(*f, 20);
    ASSERT_TRUE(f->load(path("lattice.cdf")));
    runFrom(*f, 20);
    ASSERT_TRUE(f->load(path("galleon.cdf")));
    runFrom(*f, 20);
    f->unload();
    ASSERT_TRUE(f->load(""));
    // After two other games and an unload, the demo's first 20 frames must match a fresh start.
    EXPECT_EQ(runFrom(*f, 20).frames, demo.frames);
    // Destroying the front end unloads the game and deinitialises the core. The checks below run
    // after that write-back.
    f.reset();
    // The LATTICE demo's EEPROM was written back into the front end's save folder (never
    // beside the content), through a temporary file that is gone.
    EXPECT_FALSE(fs::exists(folder / "lattice.eep"));
    int images = 0;
    for (const auto& entry : fs::directory_iterator(folder / "saves" / "quillmark")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        // "-lattice.eep" is 12 characters. The size test requires a non-empty prefix before it.
        if (name.size() > 12 && name.substr(name.size() - 12) == "-lattice.eep") ++images;
    }
    EXPECT_EQ(images, 1);
}

} // namespace
