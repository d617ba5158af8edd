// A temporary directory per test, removed afterwards, with helpers to write
// and read the files of a small source tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace vyr::testing_support {

class TempTree {
  public:
    TempTree() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The same test may run at the same moment in another build tree
        // (another preset, another checkout), so the name also carries a
        // random part, and a directory that already exists is never reused.
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            root_ = base / ("vyr-modules-" + name + "-" + std::to_string(counter()++) + "-" +
                            std::to_string(random()));
        } while (!std::filesystem::create_directories(root_));
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }

    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(root_ / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(root_ / relative);
    }

  private:
    static int& counter() {
        static int value = 0;
        return value;
    }
    std::filesystem::path root_;
};

}  // namespace vyr::testing_support
