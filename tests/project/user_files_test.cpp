// The files a build writes beside the user's own, through the real
// toolchain: a C file the toolchain did not write at the main C path, the
// merged path or the single-file road's default output stops the build with
// every file left as it was; files of an earlier build are replaced as
// before; a path named with -o is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "codegen/c_generator.h"
#include "driver/process.h"

namespace {
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

const std::string kHello = "fn main() {\n    println(\"hi\")\n}\n";
const std::string kBye = "fn main() {\n    println(\"bye\")\n}\n";
const std::string kHandWritten = "#include <stdio.h>\nint main(void) { puts(\"mine\"); }\n";
const std::string kGeo = "module geo\n\nfn area(w: Int, h: Int) -> Int {\n    return w * h\n}\n";
// Fails the project build's type check, which knows geo.area, but passes the
// single-file pipeline, which loads no imports: it takes the single-file road.
const std::string kApp =
    "module app\n\nimport geo\n\nfn label() -> String {\n"
    "    let s: String = area(1, 2)\n    return s\n}\n";

std::string refusal(const std::string& path, const std::string& advice) {
    return "Will not overwrite " + path + ": it was not written by vyr (" + advice + ")\n";
}
const std::string kMainAdvice = "move or rename it, or build from another directory";

struct Row {
    const char* name;
    Files files;           // written before anything runs
    Strings earlier = {};  // a build run first, which must succeed
    Files edits = {};      // written after the earlier build
    Strings arguments;     // the build under test
    int exit_code;
    std::string out;  // a leading "..." means: stdout ends with the rest
    std::string err;
    bool untouched;          // no file created, changed or removed
    Strings generated = {};  // files that must begin with the prelude afterwards
    Strings kept = {};       // files whose bytes and time must not change
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class UserFiles : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ =
            fs::temp_directory_path() / ("vyr-user-files-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    void write(const Files& files) {
        for (const auto& [path, text] : files) {
            fs::create_directories((dir_ / path).parent_path());
            std::ofstream(dir_ / path, std::ios::binary) << text;
        }
    }
    std::string read(const std::string& relative) {
        std::ifstream in(dir_ / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every file under the directory with its bytes and modification time.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot() {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            std::string relative = fs::relative(entry.path(), dir_).string();
            files[relative] = {entry.is_regular_file() ? read(relative) : "<directory>",
                               entry.last_write_time()};
        }
        return files;
    }
    vyr::driver::ProcessResult vyr(const Strings& arguments) {
        vyr::driver::ProcessSpec process;
        process.program = VYR_BINARY_DIR "/bin/vyr";
        process.arguments = arguments;
        vyr::driver::ProcessResult result = vyr::driver::run_process(process);
        EXPECT_TRUE(result.started) << result.error;
        return result;
    }

    fs::path dir_, saved_;
};

TEST_P(UserFiles, Row) {
    const Row& row = GetParam();
    write(row.files);
    if (!row.earlier.empty()) {
        vyr::driver::ProcessResult earlier = vyr(row.earlier);
        ASSERT_EQ(earlier.exit_code, 0) << earlier.standard_error;
    }
    write(row.edits);
    // Set the times apart, so a rewrite with the same bytes shows too.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        fs::last_write_time(entry.path(), old_time);
    }
    const auto before = snapshot();

    vyr::driver::ProcessResult result = vyr(row.arguments);
    EXPECT_EQ(result.exit_code, row.exit_code);
    if (row.out.starts_with("...")) {
        EXPECT_TRUE(result.standard_output.ends_with(row.out.substr(3))) << result.standard_output;
    } else {
        EXPECT_EQ(result.standard_output, row.out);
    }
    EXPECT_EQ(result.standard_error, row.err);
    const auto after = snapshot();
    if (row.untouched) {
        EXPECT_EQ(after, before);
    }
    for (const std::string& path : row.kept) {
        ASSERT_TRUE(after.count(path)) << path;
        EXPECT_EQ(after.at(path), before.at(path)) << path;
    }
    const std::string prelude(vyr::codegen::generated_c_prelude());
    for (const std::string& path : row.generated) {
        EXPECT_TRUE(read(path).starts_with(prelude)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFiles,
    ::testing::Values(
        Row{"HandWrittenMainCStops",
            {{"hello.vyr", kHello}, {"hello.c", kHandWritten}},
            {},
            {},
            {"run", "hello.vyr"},
            1,
            "",
            refusal("hello.c", kMainAdvice),
            true},
        Row{"HandWrittenMergedFileStops",
            {{"hello.vyr", kHello}, {"hello.merged.c", kHandWritten}},
            {},
            {},
            {"run", "hello.vyr"},
            1,
            "",
            refusal("hello.merged.c", "move or rename it"),
            true},
        // The cache of the earlier build would hit; neither it nor its
        // stored fingerprint is touched.
        Row{"HandWrittenMainCAfterABuildStops",
            {{"hello.vyr", kHello}},
            {"build", "hello.vyr"},
            {{"hello.c", kHandWritten}},
            {"run", "hello.vyr"},
            1,
            "",
            refusal("hello.c", kMainAdvice),
            true},
        Row{"EarlierBuildsMainCIsRebuilt",
            {{"hello.vyr", kHello}},
            {"build", "hello.vyr"},
            {{"hello.vyr", kBye}},
            {"run", "hello.vyr"},
            0,
            "Compiled: hello\nbye\n",
            "",
            false,
            {"hello.c", "hello.merged.c"}},
        Row{"CacheHitLeavesTheMainCFile",
            {{"hello.vyr", kHello}},
            {"build", "hello.vyr"},
            {},
            {"check", "hello.vyr"},
            0,
            "Compiled: hello\n",
            "",
            false,
            {"hello.c"},
            {"hello.c", ".vyr_cache/hello.hash"}},
        // The single-file road's default output lies beside the source; the
        // project road's main C file (app.c here) is not the same file.
        Row{"HandWrittenSingleFileOutputStops",
            {{"src/app.vyr", kApp}, {"src/geo.vyr", kGeo}, {"src/app.c", kHandWritten}},
            {},
            {},
            {"build", "src/app.vyr"},
            1,
            "...",
            refusal("src/app.c", "move or rename it, or name another output file with -o"),
            true},
        Row{"OutputNamedWithOIsWritten",
            {{"app.vyr", kApp}, {"geo.vyr", kGeo}, {"out.c", kHandWritten}},
            {},
            {},
            {"-o", "out.c", "app.vyr"},
            0,
            "...\nCompiled module: out.c\n",
            "",
            false,
            {"out.c"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
