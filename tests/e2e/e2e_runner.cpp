// The end-to-end runner. Every <case>.vyr in tests/e2e/ is one test: it is
// copied into a fresh directory and run there with `vyr run <case>.vyr`, and
// what vyr prints is compared with the files beside it:
//   <case>.stdout  the program's relayed standard output (required); vyr's
//                  own "Compiled: ..." line before it is checked and removed
//   <case>.stderr  standard error, byte for byte (optional)
//   <case>.exit    the exit code (optional; otherwise 0); a case whose build
//                  fails (no "Compiled: ..." line) expects a code other
//                  than 0, and its whole standard output is compared
//   <case>.runs    how many times to run in the same directory (optional;
//                  otherwise 1); every run must give the same result, so a
//                  second run goes through the build cache
//   <case>.peak_kb the most resident memory, in KiB, the built program may
//                  reach (optional); the program is run once more on its own
//                  to measure it
//   <case>.modules/ the modules the case imports (optional), copied beside
//                  it with their folders
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;
using vyr::test::read_file;
using vyr::test::run;
using vyr::test::RunResult;

namespace {

struct Case {
    fs::path input;  // <case>.vyr
    std::string name;
};

std::vector<Case> discover_cases() {
    std::vector<Case> cases;
    const fs::path dir = fs::path(VYR_SOURCE_DIR) / "tests" / "e2e";
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".vyr") continue;
        std::string name = entry.path().stem().string();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        cases.push_back({entry.path(), name});
    }
    // A fixed order, whatever order the directory listing gives.
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

// The number in the case's file of that extension, or `fallback`.
int number_beside(const Case& c, const char* extension, int fallback) {
    const fs::path file = fs::path(c.input).replace_extension(extension);
    return fs::exists(file) ? std::atoi(read_file(file).c_str()) : fallback;
}

// A scratch directory that is removed when the test ends.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "vyr-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Shown by GoogleTest when a case fails.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.input.string();
}

// Splits off vyr's "Compiled: <name>" line that precedes the relayed output.
// A build expected to fail prints no such line.
std::string program_output(const std::string& out, const std::string& label, bool may_fail) {
    const std::string prefix = "Compiled: ";
    if (may_fail && out.rfind(prefix, 0) != 0) return out;
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << label << ": vyr printed no \"Compiled:\" line";
    const std::size_t end = out.find('\n');
    return out.rfind(prefix, 0) == 0 && end != std::string::npos ? out.substr(end + 1) : out;
}

// The peak resident size in KiB of `program` run in `cwd` with its output
// discarded, or -1 when it cannot be run or fails.
long peak_resident_kb(const fs::path& program, const fs::path& cwd) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, RunsAsExpected) {
    const Case& c = GetParam();
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty()) << "cannot create a scratch directory";
    const fs::path work = scratch.path / "work";
    fs::create_directory(work);
    fs::copy_file(c.input, work / c.input.filename());
    const fs::path modules = fs::path(c.input).replace_extension(".modules");
    if (fs::is_directory(modules)) fs::copy(modules, work, fs::copy_options::recursive);

    const fs::path stdout_file = fs::path(c.input).replace_extension(".stdout");
    const fs::path stderr_file = fs::path(c.input).replace_extension(".stderr");
    ASSERT_TRUE(fs::exists(stdout_file)) << stdout_file << " is missing";
    const std::vector<std::string> args = {VYR_BINARY_DIR "/bin/vyr", "run",
                                           c.input.filename().string()};
    const int runs = number_beside(c, ".runs", 1);
    for (int i = 1; i <= runs; ++i) {
        const std::string label = c.input.filename().string() + " run " + std::to_string(i);
        RunResult result = run(args, work, scratch.path);
        EXPECT_EQ(result.exit_code, number_beside(c, ".exit", 0)) << label << "\nstandard error:\n"
                                                                  << result.err;
        EXPECT_EQ(program_output(result.out, label, number_beside(c, ".exit", 0) != 0),
                  read_file(stdout_file))
            << label;
        if (fs::exists(stderr_file)) {
            EXPECT_EQ(result.err, read_file(stderr_file)) << "standard error of " << label;
        }
    }
    if (const int limit = number_beside(c, ".peak_kb", 0); limit > 0) {
        const long peak = peak_resident_kb(work / c.input.stem(), work);
        EXPECT_GT(peak, 0) << "the built program could not be run again";
        EXPECT_LE(peak, limit) << "peak resident KiB of the built program";
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, EndToEnd, ::testing::ValuesIn(discover_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
