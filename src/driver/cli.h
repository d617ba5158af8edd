// The command line of the toolchain: its definition, the argument parser that
// reads it, and the Invocation that the build roads are driven with.
//
// Options are recognised only before the first positional value; from there
// on every argument is positional, also when it begins with a dash, and an
// argument in option position that names no defined option becomes the first
// positional value. The first positional value may be a command word (run,
// test, build, check).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::driver {

// How an option takes its value.
enum class OptionValue : std::uint8_t {
    Flag,      // no value; present means true
    Text,      // any text
    Unsigned,  // a 64-bit unsigned decimal number
};

// One option of the command definition. Options carry no help text.
struct OptionDefinition {
    std::string_view name;  // long form, given as --name
    char short_name = 0;    // short form, given as -x; 0 when none
    OptionValue value = OptionValue::Flag;
    std::string_view value_name;    // shown in help and errors ("INPUT")
    std::string_view default_text;  // shown in help when not empty
};

// The command definition the parser reads the arguments against. The
// trailing positional list is hidden: help does not list it.
struct CommandDefinition {
    std::string_view name;
    std::string_view version;
    std::string_view about;
    std::vector<OptionDefinition> options;  // help and version included
};

// The arguments as given; fields and defaults of the `vyr` command.
struct Args {
    std::string input;
    std::string output;
    bool run = false;
    std::optional<std::string> target;  // accepted, read by nothing
    std::uint64_t jobs = 1;             // accepted, read by nothing
    std::vector<std::string> positional;
};

// What reading the command line decided.
enum class CommandLineStatus : std::uint8_t {
    Parsed,   // `args` holds the arguments
    Help,     // `text` is the help text for standard output
    Version,  // `text` is the version line for standard output
    Error,    // `text` is the error report for standard error
};

struct CommandLineResult {
    CommandLineStatus status = CommandLineStatus::Parsed;
    Args args;
    std::string text;
};

// The result of reading the command line and the source file.
struct Invocation {
    std::string input_path;
    bool run = false;
    std::string base_path;      // input path without its trailing ".vyr" endings
    std::string output_path;    // --output, or the base path followed by ".c"
    bool output_given = false;  // --output was given: the user chose the path
    std::string source;         // the whole source file, valid UTF-8
};

// Either an invocation to build, or the exit code to end with now (after
// help, version, usage, a command-line error or an unreadable source).
struct InvocationOutcome {
    std::optional<Invocation> invocation;
    int exit_code = 0;
};

// The definition of the `vyr` command.
CommandDefinition build_command_line();

// Reads `arguments` (without the program name) against `command`.
CommandLineResult parse_command_line(const CommandDefinition& command,
                                     const std::vector<std::string>& arguments);

// The six lines printed when no input file is named.
std::string_view usage_text();

// The input path with ".vyr" removed from its end as often as it ends so
// ("a.vyr.vyr" gives "a"); directory parts are kept.
std::string base_path_of(std::string_view input_path);

// Reads the command line and the source file. Help, version, usage and errors
// are printed to `out` / `err`; the outcome then carries the exit code.
InvocationOutcome read_invocation(const std::vector<std::string>& arguments, std::ostream& out,
                                  std::ostream& err);

}  // namespace vyr::driver
