// Child processes and the few host queries the native build needs. One
// interface, two implementations (process_posix.cpp, process_win32.cpp); the
// build picks the file, so nothing else in the toolchain knows the platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vyr::driver {

// One variable set in the child's environment; all others are inherited.
// On Windows an existing variable whose name differs only in case is replaced.
struct EnvironmentChange {
    std::string name;
    std::string value;
};

struct ProcessSpec {
    // A path (relative ones are taken from the current directory), or with
    // search_path a bare name looked up in the directories of our own PATH.
    std::string program;
    bool search_path = false;
    std::vector<std::string> arguments;  // after the program name, UTF-8
    std::optional<EnvironmentChange> environment_change;
};

struct ProcessResult {
    bool started = false;
    std::string error;  // the system's reason when started is false
    // The child's exit code; on POSIX a death by signal N gives 128 + N.
    int exit_code = 0;
    std::string standard_output;  // complete, as raw bytes
    std::string standard_error;   // complete, as raw bytes
};

// Starts the program with an empty standard input, drains its standard output
// and standard error together (no deadlock on large output), waits for it.
ProcessResult run_process(const ProcessSpec& spec);

// The toolchain's own executable as an absolute path; nullopt when unknown.
std::optional<std::string> own_executable_path();

// The value of an environment variable of this process; nullopt when it is
// not set or not valid Unicode.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace vyr::driver
