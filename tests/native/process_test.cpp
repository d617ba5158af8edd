// The child-process layer against a real child program: exit codes, argument
// quoting, the environment change, empty standard input, large output on both
// streams at once, and programs that cannot be started.
#include "driver/process.h"

#include <gtest/gtest.h>

#include "driver/native_build.h"

namespace vyr::driver {
namespace {

// Asks the driver at run time which platform it was built for, so the tests follow the same choice
// as the code they check.
bool on_windows() {
    return host_native_platform().executable_suffix == ".exe";
}

// Under Wine the Linux root is drive Z:.
std::string child_path() {
    return (on_windows() ? "Z:" : "") + std::string(VYR_TEST_CHILD);
}

// Without a change the child gets this process's environment as it is.
ProcessResult run_child(std::vector<std::string> arguments,
                        std::optional<EnvironmentChange> change = std::nullopt) {
    ProcessSpec spec;
    spec.program = child_path();
    spec.arguments = std::move(arguments);
    spec.environment_change = std::move(change);
    return run_process(spec);
}

TEST(RunProcess, ExitCodeIsPassedOn) {
    // 255 is the largest code that a POSIX exit status can hold, since only the low eight bits
    // reach the parent.
    for (int code : {0, 1, 3, 101, 255}) {
        ProcessResult result = run_child({"exit", std::to_string(code)});
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.exit_code, code);
    }
}

TEST(RunProcess, ArgumentsArriveUnchanged) {
    // Windows hands a program one command line, which it splits itself, so these are the hard
    // cases for quoting: an empty argument, blanks, inner quotes, and backslashes before a quote
    // or at the end, where they could escape the closing quote.
    const std::vector<std::string> arguments = {
        "plain",   "with space", "",   "quote\"inside",      "trailing\\", "back\\\\\"quote",
        "a\\b\\c", "tab\there",  "-o", "\\\\server\\share\\"};
    ProcessResult result = run_child([&] {
        std::vector<std::string> all = {"args"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }());
    ASSERT_TRUE(result.started) << result.error;
    std::string expected;
    for (const std::string& argument : arguments) expected += "[" + argument + "]\n";
    // On Windows the child's text output ends lines with "\r\n". No argument contains '\r', so
    // removing it loses nothing.
    std::erase(result.standard_output, '\r');
    EXPECT_EQ(result.standard_output, expected);
}

TEST(RunProcess, OneVariableIsChanged) {
    ProcessResult result = run_child({"env", "VYR_PROCESS_TEST"},
                                     EnvironmentChange{"VYR_PROCESS_TEST", "set; by test"});
    ASSERT_TRUE(result.started) << result.error;
    std::erase(result.standard_output, '\r');
    EXPECT_EQ(result.standard_output, "set; by test\n");
    // The second run asks for no change: the variable must have been set for the first child only,
    // not in this process.
    result = run_child({"env", "VYR_PROCESS_TEST"});
    std::erase(result.standard_output, '\r');
    EXPECT_EQ(result.standard_output, "(unset)\n");
}

TEST(RunProcess, WindowsReplacesAVariableWhateverItsCase) {
    if (!on_windows()) GTEST_SKIP() << "variable names are case-sensitive here";
    // Windows treats "path" and "PATH" as one name, so the new value has to replace the old entry,
    // not stand beside it. The child still starts because its full path is given.
    ProcessResult result = run_child({"env", "PATH"}, EnvironmentChange{"path", "C:\\only"});
    ASSERT_TRUE(result.started) << result.error;
    std::erase(result.standard_output, '\r');
    EXPECT_EQ(result.standard_output, "C:\\only\n");
}

TEST(RunProcess, StandardInputIsEmpty) {
    // The child counts bytes until end of file, so with a terminal as its input it would wait
    // instead of printing 0.
    ProcessResult result = run_child({"stdin"});
    ASSERT_TRUE(result.started) << result.error;
    std::erase(result.standard_output, '\r');
    EXPECT_EQ(result.standard_output, "0\n");
}

TEST(RunProcess, LargeOutputOnBothStreamsIsCapturedCompletely) {
    const size_t size = 10 * 1024 * 1024;
    // The child alternates chunks of 1000 bytes between the streams. A parent that drained one
    // stream first would block once the other pipe was full.
    ProcessResult result = run_child({"bytes", std::to_string(size)});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output.size(), size);
    EXPECT_EQ(result.standard_error.size(), size);
    EXPECT_EQ(result.standard_output.find_first_not_of('o'), std::string::npos);
}

TEST(RunProcess, DeathBySignalGives128PlusTheSignal) {
    if (on_windows()) GTEST_SKIP() << "no signals on Windows";
    // The result follows the shell's convention: signal 9 gives 137 and signal 15 gives 143.
    for (int signal : {9, 15}) {
        ProcessResult result = run_child({"signal", std::to_string(signal)});
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.exit_code, 128 + signal);
    }
}

TEST(RunProcess, MissingProgramsAreNotStarted) {
    // The two ways to name a program fail separately: a full path to no file, and a bare name
    // looked up on PATH.
    ProcessSpec by_path;
    by_path.program = child_path() + "-missing";
    ProcessSpec by_name;
    by_name.program = "vyr-no-such-program-anywhere";
    by_name.search_path = true;
    for (const ProcessSpec& spec : {by_path, by_name}) {
        ProcessResult result = run_process(spec);
        EXPECT_FALSE(result.started) << spec.program;
        EXPECT_FALSE(result.error.empty()) << spec.program;
    }
}

}  // namespace
}  // namespace vyr::driver
