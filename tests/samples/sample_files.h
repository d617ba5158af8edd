// Small file helpers for the sample module tests, the same on Linux and Windows.
#ifndef VYR_TESTS_SAMPLES_SAMPLE_FILES_H
#define VYR_TESTS_SAMPLES_SAMPLE_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A file name in the test temporary directory, unique per test process.
inline std::string sample_temp_path(const std::string& name) {
    static const std::string token = std::to_string(std::random_device{}());
    return ::testing::TempDir() + "vyr_sample_" + token + "_" + name;
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text as a text-mode file holds it: line feeds become CR LF on Windows.
inline std::string as_text_file(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
#else
    return text;
#endif
}

#endif  // VYR_TESTS_SAMPLES_SAMPLE_FILES_H
