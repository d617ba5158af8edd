// C names of language identifiers and the prototype lines of a module.
#include "driver/module_prototypes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "codegen/context.h"
#include "driver/module_loader.h"

using namespace vyr::driver;

namespace {

TEST(CSafeName, MainKeywordsAndOtherNames) {
    EXPECT_EQ(c_safe_name("main"), "vyr_main");
    EXPECT_EQ(c_safe_name("int"), "vyr_int");
    EXPECT_EQ(c_safe_name("continue"), "vyr_continue");
    for (const char* name : {"goto", "Main", "main2", "integer", "self", ""}) {
        EXPECT_EQ(c_safe_name(name), name);
    }
}

// Each of the 32 listed C keywords is renamed ("goto" is not on the list).
TEST(CSafeName, EveryListedCKeywordGetsThePrefix) {
    for (std::string name :
         {"do",       "if",       "int",      "for",     "char",   "long",    "enum",
          "auto",     "void",     "case",     "else",    "float",  "short",   "union",
          "const",    "break",    "while",    "double",  "struct", "static",  "extern",
          "inline",   "signed",   "sizeof",   "switch",  "return", "typedef", "default",
          "volatile", "register", "unsigned", "continue"}) {
        EXPECT_EQ(c_safe_name(name), "vyr_" + name);
    }
}

std::string prototypes_of(const std::string& source) {
    std::ostringstream errors;
    bool had_error = false;
    std::vector<vyr::front::Item> items = parse_source("p.vyr", source, errors, had_error);
    EXPECT_FALSE(had_error) << errors.str();
    std::string out = "// kept\n";
    emit_module_prototypes(items, out);
    return out;
}

TEST(ModulePrototypes, OneLinePerFunctionAndMethod) {
    vyr::codegen::GenerationRun run;
    struct Case {
        const char* source;
        const char* prototypes;
    };
    const Case cases[] = {
        {"fn add(a: Int, b: Int) -> Int { a + b }", "int64_t add(int64_t, int64_t);\n"},
        {"async fn f() -> Int { 1 }", "VyrFuture f();\n"},
        {"fn int() {}\nfn main() {}", "void vyr_int();\nvoid vyr_main();\n"},
        {"fn apply(g: fn(Int) -> Int, xs: [Int]) -> String { \"\" }",
         "rt_string_t apply(int64_t (*)(int64_t), VyrVec);\n"},
        // The receiver is a parameter; an async method keeps its plain type.
        {"impl Vec2 { fn norm(self) -> Float { 0.0 } async fn later(&self, s: String) -> Int { 1 } "
         "fn int() {} }",
         "double Vec2_norm(void*);\nint64_t Vec2_later(void*, rt_string_t);\nvoid "
         "Vec2_vyr_int();\n"},
        {"struct S { a: Int }\nenum E { A }\nconst K: Int = 1\nimport geo.point", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prototypes_of(c.source), std::string("// kept\n") + c.prototypes) << c.source;
    }
}

}  // namespace
