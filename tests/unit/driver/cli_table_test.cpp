// The command line as a table, run against the built `vyr` in a fresh
// directory: each row gives the arguments, the expected standard output, the
// expected standard error (whole, first line, or ending) and the exit code,
// plus files that must or must not exist afterwards. The directories lie in
// the build tree, whose paths the Windows build under Wine reaches as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/native_build.h"
#include "driver/process.h"

namespace fs = std::filesystem;
using namespace vyr::driver;

namespace {

using Strings = std::vector<std::string>;

// How a row's stderr is compared; stdout is compared whole, or by its end
// where the project road prints its own findings first.
enum class Err { Exact, FirstLine, EndsWith };

struct Row {
    const char* name;
    Strings arguments;
    std::string out;  // a leading "..." means: stdout ends with the rest
    std::string err;
    Err err_match;
    int exit_code;
    Strings present = {};  // paths that must exist afterwards
    Strings absent = {};   // paths that must not exist afterwards
};

const std::string usage =
    "Vyr Programming Language Toolchain v0.28.0-prod\n"
    "Usage:\n"
    "  vyr run <file.vyr>      Compile and execute program\n"
    "  vyr build <file.vyr>    Compile program to native .exe\n"
    "  vyr test <file.vyr>     Compile and run test suite\n"
    "  vyr <file.vyr> [-r]     Direct single-file compile/run\n";

const std::string module_source =
    "module geo\n\nfn area(w: Int, h: Int) -> Int {\n    return w * h\n}\n";

// A module that fails the project build's type check, which knows geo.area,
// but passes the single-file pipeline, which loads no imports: it takes the
// single-file road, where --output and the base path apply.
const std::string single_file_source =
    "module app\n\nimport geo\n\nfn label() -> String {\n"
    "    let s: String = area(1, 2)\n    return s\n}\n";

std::string cannot_read(const std::string& path, const std::string& reason) {
    return "Error: Could not read source file '" + path + "': " + reason;
}

const std::string missing = "No such file or directory";

std::string command_line_error(const std::string& message) {
    return "error: " + message;
}

// The files every row starts with.
void write_fixtures(const fs::path& dir) {
    auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    write("mod.vyr", module_source);
    write("hello", module_source);
    write("geo.vyr", module_source);
    write("app.vyr", single_file_source);
    write("twice.vyr.vyr", single_file_source);
    write("a.vyr.b.vyr", single_file_source);
    write("lib.vyr/geo.vyr", module_source);
    write("lib.vyr/app.vyr", single_file_source);
    write("crlf.vyr", "module crlf\r\n\r\nfn area(w: Int) -> Int {\r\n    return w\r\n}\r\n");
    write("bad_utf8.vyr", "fn main() {\n    println(\"\xff\")\n}\n");
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class CommandLineTable : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        dir_ = fs::path(VYR_BINARY_DIR) / "test-scratch" / "cli_table" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_fixtures(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(previous_); }

    fs::path dir_, previous_;
};

TEST_P(CommandLineTable, Row) {
    const Row& row = GetParam();
    ProcessSpec spec;
    spec.program =
        std::string(VYR_BINARY_DIR) + "/bin/vyr" + host_native_platform().executable_suffix;
    spec.arguments = row.arguments;
    ProcessResult result = run_process(spec);
    ASSERT_TRUE(result.started) << result.error;

    EXPECT_EQ(result.exit_code, row.exit_code);
    if (row.out.starts_with("...")) {
        EXPECT_TRUE(result.standard_output.ends_with(row.out.substr(3))) << result.standard_output;
    } else {
        EXPECT_EQ(result.standard_output, row.out);
    }
    const std::string& err = result.standard_error;
    switch (row.err_match) {
        case Err::Exact:
            EXPECT_EQ(err, row.err);
            break;
        case Err::FirstLine:
            EXPECT_EQ(err.substr(0, err.find('\n')), row.err) << err;
            break;
        case Err::EndsWith:
            EXPECT_TRUE(err.ends_with(row.err)) << err;
            break;
    }
    for (const std::string& path : row.present) EXPECT_TRUE(fs::exists(dir_ / path)) << path;
    for (const std::string& path : row.absent) EXPECT_FALSE(fs::exists(dir_ / path)) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Vyr, CommandLineTable,
    ::testing::Values(
        // Usage, help and version.
        Row{"NoArguments", {}, usage, "", Err::Exact, 0},
        Row{"CommandWordWithoutFile", {"run"}, usage, "", Err::Exact, 0},
        Row{"ShortVersion", {"-V"}, "vyr 0.28.0-prod\n", "", Err::Exact, 0},
        Row{"LongVersion", {"--version"}, "vyr 0.28.0-prod\n", "", Err::Exact, 0},
        Row{"Help",
            {"--help"},
            "Vyr Programming Language Toolchain & Native 6-Phase Compiler\n\n"
            "Usage: vyr [OPTIONS]\n\n"
            "Options:\n"
            "  -i, --input <INPUT>\n"
            "  -o, --output <OUTPUT>\n"
            "  -r, --run\n"
            "      --target <TARGET>\n"
            "  -j, --jobs <JOBS>       [default: 1]\n"
            "  -h, --help              Print help\n"
            "  -V, --version           Print version\n",
            "",
            Err::Exact,
            0},

        // Command-line errors end with 2 before anything is read or written.
        Row{"JobsNotANumber",
            {"--jobs", "abc", "mod.vyr"},
            "",
            command_line_error(
                "invalid value 'abc' for '--jobs <JOBS>': not an unsigned 64-bit number"),
            Err::FirstLine,
            2,
            {},
            {"mod.c"}},
        Row{"OptionGivenTwice",
            {"-o", "a.c", "--output", "b.c", "mod.vyr"},
            "",
            command_line_error("option '--output <OUTPUT>' given more than once"),
            Err::FirstLine,
            2,
            {},
            {"a.c", "b.c", "mod.c"}},
        Row{"FlagGivenTwice",
            {"-r", "-r", "mod.vyr"},
            "",
            command_line_error("option '--run' given more than once"),
            Err::FirstLine,
            2},
        Row{"InputWithoutValue",
            {"-i"},
            "",
            command_line_error("option '--input <INPUT>' needs a value"),
            Err::FirstLine,
            2},
        Row{"ValueThatLooksLikeAnOption",
            {"-o", "-r", "mod.vyr"},
            "",
            command_line_error("option '--output <OUTPUT>' needs a value"),
            Err::FirstLine,
            2},

        // Unknown options and case-sensitive command words name the file.
        Row{"UnknownLongOption",
            {"--colour", "mod.vyr"},
            "",
            cannot_read("--colour", missing),
            Err::FirstLine,
            1},
        Row{"UnknownShortOption",
            {"-x", "mod.vyr"},
            "",
            cannot_read("-x", missing),
            Err::FirstLine,
            1},
        Row{"UpperCaseCommandWord",
            {"RUN", "mod.vyr"},
            "",
            cannot_read("RUN", missing),
            Err::FirstLine,
            1},
        // Options count only before the first positional value: after "run"
        // the "-i" is the file name.
        Row{"OptionAfterCommandWordIsTheFile",
            {"run", "-i", "mod.vyr"},
            "",
            cannot_read("-i", missing),
            Err::FirstLine,
            1},
        Row{"JobsAfterTheFileAreIgnored",
            {"mod.vyr", "--jobs", "abc"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0},

        // Accepted forms.
        Row{"JobsAndTargetHaveNoEffect",
            {"--jobs", "8", "--target", "wasm", "mod.vyr"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0,
            {"mod.c"}},
        Row{"InputBeforeCommandWord",
            {"-i", "mod.vyr", "run"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0},
        Row{"CommandWordOverridesRunFlag",
            {"-r", "build", "mod.vyr"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0},
        Row{"CheckTakesTheSecondValue",
            {"check", "mod.vyr", "other.vyr"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0},
        Row{"FileWithoutExtension",
            {"hello"},
            "Compiled module: hello.c\n",
            "",
            Err::Exact,
            0,
            {"hello.c"}},
        // The project road ignores --output.
        Row{"OutputOnProjectRoad",
            {"-o", "out.c", "mod.vyr"},
            "Compiled module: mod.c\n",
            "",
            Err::Exact,
            0,
            {"mod.c"},
            {"out.c"}},
        // The single-file road writes its C file at the output path and
        // nowhere else.
        Row{"OutputOnSingleFileRoad",
            {"-o", "out.c", "app.vyr"},
            "...Compiled module: out.c\n",
            "",
            Err::Exact,
            0,
            {"out.c"},
            {"app.c"}},
        Row{"OutputThatBeginsWithADash",
            {"--output=-out.c", "app.vyr"},
            "...Compiled module: -out.c\n",
            "",
            Err::Exact,
            0,
            {"-out.c"},
            {"app.c"}},
        Row{"RepeatedEndingIsRemoved",
            {"twice.vyr.vyr"},
            "...Compiled module: twice.c\n",
            "",
            Err::Exact,
            0,
            {"twice.c"}},
        // Only the trailing ".vyr" goes, never one inside the name or a
        // directory.
        Row{"InnerEndingIsKept",
            {"a.vyr.b.vyr"},
            "...Compiled module: a.vyr.b.c\n",
            "",
            Err::Exact,
            0,
            {"a.vyr.b.c"},
            {"a.b.c"}},
        Row{"DirectoryEndingIsKept",
            {"lib.vyr/app.vyr"},
            "...Compiled module: lib.vyr/app.c\n",
            "",
            Err::Exact,
            0,
            {"lib.vyr/app.c"},
            {"lib", "app.c"}},

        // Unreadable sources.
        Row{"MissingFile",
            {"nothing.vyr"},
            "",
            cannot_read("nothing.vyr", missing) + "\n",
            Err::Exact,
            1},
        Row{"NotUtf8",
            {"bad_utf8.vyr"},
            "",
            cannot_read("bad_utf8.vyr", "the file is not valid UTF-8 text") + "\n",
            Err::Exact,
            1,
            {},
            {"bad_utf8.c", ".vyr_cache"}},
        // Carriage-return line ends read as line feeds do.
        Row{"CarriageReturnLineEnds",
            {"crlf.vyr"},
            "...Compiled module: crlf.c\n",
            "",
            Err::Exact,
            0,
            {"crlf.c"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
