// Child processes, exit codes, flushing at exit and the program's arguments.
#include <gtest/gtest.h>

#include <string>

#include "child_pipe.h"
#include "rt_process.h"
#include "rt_stdlib.h"

namespace {

TEST(RtProcess, SpawnWaitGivesExitCode) {
    for (int code : {0, 3, 7, 42}) {
        int64_t child = vyr_process_spawn(child_command("exit " + std::to_string(code)).c_str());
        ASSERT_GT(child, 0) << code;
        EXPECT_EQ(vyr_process_wait(child), code);
        // The handle is released by the wait; a second wait is refused.
        EXPECT_EQ(vyr_process_wait(child), -1);
    }
}

TEST(RtProcess, ProcessRunWaitsForTheCommand) {
    rt_string_t cmd = rt_string_from(child_command("exit 5").c_str());
    EXPECT_EQ(rt_process_run(cmd), 5);
    rt_string_release(&cmd);
}

TEST(RtProcess, HandlesNotStartedHereAreRefused) {
    // -1, 0 and 1 would address every process, the process group and init with kill().
    for (int64_t handle : {(int64_t)-1, (int64_t)0, (int64_t)1, (int64_t)-12345, (int64_t)999999}) {
        EXPECT_EQ(vyr_process_kill(handle), -1) << handle;
        EXPECT_EQ(vyr_process_wait(handle), -1) << handle;
    }
}

TEST(RtProcess, KillEndsAChild) {
    int64_t child = vyr_process_spawn(child_command("sleep").c_str());
    ASSERT_GT(child, 0);
    EXPECT_EQ(vyr_process_kill(child), 0);
    int64_t code = vyr_process_wait(child);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_EQ(vyr_process_kill(child), -1);  // waited for: no longer ours
}

TEST(RtProcess, OverlongOrMissingCommandFailsWithoutRunning) {
    EXPECT_EQ(vyr_process_spawn(nullptr), -1);
    std::string longest = child_command("exit 0");
    longest += std::string(VYR_COMMAND_MAX - longest.size(), ' ');
    int64_t child = vyr_process_spawn(longest.c_str());
    ASSERT_GT(child, 0);
    EXPECT_EQ(vyr_process_wait(child), 0);
    // One byte more would have been cut; it is refused instead.
    std::string too_long = child_command("exit 0") + std::string(VYR_COMMAND_MAX, ' ');
    EXPECT_EQ(vyr_process_spawn(too_long.c_str()), -1);
}

TEST(RtProcess, ExitFlushesPipedOutput) {
    std::string out;
    EXPECT_EQ(run_child_reading("print-exit", &out), 7);
    std::string nl = "\n";
#ifdef _WIN32
    nl = "\r\n";  // the child's standard output is in text mode
#endif
    EXPECT_EQ(out, "printed before exitprinted before exit" + nl + "42");
}

TEST(RtProcess, ChildSeesItsArguments) {
    std::string out;
    ASSERT_EQ(run_child_reading("args x y-z", &out), 0);
    // Count 4, "" for index -1, the program name, the three arguments, "" for index 4.
    EXPECT_EQ(out.substr(0, 4), "4[][");
    EXPECT_NE(out.find("rt_child"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 16), "[args][x][y-z][]");
}

TEST(RtProcess, TestProgramArgumentsAreCaptured) {
    EXPECT_GE(vyr_get_argc(), 1);
    EXPECT_STRNE(vyr_get_argv(0), "");
    EXPECT_STREQ(vyr_get_argv(-1), "");
    EXPECT_STREQ(vyr_get_argv(vyr_get_argc()), "");
    VyrVec args = rt_env_args();
    EXPECT_EQ(args.len, (uint64_t)vyr_get_argc());
    for (uint64_t i = 0; i < args.len; i++) rt_string_release((rt_string_t*)rt_vec_get(&args, i));
    free(args.data);
}

}  // namespace
