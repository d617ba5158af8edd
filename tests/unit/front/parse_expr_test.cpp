// The expression parser under hostile and truncated input: deep nesting ends
// in one clean error, long left chains are built and freed without
// recursion, prefix operators bind tighter than two-operand ones, and no
// prefix of a real program crashes the parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "front/ast_dump.h"
#include "front/parser.h"

namespace vyr::front {
namespace {

struct ParseRun {
    std::vector<Item> items;
    bool had_error = false;
    std::string errors;
};

ParseRun parse_text(const std::string& text) {
    ParseDiagnostics diagnostics;
    std::ostringstream errors;
    diagnostics.set_output(&errors);
    std::size_t id = diagnostics.add_file("test.vyr", text);
    Parser parser(diagnostics.file(id).text, diagnostics);
    ParseRun run;
    run.items = parser.parse_program();
    run.had_error = parser.had_error;
    run.errors = errors.str();
    return run;
}

std::size_t count(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(word); pos != std::string::npos;
         pos = text.find(word, pos + word.size()))
        ++n;
    return n;
}

// The value of the first `let` in the body of the first function.
const Expr& first_let_value(const ParseRun& run) {
    const auto& body = run.items.at(0).as<Item::Function>().body.as<Expr::Block>().stmts;
    return body.at(0).as<Stmt::Let>().value;
}

Expr parse_let_value(const std::string& expr_text) {
    ParseRun run = parse_text("fn main() { let x = " + expr_text + " }");
    EXPECT_FALSE(run.had_error) << expr_text << "\n" << run.errors;
    return first_let_value(run);
}

TEST(ParseExpr, DeepParenthesesEndInOneNestingError) {
    const int depth = 10000;
    std::string text = "fn main() { let x = " + std::string(depth, '(') + "1" +
                       std::string(depth, ')') + " }\nfn after() {}\n";
    ParseRun run = parse_text(text);
    EXPECT_TRUE(run.had_error);
    EXPECT_EQ(count(run.errors, "Nesting too deep"), 1u);
    // The enclosing constructs close silently behind the one report.
    EXPECT_EQ(count(run.errors, "Expected"), 0u) << run.errors.substr(0, 2000);
}

TEST(ParseExpr, DeepPrefixOperatorsAndBlocksAreBounded) {
    for (const std::string& open : {std::string("-"), std::string("!"), std::string("{"),
                                    std::string("["), std::string("|x| "), std::string("if a {")}) {
        std::string text = "fn main() { let x = ";
        for (int i = 0; i < 20000; ++i) text += open;
        text += "1 }";
        ParseRun run = parse_text(text);
        EXPECT_TRUE(run.had_error) << open;
        EXPECT_EQ(count(run.errors, "Nesting too deep"), 1u) << open;
    }
}

TEST(ParseExpr, LongSumIsBuiltIterativelyCopiedAndFreed) {
    const int terms = 100000;
    std::string text = "fn main() { let x = a0";
    for (int i = 1; i < terms; ++i) text += " + a" + std::to_string(i % 10);
    text += " }";
    ParseRun run = parse_text(text);
    ASSERT_FALSE(run.had_error) << run.errors.substr(0, 2000);
    const Expr& sum = first_let_value(run);
    int depth = 0;
    for (const Expr* e = &sum; const auto* bin = e->get_if<Expr::Binary>(); e = bin->left.get()) {
        EXPECT_EQ(bin->op, BinOp::Add);
        ++depth;
    }
    EXPECT_EQ(depth, terms - 1);
    Expr copy = sum;  // deep copy along the chain, then both are freed
    EXPECT_TRUE(copy.is<Expr::Binary>());
}

// A copy of an expression is built link by link along its chain of first
// children, each link copied without that child; every other part of every
// kind of link must still come across.
TEST(ParseExpr, CopiesKeepEveryPartOfEveryChainKind) {
    const std::string text = R"(fn main() {
    let a = -x.f[i][1..n][..2] as Float;
    let b = g::<Int, T>(1, 2).m(3, "s").await?.h;
    v[k] = w;
    s.field = 2 + 3 * 4;
    y = 1..=10;
    *p = [0; 8];
    let c = |u: Int, w: Int| |z| u + w + z;
    return !done;
}
)";
    ParseRun run = parse_text(text);
    ASSERT_FALSE(run.had_error) << run.errors;
    std::vector<Item> copy = run.items;
    EXPECT_EQ(dump_items(copy), dump_items(run.items));
}

// A chain of postfix steps deepens the tree at each step, so it counts
// against the nesting limit: the longest allowed chain is built (by the
// expression loop, without recursion), a longer one is refused once, at its
// line, however long it is.
TEST(ParseExpr, PostfixChainsCountAgainstTheNestingLimit) {
    auto chain = [](int links) {
        std::string text = "fn main() { let x = v";
        for (int i = 0; i < links; ++i)
            text += (i % 4 == 0) ? ".f()" : (i % 4 == 1) ? "[0]" : (i % 4 == 2) ? "?" : ".g";
        return text + "\n x.a.b += 1 }";
    };
    ParseRun run = parse_text(chain(max_nesting_depth - 3));
    EXPECT_FALSE(run.had_error) << run.errors.substr(0, 2000);
    for (int links : {max_nesting_depth, 100000}) {
        run = parse_text(chain(links));
        EXPECT_TRUE(run.had_error);
        EXPECT_EQ(count(run.errors, "Postfix chain too long"), 1u) << links;
        EXPECT_NE(run.errors.find("test.vyr:1:"), std::string::npos) << run.errors.substr(0, 500);
    }
}

// Operator chains are read in a loop up to their own limit of operands.
TEST(ParseExpr, OperatorChainsStopAtTheirLimit) {
    auto chain = [](std::size_t operands) {
        std::string text = "fn main() { let x = 1";
        for (std::size_t i = 1; i < operands; ++i) text += " + 1";
        return text + " }";
    };
    EXPECT_FALSE(parse_text(chain(max_chain_operands)).had_error);
    ParseRun run = parse_text(chain(max_chain_operands + 1));
    EXPECT_EQ(count(run.errors, "Operator chain too long: more than 100000 operands"), 1u);
}

TEST(ParseExpr, CompoundAssignmentToALongTargetCopiesIt) {
    std::string text = "fn main() { a0";
    for (int i = 1; i < max_nesting_depth - 1; ++i) text += ".f";
    text += " += 1 }";
    ParseRun run = parse_text(text);
    ASSERT_FALSE(run.had_error) << run.errors.substr(0, 2000);
}

// A compound assignment reads its target twice, so a target holding a block
// (whose statements would run twice) is refused; other targets are copied.
TEST(ParseExpr, CompoundAssignmentTargetsHoldingBlocksAreRefused) {
    struct Case {
        const char* statement;
        bool refused;
    };
    const Case cases[] = {
        {"v[{ n += 1; n }] += 1", true},
        {"v[if c { 0 } else { 1 }] -= 1", true},
        {"(if c { a } else { b }).f *= 2", true},
        {"v[g(|x: Int| { x })] += 1", true},
        {"v[match k { 0 => { 1 } _ => 2 }] %= 3", true},
        {"v[{ n += 1; n }] = 1", false},
        {"v[i + 1] += 1", false},
        {"m[i][j] *= 2", false},
        {"s.f.g -= 1", false},
        {"v[f(x)] /= 2", false},
        {"v[g(|x: Int| x)] += 1", false},
        {"n += { 1 }", false},
    };
    for (const auto& c : cases) {
        ParseRun run = parse_text(std::string("fn main() { ") + c.statement + " }");
        EXPECT_EQ(run.had_error, c.refused) << c.statement << "\n" << run.errors;
        EXPECT_EQ(count(run.errors, "compound assignment"), c.refused ? 1u : 0u) << c.statement;
    }
}

// Each compound assignment nested in the index of the next used to double
// the copy of its target, so forty of them never finished.
TEST(ParseExpr, NestedCompoundAssignmentsInTargetsStayLinear) {
    const int depth = 40;
    std::string statement = "v[0] += 1";
    for (int i = 0; i < depth; ++i) statement = "v[{ " + statement + "; 0 }] += 1";
    ParseRun run = parse_text("fn main() { " + statement + " }");
    EXPECT_TRUE(run.had_error);
    EXPECT_EQ(count(run.errors, "compound assignment"), static_cast<std::size_t>(depth));
}

// Prefix operators take only their operand and its postfix forms.
TEST(ParseExpr, PrefixOperatorsBindTighterThanBinaryOperators) {
    struct Case {
        const char* text;
        ExprKind top;
        ExprKind inner;  // the left operand of a Binary, or the operand of a Unary
    };
    const Case cases[] = {
        {"-1 + 2", ExprKind::Binary, ExprKind::Unary},
        {"-a * b", ExprKind::Binary, ExprKind::Unary},
        {"*p + 1", ExprKind::Binary, ExprKind::Unary},
        {"&a + b", ExprKind::Binary, ExprKind::Unary},
        {"!a == b", ExprKind::Binary, ExprKind::Unary},
        {"-a.b", ExprKind::Unary, ExprKind::Field},
        {"*p.f", ExprKind::Unary, ExprKind::Field},
        {"!f()?", ExprKind::Unary, ExprKind::Try},
        {"-x as Float", ExprKind::Unary, ExprKind::Cast},
        {"-v[0]", ExprKind::Unary, ExprKind::Index},
        {"- -a", ExprKind::Unary, ExprKind::Unary},
        {"-1..5", ExprKind::Range, ExprKind::Unary},
    };
    for (const auto& c : cases) {
        Expr e = parse_let_value(c.text);
        ASSERT_EQ(e.kind(), c.top) << c.text;
        const Expr* inner = nullptr;
        if (auto* bin = e.get_if<Expr::Binary>()) inner = bin->left.get();
        if (auto* un = e.get_if<Expr::Unary>()) inner = un->operand.get();
        if (auto* range = e.get_if<Expr::Range>()) inner = range->start.get();
        ASSERT_NE(inner, nullptr) << c.text;
        EXPECT_EQ(inner->kind(), c.inner) << c.text;
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every byte prefix of a real program parses to an end: a truncated file is
// reported, never a crash or a hang.
TEST(ParseExpr, EveryPrefixOfARealProgramParses) {
    const std::filesystem::path dir =
        std::filesystem::path(VYR_SOURCE_DIR) / "tests" / "golden" / "parse" / "programs";
    for (const char* name : {"inventory.vyr", "shapes.vyr"}) {
        const std::string text = read_file(dir / name);
        ASSERT_GT(text.size(), 500u) << name;
        ParseRun whole = parse_text(text);
        EXPECT_FALSE(whole.had_error) << name << "\n" << whole.errors;
        for (std::size_t n = 0; n < text.size(); ++n) parse_text(text.substr(0, n));
    }
}

// Inputs on which fuzzing found the parser taking seconds and a gigabyte;
// each must parse to an end at once.
TEST(ParseExpr, InputsFoundByFuzzingParseToAnEnd) {
    const std::filesystem::path dir =
        std::filesystem::path(VYR_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / "parser";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ParseRun run = parse_text(read_file(entry.path()));
        EXPECT_TRUE(run.had_error) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0u);
}

// Expressions freed on a thread that then ends are reused by the next
// thread, so parsing on one short-lived thread after another takes no more
// blocks than the first thread did.
TEST(ParseExpr, ThreadsThatEndPassTheirExpressionsOn) {
    std::string text = "fn main() { let x = 0";
    for (int i = 0; i < 20000; ++i) text += " + 1";
    text += " }";
    auto parse_on_a_thread = [&text] {
        std::thread worker([&text] { EXPECT_FALSE(parse_text(text).had_error); });
        worker.join();
    };
    parse_on_a_thread();
    const std::size_t after_first = Expr::blocks_taken();
    for (int i = 0; i < 30; ++i) parse_on_a_thread();
    EXPECT_EQ(Expr::blocks_taken(), after_first);
}

}  // namespace
}  // namespace vyr::front
