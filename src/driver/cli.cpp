// The `vyr` command: its definition, the command words and the reading of the
// source file into an Invocation.
#include "driver/cli.h"

#include <array>
#include <ostream>

#include "driver/native_text.h"
#include "driver/source_file.h"

namespace vyr::driver {
namespace {

constexpr std::string_view source_ending = ".vyr";

// A command word decides the run flag; the file then comes from the second
// positional value. Comparison is byte for byte, so "RUN" is a file name.
struct CommandWord {
    std::string_view word;
    bool run;
};
constexpr std::array<CommandWord, 4> command_words = {{
    {"run", true},
    {"test", true},
    {"build", false},
    {"check", false},
}};

// Null means the text is no command word and so a file name. A found pointer stays valid because
// the table has static storage.
const CommandWord* find_command_word(std::string_view text) {
    for (const CommandWord& word : command_words) {
        if (word.word == text) return &word;
    }
    return nullptr;
}

// The input path and run flag that the arguments ask for.
void choose_input(const Args& args, std::string& input_path, bool& run) {
    // The options give the starting values. With no positional value they stand as they are.
    input_path = args.input;
    run = args.run;
    if (args.positional.empty()) return;
    if (const CommandWord* word = find_command_word(args.positional[0])) {
        // The word overrides --run in both directions: `-r build a.vyr` ends with run false.
        run = word->run;
        // A file after the word wins over --input; without one, --input stays, so `-i a.vyr run`
        // runs a.vyr.
        if (args.positional.size() > 1) input_path = args.positional[1];
        return;
    }
    // Without a command word, --input wins and the first positional value is used only when
    // --input is empty.
    if (input_path.empty()) input_path = args.positional[0];
}

}  // namespace

CommandDefinition build_command_line() {
    // The "1" for jobs is text for help; Args sets its own default of 1, so the two must change
    // together.
    return CommandDefinition{
        "vyr",
        "0.28.0-prod",
        "Vyr Programming Language Toolchain & Native 6-Phase Compiler",
        {
            {"input", 'i', OptionValue::Text, "INPUT", ""},
            {"output", 'o', OptionValue::Text, "OUTPUT", ""},
            {"run", 'r', OptionValue::Flag, "", ""},
            {"target", 0, OptionValue::Text, "TARGET", ""},
            {"jobs", 'j', OptionValue::Unsigned, "JOBS", "1"},
            {"help", 'h', OptionValue::Flag, "", ""},
            {"version", 'V', OptionValue::Flag, "", ""},
        },
    };
}

std::string_view usage_text() {
    // The version is spelled out here and in build_command_line, so both need the same edit.
    return "Vyr Programming Language Toolchain v0.28.0-prod\n"
           "Usage:\n"
           "  vyr run <file.vyr>      Compile and execute program\n"
           "  vyr build <file.vyr>    Compile program to native .exe\n"
           "  vyr test <file.vyr>     Compile and run test suite\n"
           "  vyr <file.vyr> [-r]     Direct single-file compile/run\n";
}

std::string base_path_of(std::string_view input_path) {
    // Each pass shortens the view, so the loop ends. A name without the ending is kept whole:
    // "a.txt" later gives the output "a.txt.c".
    while (input_path.ends_with(source_ending)) {
        input_path.remove_suffix(source_ending.size());
    }
    return std::string(input_path);
}

InvocationOutcome read_invocation(const std::vector<std::string>& arguments, std::ostream& out,
                                  std::ostream& err) {
    CommandLineResult parsed = parse_command_line(build_command_line(), arguments);
    switch (parsed.status) {
        case CommandLineStatus::Help:
        case CommandLineStatus::Version:
            out << parsed.text;
            return {std::nullopt, 0};
        case CommandLineStatus::Error:
            err << parsed.text;
            return {std::nullopt, 2};
        case CommandLineStatus::Parsed:
            break;
    }
    Invocation invocation;
    choose_input(parsed.args, invocation.input_path, invocation.run);
    // `vyr run` without a file also ends here, with the usage text and exit code 0.
    if (invocation.input_path.empty()) {
        out << usage_text();
        return {std::nullopt, 0};
    }
    invocation.base_path = base_path_of(invocation.input_path);
    // An empty --output counts as not given, here and for output_given, so the two fields agree.
    invocation.output_path =
        parsed.args.output.empty() ? invocation.base_path + ".c" : parsed.args.output;
    invocation.output_given = !parsed.args.output.empty();
    std::string reason;
    if (!read_source_text(path_from_text(invocation.input_path), invocation.source, reason)) {
        err << "Error: Could not read source file '" << invocation.input_path << "': " << reason
            << "\n";
        // Exit code 1 marks an unreadable source, 2 a command-line error.
        return {std::nullopt, 1};
    }
    // Moved so that the whole source text is not copied.
    return {std::move(invocation), 0};
}

}  // namespace vyr::driver
