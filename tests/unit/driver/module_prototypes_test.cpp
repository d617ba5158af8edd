// C names of language identifiers and the prototype lines of a module.
#include "driver/module_prototypes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "codegen/context.h"
#include "driver/module_loader.h"

using namespace vyr::driver;

namespace {

// Names are compared whole and with case: "Main", "main2" and "integer" come back unchanged
// although each resembles or contains a renamed name. The empty string comes back empty, not as a
// bare prefix.
TEST(CSafeName, MainKeywordsAndOtherNames) {
    vyr::codegen::GenerationRun run;
    // cx is a reference obtained from run, so run has to stay a named local for as long as cx is
    // used.
    vyr::codegen::GenerationContext& cx = run.context();
    EXPECT_EQ(c_safe_name(cx, "main"), "vyr_main");
    EXPECT_EQ(c_safe_name(cx, "int"), "vyr_int");
    EXPECT_EQ(c_safe_name(cx, "continue"), "vyr_continue");
    EXPECT_EQ(c_safe_name(cx, "goto"), "vyr_goto");
    for (const char* name : {"Main", "main2", "integer", "self", ""}) {
        EXPECT_EQ(c_safe_name(cx, name), name);
    }
}

// Each C keyword is renamed.
TEST(CSafeName, EveryListedCKeywordGetsThePrefix) {
    vyr::codegen::GenerationRun run;
    vyr::codegen::GenerationContext& cx = run.context();
    // The loop variable is a std::string so that "vyr_" + name below joins text; with const char*
    // both operands would be pointers and the line would not compile.
    for (std::string name :
         {"do",       "if",       "int",      "for",     "char",   "long",    "enum",
          "auto",     "void",     "case",     "else",    "float",  "short",   "union",
          "const",    "break",    "while",    "double",  "struct", "static",  "extern",
          "inline",   "signed",   "sizeof",   "switch",  "return", "typedef", "default",
          "volatile", "register", "unsigned", "continue"}) {
        EXPECT_EQ(c_safe_name(cx, name), "vyr_" + name);
    }
}

// Parses the source and hands back the complete output text, so a caller compares every byte,
// including whether the emitter kept what was there before.
std::string prototypes_of(vyr::codegen::GenerationContext& cx, const std::string& source) {
    std::ostringstream errors;
    bool had_error = false;
    std::vector<vyr::front::Item> items = parse_source("p.vyr", source, errors, had_error);
    // A function that returns a value cannot use ASSERT, so a parse error is recorded with its
    // text and the items parsed so far are still emitted.
    EXPECT_FALSE(had_error) << errors.str();
    // The output starts with a line of its own: emit_module_prototypes must append to out, not
    // replace it.
    std::string out = "// kept\n";
    emit_module_prototypes(cx, items, out);
    return out;
}

TEST(ModulePrototypes, OneLinePerFunctionAndMethod) {
    struct Case {
        const char* source;
        const char* prototypes;
    };
    // An empty parameter list is written as (void). A function-typed parameter has its name inside
    // the declarator: g of type fn(Int) -> Int becomes int64_t (*g)(int64_t). Structs, enums and
    // imports yield no line, while a constant yields an extern declaration.
    const Case cases[] = {
        {"fn add(a: Int, b: Int) -> Int { a + b }", "int64_t add(int64_t a, int64_t b);\n"},
        {"async fn f() -> Int { 1 }", "VyrFuture f(void);\n"},
        {"fn int() {}\nfn main() {}", "void vyr_int(void);\nvoid vyr_main(void);\n"},
        {"fn apply(g: fn(Int) -> Int, xs: [Int]) -> String { \"\" }",
         "rt_string_t apply(int64_t (*g)(int64_t), VyrVec xs);\n"},
        // The receiver is a pointer to the impl's type; an async method keeps
        // its plain type; the method name is the type's name and its own.
        {"impl Vec2 { fn norm(self) -> Float { 0.0 } async fn later(&self, s: String) -> Int { 1 } "
         "fn int() {} }",
         "double Vec2_norm(Vec2* self);\nint64_t Vec2_later(Vec2* self, rt_string_t s);\nvoid "
         "Vec2_int(void);\n"},
        // Prelude names are renamed; C's own extern functions are not declared again.
        {"fn sqrt(x: Int, index: Int) -> Int { x }",
         "int64_t vyr_sqrt(int64_t x, int64_t vyr_index);\n"},
        {"extern \"C\" { fn sqrt(x: Float) -> Float\nfn my_c_helper(n: Int) -> Int }",
         "int64_t my_c_helper(int64_t p0); // extern\n"},
        {"struct S { a: Int }\nenum E { A }\nconst K: Int = 1\nimport geo.point",
         "extern int64_t K;\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a run of its own, so nothing an earlier source left in a context can
        // change the names or types of a later one.
        vyr::codegen::GenerationRun run;
        vyr::codegen::GenerationContext& cx = run.context();
        EXPECT_EQ(prototypes_of(cx, c.source), std::string("// kept\n") + c.prototypes) << c.source;
    }
}

}  // namespace
