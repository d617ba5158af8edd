// The profile counters' exit hook, seen from outside a child process: the file
// appears only when asked for at the first initialisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample_files.h"

namespace {

int run_child(const std::string& args) {
    std::string command = std::string(VYR_PGO_EXIT_CHILD) + " " + args;
    return std::system(command.c_str());
}

const char kWorkloadFile[] =
    "# Vyr PGO Profile Data v1\n# Functions: 1\n\n[function]\nname=vyr_benchmark_workload\n"
    "entry_count=1000\nnum_counters=8\ncounters=1000,920,80,850,108800,650,200,1000\n\n";

TEST(PgoExit, HookWritesTheFileOnlyWhenFirstAskedTo) {
    const std::string first = sample_temp_path("exit_first.profdata");
    const std::string second = sample_temp_path("exit_second.profdata");
    const struct {
        std::string args;
        bool first_written;
    } cases[] = {
        {first + " 1", true},
        {first + " 0", false},
        {first + " 0 " + second, false},  // the second init changes nothing
        {first + " 1 " + second, true},
    };
    for (const auto& c : cases) {
        std::remove(first.c_str());
        std::remove(second.c_str());
        // An earlier file is replaced, not appended to.
        if (c.first_written) {
            FILE* f = std::fopen(first.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("old content that is longer than nothing\n", f);
            std::fclose(f);
        }
        ASSERT_EQ(run_child(c.args), 0) << c.args;
        EXPECT_EQ(read_bytes(first), c.first_written ? as_text_file(kWorkloadFile) : "<missing>")
            << c.args;
        EXPECT_EQ(read_bytes(second), "<missing>") << c.args;
    }
    std::remove(first.c_str());
}

}  // namespace
