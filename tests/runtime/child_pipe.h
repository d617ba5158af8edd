// Running the helper child through the C library's pipes, the same way on every platform.
#ifndef VYR_TESTS_RUNTIME_CHILD_PIPE_H
#define VYR_TESTS_RUNTIME_CHILD_PIPE_H

#include <cstdio>
#include <string>

#ifdef _WIN32
#define vyr_test_popen _popen
#define vyr_test_pclose _pclose
#define VYR_TEST_READ_MODE "rb"
#define VYR_TEST_WRITE_MODE "wb"
// _pclose gives the child's exit code itself.
inline int exit_code_of(int status) {
    return status;
}
#else
#include <sys/wait.h>
#define vyr_test_popen popen
#define vyr_test_pclose pclose
#define VYR_TEST_READ_MODE "r"
#define VYR_TEST_WRITE_MODE "w"
inline int exit_code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// The command line that runs the helper child with the given arguments.
inline std::string child_command(const std::string& args) {
    return std::string(VYR_RT_CHILD) + " " + args;
}

// Runs the child with args, collects its standard output, and returns its exit code.
inline int run_child_reading(const std::string& args, std::string* out) {
    FILE* p = vyr_test_popen(child_command(args).c_str(), VYR_TEST_READ_MODE);
    if (p == nullptr) return -1;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    return exit_code_of(vyr_test_pclose(p));
}

// Runs the child with args, feeds input to its standard input, and returns its exit code.
inline int run_child_writing(const std::string& args, const std::string& input) {
    FILE* p = vyr_test_popen(child_command(args).c_str(), VYR_TEST_WRITE_MODE);
    if (p == nullptr) return -1;
    fwrite(input.data(), 1, input.size(), p);
    return exit_code_of(vyr_test_pclose(p));
}

#endif  // VYR_TESTS_RUNTIME_CHILD_PIPE_H
