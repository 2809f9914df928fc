// The command processor's scripts: the quoting of both processors, and runs
// through the system's own, whose error output goes to a file.
#include "platform/command_script.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/platform.h"

namespace fs = std::filesystem;
using platform::CommandShell;

namespace {

// The whole file is read in binary mode, so line ends compare byte for byte. A file that cannot be
// opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandScript, EachProcessorQuotesWhatItCanAndNamesWhatItCannot) {
    using namespace std::string_literals;
    const struct {
        CommandShell shell;
        std::string text;
        std::string quoted;  // empty: refused
        const char* reason;
    } cases[] = {
        {CommandShell::PosixSh, "/tmp/o'brien/", "\"/tmp/o'brien/\"", ""},
        {CommandShell::PosixSh, "say \"hi\" $HOME `id` \\", "\"say \\\"hi\\\" \\$HOME \\`id\\` \\\\\"", ""},
        {CommandShell::PosixSh, "50% & more; (x) | y > z !", "\"50% & more; (x) | y > z !\"", ""},
        {CommandShell::PosixSh, "two\nlines", "\"two\nlines\"", ""},
        {CommandShell::PosixSh, "a\0b"s, "", "NUL"},
        {CommandShell::WindowsBatch, "C:\\o'brien\\Training\\", "\"C:\\o'brien\\Training\\\\\"", ""},
        {CommandShell::WindowsBatch, "50% & more ^ (x) | !y <z>", "\"50%% & more ^ (x) | !y <z>\"", ""},
        {CommandShell::WindowsBatch, "C:\\Program Files (x86)\\Cute Chess", "\"C:\\Program Files (x86)\\Cute Chess\"", ""},
        {CommandShell::WindowsBatch, "Fairy\" & del *", "", "double quote"},
        {CommandShell::WindowsBatch, "two\r\nlines", "", "line break"},
        {CommandShell::WindowsBatch, "a\0b"s, "", "NUL"},
    };
    // Refused texts are only checked for a reason naming the bad character. For example, in
    // PosixSh "$HOME" becomes "\$HOME" inside double quotes. In WindowsBatch "50%" becomes "50%%",
    // and a trailing backslash is doubled so it cannot escape the closing quote.
    for (const auto& c : cases) {
        std::string reason = platform::unquotableReason(c.text, c.shell);
        if (c.quoted.empty()) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
            continue;
        }
        EXPECT_EQ(reason, "") << c.text;
        EXPECT_EQ(platform::quotedArgument(c.text, c.shell), c.quoted) << c.text;
    }
    // cmd's own cd reads no backslash escapes: a trailing backslash stays single.
    EXPECT_EQ(platform::scriptChangeDirectory("C:\\50% off\\", CommandShell::WindowsBatch),
              "cd /d \"C:\\50%% off\\\"\nif errorlevel 1 exit /b 1");
    // "|| exit 1" stops the script when the cd fails, so later commands never run in the wrong
    // folder.
    EXPECT_EQ(platform::scriptChangeDirectory("/tmp/o'brien", CommandShell::PosixSh), "cd \"/tmp/o'brien\" || exit 1");
}

#ifndef _WIN32
class CommandScriptRun : public ::testing::Test {
protected:
    // Each test gets a folder named after itself under TEST_TMPDIR, or /tmp without it. The folder
    // is wiped before the test and again in TearDown.
    void SetUp() override {
        const char* base = std::getenv("TEST_TMPDIR");
        dir = fs::path(base ? base : "/tmp") /
              ("command-script-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Every call overwrites the same script.sh and hands script.err as the file for its error
    // output.
    platform::ScriptRun run(const std::string& text) {
        std::ofstream((dir / "script.sh").string()) << text;
        return platform::runCommandScript((dir / "script.sh").string(), (dir / "script.err").string());
    }
    fs::path dir;
};

// Each text names a folder that the script changes to and is handed to a
// program that writes it back: both arrive unchanged through the real shell.
TEST_F(CommandScriptRun, QuotedTextReachesTheProgramUnchanged) {
    for (const std::string text : {"o'brien", "say \"hi\"", "$HOME `id` back\\slash", "50% & more; (x) | y > z",
                                   "two\nlines", "trailing\\", "-n"}) {
        // Each text is also used as a folder name, so the cd's quoting is tested with the same
        // characters as printf's argument.
        fs::path folder = dir / text;
        fs::create_directories(folder);
        platform::ScriptRun done =
            run(platform::scriptChangeDirectory(folder.string()) + "\nprintf '%s' " +
                platform::quotedArgument(text) + " > out.txt");
        EXPECT_EQ(done.status, 0) << text << ": " << done.problem;
        // Finding out.txt in the folder proves the cd reached it. Its bytes prove printf got the
        // text unchanged.
        EXPECT_EQ(readFile(folder / "out.txt"), text);
    }
}

TEST_F(CommandScriptRun, ErrorOutputGoesToItsFileAndTheStatusIsTheScripts) {
    // The file is filled beforehand, and the expected text holds only this run's two lines, so a
    // run replaces what the file held.
    std::ofstream((dir / "script.err").string()) << "an earlier run's output\n";
    // "to the terminal" goes to standard output and not into the file. The status 4 is the exit of
    // the script's last command.
    platform::ScriptRun done = run("echo to the terminal; echo first >&2; sh -c 'echo second >&2; exit 4'");
    EXPECT_EQ(done.status, 4);
    EXPECT_EQ(done.problem, "");
    EXPECT_EQ(readFile(dir / "script.err"), "first\nsecond\n");

    // The shell kills itself with SIGTERM. A run ended by a signal gives status -1 and names the
    // signal in its problem text.
    done = run("kill -TERM $$");
    EXPECT_EQ(done.status, -1);
    EXPECT_NE(done.problem.find("signal 15"), std::string::npos) << done.problem;

    // The error file's folder does not exist, so the run fails with status -1 and names the file
    // that cannot be written.
    done = platform::runCommandScript((dir / "script.sh").string(), (dir / "no-such-folder" / "script.err").string());
    EXPECT_EQ(done.status, -1);
    EXPECT_NE(done.problem.find("script.err\" cannot be written"), std::string::npos) << done.problem;
}

// Whether the process is there and not a zombie that waits for its reaper.
bool processRuns(pid_t pid) {
    // A missing process gives no file and an empty text, so the check below returns false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter sits two characters after the last ')', since the command name in
    // parentheses can itself hold ')'. Z is a zombie and X is dead.
    size_t state = text.rfind(')');
    return state != std::string::npos && state + 2 < text.size() && text[state + 2] != 'Z' && text[state + 2] != 'X';
}

// The condition is polled every 20 ms. The result is false once the limit has passed without it
// coming true.
bool becomesTrue(const std::function<bool()>& condition, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program's end during a match or a trainer run: the script waits a
// minute, and what it started in the background ignores SIGTERM and would
// outlive it. A raised stop ends both within moments, and the run says it
// was stopped.
TEST_F(CommandScriptRun, ARaisedStopEndsTheScriptAndEverythingItStarted) {
    const fs::path pidFile = dir / "grandchild.pid";
    std::atomic<bool> stop{false};
    std::thread ender([&] {
        // The stop is raised once the grandchild has written its pid, that is, after it has set
        // its trap. After 20 seconds it is raised anyway, so the run is not left waiting out its
        // minute.
        becomesTrue([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; }, std::chrono::seconds(20));
        stop = true;
    });
    std::ofstream((dir / "script.sh").string())
        << "sh -c 'trap \"\" TERM; echo $$ > " << platform::quotedArgument(pidFile.string()) << "; sleep 60' &\n"
        << "sleep 60\n";
    auto start = std::chrono::steady_clock::now();
    platform::ScriptRun done =
        platform::runCommandScript((dir / "script.sh").string(), (dir / "script.err").string(), &stop);
    auto took = std::chrono::steady_clock::now() - start;
    ender.join();
    EXPECT_EQ(done.status, -1);
    EXPECT_EQ(done.problem, platform::ScriptRunStopped);
    // Thirty seconds is half the script's sleep, so passing here shows the sleep was cut short.
    EXPECT_LT(took, std::chrono::seconds(30)) << "the script's sleep of a minute ran on";
    pid_t grandchild = 0;
    // The pid is read only after the join, when the ender has seen the file filled.
    std::ifstream(pidFile.string()) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // The grandchild gets up to five seconds to go away after the run returns.
    EXPECT_TRUE(becomesTrue([&] { return !processRuns(grandchild); }, std::chrono::seconds(5)))
        << "the script's background process " << grandchild << " still runs";
}

// A stop that is there but never raised changes nothing; one raised before
// the run starts nothing.
TEST_F(CommandScriptRun, AStopNotRaisedLetsTheRunEndAndARaisedOneStartsNothing) {
    std::atomic<bool> stop{false};
    std::ofstream((dir / "script.sh").string()) << "echo ran > " << platform::quotedArgument((dir / "ran").string())
                                                << "\nexit 3\n";
    platform::ScriptRun done =
        platform::runCommandScript((dir / "script.sh").string(), (dir / "script.err").string(), &stop);
    EXPECT_EQ(done.status, 3) << done.problem;
    EXPECT_TRUE(fs::exists(dir / "ran"));

    fs::remove(dir / "ran");
    stop = true;
    // The stop is already raised, so the script never runs: "ran" stays absent, and the status is
    // -1 with the stopped problem text.
    done = platform::runCommandScript((dir / "script.sh").string(), (dir / "script.err").string(), &stop);
    EXPECT_EQ(done.status, -1);
    EXPECT_EQ(done.problem, platform::ScriptRunStopped);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}
#endif

}  // namespace
