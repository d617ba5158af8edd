// The native build end to end with a recording stand-in gcc first on PATH:
// the test-only driver calls build_native_executable as the toolchain does,
// from a distribution tree of its own (bin/ beside lib/libvyrrt.a).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/process.h"

namespace vyr::driver {
namespace {
namespace fs = std::filesystem;

// Reads in binary mode so that "\r\n" endings come back as they are; the merge checks compare
// exact bytes. A file that cannot be opened gives an empty string, so a missing file shows up as a
// failed comparison in the caller, not as an error here.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bare name such as "bad.c" has no parent path, so the directory step is skipped and the file
// lands in the current directory, which SetUp makes work_. The stream is a temporary: it is
// flushed and closed when the statement ends, before a child process reads the file.
void write(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

class NativeBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep test processes that run at the same time apart.
        tree_ = fs::temp_directory_path() /
                ("vyr-native-e2e-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(tree_);
        dist_ = tree_ / "dist";
        work_ = tree_ / "work";
        fs::create_directories(dist_ / "bin");
        fs::create_directories(work_ / ".vyr_cache");
        write(dist_ / "lib" / "libvyrrt.a", "");
        // The tools are copied, not run in place, because the tests expect the include and archive
        // paths given to gcc to lie under dist_.
        fs::copy_file(VYR_NATIVE_BUILD_DRIVER, dist_ / "bin" / "native_build_driver");
        fs::copy_file(VYR_TOOLCHAIN, dist_ / "bin" / "vyr");
        // The "\r\n" endings here, against "\n" in the module, let a test see that merging
        // normalises them while hello.c keeps its own.
        write(work_ / "hello.c", "#include <stdio.h>\r\n#include \"rt.h\"\r\nint main(void);\r\n");
        write(work_ / ".vyr_cache" / "geo_point.c", "#include \"rt.h\"\nint geo;\n");
        saved_directory_ = fs::current_path();
        fs::current_path(work_);
        setenv("FAKE_GCC_LOG", (tree_ / "gcc.log").c_str(), 1);
        setenv("FAKE_GCC_STUB", VYR_TEST_CHILD, 1);
        // TearDown leaves the environment alone, so values set by an earlier test in the same
        // process have to be cleared here.
        for (const char* name : {"FAKE_GCC_EXIT", "FAKE_GCC_STDERR", "FAKE_GCC_SUFFIX",
                                 "STUB_STDOUT", "STUB_STDERR", "STUB_EXIT", "STUB_BYTES"}) {
            unsetenv(name);
        }
        gcc_path_ = fs::path(VYR_FAKE_GCC).parent_path().string() + ":" + getenv("PATH");
    }
    void TearDown() override {
        // The process leaves work_ before the tree that holds it is deleted.
        fs::current_path(saved_directory_);
        fs::remove_all(tree_);
    }

    // Runs the driver: BASE INPUT RUN C-FILES..., with PATH = path_value.
    ProcessResult build(std::vector<std::string> arguments, const std::string& path_value,
                        const char* tool = "native_build_driver") {
        ProcessSpec spec;
        spec.program = (dist_ / "bin" / tool).string();
        spec.arguments = std::move(arguments);
        // PATH changes for the child alone, so this process keeps its own and a later test can
        // still pass the real one.
        spec.environment_change = EnvironmentChange{"PATH", path_value};
        return run_process(spec);
    }
    ProcessResult build(std::vector<std::string> arguments) {
        return build(std::move(arguments), gcc_path_);
    }

    // gcc.log lies directly under tree_, apart from the files a build writes into work_.
    fs::path tree_, dist_, work_, saved_directory_;
    std::string gcc_path_;
};

TEST_F(NativeBuild, CompilesWithTheExactGccCommandLine) {
    ProcessResult result = build({"hello", "hello.vyr", "0", "hello.c", ".vyr_cache/geo_point.c"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.standard_output, "Compiled: hello\n");
    EXPECT_EQ(result.exit_code, 0);
    const std::string root = dist_.string();
    // The log holds the arguments in order and then gcc's PATH, so comparing the whole list also
    // catches an extra, missing or moved argument and a PATH that was altered on the way.
    std::vector<std::string> expected = {
        "-I.", "-I" + root, "-I" + root + "/runtime", "-I" + root + "/include",
        "-o",  "hello",     "hello.merged.c",         root + "/lib/libvyrrt.a",
        "-lm", "-lpthread", "PATH=" + gcc_path_};
    EXPECT_EQ(lines(read(tree_ / "gcc.log")), expected);
    // Modules first, shared include lines once; the main C file stays as it was.
    EXPECT_EQ(read("hello.merged.c"),
              "#include \"rt.h\"\n#include <stdio.h>\nint geo;\nint main(void);\n");
    EXPECT_EQ(read("hello.c"), "#include <stdio.h>\r\n#include \"rt.h\"\r\nint main(void);\r\n");
}

TEST_F(NativeBuild, RunRelaysTrimmedOutputAndPassesTheExitCodeOn) {
    struct Case {
        const char *out, *err, *exit;
        std::string expected_out, expected_err;
        int expected_exit;
    };
    // Trailing blanks and newlines are cut and one newline is put back, so "careful \t\n" becomes
    // "careful\n". Empty output stays empty, without a blank line. The byte FF is not valid UTF-8
    // and comes out as U+FFFD, the bytes EF BF BD.
    const std::vector<Case> cases = {
        {"Hello\n\n\n", "careful \t\n", "3", "Compiled: hello\nHello\n", "careful\n", 3},
        {"", "", "0", "Compiled: hello\n", "", 0},
        {"\xFF ok\n", nullptr, "0", "Compiled: hello\n\xEF\xBF\xBD ok\n", "", 0},
    };
    for (const Case& c : cases) {
        // The environment outlives a turn of the loop, so all three variables are set or cleared
        // again; a null err stands for an unset variable.
        setenv("STUB_STDOUT", c.out, 1);
        if (c.err != nullptr)
            setenv("STUB_STDERR", c.err, 1);
        else
            unsetenv("STUB_STDERR");
        setenv("STUB_EXIT", c.exit, 1);
        ProcessResult result = build({"hello", "hello.vyr", "1", "hello.c"});
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.standard_output, c.expected_out);
        EXPECT_EQ(result.standard_error, c.expected_err);
        EXPECT_EQ(result.exit_code, c.expected_exit);
    }
}

TEST_F(NativeBuild, BuildNeverRunsTheProgram) {
    // If the program ran, "ran" would follow the "Compiled" line.
    setenv("STUB_STDOUT", "ran", 1);
    ProcessResult result = build({"hello", "hello.vyr", "0", "hello.c"});
    EXPECT_EQ(result.standard_output, "Compiled: hello\n");
    EXPECT_EQ(result.exit_code, 0);
}

TEST_F(NativeBuild, LargeOutputIsRelayedCompletely) {
    // The program writes to both streams in turn, far more than a pipe holds, so reading one to
    // its end before the other would leave both processes waiting. It writes no newline; the one
    // expected at the end of each stream comes from the relay.
    const size_t size = 10 * 1024 * 1024;
    setenv("STUB_BYTES", std::to_string(size).c_str(), 1);
    ProcessResult result = build({"hello", "hello.vyr", "1", "hello.c"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "Compiled: hello\n" + std::string(size, 'x') + "\n");
    EXPECT_EQ(result.standard_error, std::string(size, 'x') + "\n");
}

TEST_F(NativeBuild, GccFailureShowsItsErrorText) {
    // RUN is 1 here, yet standard output must stay empty: a failed compilation prints no
    // "Compiled" line and starts no program.
    setenv("FAKE_GCC_EXIT", "1", 1);
    setenv("FAKE_GCC_STDERR", "hello.merged.c:3: error: boom\n", 1);
    ProcessResult result = build({"hello", "hello.vyr", "1", "hello.c"});
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error,
              "C compilation failed:\nhello.merged.c:3: error: boom\n\n"
              "This is a fault of vyr, not of the program: GCC rejected the C that vyr wrote "
              "for it.\n");
    EXPECT_EQ(result.exit_code, 1);
}

TEST_F(NativeBuild, MissingGccEndsWith101) {
    fs::create_directories(tree_ / "empty");
    ProcessResult result =
        build({"hello", "hello.vyr", "0", "hello.c"}, (tree_ / "empty").string());
    EXPECT_EQ(result.standard_output, "");
    // A search with rfind from position 0 can match only at the start, so this tests the prefix.
    // The text after it is the reason for the failure and is left open.
    EXPECT_EQ(result.standard_error.rfind("Failed to run gcc - is MinGW GCC installed?: ", 0), 0u)
        << result.standard_error;
    EXPECT_EQ(result.exit_code, 101);
}

TEST_F(NativeBuild, UnreadableCFileEndsWith1) {
    write("bad.c", "int \xFF;\n");
    struct Case {
        std::string file, message;
    };
    for (const Case& c : std::vector<Case>{
             {"missing.c", "Could not read missing.c: No such file or directory\n"},
             {"bad.c", "Could not read bad.c: stream did not contain valid UTF-8\n"}}) {
        ProcessResult result = build({"hello", "hello.vyr", "0", "hello.c", c.file});
        EXPECT_EQ(result.standard_error, c.message);
        EXPECT_EQ(result.exit_code, 1);
        // SetUp made a fresh tree, so a missing log means that gcc was not started: the C files
        // are read and checked first.
        EXPECT_FALSE(fs::exists(tree_ / "gcc.log"));
    }
}

TEST_F(NativeBuild, SourceWithoutVyrEndingIsNotOverwritten) {
    write("prog", "fn main() {}\n");
    write("prog.c", "int main(void) { return 0; }\n");
    // BASE equals INPUT because there is no ending to strip. Linking to "prog" would replace the
    // source, so the program goes to "prog.out".
    ProcessResult result = build({"prog", "prog", "0", "prog.c"});
    EXPECT_EQ(result.standard_output, "Compiled: prog.out\n");
    EXPECT_EQ(read("prog"), "fn main() {}\n");
    EXPECT_TRUE(fs::exists("prog.out"));
}

// The same road through the toolchain itself, from a source file. The
// fixture's hello.c is hand-written for the driver's cases; the toolchain
// would refuse to replace it, so the toolchain's cases start without it.
TEST_F(NativeBuild, ToolchainBuildsAndRunsThroughTheStandInGcc) {
    fs::remove("hello.c");
    write("hello.vyr", "fn main() {\n    println(\"hi\")\n}\n");
    ProcessResult result = build({"build", "hello.vyr"}, gcc_path_, "vyr");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.standard_output, "Compiled: hello\n") << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
    const std::string root = dist_.string();
    std::vector<std::string> expected = {
        "-I.", "-I" + root, "-I" + root + "/runtime", "-I" + root + "/include",
        "-o",  "hello",     "hello.merged.c",         root + "/lib/libvyrrt.a",
        "-lm", "-lpthread", "PATH=" + gcc_path_};
    // The same list as for the driver: both ways in must end in one gcc command line.
    EXPECT_EQ(lines(read(tree_ / "gcc.log")), expected);

    setenv("STUB_STDOUT", "hi\n", 1);
    setenv("STUB_EXIT", "3", 1);
    result = build({"run", "hello.vyr"}, gcc_path_, "vyr");
    EXPECT_EQ(result.standard_output, "Compiled: hello\nhi\n") << result.standard_error;
    EXPECT_EQ(result.exit_code, 3);
}

// A second build that hits the project cache merges the same files again:
// the main C file still holds the main program alone, so every definition
// reaches GCC once.
TEST_F(NativeBuild, CacheHitMergesEachDefinitionOnce) {
    write("shift.vyr", "fn offset() -> Int {\n    1\n}\n");
    write("main.vyr", "import shift\n\nfn main() {\n    println(offset())\n}\n");
    ProcessResult first = build({"build", "main.vyr"}, gcc_path_, "vyr");
    ASSERT_EQ(first.exit_code, 0) << first.standard_error;
    // The module's C file in the cache is the sign that the build took the road this test is
    // about; without it there is nothing to compare.
    if (!fs::exists(".vyr_cache/shift.c")) GTEST_SKIP() << "the project road is not in use";
    const std::string main_c = read("main.c"), merged = read("main.merged.c");
    ProcessResult second = build({"build", "main.vyr"}, gcc_path_, "vyr");
    ASSERT_EQ(second.exit_code, 0) << second.standard_error;
    EXPECT_EQ(read("main.c"), main_c);
    EXPECT_EQ(read("main.merged.c"), merged);
}

// Without a runtime archive the runtime is compiled from its sources: the
// named table and the runtime's further files, with the real GCC.
TEST_F(NativeBuild, RuntimeSourcesAloneBuildAWorkingProgram) {
    // With the archive gone the build has to fall back on the sources copied into dist_ below.
    fs::remove_all(dist_ / "lib");
    fs::copy(fs::path(VYR_SOURCE_DIR) / "runtime", dist_ / "runtime", fs::copy_options::recursive);
    fs::remove("hello.c");
    write("hello.vyr", "fn main() {\n    println(\"from sources\")\n}\n");
    ProcessResult result = build({"run", "hello.vyr"}, getenv("PATH"), "vyr");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.standard_output, "Compiled: hello\nfrom sources\n") << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace vyr::driver
