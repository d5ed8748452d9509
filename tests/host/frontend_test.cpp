/*
 * Drives the whole Frontend against FakePlatform, FakeClock and a temporary settings folder: a
 * test starts it up, moves the clock by whole 60 Hz frame periods and calls runPass, then checks
 * what the fake platform logged, the frames run, the input words and jack inputs, the sound output
 * and what shutdown wrote to Quillmark.ini. The hostmix device named "manual" is selected around
 * each test, and the platform must know its front end before startup, since the fake's window,
 * frame-step and debugger calls go back through it. Tests that need a second start build a fresh
 * FakePlatform and Frontend over the same folder, so the settings written by the first shutdown
 * are read again.
 */
#include "FakeClock.h"
#include "FakePlatform.h"
#include "TempFolder.h"
#include "demos/DemoCartridge.h"
#include "host/Frontend.h"
#include "host/Messages.h"
#include "host/PlayCommands.h"
#include "host/ScreenshotWriter.h"
#include "hostmix/hostmix.h"
#include "tests/hostmix/fixture.h"
#include "tests/padloom/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// 16666666 ns after truncation: pass(n) moves the clock by n times that.
constexpr s64 mFRAME_NS = 1000000000 / 60;

class FrontendTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the device is chosen and the platform knows its front
    // end before any test calls startup.
    FrontendTest() {
        hm_setDevice("manual");
        platform.frontend = &frontend;
    }
    // Clears the device choice again for later tests.
    ~FrontendTest() override { hm_setDevice(nullptr); }

    void writeIni(const std::string& text) { temp.write("Quillmark.ini", text); }
    /// Moves the clock on by `frames` frame periods and runs one pass.
    void pass(int frames = 1) {
        clock.now += frames * mFRAME_NS;
        frontend.runPass();
    }

    TempFolder temp;
    FakeClock clock;
    FakePlatform platform;
    // Declared last: it takes the platform, the folder and the clock, which are built before it in
    // declaration order.
    Frontend frontend{platform, temp.folder(), clock};
};

TEST_F(FrontendTest, StartsUpInOrderAndShowsTheDemo) {
    ASSERT_TRUE(frontend.startup(""));
    // Each step's position is that of its first log entry.
    const int window = platform.indexOf("create window 640x480");
    const int path = platform.indexOf("init path 2");
    const int hook = platform.indexOf("keyboard hook");
    const int present = platform.indexOf("present");
    EXPECT_LT(platform.indexOf("register class"), window);
    EXPECT_LT(window, path);
    EXPECT_LT(path, hook);
    EXPECT_LT(hook, present);
    // No message of any kind was shown during start-up.
    EXPECT_EQ(platform.indexOf("message"), -1);
    EXPECT_EQ(frontend.renderer->getKind(), mRENDER_ACCELERATED);
    EXPECT_TRUE(frontend.console->isLoaded());
    EXPECT_STREQ(frontend.console->getTitle(), "Quillmark Demo");
    // The settings file was created with its header and is written only at exit.
    EXPECT_EQ(temp.read("Quillmark.ini"),
              ";Quillmark Configuration\n;---------------------------------------\n");
    EXPECT_EQ(frontend.shutdown(), 0);
    // The display section is written at exit with the window size used at start.
    EXPECT_NE(temp.read("Quillmark.ini").find("[display]\nwidth=640\nheight=480\n"),
              std::string::npos);
}

TEST_F(FrontendTest, TheAutomaticChoiceFallsBackToSoftware) {
    // With the accelerated path failing its init, the automatic choice ends on software, and the
    // early settings record that kind.
    platform.paths.acceleratedWorks = false;
    ASSERT_TRUE(frontend.startup(""));
    EXPECT_EQ(frontend.renderer->getKind(), mRENDER_SOFTWARE);
    EXPECT_EQ(frontend.early.gapi, mRENDER_SOFTWARE);
    EXPECT_EQ(platform.paths.last->palette0F, 0xFFFFFFu); // the palette reached the path
    frontend.shutdown();
}

struct FailureCase {
    const char* ini;
    bool classOk, windowOk, acceleratedWorks, softwareExists, softwareWorks;
    const char* message;
};

TEST(FrontendStartup, EachFailureShowsItsMessageAndStops) {
    // Each row breaks one thing and names the message that must end the log: the window class, the
    // window, a gapi named in the settings whose path fails (two rows), and neither path
    // available.
    const FailureCase cases[] = {
        {"", false, true, true, true, true, "message 2"},
        {"", true, false, true, true, true, "message 1"},
        {"[display]\ngapi=ddraw\n", true, true, true, true, false, "message 16 owned"},
        {"[display]\ngapi=d3d9\n", true, true, false, true, true, "message 17 owned"},
        {"", true, true, false, false, true, "message 15 owned"},
    };
    // No fixture here, so the device is set around the loop by hand.
    hm_setDevice("manual");
    for (const FailureCase& c : cases) {
        TempFolder temp;
        temp.write("Quillmark.ini", c.ini);
        FakeClock clock;
        FakePlatform platform;
        Frontend frontend(platform, temp.folder(), clock);
        platform.frontend = &frontend;
        platform.classOk = c.classOk;
        platform.windowOk = c.windowOk;
        platform.paths.acceleratedWorks = c.acceleratedWorks;
        platform.paths.softwareExists = c.softwareExists;
        platform.paths.softwareWorks = c.softwareWorks;
        EXPECT_FALSE(frontend.startup(""));
        // The failure's message is the last thing logged, and the keyboard hook was never
        // installed.
        EXPECT_EQ(platform.log.back(), c.message);
        EXPECT_EQ(platform.indexOf("keyboard hook"), -1);
        frontend.shutdown(false);
        EXPECT_EQ(temp.read("Quillmark.ini"), c.ini); // nothing written after a failed start
    }
    hm_setDevice(nullptr);
}

TEST_F(FrontendTest, CommandLineOpensHelpOrAQuotedFile) {
    ASSERT_TRUE(frontend.startup("-?"));
    // The Contents command ran: no manual lies beside this program.
    EXPECT_NE(platform.indexOf("message 14 owned"), -1);
    frontend.shutdown();

    FakePlatform other;
    // A second front end over the same folder; the quoted part of its command line is the file
    // name, spaces and all, and the word after the closing quote is not taken as a file.
    Frontend second(other, temp.folder(), clock);
    other.frontend = &second;
    std::string commandLine = "\"";
    commandLine += temp.file("no such game.a78");
    commandLine += "\" ignored";
    ASSERT_TRUE(second.startup(commandLine));
    EXPECT_EQ(other.log.back(), "message 9 owned");
    EXPECT_FALSE(second.console->isLoaded()); // no demo in place of a failed file
    // With nothing loaded the title is the program's name alone.
    EXPECT_EQ(other.titleShown, "Quillmark");
    second.shutdown();

    // A file that loads names the window at once.
    const DemoImage_s demo = demoCartridge();
    // The demo cartridge's bytes written as an .a78 file, loaded by naming it on the command line.
    temp.write("game.a78", std::string(reinterpret_cast<const char*>(demo.data), demo.size));
    FakePlatform third;
    Frontend loaded(third, temp.folder(), clock);
    third.frontend = &loaded;
    ASSERT_TRUE(loaded.startup(temp.file("game.a78")));
    EXPECT_EQ(third.titleShown, "Quillmark Demo");
    loaded.shutdown();
}

TEST_F(FrontendTest, OneFramePerPassWhileFramesAreDueAndABacklogIsDropped) {
    ASSERT_TRUE(frontend.startup(""));
    // The clock has not moved since start-up, so no frame is due.
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, 0u);
    pass();
    EXPECT_EQ(frontend.framesRun, 1u);

    pass(5); // five due: one per pass, none skipped
    // After pass(5) runs one frame, four of these passes run one each and the last two find none
    // due: 6 in all.
    for (int i = 0; i < 6; ++i) frontend.runPass();
    EXPECT_EQ(frontend.framesRun, 6u);

    pass(9); // nine behind: forgotten
    EXPECT_EQ(frontend.framesRun, 6u);
    // Not even one of the nine runs, and the pacer owes none afterwards; the next single period
    // runs one.
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, 6u);
    pass();
    EXPECT_EQ(frontend.framesRun, 7u);
    frontend.shutdown();
}

TEST_F(FrontendTest, PauseStopsFramesAndAFrameStepRunsExactlyOne) {
    ASSERT_TRUE(frontend.startup(""));
    pass();
    ASSERT_EQ(frontend.framesRun, 1u);
    frontend.commands->onCommand(mCMD_PAUSE);
    ASSERT_TRUE(frontend.paused);
    // Counted before the paused passes, to check that each of them still presents.
    const int presents = platform.paths.last->presents;
    pass();
    pass();
    EXPECT_EQ(frontend.framesRun, 1u);
    EXPECT_EQ(platform.paths.last->presents, presents + 2); // the last frame is repainted

    frontend.commands->onCommand(mCMD_FRAME_STEP);
    // The step runs one frame across these two passes, not two.
    pass();
    pass();
    EXPECT_EQ(frontend.framesRun, 2u);

    frontend.commands->onCommand(mCMD_PAUSE);
    frontend.onFrameStep(); // while running it does nothing
    EXPECT_FALSE(frontend.stepRequest);
    // Unpaused again, the next due period runs a frame as usual.
    pass();
    EXPECT_EQ(frontend.framesRun, 3u);
    frontend.shutdown();
}

TEST_F(FrontendTest, TheDebuggerHoldsTheGameAndItsSoundUntilItRunsIt) {
    ASSERT_TRUE(frontend.startup(""));
    pass();
    ASSERT_EQ(frontend.framesRun, 1u);
    ASSERT_EQ(hm_isPaused(), 0);
    // Opening the debugger attaches a session that holds the game and pauses the sound output.
    frontend.commands->onCommand(mCMD_DEBUGGER);
    ASSERT_NE(platform.indexOf("show debugger"), -1);
    ASSERT_NE(frontend.debugSession, nullptr);
    EXPECT_NE(hm_isPaused(), 0);
    pass();
    EXPECT_EQ(frontend.framesRun, 1u); // the game stands

    // run starts the game and the sound again: the two following passes run a frame each.
    frontend.debugSession->command("run");
    EXPECT_EQ(hm_isPaused(), 0);
    pass();
    pass();
    EXPECT_EQ(frontend.framesRun, 3u);
    // The demo's display lists raise interrupts: the next frame stops in one.
    frontend.debugSession->command("break nmi");
    pass();
    // The stop pauses the sound again, and later passes run no frames.
    EXPECT_FALSE(frontend.debugSession->isRunning());
    EXPECT_NE(hm_isPaused(), 0);
    const u32 stopped = frontend.framesRun;
    pass();
    EXPECT_EQ(frontend.framesRun, stopped);

    // Detaching removes the hook, resumes the sound and lets the next period run a frame.
    frontend.detachDebugger();
    EXPECT_EQ(frontend.console->getDebugHook(), nullptr);
    EXPECT_EQ(hm_isPaused(), 0);
    pass();
    EXPECT_EQ(frontend.framesRun, stopped + 1);
    // Open at exit, it is closed and detached first.
    frontend.commands->onCommand(mCMD_DEBUGGER);
    EXPECT_EQ(frontend.shutdown(), 0);
    // shutdown returns 0 even with the debugger open, and leaves no session.
    EXPECT_EQ(frontend.debugSession, nullptr);
}

TEST_F(FrontendTest, PalPacesAtFiftyAndCountsPlaytime) {
    ASSERT_TRUE(frontend.startup(""));
    // PAL switches the pacer to 50 frames a second.
    frontend.commands->onCommand(mCMD_PAL);
    EXPECT_EQ(frontend.pacer->getRate(), 50.0);
    // One 60 Hz period is 16666666 ns, short of the 20000000 ns a 50 Hz frame takes.
    clock.now += 1000000000 / 60;
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, 0u); // a 60 Hz period is not a 50 Hz one
    clock.now += 1000000000 / 50;
    // 36666666 ns have now passed: one 50 Hz frame, not two.
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, 1u);
    // Play time counts a 50 Hz frame as 1/50 s.
    EXPECT_DOUBLE_EQ(frontend.playSeconds, 0.02);
    frontend.shutdown();
    // The PAL choice is saved at exit.
    EXPECT_NE(temp.read("Quillmark.ini").find("mode=PAL\n"), std::string::npos);
}

TEST_F(FrontendTest, TheAutosaveCountdownRestartsAfterEachMinuteOfPlay) {
    ASSERT_TRUE(frontend.startup(""));
    frontend.autosaveEnabled = true;
    frontend.autosavePath = temp.file("auto.sav");
    // The countdown starts at 60 s and loses 1/60 s per frame: 3599 frames leave 1/60 s, with no
    // file yet.
    for (int i = 0; i < 3599; ++i) pass();
    EXPECT_NEAR(frontend.autosaveCountdown, 1.0 / 60, 1e-9);
    EXPECT_FALSE(std::filesystem::exists(temp.file("auto.sav")));
    pass();
    // The 3600th frame brings the countdown to zero: the state is saved and the countdown starts
    // again at 60 s, which the 3601st frame lowers to 60 - 1/60.
    pass();
    EXPECT_NEAR(frontend.autosaveCountdown, 60.0 - 1.0 / 60, 1e-9);
    EXPECT_TRUE(std::filesystem::exists(temp.file("auto.sav")));
    // With autosave off, shutdown writes no further save at exit.
    frontend.autosaveEnabled = false;
    frontend.shutdown();
}

TEST_F(FrontendTest, AutosaveRestoresAtStartAndSavesAtExit) {
    // The state is restored onto the cartridge that the settings load at start.
    temp.write("empty.cdf", "DarUzuvad\nEMPTY\nNothing Inserted\n");
    writeIni("[general]\nautoload=y\ncdf=" + temp.file("empty.cdf") +
             "\nautosave=y\nsave=" + temp.file("auto.sav") + "\n");
    ASSERT_TRUE(frontend.startup(""));
    for (int i = 0; i < 30; ++i) pass();
    const u32 frames = frontend.console->getFrameCount();
    // Shutdown writes the autosave, since the settings enable it.
    frontend.shutdown();
    ASSERT_TRUE(std::filesystem::exists(temp.file("auto.sav")));

    FakePlatform next;
    Frontend again(next, temp.folder(), clock);
    next.frontend = &again;
    // The second start reads the same settings, loads the same cartridge and restores the state
    // with no message.
    ASSERT_TRUE(again.startup(""));
    EXPECT_EQ(next.indexOf("message"), -1);
    EXPECT_EQ(again.console->getFrameCount(), frames); // the machine continues where it was
    again.shutdown();
}

TEST_F(FrontendTest, AnAutosavePathOfAnyAllowedLengthIsUsedAndALongerOneIsRefused) {
    // Folders of 99 characters make a 300-character path that the system can open.
    std::filesystem::path folder = temp.path;
    // Three folders of 99 letters each, 'a', 'b' and 'c', under the test's folder.
    for (int i = 0; i < 3; ++i) folder /= std::string(99, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const std::string save = (folder / "game.sav").string();
    ASSERT_GT(save.size(), 300u);
    writeIni("[general]\nautosave=y\nsave=" + save + "\n");
    ASSERT_TRUE(frontend.startup(""));
    EXPECT_EQ(platform.indexOf("message"), -1);
    pass();
    frontend.shutdown();
    EXPECT_TRUE(std::filesystem::exists(save));

    // Longer than mPATH_LIMIT characters whatever the base path's length.
    const std::string tooLong = save + std::string(mPATH_LIMIT, 's');
    writeIni("[general]\nautosave=y\nsave=" + tooLong + "\n");
    FakePlatform next;
    Frontend again(next, temp.folder(), clock);
    next.frontend = &again;
    ASSERT_TRUE(again.startup(""));
    // The refusal names the setting's section and key, and autosave is turned off.
    EXPECT_EQ(next.log[static_cast<std::size_t>(next.indexOf("message"))],
              "message 21 owned: [general] save");
    EXPECT_FALSE(again.autosaveEnabled);
    again.shutdown();
    EXPECT_EQ(next.indexOf("message 13"), -1); // nothing was saved at exit, so nothing failed
}

TEST_F(FrontendTest, ColourValuesThatAreNotFiniteTakeTheirDefaultsAndAreNotWrittenBack) {
    // nan and inf parse as numbers but are not finite; warmth gives a finite value to compare
    // against.
    writeIni("[display]\nbrightness=nan\ncontrast=inf\nwarmth=0.5\n");
    ASSERT_TRUE(frontend.startup(""));
    EXPECT_EQ(platform.paths.last->palette0F, 0xFFFFFFu); // a picture, not a black screen
    frontend.shutdown();
    const std::string ini = temp.read("Quillmark.ini");
    // The two bad values are written back as their defaults, 0.5, not as nan or inf.
    EXPECT_NE(ini.find("brightness=0.500000\ncontrast=0.500000\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("warmth=0.500000\n"), std::string::npos);
}

TEST_F(FrontendTest, TheWindowIsNoLargerThanTheScreensCanShow) {
    // Both sides are far over any screen; with the screens unknown they are cut to 16384.
    writeIni("[display]\nwidth=100000\nheight=100000\n");
    ASSERT_TRUE(frontend.startup(""));
    EXPECT_GE(platform.indexOf("create window 16384x16384"), 0); // screens not known
    frontend.shutdown();

    FakePlatform next;
    next.screenWidth = 1280;
    next.screenHeight = 1024;
    Frontend again(next, temp.folder(), clock);
    next.frontend = &again;
    // Against a 1280x1024 screen the width is cut to 1280 while a height of 700, which fits, is
    // kept.
    writeIni("[display]\nwidth=100000\nheight=700\n");
    ASSERT_TRUE(again.startup(""));
    EXPECT_GE(next.indexOf("create window 1280x700"), 0);
    again.shutdown();
}

TEST_F(FrontendTest, KeysAndTheMouseBecomeInputWords) {
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    // In the left-advanced mode set here, holding the left button sets 0x800 in both player words;
    // up adds 0x1 to player 1's only.
    frontend.commands->onCommand(mCMD_LEFT_ADVANCED);
    frontend.onKey('W', 0x11, true);  // reset switch
    frontend.onKey(0x26, 0xC8, true); // up arrow: player 1 up
    frontend.onLeftButton(true, 10, 10);
    pass();
    // Holding the reset switch sets 0x80 on top of 0x01, giving 0x81; releasing it leaves 0x01.
    EXPECT_EQ(frontend.switchWord, 0x81u);
    EXPECT_EQ(frontend.playerWords[0], 0x801u);
    EXPECT_EQ(frontend.playerWords[1], 0x800u);
    frontend.onKey('W', 0x11, false);
    frontend.onLeftButton(false, 10, 10);
    pass();
    EXPECT_EQ(frontend.switchWord, 0x01u);
    EXPECT_EQ(frontend.playerWords[0], 0x01u);
    frontend.onFocus(false); // keys read as released without the focus
    pass();
    // Up is still held, yet player 1 reads 0 without the focus.
    EXPECT_EQ(frontend.playerWords[0], 0x00u);
    frontend.shutdown();
}

TEST_F(FrontendTest, AnOpenMenuHoldsTheGameAndKeepsItsKeys) {
    constexpr unsigned mUP = 0x26, mDOWN = 0x28;
    constexpr unsigned char mUP_SCAN = 0xC8, mDOWN_SCAN = 0xD0;
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    frontend.onKey(mUP, mUP_SCAN, true); // held as the menu opens
    pass();
    ASSERT_EQ(frontend.framesRun, 1u);
    ASSERT_EQ(frontend.playerWords[0] & 3u, 1u);
    const u32 frame = frontend.console->getFrameCount();
    ASSERT_EQ(hm_isPaused(), 0);

    // Two openings within one modal loop; the single closing call below still resumes the sound
    // and the game.
    frontend.onModalLoop(true, true);
    frontend.onModalLoop(true, true); // the next menu of the same loop
    EXPECT_NE(hm_isPaused(), 0);
    frontend.onKey(mDOWN, mDOWN_SCAN, true); // moves through the menu
    frontend.onKey(mUP, mUP_SCAN, false);    // a release still counts
    // Four periods pass with the menu open and no frame runs.
    for (int i = 0; i < 4; ++i) pass();
    EXPECT_EQ(frontend.framesRun, 1u);
    frontend.onModalLoop(false, true);
    EXPECT_EQ(hm_isPaused(), 0);
    frontend.runPass(); // the game goes on from where it stopped: nothing to catch up
    EXPECT_EQ(frontend.framesRun, 1u);
    pass();
    EXPECT_EQ(frontend.framesRun, 2u);
    EXPECT_EQ(frontend.console->getFrameCount(), frame + 1);
    // The release made inside the menu reached the game, and the down pressed there did not.
    EXPECT_EQ(frontend.playerWords[0] & 3u, 0u); // neither up nor down

    // A dialog's keys stay the dialog's; the game's keys work again once it is gone.
    frontend.onKey(mDOWN, mDOWN_SCAN, true, true);
    pass();
    EXPECT_EQ(frontend.playerWords[0] & 3u, 0u);
    // Released and pressed again without the dialog flag, down reaches player 1 as bit 0x2.
    frontend.onKey(mDOWN, mDOWN_SCAN, false);
    frontend.onKey(mDOWN, mDOWN_SCAN, true);
    pass();
    EXPECT_EQ(frontend.playerWords[0] & 3u, 2u);
    frontend.shutdown();
}

TEST_F(FrontendTest, DroppedFilesLoadInTurnAndOnlyTheLastFailureIsShown) {
    const DemoImage_s demo = demoCartridge();
    temp.write("GAME.A78", std::string(reinterpret_cast<const char*>(demo.data), demo.size));
    temp.write("game", std::string(reinterpret_cast<const char*>(demo.data), demo.size));
    ASSERT_TRUE(frontend.startup(""));
    platform.log.clear();

    // Only the last failure would be shown, and the last file loads, so no message appears;
    // GAME.A78 is accepted though its extension is in capitals.
    frontend.commands->onDropFiles(
        {temp.file("missing.a78"), temp.file("missing.bin"), temp.file("GAME.A78")});
    EXPECT_EQ(platform.indexOf("message"), -1);
    EXPECT_TRUE(frontend.console->isLoaded());
    EXPECT_EQ(frontend.commands->recent[0], temp.file("GAME.A78"));
    EXPECT_EQ(frontend.commands->recent[1], ""); // failed loads are not remembered

    // This time the last file fails: its message alone is shown, and the game loaded before it is
    // unloaded.
    frontend.commands->onDropFiles({temp.file("GAME.A78"), temp.file("missing.bin")});
    EXPECT_EQ(platform.log, std::vector<std::string>{"message 10 owned"});
    EXPECT_FALSE(frontend.console->isLoaded());

    platform.log.clear();
    frontend.commands->openTarget(temp.file("game")); // no extension: nothing is loaded
    EXPECT_EQ(platform.log, std::vector<std::string>{"message 7 owned"});
    EXPECT_FALSE(frontend.console->isLoaded());
    EXPECT_EQ(frontend.commands->recent[0], temp.file("GAME.A78"));
    frontend.shutdown();
    // The recent list is saved at exit, its head under recent_0.
    EXPECT_NE(temp.read("Quillmark.ini").find("recent_0=" + temp.file("GAME.A78")),
              std::string::npos);
}

TEST_F(FrontendTest, AnEepromImageThatCannotBeWrittenBackIsReported) {
    ASSERT_TRUE(frontend.startup(""));
    temp.write("flash.bin", std::string(4096, '\xEA'));
    temp.write("game.cdf", "DarUzuvad\nLATTICE\nSaved Game\nflash.bin\nSPI DEVICE (M95512)\n"
                           "save.eep\n");
    ASSERT_TRUE(frontend.commands->openTarget(temp.file("game.cdf")));
    EXPECT_STREQ(frontend.console->getTitle(), "Saved Game");
    // The write-back goes through save.eep.part: a folder of that name makes it fail.
    std::filesystem::create_directories(temp.path / "save.eep.part");
    platform.log.clear();
    // Opening the demo leaves the cartridge, whose write-back then fails on the blocked .part
    // path: one message, naming the save file.
    ASSERT_TRUE(frontend.commands->openDemo());
    EXPECT_EQ(platform.log, std::vector<std::string>{"message 20 owned: " + temp.file("save.eep")});
    EXPECT_EQ(frontend.console->getWriteBackFailure(), nullptr); // reported once
    frontend.shutdown();
}

TEST_F(FrontendTest, ABoardsSoundCommandPlaysItsSongThroughTheSoundOutput) {
    ASSERT_TRUE(frontend.startup(""));
    const hmtest::Content& c = hmtest::content();
    const auto text = [](const wltest::Bytes& b) { return std::string(b.begin(), b.end()); };
    temp.write("music.csmp", text(c.samples));
    temp.write("music.cins", text(c.instruments));
    temp.write("song.cmus", text(c.song));
    // At $C000: the two writes of sound command 0x80 (song 0) to register 7, then a loop.
    std::string flash(16384, '\xEA');
    const std::string program = "\xA9\x80\x8D\x07\x80\x8D\x07\x80\x4C\x08\xC0";
    flash.replace(0, program.size(), program);
    flash[0x3FFC] = '\x00';
    flash[0x3FFD] = '\xC0';
    temp.write("flash.bin", flash);
    temp.write("music.cdf", "DarUzuvad\nGALLEON\nMusic\nflash.bin\nWAVELORE\nmusic.csmp\n"
                            "music.cins\nsong.cmus\n");
    ASSERT_TRUE(frontend.commands->openTarget(temp.file("music.cdf")));
    // Loading the cartridge starts no music yet.
    EXPECT_EQ(hm_checkMusic(), 0);
    const u32 before = frontend.framesRun;
    for (int i = 0; i < 3; ++i) pass();
    // Frames must have run for the program's writes to reach the board.
    ASSERT_GT(frontend.framesRun, before);
    hm_advanceDevice(800); // the song starts at the sound output's next block
    // After hm_advanceDevice(800) the music check reports the song.
    EXPECT_EQ(hm_checkMusic(), 1);
    frontend.shutdown();
}

} // namespace

// The SaveKey's file in the user's data folder is read at start-up, written after the frame
// that changed it, and a file that cannot be written is reported once, not every frame.
TEST_F(FrontendTest, TheSaveKeyFileIsReadAtStartAndWrittenAfterFrames) {
    // XDG_DATA_HOME is pointed at the test's folder for the SaveKey file, then restored, or unset,
    // at the end.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_DATA_HOME", temp.path.c_str(), 1);
    std::filesystem::create_directories(temp.path / "quillmark");
    temp.write("quillmark/savekey.eep", "\x42");
    ASSERT_TRUE(frontend.startup(""));
    SaveKeyMemory& memory = frontend.console->getControllerPorts().getSaveKey();
    EXPECT_EQ(memory.getPath(), temp.file("quillmark/savekey.eep"));
    EXPECT_EQ(memory.read(0), 0x42);

    memory.write(1, 0x17);
    pass();
    // The pass saved the changed byte and cleared the dirty mark; the file begins 42 17 in hex.
    EXPECT_FALSE(memory.isDirty());
    EXPECT_EQ(temp.read("quillmark/savekey.eep").substr(0, 2), "\x42\x17");

    // A folder at the .part path makes the write-back fail.
    std::filesystem::create_directories(temp.path / "quillmark/savekey.eep.part");
    platform.log.clear();
    memory.write(2, 0x99);
    pass();
    pass();
    const std::string told = "message 20 owned: " + temp.file("quillmark/savekey.eep");
    // Two failing passes give exactly one message, and the memory stays dirty so it can be written
    // later.
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), told), 1);
    EXPECT_TRUE(memory.isDirty());
    std::filesystem::remove(temp.path / "quillmark/savekey.eep.part");
    frontend.shutdown();
    // With the folder gone, shutdown writes all three bytes.
    EXPECT_EQ(temp.read("quillmark/savekey.eep").substr(0, 3), "\x42\x17\x99");
    if (saved)
        setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

namespace {

// Brings up SDL's joystick and game controller subsystems around each test and shuts them down
// afterwards.
class FrontendPadTest : public FrontendTest {
protected:
    FrontendPadTest() { SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER); }
    ~FrontendPadTest() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER); }
    // The input the console's controller ports hold for a jack, numbered from 0.
    const PortInput_s& jack(u32 port) {
        return frontend.console->getControllerPorts().getInput(port);
    }
};

TEST_F(FrontendPadTest, AGamePadPlaysAJacksPadAndItsSticksTurnThePaddlesAndTheWheel) {
    pltest::XboxPad pad; // the first pad: jack 1's pad and knob from the start
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    Console& console = *frontend.console;
    // Jack 1 takes an SNES pad; its buttons and the hat are read at the next pass.
    console.setPortDevice(0, PortDevice_e::Snes);
    pad->button(pltest::XboxPad::mB, true);
    pad->button(pltest::XboxPad::mSTART, true);
    pad->button(pltest::XboxPad::mLB, true);
    pad->hat(0, SDL_HAT_LEFT);
    pass();
    EXPECT_EQ(jack(0).padButtons, mPAD_B | mPAD_START | mPAD_LEFT | mPAD_L | mPAD_Z);
    EXPECT_EQ(jack(1).padButtons, 0u); // the second jack follows the second pad
    pad->button(pltest::XboxPad::mB, false);
    pad->hat(0, SDL_HAT_CENTERED);
    pass();
    // Releasing B and centring the hat clear B and LEFT; the other bits stay.
    EXPECT_EQ(jack(0).padButtons, mPAD_START | mPAD_L | mPAD_Z);

    // The left stick's X axis: the paddle's knob once it moves, and the wheel's speed.
    console.setPortDevice(0, PortDevice_e::Paddles);
    // A pass with the stick at rest comes first: the knob follows the stick only once it moves.
    pass();
    pad->axis(pltest::XboxPad::mLX, 32767);
    pass();
    EXPECT_EQ(jack(0).paddle[0], mPADDLE_MAX);
    pad->axis(pltest::XboxPad::mLX, -32768);
    pass();
    // Full right gives mPADDLE_MAX and full left 0.
    EXPECT_EQ(jack(0).paddle[0], 0);
    // The right stick's X axis turns the second paddle, the d-pad too; B is its button.
    pad->axis(pltest::XboxPad::mRX, 32767);
    pass();
    EXPECT_EQ(jack(0).paddle[1], mPADDLE_MAX);
    EXPECT_EQ(jack(0).paddle[0], 0);
    pad->hat(0, SDL_HAT_LEFT);
    pad->button(pltest::XboxPad::mB, true);
    pass();
    // The hat turns the second knob one mKEY_KNOB_STEP left per pass, and B makes paddleButtons
    // read 2.
    EXPECT_EQ(jack(0).paddle[1], mPADDLE_MAX - HostPortInput::mKEY_KNOB_STEP);
    EXPECT_EQ(jack(0).paddleButtons, 2);
    pad->hat(0, SDL_HAT_CENTERED);
    pad->button(pltest::XboxPad::mB, false);
    console.setPortDevice(0, PortDevice_e::Driving);
    s32 steps = 0;
    // The left stick still stands full left; over four frames the wheel's steps add up to -2.
    for (int frame = 0; frame < 4; ++frame) {
        pass();
        steps += jack(0).wheel;
    }
    EXPECT_EQ(steps, -2);
    frontend.shutdown();
    // Every jack binding was written with the others.
    const std::string ini = temp.read("Quillmark.ini");
    // Each jack's bindings appear in the settings written at exit, jack 2's among them.
    EXPECT_NE(ini.find("j1knob=joy"), std::string::npos);
    EXPECT_NE(ini.find("j2knob2=joy"), std::string::npos);
    EXPECT_NE(ini.find("j2mode=joy"), std::string::npos);
}

TEST_F(FrontendTest, AKeypadFollowsItsJacksKeysTheNumberPadUnlessTheSettingsBindThemElse) {
    // A settings file from before the keypads' keys could be bound, but for jack 2's 5 on A.
    writeIni("[padloom]\nj2key5=key, 30\n");
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    Console& console = *frontend.console;
    console.setPortDevice(0, PortDevice_e::Keypad);
    console.setPortDevice(1, PortDevice_e::Keypad);
    const auto key = [&](u32 port) {
        return console.getControllerPorts().getInput(port).keypadKey;
    };
    // Both jacks' keypads default to the number pad, but jack 2's 5 is on A: with 5 and '.' held,
    // jack 1 reads 4 and jack 2, seeing only '.', reads 11.
    frontend.onKey(0x65, 0x4C, true); // the number pad's 5
    frontend.onKey(0x6E, 0x53, true); // its '.', the keypad's #
    pass();
    EXPECT_EQ(key(0), 4);
    EXPECT_EQ(key(1), 11);
    frontend.onKey(0x6E, 0x53, false);
    // With '.' released and A pressed, jack 2 reads 4 through its bound key while jack 1 still
    // holds the number pad's 5.
    frontend.onKey('A', 0x1E, true);
    pass();
    EXPECT_EQ(key(0), 4);
    EXPECT_EQ(key(1), 4);
    frontend.onKey(0x65, 0x4C, false);
    frontend.onKey('A', 0x1E, false);
    pass();
    // With every key up both keypads read mKEYPAD_NONE.
    EXPECT_EQ(key(0), mKEYPAD_NONE);
    EXPECT_EQ(key(1), mKEYPAD_NONE);
    frontend.shutdown();
    const std::string ini = temp.read("Quillmark.ini");
    // The defaults are written out next to the one bound key, which keeps its value.
    EXPECT_NE(ini.find("j1keyhash=key, 83\n"), std::string::npos);
    EXPECT_NE(ini.find("j2key5=key, 30\n"), std::string::npos);
}

TEST_F(FrontendTest, AClickCapturesTheMouseForATrakBallAndF12ReleasesIt) {
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    Console& console = *frontend.console;
    const std::string title = console.getTitle();
    // The jacks' pad actions start bound to pads that are not there: that is no missing
    // joystick.
    pass();
    EXPECT_EQ(platform.indexOf("joystick missing"), -1);
    // With joysticks in both jacks a click is the game's.
    frontend.onLeftButton(true, 10, 10);
    frontend.onLeftButton(false, 10, 10);
    EXPECT_EQ(platform.indexOf("capture"), -1);
    // A trak-ball in jack 2 makes the next click capture the mouse and change the title.
    console.setPortDevice(1, PortDevice_e::Trakball);
    frontend.onLeftButton(true, 10, 10);
    EXPECT_NE(platform.indexOf("capture"), -1);
    EXPECT_NE(platform.titleShown, title); // it tells how to let go
    frontend.onLeftButton(false, 10, 10);
    // While captured, motion reaches jack 2's trak-ball as it is.
    frontend.onMouseMotion(6, -2);
    pass();
    const PortInput_s& in = console.getControllerPorts().getInput(1);
    EXPECT_EQ(in.mouseX, 6);
    EXPECT_EQ(in.mouseY, -2);
    frontend.onKey(0x7B, 0x58, true); // F12
    EXPECT_NE(platform.indexOf("release"), -1);
    // After the release the same motion no longer reaches the jack.
    frontend.onMouseMotion(6, -2);
    pass();
    EXPECT_EQ(console.getControllerPorts().getInput(1).mouseX, 0);
    frontend.shutdown();
}

} // namespace

// The play keys (T, R and P to begin with), through the whole front end.
TEST_F(FrontendTest, HoldingFastForwardRunsEightFramesPerPacedFrameAndReleasingOwesNone) {
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    pass();
    const u32 before = frontend.framesRun;
    // Held T runs 8 frames in each pass that has a frame due.
    frontend.onKey('T', 0x14, true);
    pass();
    EXPECT_EQ(frontend.framesRun, before + 8);
    pass(2); // the batch ran late: the pacer starts afresh instead of owing frames
    EXPECT_EQ(frontend.framesRun, before + 16);
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, before + 16);
    frontend.onKey('T', 0x14, false);
    // Released, the next period runs one frame.
    pass();
    EXPECT_EQ(frontend.framesRun, before + 17);
    frontend.runPass();
    EXPECT_EQ(frontend.framesRun, before + 17) << "no catch-up after the release";

    // The menu's latched fast-forward at the speed chosen.
    frontend.commands->onCommand(mCMD_FAST_SPEED_2 + 1);
    frontend.commands->onCommand(mCMD_FAST_FORWARD);
    EXPECT_TRUE(frontend.commands->isChecked(mCMD_FAST_FORWARD));
    pass();
    EXPECT_EQ(frontend.framesRun, before + 21);
    // A second FAST_FORWARD command unlatches it: one frame again.
    frontend.commands->onCommand(mCMD_FAST_FORWARD);
    pass();
    EXPECT_EQ(frontend.framesRun, before + 22);
    frontend.shutdown();
}

TEST_F(FrontendTest, HoldingRewindStepsBackWithAMarkerAndReleasingGoesOnFromThere) {
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    Console& console = *frontend.console;
    std::vector<std::vector<u8>> pictures;
    // pictures[i] holds the frame shown after the (i+1)th pass.
    for (int i = 0; i < 30; ++i) {
        pass();
        pictures.emplace_back(console.getFrameBuffer(),
                              console.getFrameBuffer() + mFRAME_BUFFER_SIZE);
    }
    const u32 frame = console.getFrameCount();
    frontend.onKey('R', 0x13, true);
    // Each held pass steps one frame back: after 10, the frame count is 10 lower and the picture
    // equals pictures[19], the one 10 passes before the last.
    for (int i = 0; i < 10; ++i) pass();
    EXPECT_EQ(console.getFrameCount(), frame - 10);
    EXPECT_TRUE(std::equal(pictures[19].begin(), pictures[19].end(), console.getFrameBuffer()));
    // The picture shown carries the marker; the machine's own does not.
    const u8* shown = frontend.play.shownFrame(console);
    // A pixel inside the marker, as a byte offset into the frame buffer: line times mLINE_CLOCKS
    // plus column.
    const std::size_t corner = (17 + 8 + 6) * mLINE_CLOCKS + 134 + 8 + 10;
    EXPECT_EQ(shown[corner], 0x0F);
    EXPECT_NE(0, std::memcmp(shown, console.getFrameBuffer(), mFRAME_BUFFER_SIZE));

    frontend.onKey('R', 0x13, false);
    // Released, play resumes from the rewound point: one frame on, the picture equals pictures[20]
    // and the shown frame is the machine's own again.
    pass();
    EXPECT_EQ(console.getFrameCount(), frame - 9);
    EXPECT_TRUE(std::equal(pictures[20].begin(), pictures[20].end(), console.getFrameBuffer()))
        << "the frame after the one rewound to comes again";
    EXPECT_EQ(frontend.play.shownFrame(console), console.getFrameBuffer());

    // With rewind off the key does nothing.
    frontend.commands->onCommand(mCMD_REWIND_ENABLED);
    frontend.onKey('R', 0x13, true);
    pass();
    EXPECT_EQ(console.getFrameCount(), frame - 8);
    frontend.shutdown();
}

TEST_F(FrontendTest, TheScreenshotKeySavesTheShownFrameIntoThePicturesFolder) {
    // The pictures folder comes from XDG_PICTURES_DIR, unset again once the shot is taken;
    // pictures land in its Quillmark subfolder.
    setenv("XDG_PICTURES_DIR", temp.file("pictures").c_str(), 1);
    ASSERT_TRUE(frontend.startup(""));
    frontend.onFocus(true);
    for (int i = 0; i < 5; ++i) pass();
    // The key is read before the pass's frame runs: the picture is the one shown now.
    const std::vector<u8> shown(frontend.console->getFrameBuffer(),
                                frontend.console->getFrameBuffer() + mFRAME_BUFFER_SIZE);
    frontend.onKey('P', 0x19, true);
    pass();
    pass(); // held: one picture per press
    frontend.onKey('P', 0x19, false);
    unsetenv("XDG_PICTURES_DIR");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp.file("pictures/Quillmark")))
        files.push_back(entry.path());
    // One file per press, a PNG named after the game.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    EXPECT_EQ(files[0].filename().string().rfind("Quillmark Demo", 0), 0u) << files[0];
    u32 width = 0, height = 0;
    std::vector<u8> rgb;
    // Renders the captured frame with the renderer's palette and television aspect for comparison.
    renderPicture(shown.data(), frontend.renderer->getPalette(), false, Aspect_e::Television, false,
                  width, height, rgb);
    // Starts at 1 so the check fails unless the comparison sets it to 0.
    u64 differing = 1;
    std::string error;
    ASSERT_TRUE(countDifferingPixels(files[0].string(), rgb, width, height, differing, error))
        << error;
    EXPECT_EQ(differing, 0u);
    // Switching screenshots to square aspect is checked at once and saved at exit.
    frontend.commands->onCommand(mCMD_SHOT_SQUARE);
    EXPECT_TRUE(frontend.commands->isChecked(mCMD_SHOT_SQUARE));
    frontend.shutdown();
    EXPECT_NE(temp.read("Quillmark.ini").find("screenshot_aspect=square"), std::string::npos);
}
