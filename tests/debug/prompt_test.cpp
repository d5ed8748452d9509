/*
 * Drives the debugger's text prompt one typed line at a time on the fixture's console, checking
 * the replies, the failure flag and completion. PromptTest builds a Prompt over the fixture's
 * debugger in SetUp, and say() passes one line to execute and returns the reply. EveryCommand runs
 * a session whose order matters: breakpoints are set, given conditions and deleted before later
 * commands rely on their numbers, and save comes before load. BadInputChangesNothing checks that
 * each bad line is refused with an error prefix and leaves the breakpoints, the labels and the
 * machine bytes unchanged. CompletesCommandsAndLabels checks prefix completion of commands,
 * keywords and label names.
 */
#include "debug/Prompt.h"
#include "tests/debug/DebugFixture.h"

#include <fstream>

namespace {

class PromptTest : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        // The base SetUp runs first so that the debugger exists before the Prompt is built over
        // it.
        prompt = std::make_unique<Prompt>(*debugger);
    }
    std::string say(const std::string& line) { return prompt->execute(line); }
    std::unique_ptr<Prompt> prompt;
};

bool contains(const std::string& text, const std::string& part) {
    // A reply only has to contain the expected part; an empty part, as for the comment line,
    // always matches.
    return text.find(part) != std::string::npos;
}

} // namespace

// Every command, in a session as a user would type it.
TEST_F(PromptTest, EveryCommand) {
    const std::string dir = ::testing::TempDir();
    struct Case {
        std::string line;
        std::string reply; // a part of the reply
    };
    // Later cases depend on earlier ones: the second run stops only once [counter] is 2, the watch
    // is numbered 2 after breakpoint 1 was deleted, and poke writes $01 and $02 so that {$2300}
    // reads $0201 = 513, low byte first. print work shows 32834 because work is $8042.
    const std::vector<Case> session = {
        {"help", "watch read|write|access|dma"},
        {"help trace", "trace on FILE"},
        {"labels " + std::string(QUILL_DEBUG_LABELS), "labels loaded"},
        {"# a comment", ""},
        {"break main", "set 1: pc $8030 (main)"},
        {"list", "1: pc $8030 (main), 0 hits"},
        {"run", "breakpoint 1 at $8030"},
        {"regs", "PC=$8030"},
        {"cond 1 [counter] == 2", "if [counter] == 2"},
        {"run", "breakpoint 1 at $8030"},
        {"print [counter]", "2  $02  %00000010"},
        {"print work", "32834  $8042  work"},
        {"disable 1", ", off"},
        {"enable 1", "hits"},
        {"delete 1", "removed 1"},
        {"break", "no breakpoints"},
        {"watch write $2300 value 4", "set 2: write $2300 value $04"},
        {"run 10", "watch 2: write of $04 at $2300"},
        {"delete all", "all breakpoints removed"},
        {"step", "PC=$"},
        {"step 3", "PC=$"},
        {"over", "PC=$"},
        {"out", "PC=$"},
        {"dis main 2", "main:\n  $8030  20"},
        {"dis", "> $"},
        {"mem $2300 16", "$2300:"},
        {"poke $2300 1 2", "$2301: $"},
        {"print {$2300}", "513  $0201"},
        {"history 2", "A="},
        {"dl", "display-list list at"},
        {"line 50", "line 50"},
        {"frame", "clock"},
        {"back", "back"},
        {"back frame", "back"},
        {"trace on " + dir + "prompt_trace.txt from pc == inner", "tracing to"},
        {"trace off", "trace off"},
        {"save " + dir + "prompt->state", "saved"},
        {"load " + dir + "prompt->state", "loaded"},
        {"break nmi", "nmi"},
        {"break irq", "irq"},
        {"break jam", "jam"},
        {"break dmaout", "dmaout"},
        {"break work_loop..inner hits 3", "$8044-$804B (work_loop) from hit 3"},
        {"watch dma empty_dl", "dma $8094 (empty_dl)"},
        {"watch read $2301", "read $2301"},
        {"watch access $2300..$2301 if a > 1", "access $2300-$2301 if a > 1"},
    };
    for (const Case& c : session) {
        const std::string reply = say(c.line);
        // failed() reports whether the last command was refused; no line in this session may be.
        EXPECT_FALSE(prompt->failed()) << c.line << "\n" << reply;
        EXPECT_TRUE(contains(reply, c.reply)) << c.line << "\n" << reply;
    }
}

// Bad input gets a message and changes nothing: not the machine, not the breakpoints.
TEST_F(PromptTest, BadInputChangesNothing) {
    const std::string dir = ::testing::TempDir();
    const std::string malformed = dir + "malformed.lbl";
    // The second line is not a label line, so loading this file must fail and leave fine
    // undefined.
    std::ofstream(malformed) << "al 008000 .fine\nthis is not a label line\n";
    say("break main");
    // The machine bytes and the breakpoint list are taken after break main, so every refused
    // command can be compared against them at the end.
    const std::vector<u8> machine = machineBytes(*console);
    const std::string before = say("list");
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"frobnicate", "unknown command \"frobnicate\""},
        {"break foo+", "unknown name 'foo'"},
        {"break main +", "ends too soon"},
        {"break $10000", "outside $0000-$FFFF"},
        {"break inner..main", "ends before it starts"},
        {"break nmi $10", "takes no address"},
        {"break main if", "condition"},
        {"break main if a ==", "condition"},
        {"break main hits 0", "hits must be 1 or more"},
        {"break if 1", "needs an address"},
        {"watch $2300", "watch takes read"},
        {"watch write", "one address or range"},
        {"break main + 1 2", "unexpected '2'"},
        {"watch dma $2300 value 3", "value applies"},
        {"watch write $2300 value 300", "must be a byte"},
        {"break main from 1", "belong to trace"},
        {"cond 99 1", "no breakpoint 99"},
        {"cond 1 a +", "condition"},
        {"cond", "takes a breakpoint number"},
        {"delete 99", "no breakpoint 99"},
        {"delete", "takes a breakpoint number"},
        {"enable 7", "no breakpoint 7"},
        {"step 0", "1 or more"},
        {"step nowhere", "unknown name"},
        {"step if 1", "takes no if"},
        {"over 2", "takes no arguments"},
        {"mem", "mem takes an address"},
        {"mem $10 0", "length must be"},
        {"dis 1 2 3", "takes an address and a length"},
        {"poke $10", "at least one value"},
        {"poke $10 256", "256 is not a byte"},
        {"poke $10 1 x+", "ends too soon"},
        {"print", "missing"},
        {"print 1 +", "ends too soon"},
        {"line", "takes the line number"},
        {"line 999", "no frame has line 999"},
        {"back", "no earlier state"},
        {"back x", "back takes nothing"},
        {"trace", "trace on FILE"},
        {"trace on", "trace on FILE"},
        {"trace off", "no trace is running"},
        {"trace on /nonexistent/trace.txt", "cannot create"},
        {"trace on " + dir + "t.txt from", "from"},
        {"save", "takes a file name"},
        {"load /nonexistent/state", "cannot load"},
        {"labels /nonexistent/labels.lbl", "cannot be opened"},
        {"labels " + malformed, "malformed.lbl:2: expected \"al ADDRESS .name\""},
        {"regs x", "takes no arguments"},
        {"help frobnicate", "unknown command"},
    };
    for (const Case& c : cases) {
        const std::string reply = say(c.line);
        EXPECT_TRUE(prompt->failed()) << c.line;
        // rfind starting at position 0 can only match at the start, so each reply must begin with
        // "error: ".
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << c.line << "\n" << reply;
        EXPECT_TRUE(contains(reply, c.message)) << c.line << "\n" << reply;
    }
    EXPECT_EQ(say("list"), before);
    EXPECT_FALSE(debugger->getSymbols().find("fine").has_value());
    // A refused label file adds none of its lines, not even the valid first one.
    EXPECT_TRUE(machineBytes(*console) == machine);
}

TEST_F(PromptTest, CompletesCommandsAndLabels) {
    using V = std::vector<std::string>;
    EXPECT_EQ(prompt->complete("br"), V{"break"});
    EXPECT_EQ(prompt->complete("d"), (V{"delete", "dis", "disable", "dl"}));
    EXPECT_EQ(prompt->complete("break ma"), V{"main"});
    // Completion keeps the text typed before the name, so the bracket stays on each match.
    EXPECT_EQ(prompt->complete("print [wo"), (V{"[work", "[work_loop"}));
    EXPECT_EQ(prompt->complete("break main if cou"), V{"counter"});
    EXPECT_EQ(prompt->complete("watch wr"), V{"write"});
    EXPECT_TRUE(prompt->complete("frobnicate ").size() > 10); // every name
    // No command starts with zz, so nothing is offered.
    EXPECT_TRUE(prompt->complete("zz").empty());
}
