// The argument parser against the `vyr` definition: option forms, the
// trailing positional list, unknown options, repeated options and values,
// and the base path.
#include "driver/cli.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vyr::driver;

namespace {

using Strings = std::vector<std::string>;

// Builds a new option definition for every call, so no row can depend on what an earlier row
// parsed. The program name is not part of the list: a bare call is the empty list, as in the first
// row of the table below.
CommandLineResult parse(const Strings& arguments) {
    return parse_command_line(build_command_line(), arguments);
}

// What a command line that parses must yield. Rows fill the fields by position, and input and
// output are both strings, so swapping those two fields would still compile and silently change
// the meaning of every row.
struct ParsedCase {
    Strings arguments;
    std::string input;
    std::string output;
    bool run;
    // An absent target is nullopt, while an absent input or output is the empty string.
    std::optional<std::string> target;
    // Holds the full unsigned 64-bit range, which one row uses up to its maximum, and is 1 when no
    // jobs option is given.
    std::uint64_t jobs;
    // The arguments from the first one that is not an option, unchanged and in order, command
    // words such as "run" included.
    Strings positional;
};

class ParsesArguments : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(ParsesArguments, IntoArgs) {
    const ParsedCase& c = GetParam();
    CommandLineResult result = parse(c.arguments);
    // Stops the row here when parsing ended early, since the field checks would then only add
    // noise; the parser's own text says why.
    ASSERT_EQ(result.status, CommandLineStatus::Parsed) << result.text;
    EXPECT_EQ(result.args.input, c.input);
    EXPECT_EQ(result.args.output, c.output);
    EXPECT_EQ(result.args.run, c.run);
    EXPECT_EQ(result.args.target, c.target);
    EXPECT_EQ(result.args.jobs, c.jobs);
    EXPECT_EQ(result.args.positional, c.positional);
}

// Short options can share one argument: "-rj8" sets run, then j takes the rest, "8". One unknown
// letter turns the whole argument positional, so "-rx" leaves run false, whereas in "-r", "-x",
// "-i" the separate -r has already counted and the -i after -x is no longer an option missing its
// value. A lone "--" is kept as a positional value and not swallowed as a separator.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesArguments,
    ::testing::Values(
        ParsedCase{{}, "", "", false, std::nullopt, 1, {}},
        ParsedCase{{"-i", "a.vyr", "-o", "b.c", "-r"}, "a.vyr", "b.c", true, std::nullopt, 1, {}},
        ParsedCase{
            {"--input=a.vyr", "--output", "o.c"}, "a.vyr", "o.c", false, std::nullopt, 1, {}},
        // Attached short values and flag groups.
        ParsedCase{{"-ia.vyr", "-rj8"}, "a.vyr", "", true, std::nullopt, 8, {}},
        ParsedCase{
            {"--jobs", "8", "--target", "wasm", "x.vyr"}, "", "", false, "wasm", 8, {"x.vyr"}},
        ParsedCase{{"--jobs=18446744073709551615", "x"},
                   "",
                   "",
                   false,
                   std::nullopt,
                   18446744073709551615ull,
                   {"x"}},
        // After the first positional value everything is positional.
        ParsedCase{{"x.vyr", "--jobs", "abc", "-r", "-h"},
                   "",
                   "",
                   false,
                   std::nullopt,
                   1,
                   {"x.vyr", "--jobs", "abc", "-r", "-h"}},
        ParsedCase{
            {"run", "-i", "hello.vyr"}, "", "", false, std::nullopt, 1, {"run", "-i", "hello.vyr"}},
        ParsedCase{{"-i", "hello.vyr", "run"}, "hello.vyr", "", false, std::nullopt, 1, {"run"}},
        // Unknown options start the positional list instead of failing.
        ParsedCase{
            {"--colour", "hello.vyr"}, "", "", false, std::nullopt, 1, {"--colour", "hello.vyr"}},
        ParsedCase{{"-r", "-x", "-i"}, "", "", true, std::nullopt, 1, {"-x", "-i"}},
        ParsedCase{{"-rx"}, "", "", false, std::nullopt, 1, {"-rx"}},
        ParsedCase{{"--", "a"}, "", "", false, std::nullopt, 1, {"--", "a"}},
        ParsedCase{{"-"}, "", "", false, std::nullopt, 1, {"-"}},
        // Attached forms take values that begin with a dash.
        ParsedCase{{"--output=-o.c", "-i-in.vyr"}, "-in.vyr", "-o.c", false, std::nullopt, 1, {}}));

// A command line that ends in version, help or an error. Only the first line of the text is
// compared, so what follows it can change without touching the table.
struct StopCase {
    Strings arguments;
    CommandLineStatus status;
    std::string first_line;
};

class StopsEarly : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopsEarly, WithTextForTheRightStream) {
    const StopCase& c = GetParam();
    CommandLineResult result = parse(c.arguments);
    EXPECT_EQ(result.status, c.status);
    // Text without a line feed is compared whole, because find then gives npos and substr takes
    // everything.
    EXPECT_EQ(result.text.substr(0, result.text.find('\n')), c.first_line);
}

// The rows separate a missing value from a bad one. In "-j", "-3" the dash keeps "-3" from being a
// value, so the value is missing; "--jobs=" does give a value, the empty one, which is no number.
// 18446744073709551616 is one past the 64-bit maximum and must be refused, not wrapped to 0.
// Repeats count across spellings, so -i and --input are the same option.
INSTANTIATE_TEST_SUITE_P(
    Table, StopsEarly,
    ::testing::Values(
        StopCase{{"-V"}, CommandLineStatus::Version, "vyr 0.28.0-prod"},
        StopCase{{"-r", "--version", "x"}, CommandLineStatus::Version, "vyr 0.28.0-prod"},
        StopCase{{"--help"},
                 CommandLineStatus::Help,
                 "Vyr Programming Language Toolchain & Native 6-Phase Compiler"},
        StopCase{{"-rh"},
                 CommandLineStatus::Help,
                 "Vyr Programming Language Toolchain & Native 6-Phase Compiler"},
        StopCase{{"--jobs", "abc", "x.vyr"},
                 CommandLineStatus::Error,
                 "error: invalid value 'abc' for '--jobs <JOBS>': not an unsigned 64-bit number"},
        StopCase{
            {"-j", "-3"}, CommandLineStatus::Error, "error: option '--jobs <JOBS>' needs a value"},
        StopCase{{"-j18446744073709551616"},
                 CommandLineStatus::Error,
                 "error: invalid value '18446744073709551616' for '--jobs <JOBS>': not an "
                 "unsigned 64-bit number"},
        StopCase{{"--jobs="},
                 CommandLineStatus::Error,
                 "error: invalid value '' for '--jobs <JOBS>': not an unsigned 64-bit number"},
        StopCase{{"-i", "a", "--input", "b"},
                 CommandLineStatus::Error,
                 "error: option '--input <INPUT>' given more than once"},
        StopCase{{"-r", "--run"},
                 CommandLineStatus::Error,
                 "error: option '--run' given more than once"},
        StopCase{{"--target", "a", "--target=b"},
                 CommandLineStatus::Error,
                 "error: option '--target <TARGET>' given more than once"},
        StopCase{
            {"-o"}, CommandLineStatus::Error, "error: option '--output <OUTPUT>' needs a value"},
        StopCase{{"-o", "-r", "x.vyr"},
                 CommandLineStatus::Error,
                 "error: option '--output <OUTPUT>' needs a value"},
        StopCase{{"--run=yes"},
                 CommandLineStatus::Error,
                 "error: option '--run' takes no value, got 'yes'"}));

TEST(CommandLine, HelpListsTheOptionsButNotThePositionalList) {
    std::string help = parse({"-h"}).text;
    EXPECT_NE(help.find("-i, --input <INPUT>"), std::string::npos);
    // The target option has no short letter, so blanks stand where the other lines show one.
    EXPECT_NE(help.find("    --target <TARGET>"), std::string::npos);
    EXPECT_EQ(help.find("POSITIONAL"), std::string::npos);
}

TEST(CommandLine, UsageTextHasSixLines) {
    std::string_view usage = usage_text();
    // Counting line feeds also checks that the last line is terminated.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 6);
    EXPECT_TRUE(usage.starts_with("Vyr Programming Language Toolchain v0.28.0-prod\nUsage:\n"));
}

// The ending is removed again and again, but only at the very end: "a.vyr.vyr" loses both, while
// "a.vyr.b.vyr" loses one and then stops, because "a.vyr.b" no longer ends in ".vyr". The match is
// case-sensitive, so "x.VYR" stays whole.
TEST(CommandLine, BasePathDropsOnlyTrailingEndings) {
    EXPECT_EQ(base_path_of("hello.vyr"), "hello");
    EXPECT_EQ(base_path_of("a.vyr.vyr"), "a");
    EXPECT_EQ(base_path_of("hello"), "hello");
    EXPECT_EQ(base_path_of("lib.vyr/geo.vyr"), "lib.vyr/geo");
    EXPECT_EQ(base_path_of("a.vyr.b.vyr"), "a.vyr.b");
    EXPECT_EQ(base_path_of("x.VYR"), "x.VYR");
}

}  // namespace
