// The names a program's type cannot have in C as it stands: every type,
// struct tag and macro the runtime's headers declare (read from the headers
// at test time, so a new runtime type cannot be missed) is claimed, and the
// C name of a type is its own unless claimed.
#include "sema/claimed_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace vyr::sema {
namespace {

bool is_word(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The word that ends just before `end` (spaces skipped), or "".
std::string word_before(const std::string& text, std::size_t end) {
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    std::size_t start = end;
    while (start > 0 && is_word(text[start - 1])) --start;
    return text.substr(start, end - start);
}

// The word that starts at `at` (spaces skipped), or "".
std::string word_at(const std::string& text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && is_word(text[end])) ++end;
    return text.substr(at, end - at);
}

// The names a header declares besides its functions: the names typedefs
// give ("} Name;", "typedef T Name;", "typedef R (*Name)(...);"), struct and
// union tags, and macros (#define).
std::set<std::string> declared_type_names(const std::string& text) {
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line.compare(first, 1, "#") == 0) {
            const std::string directive = word_at(line, first + 1);
            if (directive == "define") {
                names.insert(word_at(line, line.find("define", first) + directive.size()));
            }
            continue;
        }
        if (line.compare(first, 2, "//") == 0 || line.compare(first, 1, "*") == 0) continue;
        for (const char* tag : {"struct ", "union "}) {
            for (std::size_t at = line.find(tag); at != std::string::npos;
                 at = line.find(tag, at + 1)) {
                if (at > 0 && is_word(line[at - 1])) continue;
                names.insert(word_at(line, at + std::string(tag).size()));
            }
        }
        const bool typedef_line = line.compare(first, 8, "typedef ") == 0;
        // A typedef's closing brace stands at the start of its line; a
        // member struct's is indented.
        const bool closing = first == 0 && line.compare(0, 1, "}") == 0;
        const std::size_t semicolon = line.rfind(';');
        if (typedef_line && line.find("(*") != std::string::npos) {
            names.insert(word_at(line, line.find("(*") + 2));
        } else if ((typedef_line || closing) && semicolon != std::string::npos) {
            names.insert(word_before(line, semicolon));
        }
    }
    names.erase("");
    return names;
}

TEST(ClaimedNames, EveryTypeAndMacroOfTheRuntimeHeadersIsClaimed) {
    const std::filesystem::path runtime = std::filesystem::path(VYR_SOURCE_DIR) / "runtime";
    std::size_t headers = 0;
    std::set<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        for (const std::string& name : declared_type_names(text.str())) {
            EXPECT_TRUE(is_claimed_c_name(name)) << name << " of " << entry.path().filename();
            EXPECT_EQ(type_c_name(name), "Vyr_" + name) << name;
            all.insert(name);
        }
        ++headers;
    }
    EXPECT_GT(headers, 10u);
    // The reading finds what it should: a typedef after a closing brace, a
    // function pointer type, a struct tag and a macro.
    for (const char* name : {"Arena", "rt_string_t", "VyrVecPredicate", "ArenaBlock", "OPTION_SOME"})
        EXPECT_TRUE(all.contains(name)) << name;
}

TEST(ClaimedNames, TypeCNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Point", "Point"},           {"Expr", "Expr"},
        {"Type", "Type"},             {"Shape", "Shape"},
        {"Arena", "Vyr_Arena"},       {"FILE", "Vyr_FILE"},
        {"size_t", "Vyr_size_t"},     {"int", "Vyr_int"},
        {"double", "Vyr_double"},     {"main", "Vyr_main"},
        {"NULL", "Vyr_NULL"},         {"EOF", "Vyr_EOF"},
        {"linux", "Vyr_linux"},       {"bool", "Vyr_bool"},
        {"printf", "Vyr_printf"},     {"VyrVec", "Vyr_VyrVec"},
        {"VyrTuple2", "Vyr_VyrTuple2"}, {"rt_string_t", "Vyr_rt_string_t"},
        {"TAG_Shape_Circle", "Vyr_TAG_Shape_Circle"},
        // The prefix is claimed itself, so a written `Vyr_Arena` keeps
        // apart from the renamed `Arena`.
        {"Vyr_Arena", "Vyr_Vyr_Arena"}, {"Item__geo", "Item__geo"},
    };
    for (const auto& [name, c_name] : cases) EXPECT_EQ(type_c_name(name), c_name) << name;
}

}  // namespace
}  // namespace vyr::sema
