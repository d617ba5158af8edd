// Lowering of statements and expressions to C text: let, assignment, return,
// arithmetic, strings, if and while, calls and the print family.
#include "codegen/lower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "ast_builders.h"
#include "codegen/builtins.h"
#include "codegen/c_sink.h"
#include "codegen/emit_item.h"
#include "codegen/registration.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using namespace test;

// Every test starts a fresh file and function with these locals.
class LowerTest : public ::testing::Test {
  protected:
    // Declared before cx because cx is initialised from it, and members are initialised in
    // declaration order.
    GenerationRun run_;
    GenerationContext& cx = run_.context();
    void SetUp() override {
        reset_file_tables(cx);
        reset_function_locals(cx);
        // These C types steer the lowering: the same + on a and b becomes plain arithmetic, on s a
        // string join. Names missing here are unknown until a statement declares them.
        local_c_type_insert(cx, "n", "int64_t");
        local_c_type_insert(cx, "a", "int64_t");
        local_c_type_insert(cx, "b", "int64_t");
        local_c_type_insert(cx, "x", "int64_t");
        local_c_type_insert(cx, "d", "double");
        local_c_type_insert(cx, "s", "rt_string_t");
        local_c_type_insert(cx, "t", "rt_string_t");
        local_c_type_insert(cx, "msg", "rt_string_t");
        // int is the C type of a Bool, so the print family shows c as true or false and not as a
        // number.
        local_c_type_insert(cx, "c", "int");
        local_c_type_insert(cx, "v", "VyrVec");
    }

    // Each call has its own sink, but cx is shared by all calls in a test. Locals declared by one
    // statement are known to the next, and numbers given to temporaries keep counting.
    std::string stmt_text(const Stmt& stmt) {
        StringSink sink;
        emit_stmt(cx, sink, stmt);
        return sink.text();
    }
};

// One statement with the exact C text it must become, spaces and the closing newline included.
struct StmtCase {
    const char* label;
    Stmt stmt;
    const char* c_text;
};

// The print family picks the format from the inferred C type: int64_t is cast to long long for
// %lld, double uses %f, int prints true or false, and a VyrVec prints its length. Several
// arguments share one printf call. A string literal is passed directly as a C literal, while a
// string local is read through its data field.
TEST_F(LowerTest, StatementsAndOperators) {
    // The string rows also fix who frees what. A join whose left side is a fresh string uses
    // rt_string_append, one whose left side is a named local uses rt_string_concat. A number
    // turned into a string on the right is released after the join, and a literal compared with ==
    // is released by the cleanup attribute.
    const std::vector<StmtCase> cases = {
        {"let int", let("k", int_lit(5)), "int64_t k = 5LL;\n"},
        {"let string annotated", let("w", str_lit("a"), Type::String{}),
         "rt_string_t w = rt_string_from(\"a\");\n"},
        {"let mixed arithmetic", let("y", binary(ident("x"), BinOp::Mul, float_lit(0.5))),
         "double y = (x * 0.5);\n"},
        {"let int division", let("q", binary(ident("a"), BinOp::Div, int_lit(2))),
         "int64_t q = (a / 2LL);\n"},
        {"comparison", let("lt", binary(ident("a"), BinOp::Lt, ident("b"))), "int lt = (a < b);\n"},
        {"float literals", expr_stmt(binary(float_lit(3.0), BinOp::Div, float_lit(1e-7))),
         "(3.0 / 0.0000001);\n"},
        {"negation", let("m", Expr::Unary{UnaryOp::Neg, make_box(float_lit(2.5))}),
         "double m = (-2.5);\n"},
        {"concat", let("u", binary(str_lit("x="), BinOp::Add, ident("s"))),
         "rt_string_t u = ({ rt_string_t _cl_0 = rt_string_from(\"x=\"); rt_string_t _cr_0 = s; "
         "rt_string_t _cs_0 = rt_string_append(_cl_0, _cr_0); _cs_0; });\n"},
        {"concat int right", let("j", binary(ident("s"), BinOp::Add, int_lit(5))),
         "rt_string_t j = ({ rt_string_t _cl_1 = s; rt_string_t _cr_1 = ({ rt_string_t _s; _s.data "
         "= "
         "(char*)malloc(32); _s.length = snprintf(_s.data, 32, \"%lld\", (long long)5LL); "
         "_s.ref_count = 1; _s; }); rt_string_t _cs_1 = rt_string_concat(_cl_1, _cr_1); "
         "rt_string_release(&_cr_1); _cs_1; });\n"},
        {"string ne", expr_stmt(binary(ident("s"), BinOp::Ne, ident("t"))),
         "!rt_string_eq(s, t);\n"},
        {"string eq", expr_stmt(binary(ident("s"), BinOp::Eq, str_lit("q"))),
         "({ rt_string_t _el_2 = s; rt_string_t _er_2 __attribute__((cleanup(rt_string_release))) "
         "= rt_string_from(\"q\"); rt_string_eq(_el_2, _er_2); });\n"},
        {"return value", ret(binary(ident("n"), BinOp::Sub, int_lit(1))), "return (n - 1LL);\n"},
        {"return void", ret_void(), "return;\n"},
        {"return if",
         ret(if_expr(ident("c"), {expr_stmt(int_lit(1))},
                     std::vector<Stmt>{expr_stmt(int_lit(2))})),
         "if (c) {\nreturn 1LL;\n} else {\nreturn 2LL;\n}\n"},
        {"while",
         expr_stmt(
             while_expr(binary(ident("n"), BinOp::Lt, int_lit(10)),
                        {expr_stmt(assign("n", binary(ident("n"), BinOp::Add, int_lit(1))))})),
         "while ((n < 10LL)) {\nn = (n + 1LL);\n}\n;\n"},
        {"if without value",
         expr_stmt(if_expr(ident("c"), {expr_stmt(call("println", {ident("n")}))})),
         "({ if (c) {\nprintf(\"%lld\\n\", (long long)(n));\n}\n});\n"},
        {"println string", expr_stmt(call("println", {str_lit("hi")})),
         "printf(\"%s\\n\", \"hi\");\n"},
        {"println int", expr_stmt(call("println", {ident("n")})),
         "printf(\"%lld\\n\", (long long)(n));\n"},
        {"println double", expr_stmt(call("println", {ident("d")})),
         "printf(\"%f\\n\", (double)(d));\n"},
        {"println computed double",
         expr_stmt(call("println", {binary(ident("x"), BinOp::Mul, float_lit(0.5))})),
         "printf(\"%f\\n\", (double)((x * 0.5)));\n"},
        {"println vector", expr_stmt(call("println", {ident("v")})),
         "printf(\"VyrVec(len=%zu)\\n\", (size_t)(v).len);\n"},
        {"println none", expr_stmt(call("println")), "printf(\"\\n\");\n"},
        {"println several", expr_stmt(call("println", {ident("a"), ident("s"), ident("d")})),
         "printf(\"%lld%s%f\\n\", (long long)(a), (s).data, (double)(d));\n"},
        {"println bool", expr_stmt(call("println", {binary(ident("a"), BinOp::Lt, ident("b"))})),
         "printf(\"%s\\n\", (((a < b)) ? \"true\" : \"false\"));\n"},
        {"println char", expr_stmt(call("println", {char_lit(U'z')})),
         "printf(\"%c\\n\", (char)('z'));\n"},
        {"println bool among several", expr_stmt(call("println", {ident("c"), char_lit(U'z')})),
         "printf(\"%s%c\\n\", ((c) ? \"true\" : \"false\"), (char)('z'));\n"},
        {"eprintln", expr_stmt(call("eprintln", {ident("msg")})),
         "fprintf(stderr, \"%s\\n\", (msg).data);\n"},
        {"eprintln none", expr_stmt(call("eprintln")), "fprintf(stderr, \"\\n\");\n"},
        {"print string", expr_stmt(call("print", {ident("s")})), "printf(\"%s\", (s).data);\n"},
        {"print int", expr_stmt(call("print", {int_lit(7)})),
         "printf(\"%lld\", (long long)(7LL));\n"},
        {"print two", expr_stmt(call("print", {ident("a"), ident("b")})),
         "printf(\"%lld%lld\", (long long)(a), (long long)(b));\n"},
        {"print double among several", expr_stmt(call("print", {ident("d"), ident("a")})),
         "printf(\"%f%lld\", (double)(d), (long long)(a));\n"},
        {"print double", expr_stmt(call("print", {float_lit(2.5)})),
         "printf(\"%f\", (double)(2.5));\n"},
        {"print vector", expr_stmt(call("print", {ident("v")})),
         "printf(\"VyrVec(len=%zu)\", (size_t)(v).len);\n"},
        {"print bool", expr_stmt(call("print", {ident("c")})),
         "printf(\"%s\", ((c) ? \"true\" : \"false\"));\n"},
        {"char backslash", expr_stmt(char_lit(U'\\')), "'\\\\';\n"},
        {"char tab", expr_stmt(char_lit(U'\t')), "'\\t';\n"},
        {"bool", expr_stmt(bool_lit(true)), "1;\n"},
        {"keyword name", expr_stmt(ident("switch")), "vyr_switch;\n"},
        // The function itself is defined as vyr_int; calling int(...) would not compile.
        {"call of a keyword-named function", expr_stmt(call("int", {int_lit(3)})),
         "vyr_int(3LL);\n"},
    };
    // All rows share one context and run in order, so the numbers in the expected text depend on
    // their position: the first join uses _cl_0, the second _cl_1, and the comparison with a
    // literal _el_2. A new row that takes a number shifts those after it.
    for (const StmtCase& c : cases) EXPECT_EQ(stmt_text(c.stmt), c.c_text) << c.label;
}

// SetUp does not declare count, so the first assignment becomes a declaration and records its
// type. The second finds the name and writes a plain assignment; declaring again would not compile
// in the same scope.
TEST_F(LowerTest, FirstAssignmentDeclares) {
    EXPECT_EQ(stmt_text(expr_stmt(assign("count", int_lit(0)))), "int64_t count = 0LL;\n");
    EXPECT_EQ(stmt_text(expr_stmt(assign("count", int_lit(1)))), "count = 1LL;\n");
}

// C has no if that yields a value, so the result is held in a temporary declared before the
// branches. The last expression of each branch is assigned to it, and naming it last makes it the
// value of the statement expression.
TEST_F(LowerTest, IfWithValueUsesNumberedResult) {
    EXPECT_EQ(
        stmt_text(let("r", if_expr(ident("c"), {expr_stmt(str_lit("yes"))},
                                   std::vector<Stmt>{expr_stmt(str_lit("no"))}))),
        "rt_string_t r = ({ rt_string_t __if_res_1; if (c) {\n__if_res_1 = "
        "rt_string_from(\"yes\");\n} else {\n__if_res_1 = rt_string_from(\"no\");\n}\n__if_res_1; "
        "});\n");
    // One such if on a fresh context takes exactly one number, the 1 in __if_res_1.
    EXPECT_EQ(temp_counter_current(cx), 1u);
}

// An integer fits the fixed 32 bytes used for %lld, but %f writes a large double with hundreds of
// digits. So snprintf first measures with no buffer, and _n + 1 bytes are allocated to leave room
// for the terminating NUL. The value is kept in _d because it is formatted twice and must be
// evaluated once.
TEST_F(LowerTest, DoubleJoinedToStringKeepsItsFraction) {
    // The number is shown as println shows a double, not truncated to 2.
    EXPECT_EQ(stmt_text(let("j", binary(ident("s"), BinOp::Add, float_lit(2.5)))),
              "rt_string_t j = ({ rt_string_t _cl_0 = s; rt_string_t _cr_0 = ({ rt_string_t _s; "
              "double _d = 2.5; "
              "int _n = snprintf(NULL, 0, \"%f\", _d); _s.data = (char*)malloc(_n + 1); _s.length "
              "= snprintf(_s.data, _n + 1, \"%f\", _d); _s.ref_count = 1; _s; }); rt_string_t "
              "_cs_0 = rt_string_concat(_cl_0, _cr_0); rt_string_release(&_cr_0); _cs_0; });\n");
}

// The inner join is numbered first, so it uses _cl_0 and the outer one _cl_1. Distinct numbers
// matter because the inner block sits in the initialiser of the outer _cl_1, where reusing that
// name would refer to the variable being declared. Each level yields a fresh string, which is why
// the next level appends to it.
TEST_F(LowerTest, ChainsMixNumbersIntoStringsLevelByLevel) {
    // ("n=" + a) + b: the left level yields a string, so the right number is converted.
    EXPECT_EQ(stmt_text(let("j", binary(binary(str_lit("n="), BinOp::Add, ident("a")), BinOp::Add,
                                        ident("b")))),
              "rt_string_t j = ({ rt_string_t _cl_1 = ({ rt_string_t _cl_0 = "
              "rt_string_from(\"n=\"); rt_string_t "
              "_cr_0 = ({ rt_string_t _s; _s.data = (char*)malloc(32); _s.length = "
              "snprintf(_s.data, 32, \"%lld\", (long long)a); _s.ref_count = 1; _s; }); "
              "rt_string_t _cs_0 = rt_string_append(_cl_0, _cr_0); "
              "rt_string_release(&_cr_0); _cs_0; }); rt_string_t _cr_1 = ({ rt_string_t _s; "
              "_s.data = (char*)malloc(32); _s.length = snprintf(_s.data, 32, \"%lld\", (long "
              "long)b); _s.ref_count = 1; _s; }); rt_string_t _cs_1 = rt_string_append(_cl_1, "
              "_cr_1); rt_string_release(&_cr_1); _cs_1; });\n");
    // (a + b) + s: the sum of numbers is converted as one value.
    EXPECT_EQ(stmt_text(let(
                  "k", binary(binary(ident("a"), BinOp::Add, ident("b")), BinOp::Add, ident("s")))),
              "rt_string_t k = ({ rt_string_t _cl_2 = ({ rt_string_t _s; _s.data = "
              "(char*)malloc(32); _s.length = "
              "snprintf(_s.data, 32, \"%lld\", (long long)(a + b)); _s.ref_count = 1; _s; }); "
              "rt_string_t _cr_2 = s; rt_string_t _cs_2 = rt_string_append(_cl_2, _cr_2); "
              "_cs_2; });\n");
}

TEST_F(LowerTest, LongOperatorChainsAreLoweredWithoutDeepRecursion) {
    // The parser builds a + a + ... as a left-leaning tree of any length.
    constexpr int terms = 100000;
    // Each step moves the tree built so far into the left side of a new node. Copying it instead
    // would make the work grow with the square of the length.
    Expr chain = ident("a");
    for (int i = 1; i < terms; ++i) chain = binary(std::move(chain), BinOp::Add, ident("a"));
    const std::string text = stmt_text(let("total", std::move(chain)));
    // Written in segments held in temporaries, so the C is nested a few
    // hundred levels deep at most: GCC fails on tens of thousands.
    EXPECT_EQ(text.rfind("int64_t total = ({ __auto_type _chain_", 0), 0u);
    // Tracks how deeply parentheses nest: "({ (a + a) })" rises to 2 and returns to 0. The total
    // must end at 0, and the highest value must stay far below the 100000 terms.
    int depth = 0, deepest = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_LE(deepest, 300);
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    auto is_name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    // Counts each a that stands alone. Those inside total, _chain_ or __auto_type have a name
    // character beside them and are skipped. The loop leaves out the first and last character so
    // that both neighbours exist.
    std::size_t operands = 0;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        operands += text[i] == 'a' && !is_name_char(text[i - 1]) && !is_name_char(text[i + 1]);
    }
    // Exactly one a per term: no operand was lost or written twice where one segment ends and the
    // next begins.
    EXPECT_EQ(operands, std::size_t{terms});
    // The type of the whole chain was inferred and recorded as well, so inference also has to cope
    // with this depth.
    EXPECT_EQ(local_c_type_get(cx, "total"), "int64_t");
}

TEST_F(LowerTest, LongPostfixChainsAreLoweredWithoutDeepRecursion) {
    // a.f.f.f... and x as Int as Int ...: chains the parser builds with loops.
    constexpr int links = 100000;
    // Field f has the type of its own struct, so every further .f is a valid access of the same
    // kind and the chain can have any length. Only expressions are lowered here; no body is
    // written for this type.
    struct_defs_insert(cx, Item::Struct{"LtNode", {}, {{"f", Type::custom("LtNode")}}});
    local_c_type_insert(cx, "node", "LtNode*");
    Expr fields = ident("node");
    Expr casts = ident("a");
    for (int i = 0; i < links; ++i) {
        // Both chains grow outwards: the previous expression becomes the operand of the new node,
        // so the innermost one is node or a.
        fields = Expr::Field{make_box(std::move(fields)), "f"};
        casts = Expr::Cast{make_box(std::move(casts)), Type::Int{}};
    }
    const std::string field_text = stmt_text(expr_stmt(std::move(fields)));
    // Every access puts parentheses around its object. With three links the text would be
    // (((*node).f).f).f, which begins with two extra opening parentheses; with 100000 links there
    // are 99999.
    EXPECT_EQ(field_text.rfind(std::string(links - 1, '(') + "(*node).f).f)", 0), 0u);
    EXPECT_TRUE(field_text.ends_with(").f;\n"));
    const std::string cast_text = stmt_text(expr_stmt(std::move(casts)));
    // Each cast adds the 11 characters of (int64_t)(), and the a, the semicolon and the newline
    // add 3, giving 1100003.
    EXPECT_EQ(cast_text.size(), std::string("(int64_t)()").size() * links + 3);
    EXPECT_TRUE(cast_text.ends_with("(int64_t)(a)" + std::string(links - 1, ')') + ";\n"));
}

TEST_F(LowerTest, PostfixFormsAroundTheirOperand) {
    local_c_type_insert(cx, "p", "LtPair*");
    local_c_type_insert(cx, "words", "VyrVec");
    // VyrVec does not tell what it holds, so the element type is recorded separately; indexing
    // needs it for the cast of the pointer from rt_vec_get.
    var_elem_type_insert(cx, "words", "rt_string_t");
    struct_defs_insert(cx, Item::Struct{"LtPair", {}, {{"left", Type::Int{}}}});
    auto field = [](Expr object, std::string name) {
        return Expr(Expr::Field{make_box(std::move(object)), std::move(name)});
    };
    auto index = [](Expr object, Expr position) {
        return Expr(Expr::Index{make_box(std::move(object)), make_box(std::move(position))});
    };
    // The local is a pointer, so the access dereferences it first.
    EXPECT_EQ(stmt_text(expr_stmt(field(ident("p"), "left"))), "(*p).left;\n");
    EXPECT_EQ(stmt_text(expr_stmt(index(ident("words"), int_lit(1)))),
              "(*(rt_string_t*)rt_vec_get(words, 1LL));\n");
    // The first index yields a string, and indexing that reads a character from its data, not
    // another vector element.
    EXPECT_EQ(stmt_text(expr_stmt(index(index(ident("words"), ident("a")), int_lit(0)))),
              "(*(rt_string_t*)rt_vec_get(words, a)).data[0LL];\n");
    // The result of a call has no address in C, so it is copied into allocated memory and the
    // pointer to that is the value. Since make is not registered, int64_t is used as its type.
    EXPECT_EQ(
        stmt_text(expr_stmt(Expr::Unary{UnaryOp::Ref, make_box(call("make"))})),
        "((int64_t*)({ int64_t* _stmp_ = (int64_t*)malloc(sizeof(int64_t)); *_stmp_ = make(); "
        "(void*)_stmp_; }));\n");
    EXPECT_EQ(stmt_text(expr_stmt(Expr::Unary{UnaryOp::Deref, make_box(ident("p"))})), "(*(p));\n");
    // a is a plain integer and not a pointer, so the dereference leaves no trace in C.
    EXPECT_EQ(stmt_text(expr_stmt(Expr::Unary{UnaryOp::Deref, make_box(ident("a"))})), "a;\n");
    // Written like a field access, but Option is no local here, so None becomes a call of the
    // runtime's constructor.
    EXPECT_EQ(stmt_text(expr_stmt(field(ident("Option"), "None"))), "rt_option_none();\n");
}

TEST_F(LowerTest, CallsPassReferenceParametersByAddress) {
    Item callee =
        function("lt_touch", {{"p", Type::ref(Type::custom("LtPoint"))}, {"k", Type::Int{}}},
                 Type::Void{}, {});
    // Registering the signature is what tells the caller that the first parameter is a reference;
    // the call itself looks the same for both kinds.
    register_item_signatures(cx, callee);
    EXPECT_EQ(stmt_text(expr_stmt(call("lt_touch", {ident("x"), int_lit(1)}))),
              "lt_touch(&(x), 1LL);\n");
    // A call result cannot have its address taken, so it is stored in a temporary first. The
    // surrounding block keeps that temporary alive until lt_touch returns.
    EXPECT_EQ(stmt_text(expr_stmt(call("lt_touch", {call("make"), int_lit(1)}))),
              "({ int64_t _atmp_0 = make(); lt_touch(&_atmp_0, 1LL); });\n");
}

// A local whose C type tells no function (an element of a vector whose
// function type was not spelt out) cannot be called in C: the build stops.
TEST_F(LowerTest, CallsOfValuesOfUnknownFunctionTypeAreRefused) {
    local_c_type_insert(cx, "g", "void*");
    // render_expr gives the bare expression, without the semicolon and newline that a statement
    // gets.
    EXPECT_THROW(render_expr(cx, call("g", {int_lit(1)})), GenerationError);
    // With the parameter and return types spelt out in the local's type, the call can be written
    // directly.
    local_c_type_insert(cx, "h", "int64_t (*)(int64_t)");
    EXPECT_EQ(render_expr(cx, call("h", {int_lit(1)})), "h(1LL)");
}

// Names C or the prelude claims are renamed at definition and use alike;
// a program's own function named like a builtin is the one called; builtins
// keep their C names.
TEST_F(LowerTest, CallsNameTheFunctionsTheProgramDefines) {
    // C does not claim len, so the program's function keeps its name and wins over the builtin. C
    // does claim write, so that one gets the prefix.
    register_item_signatures(cx, function("len", {{"e", Type::Int{}}}, Type::Int{}, {}));
    register_item_signatures(cx, function("write", {{"e", Type::Int{}}}, Type::Int{}, {}));
    // Locals follow the same renaming as functions: index is claimed and appears as vyr_index in
    // the argument.
    local_c_type_insert(cx, "index", "int64_t");
    const std::vector<std::pair<Expr, std::string>> cases = {
        {call("len", {ident("index")}), "len(vyr_index)"},
        {call("write", {int_lit(1)}), "vyr_write(1LL)"},
        {call("sqrt", {float_lit(2.0)}), "sqrt(2.0)"},
        {call("abs", {ident("d")}), "fabs(d)"},
        {call("abs", {ident("n")}), "llabs(n)"},
        {call("goto", {}), "vyr_goto()"},
    };
    // abs is chosen by the argument's type: d is a double and gives fabs, n an int64_t and gives
    // llabs. goto is prefixed although no such function was registered, so the renaming depends on
    // the name alone.
    for (const auto& [expr, text] : cases) EXPECT_EQ(render_expr(cx, expr), text);
}

TEST_F(LowerTest, ModuleCallsUseRuntimeNames) {
    // The import makes process a module, so process.exit(3) becomes a call of a runtime function
    // and not a method call on a value.
    imported_modules_append(cx, "process");
    EXPECT_EQ(stmt_text(expr_stmt(method_call(ident("process"), "exit", {int_lit(3)}))),
              "rt_process_exit(3LL);\n");
    // The path std.io.println reaches the same print lowering as a bare println, and does so
    // without an import in this test.
    EXPECT_EQ(
        stmt_text(expr_stmt(method_call(method_call(ident("std"), "io"), "println", {ident("n")}))),
        "printf(\"%lld\\n\", (long long)(n));\n");
}

TEST(StringLiterals, AreDecodedAndReescapedForC) {
    GenerationRun run;
    // The left texts are what stands between the quotes in source, with escapes still undecoded.
    // An unknown escape such as \q keeps its backslash, which is doubled for C; a lone backslash
    // at the end is dropped; an escaped apostrophe loses its backslash; a raw tab becomes \t; and
    // bytes beyond ASCII pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "rt_string_from(\"plain\")"},
        {"say \\\"hi\\\"", "rt_string_from(\"say \\\"hi\\\"\")"},
        {"a\\\\b", "rt_string_from(\"a\\\\b\")"},
        {"line\\n", "rt_string_from(\"line\\n\")"},
        {"it\\'s", "rt_string_from(\"it's\")"},
        {"\\q", "rt_string_from(\"\\\\q\")"},
        {"end\\", "rt_string_from(\"end\")"},
        {"tab\there", "rt_string_from(\"tab\\there\")"},
        {"nul\\0", "rt_string_from(\"nul\\0\")"},
        // A NUL before a digit is written with three octal digits, so C does
        // not read the digit into the escape.
        {"nul\\01", "rt_string_from(\"nul\\0001\")"},
        {"\\09\\0x", "rt_string_from(\"\\0009\\0x\")"},
        {"caf\xc3\xa9", "rt_string_from(\"caf\xc3\xa9\")"},
    };
    for (const auto& [literal, c_text] : cases) {
        EXPECT_EQ(escape_string_literal(literal), c_text) << literal;
    }
}

TEST(ItemEmission, FunctionSignaturesAndNames) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    StringSink sink;
    emit_item(cx, sink,
              function("area", {{"w", Type::Float{}}, {"h", Type::Float{}}}, Type::Float{},
                       {ret(binary(ident("w"), BinOp::Mul, ident("h")))}));
    EXPECT_EQ(sink.text(), "double area(double w, double h) {\nreturn (w * h);\n}\n\n");
    // The name main is left free for the C entry point, whose wrapper calls vyr_main.
    EXPECT_EQ(function_c_name(cx, "main"), "vyr_main");
    EXPECT_EQ(function_c_name(cx, "int"), "vyr_int");
    EXPECT_EQ(function_c_name(cx, "goto"), "vyr_goto");
}

TEST(ItemEmission, EnumsAndStructs) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    StringSink sink;
    // Tags count up in declaration order. Empty has a tag but no payload, so it gets no member in
    // the union.
    emit_item(cx, sink, enum_item("IeShape", {{"Circle", {Type::Float{}}}, {"Empty", {}}}));
    EXPECT_EQ(sink.text(),
              "#define TAG_IeShape_Circle 0\n#define TAG_IeShape_Empty 1\nstruct IeShape {\n"
              "    int tag;\n    union {\n        struct { double f0; } Circle;\n    } data;\n"
              "};\n\n");
    StringSink list;
    // IeList carries itself, which by value would have no finite size, so the field f1 is written
    // as a pointer while the integer beside it stays a value.
    emit_item(cx, list, enum_item("IeList", {{"Cons", {Type::Int{}, Type::custom("IeList")}}}));
    EXPECT_EQ(list.text(),
              "#define TAG_IeList_Cons 0\nstruct IeList {\n"
              "    int tag;\n    union {\n        struct { int64_t f0; IeList* f1; } Cons;\n"
              "    } data;\n};\n\n");
    // A generic struct is written only as its instances, whose fields
    // have the argument's types.
    StringSink pair;
    emit_item(cx, pair,
              Item::Struct{"IePair", {"T"}, {{"a", Type::custom("T")}, {"b", Type::String{}}}});
    EXPECT_EQ(pair.text(), "");
    // Goes to the same sink as the generic struct before it, so the text below proves that the
    // generic form left nothing behind.
    emit_item(cx, pair,
              Item::Struct{"IePair_Float", {}, {{"a", Type::Float{}}, {"b", Type::String{}}}});
    EXPECT_EQ(pair.text(), "struct IePair_Float {\n    double a;\n    rt_string_t b;\n};\n\n");
}

// The in-memory sink writes into its string's spare room and cuts the string
// back when read: reading between writes, writes longer than the room and
// taking the text must each give exactly what was written.
TEST(StringSinkTest, KeepsEveryByteAcrossGrowthAndReads) {
    StringSink sink;
    std::string expected;
    const std::string long_text(100, 'x');
    // The pieces cover an empty write, one of 100 characters and short ones on both sides of it,
    // so the sink has to grow in the middle of the sequence.
    const std::vector<std::string> pieces = {"a", "bc", "", long_text, "defghijklmnopqrstu", "z"};
    for (const std::string& piece : pieces) {
        sink << piece;
        expected += piece;
        // Reading after each piece makes every later write start from a string that was just cut
        // back.
        EXPECT_EQ(sink.text(), expected);
    }
    // Single characters take their own operator, and these thousand writes follow one another with
    // no read between them.
    for (int i = 0; i < 1000; ++i) {
        sink << static_cast<char>('0' + i % 10);
        expected += static_cast<char>('0' + i % 10);
    }
    // Taking the text empties the sink, which must stay usable: the writes below start again from
    // nothing.
    EXPECT_EQ(sink.take_text(), expected);
    EXPECT_EQ(sink.text(), "");
    sink << "after" << ' ' << "taking";
    EXPECT_EQ(sink.take_text(), "after taking");
}

}  // namespace
}  // namespace vyr::codegen
