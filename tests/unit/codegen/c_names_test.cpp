// Which names C or the prelude claims: every name the lists in
// sema/claimed_names.cpp hold is recognised (read from the source itself, so the quick rejections
// in front of the lookup are checked against each one), names near them are
// not, and c_ident prefixes exactly the claimed ones.
#include "codegen/c_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyr::codegen {
namespace {

// The quoted names of the lists in sema/claimed_names.cpp.
std::vector<std::string> listed_names() {
    std::ifstream file(std::string(VYR_SOURCE_DIR) + "/src/sema/claimed_names.cpp");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    std::vector<std::string> names;
    for (const char* list : {"c_keywords = {", "library_names[] = {", "header_names[] = {"}) {
        const std::size_t start = source.find(list);
        const std::size_t end = source.find("};", start);
        if (start == std::string::npos || end == std::string::npos) return {};
        for (std::size_t at = source.find('"', start); at < end;
             at = source.find('"', source.find('"', at + 1) + 1)) {
            const std::size_t close = source.find('"', at + 1);
            names.push_back(source.substr(at + 1, close - at - 1));
        }
    }
    return names;
}

TEST(CNames, EveryListedNameIsReservedAndPrefixed) {
    const std::vector<std::string> names = listed_names();
    ASSERT_GT(names.size(), 400u);  // every list was found
    for (const std::string& name : names) {
        EXPECT_TRUE(is_reserved_c_name(name)) << name;
        EXPECT_EQ(c_ident(name), "vyr_" + name) << name;
    }
}

TEST(CNames, NamesBesideTheListAreTheirOwn) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"rt_anything", true}, {"vyr_anything", true},
        {"rt_", true},         {"vyr_", true},
        {"total", false},      {"f1234", false},
        {"writes", false},     {"write_strings", false},
        {"rite", false},       {"Write", false},
        {"rt", false},         {"vyr", false},
        {"i", false},          {"x", false},
        {"sum", false},        {"mainly", false},
        {"_Boo", false},       {"router_set_static_dirs", false},
        {"VyrVec", true},      {"Vyrus", true},
        {"VYR_X", true},       {"TAG_Shape_Circle", true},
        {"RT_VEC_WHY", true},  {"__arena", false},
        {"Vy", false},         {"vyrus", false},
        {"Arenas", false},     {"size", false},
        {"Tag", false},        {"_x", false},
    };
    for (const auto& [name, reserved] : cases) {
        EXPECT_EQ(is_reserved_c_name(name), reserved) << name;
        EXPECT_EQ(c_ident(name), reserved ? "vyr_" + name : name) << name;
    }
}

}  // namespace
}  // namespace vyr::codegen
