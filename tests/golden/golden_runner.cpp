// The golden-file runner. Every <case>.vyr under tests/golden/<area>/ is one
// test: the area's command runs on it, and its standard output, standard
// error and exit code are compared with the files beside it:
//   <case>.out   standard output, byte for byte (required)
//   <case>.err   standard error, byte for byte, ANSI escapes kept (optional)
//   <case>.exit  the exit code (optional; otherwise 1 for fail_* cases, else 0)
// With VYR_UPDATE_GOLDEN=1 the .out file (and the .err file, when it exists or
// the command wrote to standard error) is rewritten instead of compared; the
// exit code is still checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
using vyr::test::write_file;

namespace {

// Where the command of an area runs. In both cases `{input}` is the case
// file's name relative to the working directory, so no absolute path reaches
// the output.
enum class WorkDir {
    CaseDir,       // the folder holding the case
    FreshTempDir,  // a new empty directory holding a copy of the case file
};

// How the case reaches the command in a fresh directory.
enum class Input {
    Copy,       // a copy of the case file
    NamedPipe,  // a named pipe with the case file's name, which nothing writes to
};

struct Area {
    const char* name;
    std::vector<std::string> command;  // `{bin}` = <build>/bin, `{input}` = the case file
    WorkDir work_dir;
    Input input = Input::Copy;
};

// One row per area; a new area is a new row.
const Area areas[] = {
    {"lexer", {"{bin}/vyr-dump", "tokens", "{input}"}, WorkDir::CaseDir},
    {"parse", {"{bin}/vyr-dump", "ast", "{input}"}, WorkDir::CaseDir},
    {"typecheck", {"{bin}/vyr", "build", "{input}"}, WorkDir::FreshTempDir},
    {"codegen", {"{bin}/vyr-dump", "c", "{input}"}, WorkDir::CaseDir},
    {"lint", {"{bin}/vyr-dump", "lint", "{input}"}, WorkDir::CaseDir},
    {"driver", {"{bin}/vyr", "build", "{input}"}, WorkDir::FreshTempDir},
    // The C files of a program and its modules (<case>.modules/, copied
    // beside the case): the C names each module's items get.
    {"project", {"{bin}/vyr-dump", "project", "{input}"}, WorkDir::FreshTempDir},
    // A source that is no regular file must be refused, not read until it
    // ends (a device) or waited on for ever (a pipe).
    {"pipe_source", {"{bin}/vyr", "build", "{input}"}, WorkDir::FreshTempDir, Input::NamedPipe},
};

struct Case {
    const Area* area;
    fs::path input;  // <case>.vyr
    std::string name;
};

const Area* find_area(const std::string& name) {
    for (const auto& area : areas) {
        if (name == area.name) return &area;
    }
    return nullptr;
}

// A GoogleTest name: letters, digits and underscores only.
std::string test_name(const std::string& area, const fs::path& relative) {
    std::string name = area + "_" + relative.string();
    name.erase(name.size() - relative.extension().string().size());
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::vector<Case> discover_cases() {
    std::vector<Case> cases;
    const fs::path root = fs::path(VYR_SOURCE_DIR) / "tests" / "golden";
    for (const auto& area : areas) {
        const fs::path dir = root / area.name;
        if (!fs::is_directory(dir)) continue;
        for (auto entry = fs::recursive_directory_iterator(dir);
             entry != fs::recursive_directory_iterator(); ++entry) {
            // A case's modules are files of that case, not cases.
            if (entry->is_directory() && entry->path().extension() == ".modules") {
                entry.disable_recursion_pending();
                continue;
            }
            if (!entry->is_regular_file() || entry->path().extension() != ".vyr") continue;
            cases.push_back(
                {&area, entry->path(), test_name(area.name, fs::relative(entry->path(), dir))});
        }
    }
    // A fixed order, whatever order the directory listing gives.
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

int expected_exit_code(const Case& c) {
    fs::path exit_file = fs::path(c.input).replace_extension(".exit");
    if (fs::exists(exit_file)) return std::atoi(read_file(exit_file).c_str());
    return c.input.filename().string().rfind("fail_", 0) == 0 ? 1 : 0;
}

bool update_mode() {
    const char* value = std::getenv("VYR_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// A scratch directory that is removed when the test ends.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "vyr-golden-XXXXXX").string();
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

// A folder under tests/golden/ without a row in `areas` would be skipped
// silently; every folder must name an area.
TEST(GoldenAreas, EveryFolderHasACommand) {
    const fs::path root = fs::path(VYR_SOURCE_DIR) / "tests" / "golden";
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(find_area(entry.path().filename().string()), nullptr)
            << "tests/golden/" << entry.path().filename().string()
            << "/ has no row in the runner's area table";
    }
}

class GoldenTest : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenTest, Matches) {
    const Case& c = GetParam();
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty()) << "cannot create a scratch directory";
    fs::path cwd = c.input.parent_path();
    if (c.area->work_dir == WorkDir::FreshTempDir) {
        cwd = scratch.path / "work";
        fs::create_directory(cwd);
        if (c.area->input == Input::NamedPipe) {
            ASSERT_EQ(mkfifo((cwd / c.input.filename()).c_str(), 0600), 0);
        } else {
            fs::copy_file(c.input, cwd / c.input.filename());
        }
        const fs::path modules = fs::path(c.input).replace_extension(".modules");
        if (fs::is_directory(modules)) fs::copy(modules, cwd, fs::copy_options::recursive);
    }
    std::vector<std::string> args;
    for (const auto& part : c.area->command) {
        args.push_back(replace_all(replace_all(part, "{bin}", VYR_BINARY_DIR "/bin"), "{input}",
                                   c.input.filename().string()));
    }
    RunResult result = run(args, cwd, scratch.path);

    const fs::path out_file = fs::path(c.input).replace_extension(".out");
    const fs::path err_file = fs::path(c.input).replace_extension(".err");
    if (update_mode()) {
        write_file(out_file, result.out);
        if (fs::exists(err_file) || !result.err.empty()) write_file(err_file, result.err);
    } else {
        ASSERT_TRUE(fs::exists(out_file))
            << out_file << " is missing; VYR_UPDATE_GOLDEN=1 writes it";
        EXPECT_EQ(result.out, read_file(out_file)) << "standard output of " << c.input;
        if (fs::exists(err_file)) {
            EXPECT_EQ(result.err, read_file(err_file)) << "standard error of " << c.input;
        }
    }
    EXPECT_EQ(result.exit_code, expected_exit_code(c))
        << "exit code of " << c.input << "\nstandard error:\n"
        << result.err;
}

// Every expected C file of the codegen area is C that GCC accepts, also with
// the checks newer GCC releases make errors by default.
TEST(GoldenCodegen, EveryExpectedCFileCompiles) {
    const fs::path dir = fs::path(VYR_SOURCE_DIR) / "tests" / "golden" / "codegen";
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".out" && path.filename().string().rfind("fail_", 0) != 0) {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const fs::path c_file = scratch.path / fs::path(file).replace_extension(".c").filename();
        fs::copy_file(file, c_file, fs::copy_options::overwrite_existing);
        RunResult result =
            run({"/usr/bin/env", "gcc", "-std=gnu11", "-c", "-o", (scratch.path / "out.o").string(),
                 "-I", VYR_BINARY_DIR, "-Wall", "-Werror=implicit-function-declaration",
                 "-Werror=int-conversion", "-Werror=incompatible-pointer-types",
                 "-Werror=return-type", c_file.string()},
                scratch.path, scratch.path);
        EXPECT_EQ(result.exit_code, 0) << file << " does not compile:\n" << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenTest, ::testing::ValuesIn(discover_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

}  // namespace
