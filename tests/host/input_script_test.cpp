// quillrun's controller script: every control, values holding until changed, and the errors.
#include "host/InputScript.h"

#include <gtest/gtest.h>

// Each test hands InputScript text whose lines read "frame control values", then calls
// apply(frame, in) on two PortInput_s, one per jack, and checks what each control wrote. A value
// stays in place from its frame until a later line changes it, and lines count by frame number,
// not by their place in the text. The second test feeds single bad lines and checks that parse
// fails, names the line and leaves the script empty.
TEST(InputScript, ValuesHoldUntilALaterLineChangesThem) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# comment\n\n"
                             "5 paddle1 0.5\n"
                             "1 paddle4 1.0\n"
                             "1 paddlebutton3 1\n"
                             "2 wheel1 -3\n"
                             "2 mouse2 4 -5\n"
                             "3 mousebutton2 3\n"
                             "3 keypad1 #\n"
                             "3 keypad2 0\n"
                             "4 pad1 up,a,start,mode\n"
                             "6 pad1 -\n"
                             "6 keypad1 -\n"
                             "6 paddlebutton3 0\n",
                             error))
        << error;
    // The two jacks. A fresh PortInput_s keeps its paddles at mPADDLE_MAX / 2, which the check for
    // paddle1 below relies on.
    PortInput_s in[2];
    // Frame 1 sees only the frame-1 lines. Paddles and paddle buttons are numbered two per jack,
    // so paddle4 is in[1].paddle[1] and paddlebutton3 is bit 1 of in[1].paddleButtons.
    script.apply(1, in);
    EXPECT_EQ(in[1].paddle[1], mPADDLE_MAX);
    EXPECT_EQ(in[1].paddleButtons, 1);
    EXPECT_EQ(in[0].paddle[0], mPADDLE_MAX / 2); // untouched
    // Frames 2 to 4 are now in. Keypad keys index 1 to 9 as 0 to 8, then '*', '0' and '#', so '#'
    // gives 11 and '0' gives 10.
    script.apply(4, in);
    EXPECT_EQ(in[0].wheel, -3);
    EXPECT_EQ(in[1].mouseX, 4);
    EXPECT_EQ(in[1].mouseY, -5);
    EXPECT_EQ(in[1].mouseButtons, 3);
    EXPECT_EQ(in[0].keypadKey, 11);
    EXPECT_EQ(in[1].keypadKey, 10);
    EXPECT_EQ(in[0].padButtons, mPAD_UP | mPAD_A | mPAD_START | mPAD_MODE);
    script.apply(5, in);
    // 0.5 of mPADDLE_MAX may round either way, so one step of slack.
    EXPECT_NEAR(in[0].paddle[0], mPADDLE_MAX / 2, 1);
    EXPECT_EQ(in[0].wheel, -3); // still held
    // A '-' releases a pad's buttons and a keypad key.
    script.apply(6, in);
    EXPECT_EQ(in[0].padButtons, 0u);
    EXPECT_EQ(in[0].keypadKey, mKEYPAD_NONE);
    EXPECT_EQ(in[1].paddleButtons, 0);
}

TEST(InputScript, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"x paddle1 0.5", "input line 1: the frame"},
                 {"1 paddle5 0.5", "unknown control"},
                 {"1 paddle1 1.01", "0.0 to 1.0"},
                 {"1 paddle1 -0.5", "0.0 to 1.0"},
                 {"1 paddle1", "wrong number"},
                 {"\n\n1 mouse1 3", "input line 3: wrong number"},
                 {"1 mouse1 3 x", "a mouse takes"},
                 {"1 wheel2 1000", "a wheel takes"},
                 {"1 keypad1 A", "a keypad takes"},
                 {"1 pad2 up,jump", "unknown pad button"},
                 {"1 paddlebutton1 2", "0 or 1"},
                 {"1 mousebutton1 4", "mouse button"},
                 {"1", "a control must follow"}};
    // A fresh script per case, because a failed parse must leave it empty.
    for (const auto& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        EXPECT_TRUE(script.empty());
    }
}
