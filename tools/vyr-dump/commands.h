// The subcommands of vyr-dump. Each one gets the path given on the command
// line (for messages) and the file's bytes, prints one inner value of the
// toolchain to standard output, and returns the process exit code.
#pragma once

#include <string>

namespace vyr::dump {

// `vyr-dump tokens FILE`: one line per token, "START END TEXTFORM".
int dump_tokens(const std::string& path, const std::string& source);

// `vyr-dump ast FILE`: the syntax tree; parse errors on standard error, exit 1.
int dump_ast(const std::string& path, const std::string& source);

// `vyr-dump c FILE`: the C file the single-file build generates; the build's
// errors on standard error, exit 1.
int dump_c(const std::string& path, const std::string& source);

// `vyr-dump project FILE`: the C files the project build writes for the
// program and its modules, each after a line naming it; exit 1 on failure.
int dump_project(const std::string& path, const std::string& source);

// `vyr-dump lint FILE`: the match lint's W0001 findings, printed as the
// single-file build prints them; parse errors on standard error, exit 1.
int dump_lint(const std::string& path, const std::string& source);

}  // namespace vyr::dump
