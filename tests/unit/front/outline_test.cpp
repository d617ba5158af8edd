// The outline parse: where a skipped body ends, found by bytes, and the
// promise that each skipped function, parsed again from its first byte,
// gives exactly the items of a whole parse.
#include <gtest/gtest.h>

#include <string>

#include "front/ast_dump.h"
#include "front/parser.h"

using namespace vyr::front;

namespace {

// The text after a body's '{', and the offset of its '}' (npos: none).
struct BraceCase {
    const char* text;
    std::size_t close;
};

const BraceCase kBraceCases[] = {
    {"}", 0},
    {"a { b } c } d", 10},
    {"\"}\" }", 4},
    {"\"\\\"}\" }", 6},  // an escaped quote stays inside the string
    {"'{' '}' }", 8},
    {"'\\'' } ", 5},  // the quote escape
    {"x'y' }", 5},    // a quote after a word still opens a char
    {"// } \n }", 7},
    {"/* } **/ }", std::string::npos},  // "**/" does not close: "*" pairs with "*"
    {"/* } */ }", 8},
    {"#! } \n }", 7},
    {"r#\"}\"# }", 7},
    {"br#\"}\"# }", 8},  // "br" is a word: its "#" starts no raw string
    {"\"open", std::string::npos},
    {"{ }", std::string::npos},
    {"/* }", std::string::npos},
};

TEST(MatchingCloseBrace, PassesOverWhatTheLexerPassesOver) {
    for (const BraceCase& c : kBraceCases) {
        const std::string text = std::string("{") + c.text;
        const std::size_t expected = c.close == std::string::npos ? c.close : c.close + 1;
        EXPECT_EQ(matching_close_brace(text, 1), expected) << c.text;
    }
}

// The outline's items with each skipped function read again at its start.
struct Outline {
    explicit Outline(std::string source) : text(std::move(source)) {
        diagnostics.set_quiet(true);
        Parser parser(text, diagnostics);
        items = parser.parse_program_outline(deferred);
        had_error = parser.had_error;
    }
    std::string text;
    ParseDiagnostics diagnostics;
    std::vector<DeferredFunction> deferred;
    std::vector<Item> items;
    bool had_error = false;
};

const char* const kPrograms[] = {
    "fn main() {\n    println(\"hi\");\n}\n",
    "pub fn a(x: Int) -> Int {\n    x + 1\n}\nasync fn b() -> Int {\n    { 2 }\n}\n",
    "struct P {\n    x: Int,\n}\nimpl P {\n    fn get(&self) -> Int {\n        self.x\n    }\n}\n"
    "fn f(p: P) -> Int {\n    let s = \"}\";\n    let c = '{';\n    p.get()\n}\n",
    "fn g<T>(x: T) -> T where T: Clone {\n    x\n}\nconst N: Int = 4;\n"
    "fn h() -> Int {\n    match N {\n        4 => { 1 }\n        _ => 0,\n    }\n}\n",
    "fn k() {\n    let f = |x: Int| { x * 2 };\n    // }\n    let r = r#\"{\"#;\n}\n",
};

TEST(ParseProgramOutline, ReparsedFunctionsGiveTheWholeParse) {
    for (const char* program : kPrograms) {
        Outline outline(program);
        ASSERT_FALSE(outline.had_error) << program;
        ParseDiagnostics whole_diagnostics;
        whole_diagnostics.set_quiet(true);
        Parser whole_parser(outline.text, whole_diagnostics);
        const std::vector<Item> whole = whole_parser.parse_program();
        ASSERT_FALSE(whole_parser.had_error) << program;
        ASSERT_EQ(outline.items.size(), whole.size()) << program;

        // Each skipped body read alone from its '{' into the outline's
        // signature, as the streamed build does.
        std::vector<Item> bodies_only = outline.items;
        std::vector<Item> rebuilt = std::move(outline.items);
        for (const DeferredFunction& function : outline.deferred) {
            const auto& skipped = rebuilt[function.index].as<Item::Function>();
            ASSERT_TRUE(skipped.body.as<Expr::Block>().stmts.empty()) << program;
            Parser parser(outline.text, outline.diagnostics, function.start);
            std::optional<Item> item = parser.parse_item();
            ASSERT_TRUE(item && !parser.had_error) << program;
            EXPECT_EQ(parser.prev_end, function.end) << program;
            rebuilt[function.index] = std::move(*item);

            ASSERT_EQ(outline.text[function.body_start], '{') << program;
            Parser body_parser(outline.text, outline.diagnostics, function.body_start);
            body_parser.parse_function_body(bodies_only[function.index].as<Item::Function>());
            ASSERT_FALSE(body_parser.had_error) << program;
            EXPECT_EQ(body_parser.prev_end, function.end) << program;
        }
        EXPECT_EQ(dump_items(rebuilt), dump_items(whole)) << program;
        EXPECT_EQ(dump_items(bodies_only), dump_items(whole)) << program;
    }
}

// Which items are deferred: top-level functions only, never impl methods.
TEST(ParseProgramOutline, DefersTopLevelFunctionsOnly) {
    Outline outline(kPrograms[2]);
    ASSERT_EQ(outline.deferred.size(), 1u);
    EXPECT_EQ(outline.deferred[0].index, 2u);
    const auto& impl = outline.items[1].as<Item::Impl>();
    const auto& method = impl.methods[0].as<Item::Function>();
    EXPECT_FALSE(method.body.as<Expr::Block>().stmts.empty());
}

// A body whose braces do not close is a parse error of the outline.
TEST(ParseProgramOutline, UnclosedBodyIsAnError) {
    EXPECT_TRUE(Outline("fn a() {\n    let s = \"}\n").had_error);
    EXPECT_TRUE(Outline("fn a() {\n    {\n}\n").had_error);
}

}  // namespace
