/*
 * These tests drive a started Frontend's MenuCommands, with a FakePlatform logging messages and
 * questions and FakeDialogs answering file, help, about, colour and pad-list requests from fields
 * the test sets. The fixture starts the frontend on an optional ini file in a temporary folder.
 * run() then advances a fake clock one sixtieth of a second per pass. The tests cover the menu
 * table's layout, enable and check states, the recent-file history, per-cartridge controllers,
 * reset, save states, dropped files, the BIOS, help, the sound pause around dialogs, and movies.
 */
#include "FakeClock.h"
#include "FakePlatform.h"
#include "TempFolder.h"
#include "demos/DemoCartridge.h"
#include "host/CommandDialogs.h"
#include "host/Frontend.h"
#include "host/MenuTable.h"
#include "host/Messages.h"
#include "host/MovieFile.h"
#include "hostmix/hostmix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

/// Dialogs that answer from a script and record what they were shown.
class FakeDialogs final : public CommandDialogs {
public:
    // Records the first filter's description plus how many filters follow, so "Save State (*.sav)
    // +1" means two filters. It keeps the index it was shown and writes chooseIndex back as the
    // user's pick, even on Cancel.
    bool openFile(const FileFilter_s* filters, unsigned count, unsigned& filterIndex,
                  std::string& path) override {
        lastFilters = std::string(filters[0].description) + " +" + std::to_string(count - 1);
        shownIndex = filterIndex;
        filterIndex = chooseIndex;
        if (choice.empty()) return false;
        path = choice;
        return true;
    }
    // Only records the default extension and then answers exactly as openFile does.
    bool saveFile(const FileFilter_s* filters, unsigned count, const char* extension,
                  unsigned& filterIndex, std::string& path) override {
        defaultExtension = extension;
        return openFile(filters, count, filterIndex, path);
    }
    // Returning viewerWorks lets a test make the viewer fail.
    bool showHelp(const std::string& path) override {
        helpShown = path;
        return viewerWorks;
    }
    void showAbout(const std::string& playtime, const std::string& graphics) override {
        about = playtime + " " + graphics;
    }
    // colourOpen never goes back to false, so once opened the dialog counts as open for the rest
    // of the test.
    void openColorDialog() override {
        ++colourOpened;
        colourOpen = true;
    }
    bool colorDialogOpen() const override { return colourOpen; }
    // Records which list was asked for and always answers 1.
    int showPadList(PadList_e list) override {
        lists.push_back(list);
        return 1;
    }

    std::string choice; ///< the file "chosen"; empty: Cancel
    // The filter index written back on every open or save.
    unsigned chooseIndex = 1;
    // The index the caller offered, showing which filter it had remembered.
    unsigned shownIndex = 0;
    std::string lastFilters;
    std::string defaultExtension;
    std::string helpShown;
    bool viewerWorks = true;
    std::string about;
    int colourOpened = 0;
    bool colourOpen = false;
    std::vector<PadList_e> lists;
};

class MenuCommandsTest : public ::testing::Test {
protected:
    // The demo cartridge's bytes are copied so tests can write them out as .a78 files of any name.
    MenuCommandsTest() {
        hm_setDevice("manual");
        platform.frontend = &frontend;
        platform.commandDialogs = &dialogs;
        const DemoImage_s demo = demoCartridge();
        image = std::string(reinterpret_cast<const char*>(demo.data), demo.size);
    }
    // Shuts the frontend down before clearing the sound device, the reverse of setup.
    ~MenuCommandsTest() override {
        frontend.shutdown(false);
        hm_setDevice(nullptr);
    }
    // The ini file must exist before startup for the frontend to read it. commands is null until
    // this runs.
    void start(const std::string& ini = "") {
        if (!ini.empty()) temp.write("Quillmark.ini", ini);
        ASSERT_TRUE(frontend.startup(""));
        commands = frontend.commands.get();
    }
    // FakePlatform logs each message as "message <id>", so finding it means it was shown.
    bool messageShown(int id) const {
        return platform.indexOf("message " + std::to_string(id)) >= 0;
    }
    // 1000000000 / 60 = 16666666 ns per pass, close to one NTSC frame.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.now += 1000000000 / 60;
            frontend.runPass();
        }
    }

    // Members are built in declaration order, so frontend must stay after the temp folder, clock
    // and platform it is constructed from.
    TempFolder temp;
    FakeClock clock;
    FakePlatform platform;
    FakeDialogs dialogs;
    Frontend frontend{platform, temp.folder(), clock};
    MenuCommands* commands = nullptr;
    std::string image;
};

// Items without text carry no command and are skipped.
TEST(MenuTable, EveryCommandHasOneEntryAndTheMenusTheirOrder) {
    std::set<int> seen;
    std::vector<std::string> popups;
    for (const MenuItem_s& item : mMENU_ITEMS) {
        if (!item.text) continue;
        EXPECT_TRUE(seen.insert(item.command).second) << item.command;
        // A popup is recorded on each change, so a menu reappearing after its submenu appears
        // twice, as "&Game" does around "&Game/&Recent".
        if (item.popup && (popups.empty() || popups.back() != item.popup))
            popups.push_back(item.popup);
    }
    // Every id from 40001 up to mCMD_PORT_END, except 40038, must have an entry.
    for (int id = 40001; id < mCMD_PORT_END; ++id)
        if (id != 40038) {
            EXPECT_TRUE(seen.count(id)) << "command " << id << " has no entry";
        }
    for (int id = mCMD_FAST_FORWARD; id <= mCMD_PLAY_MOVIE; ++id)
        EXPECT_TRUE(seen.count(id)) << "command " << id << " has no entry";
    const std::vector<std::string> order = {
        "&Game",
        "&Game/&Recent",
        "&Game",
        "&Play",
        "&Play/Fast-Forward &Speed",
        "&Play",
        "&Play/Run-&Ahead",
        "&Play",
        "&Play/Screenshot As&pect",
        "&Play",
        "&Options",
        "&Options/&Left Difficulty",
        "&Options/&Right Difficulty",
        "&Options/C&ontrollers/&Left Jack",
        "&Options/C&ontrollers/&Right Jack",
        "&Options/&Window Size",
        "&Options",
        "&Options/&Aspect Ratio",
        "&Options/F&ilter",
        "&Options",
        "&Options/&Console",
        "&Options/&Sally",
        "&Options/&Maria",
        "&Options",
        "&Debug",
        "&Help",
    };
    EXPECT_EQ(popups, order);
}

TEST_F(MenuCommandsTest, EnableAndCheckStatesFollowTheMachine) {
    start();
    struct Row {
        int id;
        bool withCartridge;
        bool without;
    };
    // Each row gives whether the command is enabled with a cartridge loaded and without one.
    const Row enabled[] = {
        {mCMD_CLOSE, true, false},      {mCMD_SAVE_STATE, true, false},
        {mCMD_LOAD_STATE, true, false}, {mCMD_HARD_RESET, true, false},
        {mCMD_PAUSE, true, false},      {mCMD_NTSC, false, true},
        {mCMD_PAL, false, true},        {mCMD_BIOS, false, true},
        {mCMD_OPEN, true, true},        {mCMD_RECENT_0, false, false},
        {mCMD_DEBUGGER, true, false},
    };
    // Startup loads the demo, so the first pass runs with a cartridge.
    ASSERT_TRUE(frontend.console->isLoaded()); // the demo
    for (const Row& row : enabled)
        EXPECT_EQ(commands->isEnabled(row.id), row.withCartridge) << row.id;
    commands->onCommand(mCMD_CLOSE);
    ASSERT_FALSE(frontend.console->isLoaded());
    for (const Row& row : enabled) EXPECT_EQ(commands->isEnabled(row.id), row.without) << row.id;

    // Commands that need a cartridge do nothing without one.
    commands->onCommand(mCMD_PAUSE);
    // Pause without a cartridge leaves the frontend running.
    EXPECT_FALSE(frontend.paused);
    commands->onCommand(mCMD_SAVE_STATE);
    // No save dialog opened, so the fake never recorded filters.
    EXPECT_TRUE(dialogs.lastFilters.empty());

    commands->onCommand(mCMD_SPEED_716);
    commands->onCommand(mCMD_SLOW_CYCLES);
    commands->onCommand(mCMD_TRIPLE_BANDWIDTH);
    commands->onCommand(mCMD_COARSE_RENDER);
    commands->onCommand(mCMD_RIGHT_ADVANCED);
    commands->onCommand(mCMD_SQUARE_PIXELS);
    for (int id : {mCMD_SPEED_716, mCMD_TRIPLE_BANDWIDTH, mCMD_COARSE_RENDER, mCMD_RIGHT_ADVANCED,
                   mCMD_LEFT_BEGINNER, mCMD_SQUARE_PIXELS, mCMD_NTSC, mCMD_SIZE_DEFAULT})
        EXPECT_TRUE(commands->isChecked(id)) << id;
    for (int id : {mCMD_SPEED_179, mCMD_SLOW_CYCLES, mCMD_RIGHT_BEGINNER, mCMD_LEFT_ADVANCED,
                   mCMD_TELEVISION, mCMD_PAL, mCMD_SIZE_CUSTOM, mCMD_BIOS, mCMD_PAUSE})
        EXPECT_FALSE(commands->isChecked(id)) << id;
}

// With eleven files opened, the history is game10 down to game1. Reopening game5 moves it to the
// front and shifts game10 to game6 down one place, so game4 is still sixth (index 6) and game1
// last.
TEST_F(MenuCommandsTest, TheHistoryKeepsTenDistinctFilesMostRecentFirst) {
    start();
    EXPECT_EQ(commands->recentText(0), "Empty");
    for (int i = 0; i < 11; ++i) temp.write("game" + std::to_string(i) + ".a78", image);
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(commands->openTarget(temp.file("game" + std::to_string(i) + ".a78")));
    EXPECT_EQ(commands->recentText(0), "game10.a78");
    EXPECT_EQ(commands->recentText(9), "game1.a78"); // game0 was dropped
    ASSERT_TRUE(commands->openTarget(temp.file("game5.a78")));
    EXPECT_EQ(commands->recentText(0), "game5.a78");
    EXPECT_EQ(commands->recentText(1), "game10.a78");
    EXPECT_EQ(commands->recentText(6), "game4.a78");
    EXPECT_EQ(commands->recentText(9), "game1.a78"); // one entry per file

    // A recent item opens its file.
    commands->onCommand(mCMD_RECENT_0 + 9);
    EXPECT_EQ(commands->currentFile, temp.file("game1.a78"));
    EXPECT_EQ(commands->recentText(0), "game1.a78");
    EXPECT_TRUE(commands->isEnabled(mCMD_RECENT_9));
}

TEST_F(MenuCommandsTest, ClearHistoryAsksFirstUnlessTurnedOff) {
    start();
    temp.write("a.a78", image);
    ASSERT_TRUE(commands->openTarget(temp.file("a.a78")));
    platform.answerYes = false;
    commands->onCommand(mCMD_CLEAR_HISTORY);
    // FakePlatform logs each question as "ask <id>".
    EXPECT_GE(platform.indexOf("ask 19"), 0);
    EXPECT_TRUE(commands->historyNonEmpty);
    EXPECT_EQ(commands->recentText(0), "a.a78");

    platform.answerYes = true;
    commands->onCommand(mCMD_CLEAR_HISTORY);
    EXPECT_FALSE(commands->historyNonEmpty);
    EXPECT_EQ(commands->recentText(0), "Empty");
    EXPECT_FALSE(commands->isEnabled(mCMD_RECENT_0));

    ASSERT_TRUE(commands->openTarget(temp.file("a.a78")));
    // With confirmation turned off, Clear History asks nothing. The log is cleared so any earlier
    // question cannot match.
    frontend.early.clearConfirm = false;
    platform.log.clear();
    commands->onCommand(mCMD_CLEAR_HISTORY);
    EXPECT_EQ(platform.indexOf("ask"), -1);
    EXPECT_FALSE(commands->historyNonEmpty);
}

// Options > Controllers: one radio item per device and jack, named by the device table; a
// choice plugs the device in and is remembered for the cartridge, and the next load of that
// cartridge (and only that one) starts with it.
TEST_F(MenuCommandsTest, ControllersMenuPlugsInAndRemembersPerCartridge) {
    int items = 0;
    for (const MenuItem_s& item : mMENU_ITEMS) {
        u32 port = 0;
        PortDevice_e device{};
        // portCommand recognises the controller items and decodes jack and device.
        if (!portCommand(item.command, port, device)) continue;
        ++items;
        EXPECT_TRUE(item.checkable);
        EXPECT_STREQ(menuItemText(item), portDeviceInfo(device).label);
    }
    // One item per device on each of the two jacks.
    EXPECT_EQ(items, 2 * int(mPORT_DEVICE_COUNT));

    start();
    temp.write("Paddle Game.a78", image);
    temp.write("other.a78", image);
    // Controller command ids are each jack's base plus the device's enum value.
    const int leftPaddles = mCMD_PORT_LEFT_0 + int(PortDevice_e::Paddles);
    const int rightSaveKey = mCMD_PORT_RIGHT_0 + int(PortDevice_e::SaveKey);
    EXPECT_TRUE(commands->isChecked(mCMD_PORT_LEFT_0)); // the demo: joysticks
    EXPECT_TRUE(commands->isChecked(mCMD_PORT_RIGHT_0));

    ASSERT_TRUE(commands->openTarget(temp.file("Paddle Game.a78")));
    EXPECT_TRUE(commands->isEnabled(leftPaddles));
    EXPECT_TRUE(commands->onCommand(leftPaddles));
    EXPECT_TRUE(commands->onCommand(rightSaveKey));
    EXPECT_EQ(frontend.console->getPortDevice(0), PortDevice_e::Paddles);
    EXPECT_EQ(frontend.console->getPortDevice(1), PortDevice_e::SaveKey);
    EXPECT_TRUE(commands->isChecked(leftPaddles));
    EXPECT_FALSE(commands->isChecked(mCMD_PORT_LEFT_0));
    // The ini keys the choice by the file name in lower case, with the left jack's device first
    // and then the right's.
    EXPECT_NE(temp.read("Quillmark.ini").find("paddle game.a78=paddles,savekey"),
              std::string::npos);

    // A cartridge with nothing remembered gets joysticks again.
    ASSERT_TRUE(commands->openTarget(temp.file("other.a78")));
    EXPECT_TRUE(commands->isChecked(mCMD_PORT_LEFT_0));
    EXPECT_TRUE(commands->isChecked(mCMD_PORT_RIGHT_0));
    ASSERT_TRUE(commands->openTarget(temp.file("Paddle Game.a78")));
    EXPECT_TRUE(commands->isChecked(leftPaddles));
    EXPECT_TRUE(commands->isChecked(rightSaveKey));

    // Without a cartridge there is nothing to plug into.
    commands->onCommand(mCMD_CLOSE);
    EXPECT_FALSE(commands->isEnabled(leftPaddles));
}

TEST_F(MenuCommandsTest, HardResetAsksAndNoLeavesTheMachineRunning) {
    start();
    run(30);
    // The frame count shows whether a reset happened.
    const u32 frames = frontend.console->getFrameCount();
    platform.answerYes = false;
    commands->onCommand(mCMD_HARD_RESET);
    EXPECT_EQ(frontend.console->getFrameCount(), frames);
    // The question pauses the sound, and answering No must still resume it.
    EXPECT_EQ(hm_isPaused(), 0); // the sound bracket closed again
    platform.answerYes = true;
    commands->onCommand(mCMD_HARD_RESET);
    // Yes restarts the machine, so the frame count drops.
    EXPECT_LT(frontend.console->getFrameCount(), frames);
}

TEST_F(MenuCommandsTest, SaveAndLoadStateRoundTripThroughTheDialogs) {
    start();
    run(20);
    dialogs.choice = temp.file("slot.sav");
    // The fake hands back filter 2, which the frontend should keep.
    dialogs.chooseIndex = 2;
    commands->onCommand(mCMD_SAVE_STATE);
    EXPECT_EQ(dialogs.lastFilters, "Save State (*.sav) +1");
    EXPECT_EQ(dialogs.defaultExtension, "sav");
    EXPECT_EQ(commands->filterSnapshot, 2u); // kept for the settings
    const std::string saved = temp.read("slot.sav");
    ASSERT_FALSE(saved.empty());

    run(20);
    commands->onCommand(mCMD_PAUSE);
    commands->onCommand(mCMD_LOAD_STATE);
    // Loading offers the filter remembered from the save.
    EXPECT_EQ(dialogs.shownIndex, 2u);
    // Loading a state clears the pause set just before.
    EXPECT_FALSE(frontend.paused);
    // Saving again gives the same bytes only if the load put the machine back exactly.
    commands->onCommand(mCMD_SAVE_STATE); // the machine is back where it was saved
    EXPECT_EQ(temp.read("slot.sav"), saved);

    // Cancel changes nothing; failures have their messages.
    dialogs.choice.clear();
    // Cancel shows no message.
    commands->onCommand(mCMD_LOAD_STATE);
    EXPECT_FALSE(messageShown(mMSG_RESTORE_STATE));
    dialogs.choice = temp.file("missing.sav");
    commands->onCommand(mCMD_LOAD_STATE);
    EXPECT_TRUE(messageShown(mMSG_RESTORE_STATE));
    // A failed load leaves the cartridge loaded.
    EXPECT_TRUE(frontend.console->isLoaded());
    dialogs.choice = temp.file("no-folder/slot.sav");
    commands->onCommand(mCMD_SAVE_STATE);
    EXPECT_TRUE(messageShown(mMSG_CREATE_STATE));
    // The sound resumes after a failed save too.
    EXPECT_EQ(hm_isPaused(), 0);
}

TEST_F(MenuCommandsTest, DroppedFilesLoadInTurnAndAStateOnlyWhenLast) {
    start();
    temp.write("one.a78", image);
    temp.write("two.a78", image);
    ASSERT_TRUE(commands->saveStateFile(temp.file("demo.sav")));

    // Files load one after another. The missing first file's failure is not shown, because only
    // the last file's result is reported.
    commands->onDropFiles({temp.file("missing.a78"), temp.file("one.a78"), temp.file("two.a78")});
    EXPECT_FALSE(messageShown(mMSG_LOAD_A78)); // only the last one's failure is shown
    EXPECT_EQ(commands->currentFile, temp.file("two.a78"));
    EXPECT_EQ(commands->recentText(1), "one.a78");

    // A state not dropped last is skipped; dropped last, it is restored onto the cartridge.
    commands->onDropFiles({temp.file("demo.sav"), temp.file("one.a78")});
    EXPECT_EQ(commands->currentFile, temp.file("one.a78"));
    // The path in quotes still works, and a state dropped last onto a cartridge restores without a
    // message.
    commands->onDropFiles({"\"" + temp.file("demo.sav") + "\""});
    EXPECT_FALSE(messageShown(mMSG_RESTORE_STATE));

    commands->onCommand(mCMD_CLOSE);
    commands->onDropFiles({temp.file("demo.sav")});
    // Restoring fails with no cartridge to restore it onto.
    EXPECT_TRUE(messageShown(mMSG_RESTORE_STATE)); // no cartridge to restore it onto
    commands->onDropFiles({temp.file("one.a78"), temp.file("missing.a78")});
    EXPECT_TRUE(messageShown(mMSG_LOAD_A78));
    // The failed load of the last file leaves nothing loaded, even though the file before it
    // loaded.
    EXPECT_FALSE(frontend.console->isLoaded());
}

TEST_F(MenuCommandsTest, TheBiosItemLoadsOrDropsTheBiosOnlyWithoutACartridge) {
    start();
    dialogs.choice = temp.file("bios.rom");
    // A 16384-byte file to offer as the BIOS.
    temp.write("bios.rom", std::string(16384, '\xEA'));
    commands->onCommand(mCMD_BIOS); // a cartridge runs: nothing happens
    EXPECT_TRUE(dialogs.lastFilters.empty());
    commands->onCommand(mCMD_CLOSE);

    commands->onCommand(mCMD_BIOS);
    // The BIOS dialog offers a single filter.
    EXPECT_EQ(dialogs.lastFilters, "All Files (*.*) +0");
    ASSERT_TRUE(commands->biosPresent);
    EXPECT_TRUE(commands->isChecked(mCMD_BIOS));
    EXPECT_TRUE(frontend.console->getControl() & mCTL_BIOS);
    // With a BIOS present, the item drops it.
    commands->onCommand(mCMD_BIOS);
    EXPECT_FALSE(commands->biosPresent);
    EXPECT_FALSE(frontend.console->getControl() & mCTL_BIOS);

    // A file that does not exist shows the load message and leaves no BIOS.
    dialogs.choice = temp.file("no-bios.rom");
    commands->onCommand(mCMD_BIOS);
    EXPECT_TRUE(messageShown(mMSG_LOAD_BIOS));
    EXPECT_FALSE(commands->biosPresent);
}

TEST_F(MenuCommandsTest, HelpOpensTheManualOrShowsMessage14) {
    start();
    // findManual was not used at startup, so help counts as missing.
    commands->onCommand(mCMD_CONTENTS); // no manual beside the test's program folder
    EXPECT_TRUE(messageShown(mMSG_HELP_MISSING));
    EXPECT_TRUE(dialogs.helpShown.empty());

    platform.log.clear();
    std::filesystem::create_directories(temp.path / "manual");
    temp.write("manual/index.html", "<html></html>");
    // findManual looks for manual/index.html under the folder given.
    EXPECT_EQ(findManual(temp.folder()), temp.file("manual/index.html"));
    commands->helpPath = findManual(temp.folder());
    commands->helpAvailable = true;
    commands->onCommand(mCMD_CONTENTS);
    EXPECT_EQ(dialogs.helpShown, temp.file("manual/index.html"));
    EXPECT_FALSE(messageShown(mMSG_HELP_MISSING));

    // A viewer that fails marks help unavailable, so later requests go straight to the message.
    dialogs.viewerWorks = false; // no viewer: the help counts as missing from now on
    commands->onCommand(mCMD_CONTENTS);
    EXPECT_FALSE(commands->helpAvailable);
    EXPECT_TRUE(messageShown(mMSG_HELP_MISSING));
}

TEST_F(MenuCommandsTest, DialogCommandsReachTheirDialogsInsideTheSoundBracket) {
    start();
    run(3);
    // 3725.9 s is 1 h 2 min 5.9 s, and the tenths are dropped, giving "1:02:05".
    frontend.playSeconds = 3725.9;
    commands->onCommand(mCMD_ABOUT);
    EXPECT_EQ(dialogs.about, "1:02:05 OpenGL");
    commands->onCommand(mCMD_SHOW_MAPPING);
    commands->onCommand(mCMD_SHOW_HISTORY);
    ASSERT_EQ(dialogs.lists.size(), 2u);
    EXPECT_EQ(dialogs.lists[0], PadList_e::Mapping);
    EXPECT_EQ(dialogs.lists[1], PadList_e::History);
    commands->onCommand(mCMD_ADJUST_COLOR);
    commands->onCommand(mCMD_ADJUST_COLOR); // already open: not a second one
    EXPECT_EQ(dialogs.colourOpened, 1);
    EXPECT_TRUE(frontend.dialogOpen);
    // Every dialog command resumes the sound it paused.
    EXPECT_EQ(hm_isPaused(), 0);

    // A sound that was paused before a dialog stays paused after it.
    hm_pause();
    commands->onCommand(mCMD_ABOUT);
    EXPECT_NE(hm_isPaused(), 0);
    hm_resume();
}

// 36061 s is 10 h 1 min 1 s. Hours are not zero-padded.
TEST(Playtime, HoursMinutesAndWholeSeconds) {
    EXPECT_EQ(playtimeText(0), "0:00:00");
    EXPECT_EQ(playtimeText(59.99), "0:00:59");
    EXPECT_EQ(playtimeText(36000 + 61), "10:01:01");
}

} // namespace

TEST_F(MenuCommandsTest, SouperIsRefusedByNameAndSilentChipsAreToldOnce) {
    start();
    // The demo's image with version-4 bytes: first the SOUPER mapper, then a YM2151.
    std::string souper = image;
    souper[0] = 4;
    souper[64] = 4;
    temp.write("souper.a78", souper);
    // This image is refused with its own message.
    EXPECT_FALSE(commands->openTarget(temp.file("souper.a78")));
    EXPECT_TRUE(messageShown(mMSG_LOAD_SOUPER));
    std::string ym = image;
    ym[0] = 4;
    ym[64] = 0;
    ym[67] = 0x08;
    temp.write("ym.a78", ym);
    ASSERT_TRUE(commands->openTarget(temp.file("ym.a78")));
    EXPECT_TRUE(messageShown(mMSG_SILENT_CHIPS));
    // Counts how often the silent-chip message was logged as "owned", so the second load can be
    // shown to add none.
    const auto told = std::count(platform.log.begin(), platform.log.end(),
                                 "message " + std::to_string(mMSG_SILENT_CHIPS) + " owned");
    ASSERT_TRUE(commands->openTarget(temp.file("ym.a78")));
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(),
                         "message " + std::to_string(mMSG_SILENT_CHIPS) + " owned"),
              told);
}

// The Play menu's movies: record from power-on, stop into a file, play it back; a movie for
// another image is refused with its message and leaves the game running as it was.
TEST_F(MenuCommandsTest, PlayMenuRecordsAMovieSavesItAndPlaysItBack) {
    start();
    EXPECT_FALSE(commands->isEnabled(mCMD_STOP_MOVIE));
    commands->onCommand(mCMD_RECORD_POWER_ON);
    // Recording begins at once, which enables Stop.
    ASSERT_TRUE(frontend.play.isRecording());
    EXPECT_TRUE(commands->isEnabled(mCMD_STOP_MOVIE));
    // Key input reaches the frontend only while it has focus.
    frontend.onFocus(true);
    frontend.onKey(0x26, 0xC8, true); // up arrow for a while
    run(20);
    frontend.onKey(0x26, 0xC8, false);
    run(20);
    // A hash of the picture after 40 frames of recording, to compare with playback.
    const u64 picture = fnv1a64(frontend.console->getFrameBuffer(), mFRAME_BUFFER_SIZE);

    // dialogs.choice is still empty, so the save dialog cancels and recording goes on.
    commands->onCommand(mCMD_STOP_MOVIE); // Cancel: still recording
    EXPECT_TRUE(frontend.play.isRecording());
    dialogs.choice = temp.file("session.qmv");
    commands->onCommand(mCMD_STOP_MOVIE);
    EXPECT_FALSE(frontend.play.isRecording());
    EXPECT_EQ(dialogs.defaultExtension, "qmv");

    commands->onCommand(mCMD_PLAY_MOVIE);
    ASSERT_TRUE(frontend.play.isPlaying());
    run(40);
    // Forty frames of playback rebuild the same picture from the recorded input.
    EXPECT_EQ(fnv1a64(frontend.console->getFrameBuffer(), mFRAME_BUFFER_SIZE), picture);
    // One frame past the movie's end stops playback.
    run(1);
    EXPECT_FALSE(frontend.play.isPlaying());

    // The same movie with another image's hash in its header.
    Movie_s movie;
    std::string error;
    ASSERT_TRUE(readMovieFile(dialogs.choice, movie, error)) << error;
    // Flipping one bit of the image hash makes the movie belong to another image.
    movie.header.imageHash ^= 1;
    ASSERT_TRUE(writeMovieFile(temp.file("other.qmv"), movie, error)) << error;
    dialogs.choice = temp.file("other.qmv");
    const u32 frame = frontend.console->getFrameCount();
    commands->onCommand(mCMD_PLAY_MOVIE);
    EXPECT_FALSE(frontend.play.isPlaying());
    EXPECT_TRUE(messageShown(mMSG_MOVIE));
    // A refused movie leaves the game running where it was, without a reset.
    EXPECT_EQ(frontend.console->getFrameCount(), frame);
}
