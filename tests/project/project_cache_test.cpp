// The build cache through the real toolchain: the files a first build leaves
// in .vyr_cache, a second build that reuses them, an edit past byte 512 of a
// module, and two programs in one directory with modules of the same name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "driver/process.h"

namespace {
namespace fs = std::filesystem;

struct VyrRun {
    int exit_code = -1;
    std::string out, err;
};

// Runs a test in an empty directory of its own, made the current one, so the relative source names
// passed to the toolchain and the .vyr_cache it leaves resolve there and no earlier cache can be
// hit.
class ProjectCache : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("vyr-project-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The directory is left before it is removed.
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    void write(const std::string& relative, const std::string& text) {
        fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) {
        std::ifstream in(dir_ / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    VyrRun vyr(const std::string& command, const std::string& source,
               const std::string& program = VYR_BINARY_DIR "/bin/vyr") {
        vyr::driver::ProcessSpec process;
        process.program = program;
        process.arguments = {command, source};
        vyr::driver::ProcessResult result = vyr::driver::run_process(process);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(result.started) << result.error;
        return {result.exit_code, result.standard_output, result.standard_error};
    }
    // The sorted set makes the comparison independent of the order in which the directory lists
    // its files.
    std::set<std::string> cache_files() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / ".vyr_cache")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_, saved_;
};

const char* const kPoint =
    "struct Point {\n    x: Int,\n    y: Int,\n}\n\nfn manhattan(p: Point) -> Int {\n    p.x + "
    "p.y\n}\n";
// Prints 3 + 4, so a correct run shows 7.
const char* const kMain =
    "import geo.point\n\nfn main() {\n    let p = Point { x: 3, y: 4 }\n    "
    "println(manhattan(p))\n}\n";

TEST_F(ProjectCache, SecondBuildReusesTheModuleCFile) {
    write("geo/point.vyr", kPoint);
    write("main.vyr", kMain);
    VyrRun first = vyr("run", "main.vyr");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out, "Compiled: main\n7\n");
    // The module path geo/point becomes geo_point in the cache. The main program leaves only its
    // hash there; its C file is written beside the source as main.c.
    EXPECT_EQ(cache_files(), (std::set<std::string>{"geo_point.c", "geo_point.hash", "main.hash"}));
    EXPECT_TRUE(fs::exists(dir_ / "main.c"));

    const fs::path module_c = dir_ / ".vyr_cache" / "geo_point.c";
    // A day in the past lies far beyond the clock's resolution, so a rewrite is sure to show in
    // the file's time.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(module_c, old_time);
    const std::string module_text = read(".vyr_cache/geo_point.c");
    VyrRun second = vyr("run", "main.vyr");
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "Compiled: main\n7\n");
    // The time is the real proof of reuse: writing the module again would give the same text.
    EXPECT_EQ(fs::last_write_time(module_c), old_time);
    EXPECT_EQ(read(".vyr_cache/geo_point.c"), module_text);
}

// A rebuilt toolchain (here a copy of it, beside it so that it finds the same
// runtime, written later) writes the C files again; its next build hits.
TEST_F(ProjectCache, AnotherToolchainRebuilds) {
    write("geo/point.vyr", kPoint);
    write("main.vyr", kMain);
    ASSERT_EQ(vyr("run", "main.vyr").exit_code, 0);
    const fs::path copy =
        fs::path(VYR_BINARY_DIR "/bin") / ("vyr-copy-" + std::to_string(getpid()));
    fs::copy_file(VYR_BINARY_DIR "/bin/vyr", copy, fs::copy_options::overwrite_existing);
    // The copy has the same bytes as the original, so its time is moved an hour ahead to make it
    // differ clearly.
    fs::last_write_time(copy, fs::file_time_type::clock::now() + std::chrono::hours(1));

    const fs::path module_c = dir_ / ".vyr_cache" / "geo_point.c";
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(module_c, old_time);
    VyrRun rebuilt = vyr("run", "main.vyr", copy.string());
    EXPECT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
    EXPECT_EQ(rebuilt.out, "Compiled: main\n7\n");
    // A changed time means that the copy did not accept the C file cached by the first toolchain.
    EXPECT_NE(fs::last_write_time(module_c), old_time);

    // The rebuild gave the file a current time, so it is set back again before checking that the
    // copy now hits its own cache.
    fs::last_write_time(module_c, old_time);
    VyrRun again = vyr("run", "main.vyr", copy.string());
    // The copy lies outside dir_, where TearDown does not reach, so it is removed here, before the
    // last checks.
    fs::remove(copy);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(fs::last_write_time(module_c), old_time);
}

// The changed constant lies past the first 512 bytes and keeps the size.
TEST_F(ProjectCache, EditPastByte512OfAModuleRebuilds) {
    std::string module = "// " + std::string(600, '-') + "\nfn offset() -> Int {\n    1\n}\n";
    write("shift.vyr", module);
    write("main.vyr", "import shift\n\nfn main() {\n    println(offset())\n}\n");
    VyrRun first = vyr("run", "main.vyr");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out, "Compiled: main\n1\n");
    // The only '1' in the module is the constant, and one digit replaces another. A check of the
    // size or of the first 512 bytes alone would take the file for unchanged and print 1 again.
    module[module.rfind('1')] = '2';
    write("shift.vyr", module);
    VyrRun second = vyr("run", "main.vyr");
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "Compiled: main\n2\n");
}

TEST_F(ProjectCache, SecondProgramDoesNotGetTheFirstOnesModule) {
    // Both programs import a module called util and run from the same directory. The values 1 and
    // 22 tell whose module was linked.
    write("p1/util.vyr", "fn value() -> Int {\n    1\n}\n");
    write("p1/one.vyr", "import util\n\nfn main() {\n    println(value())\n}\n");
    write("p2/util.vyr", "fn value() -> Int {\n    22\n}\n");
    write("p2/two.vyr", "import util\n\nfn main() {\n    println(value())\n}\n");
    VyrRun one = vyr("run", "p1/one.vyr");
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(one.out, "Compiled: p1/one\n1\n");
    VyrRun two = vyr("run", "p2/two.vyr");
    ASSERT_EQ(two.exit_code, 0) << two.err;
    EXPECT_EQ(two.out, "Compiled: p2/two\n22\n");
    // Going back to the first program checks the other direction: what the second build left
    // behind must not be used for p1/one either.
    VyrRun again = vyr("run", "p1/one.vyr");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.out, "Compiled: p1/one\n1\n");
}

}  // namespace
