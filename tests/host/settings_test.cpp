/*
 * Tests the settings reader and writer against real files in a temporary folder. Each test writes
 * an ini, builds Settings on that folder, and checks the struct that readEarly or readApplied
 * fills. The early keys, such as window size, timing and graphics API, are read separately from
 * the applied ones: machine, input, display and paths. Writing edits the existing file in place
 * and calls a hook partway through. The last tests cover where the settings folder and the shipped
 * data files are looked for.
 */
#include "TempFolder.h"
#include "host/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The exact text a missing ini is created with; it is compared whole, so any change to the header
// must change here too.
const char* const mHEADER = ";Quillmark Configuration\n;---------------------------------------\n";

TEST(Settings, AMissingFileIsCreatedWithItsHeaderAndDefaults) {
    TempFolder temp;
    Settings settings(temp.folder());
    EXPECT_EQ(settings.getIniPath(), temp.file("Quillmark.ini"));
    EXPECT_EQ(settings.getJoyPath(), temp.file("Quillmark.joy"));
    EXPECT_EQ(settings.getJdlPath(), temp.file("Quillmark.jdl"));
    EarlySettings_s early;
    // Preset to a value no default uses, so a width of 640 afterwards shows that readEarly
    // overwrote the field.
    early.width = 1;
    EXPECT_EQ(settings.readEarly(early), 1u);
    EXPECT_EQ(temp.read("Quillmark.ini"), mHEADER);
    EXPECT_EQ(early.width, 640);
    EXPECT_EQ(early.height, 480);
    EXPECT_TRUE(early.softTiming);
    EXPECT_EQ(early.gapi, 3);
    EXPECT_FALSE(early.noXInput);
}

TEST(Settings, EarlyKeysWithTheirClampsAndYesNoRules) {
    TempFolder temp;
    // The values mix single letters, whole words, out-of-range numbers, text where a number
    // belongs, and a key left out, so every reading rule meets one case.
    temp.write("Quillmark.ini", "[general]\nsoft_timing=N\ninsomnia=no\nreset_confirm=n\n"
                                "[display]\nwidth=100\nheight=abc\ngapi=ddraw\n"
                                "[input]\nxclusion=Y\n");
    Settings settings(temp.folder());
    EarlySettings_s early;
    settings.readEarly(early);
    EXPECT_FALSE(early.softTiming); // "N": off
    EXPECT_TRUE(early.insomnia);    // "no" is not "n": the default stays
    EXPECT_FALSE(early.resetConfirm);
    EXPECT_TRUE(early.clearConfirm); // missing
    EXPECT_EQ(early.width, 320);     // below the minimum
    EXPECT_EQ(early.height, 240);    // not a number reads as 0
    EXPECT_EQ(early.gapi, 1);
    EXPECT_TRUE(early.noXInput);

    // Names are matched case-sensitively: "D3D9" and an empty value both fall back to the default
    // 3. "opengl" shares 2 with "d3d9", and "software" shares 1 with "ddraw".
    const std::pair<const char*, int> gapis[] = {{"null", 0},   {"ddraw", 1},    {"d3d9", 2},
                                                 {"opengl", 2}, {"software", 1}, {"D3D9", 3},
                                                 {"", 3}};
    for (const auto& [value, kind] : gapis) {
        // The file is rewritten and read again through the same Settings object, so readEarly must
        // reread the file on each call. It must also set gapi every time, since the same struct is
        // reused.
        temp.write("Quillmark.ini", std::string("[display]\ngapi=") + value + "\n");
        settings.readEarly(early);
        EXPECT_EQ(early.gapi, kind) << value;
    }
}

TEST(Settings, TheClientSizeIsLimitedToTheLargestScreen) {
    struct Case {
        int width, height, screenWidth, screenHeight, wantWidth, wantHeight;
    };
    // A screen side of 0 means unknown and leaves the 16384 cap. The minimums are applied after
    // the screen limit: 2000 on a 200 screen is cut to 200, then raised to 320.
    const Case cases[] = {
        {100000, 100000, 0, 0, 16384, 16384}, // screens not known
        {100000, 100000, 2560, 1440, 2560, 1440},
        {800, 100000, 1920, 0, 800, 16384}, // one side known
        {640, 480, 1920, 1080, 640, 480},   // inside: unchanged
        {2000, 480, 200, 100, 320, 240},    // the minimums still hold
    };
    for (const Case& c : cases) {
        EarlySettings_s early;
        early.width = c.width;
        early.height = c.height;
        limitClientSize(early, c.screenWidth, c.screenHeight);
        EXPECT_EQ(early.width, c.wantWidth) << c.width << " on " << c.screenWidth;
        EXPECT_EQ(early.height, c.wantHeight) << c.height << " on " << c.screenHeight;
    }
}

// Only the single letters change a default here: "n" or "N" turns true off, and "Y" turns false
// on. Whole words and empty values keep the default.
TEST(Settings, YesNoValues) {
    EXPECT_FALSE(readYesNo("n", true));
    EXPECT_FALSE(readYesNo("N", true));
    EXPECT_TRUE(readYesNo("no", true));
    EXPECT_TRUE(readYesNo("", true));
    EXPECT_TRUE(readYesNo("Y", false));
    EXPECT_FALSE(readYesNo("yes", false));
    EXPECT_FALSE(readYesNo("", false));
}

TEST(Settings, AppliedKeysAreReadAndClamped) {
    TempFolder temp;
    // Filter numbers out of range do not pass through: 7 reads as 2, and 3 reads as 0. "PRO"
    // differs from "pro" only in case, yet the right switch stays off.
    temp.write("Quillmark.ini",
               "[general]\nfilter_software=7\nfilter_snapshot=3\nrecent_0=/a.a78\nrecent_9=/z.bin\n"
               "autoload=y\ncdf=game.cdf\n"
               "[input]\nkey_source=all\nleft_skill=pro\nright_skill=PRO\nmerge=n\npen2=y\n"
               "[system]\nsally_speed=3.58mhz\nsally_slows=n\nmaria_super=y\nxboard=n\n"
               "[display]\nmode=PAL\naspect_ratio=square\nfilter=none\ncoarse_render=y\n"
               "brightness=0.75\ncontrast=nope\nsaturation=0.9\nsatuation=0.1\n");
    Settings settings(temp.folder());
    AppliedSettings_s a;
    settings.readApplied(a);
    EXPECT_EQ(a.filterSoftware, 2u);
    EXPECT_EQ(a.filterSnapshot, 0u);
    EXPECT_EQ(a.recent[0], "/a.a78");
    EXPECT_EQ(a.recent[9], "/z.bin");
    EXPECT_TRUE(a.autoload);
    EXPECT_EQ(a.cdf, "game.cdf");
    EXPECT_EQ(a.keySource, 3);
    EXPECT_TRUE(a.leftPro);
    EXPECT_FALSE(a.rightPro);
    EXPECT_FALSE(a.merge);
    // pen1 is absent from the file, so it takes its default of off.
    EXPECT_FALSE(a.pen1);
    EXPECT_TRUE(a.pen2);
    // "3.58mhz" gives speed 1. The "4MHz" read further down gives 0.
    EXPECT_EQ(a.sallySpeed, 1);
    EXPECT_FALSE(a.sallySlows);
    EXPECT_TRUE(a.mariaSuper);
    EXPECT_FALSE(a.xboard);
    EXPECT_TRUE(a.pal);
    EXPECT_EQ(a.aspect, 1);
    EXPECT_EQ(a.filter, 0);
    EXPECT_TRUE(a.coarseRender);
    // Colour slots: 0 is brightness, 1 is contrast, 3 is read from the key "satuation", and 4 is
    // warmth. Each hasColour flag says whether its value was read.
    EXPECT_TRUE(a.hasColour[0]);
    EXPECT_DOUBLE_EQ(a.colour[0], 0.75);
    EXPECT_FALSE(a.hasColour[1]); // not a number: the current value stays
    EXPECT_TRUE(a.hasColour[3]);  // read from "satuation"; "saturation" is ignored
    EXPECT_DOUBLE_EQ(a.colour[3], 0.1);
    EXPECT_FALSE(a.hasColour[4]);

    // The same struct is reused. Keys missing from this file go back to their defaults (key source
    // 2, xboard on) instead of keeping the previous read's values.
    temp.write("Quillmark.ini", "[system]\nsally_speed=4MHz\n");
    settings.readApplied(a);
    EXPECT_EQ(a.sallySpeed, 0);
    EXPECT_EQ(a.keySource, 2);
    EXPECT_TRUE(a.xboard);
}

TEST(Settings, ColourValuesThatAreNotFiniteReadAsMissing) {
    TempFolder temp;
    Settings settings(temp.folder());
    AppliedSettings_s a;
    // Each value is not finite or overflows a double. Such values are treated as missing, while
    // contrast on a later line is still read.
    for (const char* value : {"nan", "NAN", "-nan(1)", "inf", "-Infinity", "1e999", "-1e400"}) {
        temp.write("Quillmark.ini", std::string("[display]\nbrightness=") + value +
                                        "\nwarmth=" + value + "\ncontrast=0.25\n");
        settings.readApplied(a);
        EXPECT_FALSE(a.hasColour[0]) << value;
        EXPECT_FALSE(a.hasColour[4]) << value;
        EXPECT_TRUE(a.hasColour[1]) << value;
    }
}

TEST(Settings, EveryPathKeyHasOneLimitAndALongerPathIsRefusedWhole) {
    TempFolder temp;
    Settings settings(temp.folder());
    // longest is exactly mPATH_LIMIT characters, and tooLong is one more. An over-long value is
    // dropped whole rather than cut, and its key is listed in tooLong in file order.
    const std::string longest = "/" + std::string(mPATH_LIMIT - 1, 's');
    const std::string tooLong = longest + "s";
    temp.write("Quillmark.ini", "[general]\nbios=" + longest + "\nrecent_0=" + tooLong +
                                    "\nrecent_1=" + longest + "\ncdf=" + longest +
                                    "\nsave=" + tooLong + "\nautosave=y\n");
    AppliedSettings_s a;
    settings.readApplied(a);
    EXPECT_EQ(a.bios, longest);
    EXPECT_EQ(a.recent[0], "");
    EXPECT_EQ(a.recent[1], longest);
    EXPECT_EQ(a.cdf, longest);
    EXPECT_EQ(a.save, "");
    EXPECT_EQ(a.tooLong, (std::vector<std::string>{"recent_0", "save"}));

    temp.write("Quillmark.ini", "[general]\nsave=" + std::string(300, 's') + ".sav\n");
    settings.readApplied(a);
    EXPECT_EQ(a.save, std::string(300, 's') + ".sav");
    // tooLong is emptied by each read, so a refusal from the previous read does not linger.
    EXPECT_TRUE(a.tooLong.empty());
}

TEST(Settings, WritingReplacesKeysInPlaceAndKeepsEverythingElse) {
    TempFolder temp;
    temp.write("Quillmark.ini", ";Quillmark Configuration\n[general]\nautoload=y\n; mine\n"
                                "cdf=x.cdf\nbios=old.rom\n[display]\nwidth=800\ngapi=null\n");
    Settings settings(temp.folder());
    SavedSettings_s saved;
    saved.recent[0] = "/games/a.a78";
    saved.leftPro = true;
    saved.sallySpeed = 2;
    saved.width = 960;
    saved.height = 720;
    saved.aspect = 2;
    saved.canFilter = false;
    std::string seenByInputLibrary;
    // The hook reads the file and appends a section. That section must survive in the final text,
    // so write must not replace the file afterwards from a buffer made before the hook ran.
    ASSERT_TRUE(settings.write(saved, [&] {
        seenByInputLibrary = temp.read("Quillmark.ini");
        temp.write("Quillmark.ini", seenByInputLibrary + "[padloom]\np1a=KEY,C\n");
    }));
    const std::string text = temp.read("Quillmark.ini");
    // The input library ran after the difficulty switches and before the light pens.
    EXPECT_NE(seenByInputLibrary.find("left_skill=pro"), std::string::npos);
    EXPECT_EQ(seenByInputLibrary.find("pen1="), std::string::npos);
    EXPECT_NE(text.find("[padloom]\np1a=KEY,C\n"), std::string::npos);
    // rfind with position 0 is a prefix test. Existing keys keep their lines and order, the
    // comment stays, and bios is emptied in place because saved.bios was never set.
    EXPECT_EQ(text.rfind(";Quillmark Configuration\n[general]\nautoload=y\n; mine\ncdf=x.cdf\n"
                         "bios=\n",
                         0),
              0u);
    EXPECT_NE(text.find("recent_0=/games/a.a78\n"), std::string::npos);
    // width is replaced where it stood and gapi is left alone. height was absent, so it is added
    // at the end of its section.
    EXPECT_NE(text.find("[display]\nwidth=960\ngapi=null\nheight=720\n"), std::string::npos);
    EXPECT_NE(text.find("sally_speed=7.16MHz\n"), std::string::npos);
    EXPECT_NE(text.find("aspect_ratio=stretch\n"), std::string::npos);
    EXPECT_EQ(text.find("\nfilter="), std::string::npos); // no display filter without control
    // The key is written with the same spelling the reader uses, and the value is printed with six
    // decimals.
    EXPECT_NE(text.find("satuation=0.380000\n"), std::string::npos);
}

TEST(Settings, FilesLiveBesideAPortableProgramOnlyWhenThatFolderIsWritable) {
    TempFolder temp;
    // A writable program folder keeps the settings beside the program.
    EXPECT_EQ(settingsFolder(temp.folder()), temp.folder());
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", temp.file("config").c_str(), 1);
    // /proc/ cannot be written to, so the per-user folder under XDG_CONFIG_HOME is chosen and
    // created.
    EXPECT_EQ(settingsFolder("/proc/"), temp.file("config") + "/quillmark/");
    EXPECT_TRUE(std::filesystem::is_directory(temp.file("config/quillmark")));
    // An installed program keeps per-user settings even where it could write beside itself.
    std::filesystem::create_directories(temp.path / "usr/bin");
    // With share/quillmark next to the program's parent folder, the layout counts as installed.
    std::filesystem::create_directories(temp.path / "usr/share/quillmark");
    EXPECT_EQ(settingsFolder(temp.file("usr/bin") + "/"), temp.file("config") + "/quillmark/");
    if (saved)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, ShippedFilesAreFoundBesideTheProgramOrInTheInstalledDataFolder) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path / "bin");
    std::filesystem::create_directories(temp.path / "share/quillmark");
    const std::string bin = temp.file("bin") + "/";
    // With the file in neither place, the result is empty.
    EXPECT_EQ(programDataFile(bin, "Quillmark.joy"), "");
    temp.write("share/quillmark/Quillmark.joy", "installed");
    // The installed path comes back built from the program folder with "../", not normalised.
    EXPECT_EQ(programDataFile(bin, "Quillmark.joy"), bin + "../share/quillmark/Quillmark.joy");
    temp.write("bin/Quillmark.joy", "portable");
    // A copy beside the program takes precedence over the installed one.
    EXPECT_EQ(programDataFile(bin, "Quillmark.joy"), bin + "Quillmark.joy");
}

} // namespace
