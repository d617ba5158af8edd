// Temporary file names for the runtime tests, unique per test process so that builds run
// side by side (native, sanitized, Windows) never share a file.
#ifndef VYR_TESTS_RUNTIME_TEMP_PATH_H
#define VYR_TESTS_RUNTIME_TEMP_PATH_H

#include <gtest/gtest.h>

#include <random>
#include <string>

inline std::string temp_path(const std::string& name) {
    static const std::string token = std::to_string(std::random_device{}());
    return ::testing::TempDir() + "vyr_rt_" + token + "_" + name;
}

#endif  // VYR_TESTS_RUNTIME_TEMP_PATH_H
