// The end-to-end runner. Every <case>.vyr in tests/e2e/ is one test: it is
// copied into a fresh directory and run there with `vyr run <case>.vyr`, and
// what vyr prints is compared with the files beside it:
//   <case>.stdout  the program's relayed standard output (required); vyr's
//                  own "Compiled: ..." line before it is checked and removed
//   <case>.stderr  standard error, byte for byte (optional)
//   <case>.exit    the exit code (optional; otherwise 0)
//   <case>.runs    how many times to run in the same directory (optional;
//                  otherwise 1); every run must give the same result, so a
//                  second run goes through the build cache
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
    fs::path input;  // <case>.vyr
    std::string name;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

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

struct RunResult {
    std::string out;
    std::string err;
    int exit_code = -1;
};

// Runs argv in `cwd` with standard input empty and both output streams
// captured in files under `scratch`. A command killed by a signal reports
// 128 + the signal number.
RunResult run(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& scratch) {
    const fs::path out_path = scratch / "stdout", err_path = scratch / "stderr";
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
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
std::string program_output(const std::string& out, const std::string& label) {
    const std::string prefix = "Compiled: ";
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << label << ": vyr printed no \"Compiled:\" line";
    const std::size_t end = out.find('\n');
    return out.rfind(prefix, 0) == 0 && end != std::string::npos ? out.substr(end + 1) : out;
}

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, RunsAsExpected) {
    const Case& c = GetParam();
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty()) << "cannot create a scratch directory";
    const fs::path work = scratch.path / "work";
    fs::create_directory(work);
    fs::copy_file(c.input, work / c.input.filename());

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
        EXPECT_EQ(program_output(result.out, label), read_file(stdout_file)) << label;
        if (fs::exists(stderr_file)) {
            EXPECT_EQ(result.err, read_file(stderr_file)) << "standard error of " << label;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, EndToEnd, ::testing::ValuesIn(discover_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
