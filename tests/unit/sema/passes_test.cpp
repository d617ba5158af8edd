// The passes after the type checker, on parsed programs: pattern texts,
// closure records, generic instances and arena statements.
#include <gtest/gtest.h>

#include <sstream>

#include "front/ast_dump.h"
#include "front/parser.h"
#include "sema/closure_analysis.h"
#include "sema/declaration_table.h"
#include "sema/match_lint.h"
#include "sema/monomorphiser.h"
#include "sema/region_pass.h"

namespace vyr::sema {
namespace {

// A source that does not parse fails the test with the parser's reports as the message, but does
// not stop it: gtest's ASSERT macros cannot be used in a function that returns a value. The caller
// then goes on with whatever items the parser gave.
std::vector<front::Item> parse(const std::string& source) {
    front::ParseDiagnostics diagnostics;
    std::ostringstream reports;
    diagnostics.set_output(&reports);
    diagnostics.add_file("test.vyr", source);
    front::Parser parser(source, diagnostics);
    std::vector<front::Item> items = parser.parse_program();
    EXPECT_FALSE(parser.had_error) << reports.str();
    return items;
}

// Each pattern is spliced in as the single arm of a match on 0. No type checker runs, so a string
// or tuple pattern may stand against an Int. The text mostly equals what was written, but a path
// loses its enum: Shape::Circle(r) gives Circle(r).
TEST(FmtPattern, TextsOfEveryPatternKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"_", "_"},
        {"x", "x"},
        {"true", "true"},
        {"\"a\\n\"", "\"a\\n\""},
        {"'\xc3\xa9'", "'\xc3\xa9'"},
        {"(1, _)", "(1, _)"},
        {"Shape::Circle(r)", "Circle(r)"},
        {"None", "None"},
        {"1 | 2", "1 | 2"},
        {"1..=5", "1..=5"},
    };
    for (const auto& [written, text] : cases) {
        auto items = parse(std::string("fn main() { match 0 { ") + written + " => 1 } }");
        const auto& body = items[0].as<front::Item::Function>().body.as<front::Expr::Block>();
        const auto* stmt = body.stmts[0].get_if<front::Stmt::Expr>();
        ASSERT_NE(stmt, nullptr) << written;
        EXPECT_EQ(fmt_pattern(stmt->expr.as<front::Expr::Match>().arms[0].pattern), text)
            << written;
    }
}

TEST(FmtPattern, StructPatternsAndNegativeNumbers) {
    front::Pattern::Struct p{"P", {}};
    // Each brace keeps its own inner space even when no field stands between them, which gives two
    // spaces in a row.
    EXPECT_EQ(fmt_pattern(p), "P {  }");
    p.fields.emplace_back("x", front::Pattern::Literal{front::Literal::Int{-3}});
    p.fields.emplace_back("y", front::Pattern::Wildcard{});
    EXPECT_EQ(fmt_pattern(p), "P { x: -3, y: _ }");
}

// One analyzer takes both functions, so its records pile up in source order: g and h from a, then
// s, t and u from b. The number in the generated names runs on across functions, which makes s,
// the first closure of b, lambda_b_3 and not lambda_b_1.
TEST(ClosureAnalysis, RecordsNamesCapturesAndHeapNeeds) {
    ClosureAnalyzer analyzer;
    for (const auto& item : parse("fn a(x: Int) { let g = || { x }\nlet h = || x }\n"
                                  "fn b(x: Int, y: Int) { let s = |x: Int| x + y\n"
                                  "let t = || { x = 5 }\nlet u = || { let z = 1 } }\n")) {
        collect_closures(analyzer, item);
    }
    ASSERT_EQ(analyzer.records.size(), 5u);
    const ClosureRecord& g = analyzer.records[0];
    EXPECT_EQ(g.lambda_name, "lambda_a_1");
    EXPECT_EQ(g.env_name, "Env_a_1");
    EXPECT_EQ(g.closure_fn_name, "closure_fn_a_1");
    // The braced body of g ends in x, so the captured value escapes and the closure needs the
    // heap.
    ASSERT_EQ(g.captures.size(), 1u);
    EXPECT_TRUE(g.captures[0].escapes);
    EXPECT_TRUE(g.needs_heap);
    EXPECT_FALSE(analyzer.records[1].needs_heap);  // || x: no braces, nothing escapes
    const ClosureRecord& s = analyzer.records[2];
    EXPECT_EQ(s.lambda_name, "lambda_b_3");
    ASSERT_EQ(s.captures.size(), 1u);  // the parameter x shadows, y is captured
    EXPECT_EQ(s.captures[0].name, "y");
    // Here x is written to, not just read, and that alone gives the Assigned kind and the need for
    // the heap.
    ASSERT_EQ(analyzer.records[3].captures.size(), 1u);
    EXPECT_EQ(analyzer.records[3].captures[0].kind, CaptureKind::Assigned);
    EXPECT_TRUE(analyzer.records[3].needs_heap);
    // The name z is bound by the closure's own let, so it is not a capture.
    EXPECT_TRUE(analyzer.records[4].captures.empty());
}

// The program as the pass leaves it, with the errors it reported. The instances stay in the
// Monomorphizer that the caller passes in, so they outlive the call.
struct Monomorphised {
    std::vector<front::Item> items;
    MonomorphiseErrors errors;
};

// The declarations are registered before the pass runs, since it takes the table as well as the
// items. It works on out.items in place, rewriting calls and appending instances. The type checker
// is not run first.
Monomorphised monomorphise(const std::string& source, Monomorphizer& m) {
    Monomorphised out{parse(source), {}};
    DeclarationTable table;
    register_program_declarations(table, out.items);
    out.errors = monomorphise_program(table, out.items, m);
    return out;
}

// The name every call in the function's body calls, in source order.
std::vector<std::string> called_names(const front::Item::Function& function) {
    std::string dump = front::dump_items({front::Item(function)});
    std::vector<std::string> names;
    // The line break after the node's name keeps the search from matching a longer node name that
    // starts with Call.
    const std::string call = "(Call\n";
    for (std::size_t at = dump.find(call); at != std::string::npos; at = dump.find(call, at + 1)) {
        // The callee is the first Ident after the Call, and 7 is the length of the text searched
        // for, so the name starts right behind it. This relies on the callee being a plain name.
        // Searching on from at + 1 also finds calls nested in arguments, the outer one first.
        const std::size_t name = dump.find("(Ident ", at) + 7;
        names.push_back(dump.substr(name, dump.find(')', name) - name));
    }
    return names;
}

// The calls of id in main ask for Float, Int, Float twice more, and Bool. A repeated request makes
// no new instance, so id(id(3.0)) adds nothing. Inside pair, A is String, which asks for id_String
// last.
TEST(Monomorphiser, InstancesForWrittenAndInferredArgumentsInOrderOfFirstCall) {
    Monomorphizer m;
    auto [items, errors] = monomorphise(
        "fn id<T>(x: T) -> T { x }\n"
        "fn pair<A, B>(a: A, b: B) -> (A, B) { (id(a), b) }\n"
        "fn main() { let a = 1.0 + id::<Float>(1.0)\nlet b = id(2)\n"
        "let c = id(id(3.0))\nlet d = pair(\"s\", [1])\nprint(id(true)) }\n",
        m);
    EXPECT_TRUE(errors.no_instance.empty());
    EXPECT_TRUE(errors.clashes.empty());
    std::vector<std::string> names;
    for (const auto& instance : m.instances)
        names.push_back(instance.instance.as<front::Item::Function>().name);
    // pair's own call of id is met after every call in main.
    EXPECT_EQ(names, (std::vector<std::string>{"id_Float", "id_Int", "pair_String_Array_Int",
                                               "id_Bool", "id_String"}));
    const auto& first = m.instances[0].instance.as<front::Item::Function>();
    // An instance is an ordinary function: its generics are gone and T is replaced in its
    // parameters and return type.
    EXPECT_TRUE(first.generics.empty());
    EXPECT_EQ(first.params[0].ty, front::Type(front::Type::Float{}));
    EXPECT_EQ(first.return_type, front::Type(front::Type::Float{}));
    const auto& pair = m.instances[2].instance.as<front::Item::Function>();
    EXPECT_EQ(pair.return_type,
              front::Type::tuple({front::Type::String{}, front::Type::array(front::Type::Int{})}));
    EXPECT_EQ(called_names(pair), (std::vector<std::string>{"id_String"}));
    ASSERT_EQ(items.size(), 8u);  // appended after the three source items
    // Calls in main are rewritten in place to the instance names. The vec in the list comes from
    // the array literal [1], and print keeps its name because it is not a generic function of the
    // program.
    EXPECT_EQ(called_names(items[2].as<front::Item::Function>()),
              (std::vector<std::string>{"id_Float", "id_Int", "id_Float", "id_Float",
                                        "pair_String_Array_Int", "vec", "print", "id_Bool"}));
}

// These types are held as text in a Custom name, so T must be replaced inside that text at each
// depth. It must match as a whole word: with T as Bool, Option<Tx> stays as it is.
TEST(Monomorphiser, ArgumentsReachGenericTypesAtAnyDepth) {
    const std::pair<const char*, const char*> cases[] = {
        {"Option<T>", "Option<Bool>"},
        {"Vec<Option<T>>", "Vec<Option<Bool>>"},
        {"Map<T,Option<T>>", "Map<Bool,Option<Bool>>"},
        {"Vec<Vec<Result<T,Vec<T>>>>", "Vec<Vec<Result<Bool,Vec<Bool>>>>"},
        {"Option<Tx>", "Option<Tx>"},
    };
    for (const auto& [written, expected] : cases) {
        Monomorphizer m;
        monomorphise(std::string("fn f<T>(o: ") + written + ") -> " + written +
                         " {\n    let a: " + written +
                         " = o\n    a\n}\n"
                         "fn g(o: " +
                         written + ") { let b = f::<Bool>(o) }\n",
                     m);
        // Stops the test before the instance is indexed; g's one call asks for exactly one.
        ASSERT_EQ(m.instances.size(), 1u) << written;
        const auto& f = m.instances[0].instance.as<front::Item::Function>();
        EXPECT_EQ(f.params[0].ty.as<front::Type::Custom>().name, expected) << written;
        EXPECT_EQ(f.return_type.as<front::Type::Custom>().name, expected) << written;
        const auto& let = f.body.as<front::Expr::Block>().stmts[0].as<front::Stmt::Let>();
        EXPECT_EQ(let.ty->as<front::Type::Custom>().name, expected) << written;
    }
}

// In the first program no argument mentions T, so nothing tells what it is. In the second each
// call wraps x once more, so T would be Int, then an array of Int, then an array of those, without
// end. Both must give a single error that has a known position.
TEST(Monomorphiser, CallsThatNoInstanceServesAreReportedAtTheCall) {
    const std::pair<const char*, const char*> cases[] = {
        {"fn none<T>() -> Option<T> { None }\nfn main() { let a = none() }\n",
         "cannot be inferred"},
        {"fn deep<T>(n: Int, x: T) -> Int { deep(n - 1, [x]) }\nfn main() { deep(1, 2) }\n",
         "polymorphic recursion"},
    };
    for (const auto& [source, message] : cases) {
        Monomorphizer m;
        auto [items, errors] = monomorphise(source, m);
        ASSERT_EQ(errors.no_instance.size(), 1u) << source;
        EXPECT_NE(errors.no_instance[0].message.find(message), std::string::npos);
        EXPECT_TRUE(errors.no_instance[0].pos.known());
    }
}

// Nested types are flattened by joining their parts with underscores, and a tuple also states its
// element count, as in Tuple2_Int_Bool. Such a name can equal one the program declares: id::<Int>
// needs id_Int, which is already a function here, so a clash is reported.
TEST(Monomorphiser, TypeArgumentNamesAreCIdentifiersAndClashesAreReported) {
    EXPECT_EQ(type_arg_name(front::Type::ref(front::Type::custom("str"))), "Ref_str");
    EXPECT_EQ(type_arg_name(front::Type::custom("Map<String,Int>",
                                                {front::Type::String{}, front::Type::Int{}})),
              "Map_String_Int");
    EXPECT_EQ(type_arg_name(front::Type::tuple({front::Type::Int{}, front::Type::Bool{}})),
              "Tuple2_Int_Bool");
    Monomorphizer m;
    auto [items, errors] = monomorphise(
        "fn id<T>(x: T) -> T { x }\nfn id_Int(x: Int) -> Int { x }\n"
        "fn main() { let a = id::<Int>(1) }\n",
        m);
    ASSERT_EQ(errors.clashes.size(), 1u);
    EXPECT_NE(errors.clashes[0].message.find("id_Int"), std::string::npos);
}

// The statement texts of a function body after the region pass.
std::string body_of(const std::vector<front::Item>& items, std::size_t index) {
    // Dumps the whole item at that index, not just its body, so it also serves for structs and
    // impl blocks.
    return front::dump_items({items[index]});
}

TEST(RegionPass, DestroysTheArenaOnEveryWayOut) {
    // The items are, by index, f, v, the struct and the impl block. The source is kept so that the
    // last two can be compared with it after the pass. The return inside g leaves only the
    // closure, so f's arena must survive it.
    const auto source = parse(
        "fn f(x: Int) -> Int {\n if x > 0 {\n  while x > 1 {\n   return 2\n  }\n  return 1\n }\n"
        " let g = || { return 3 }\n 0\n}\n"
        "fn v() {\n}\n"
        "struct P { x: Int }\n"
        "impl P {\n fn m(self) -> Int { return 1 }\n}\n");
    const auto items = analyze_regions(source);
    ASSERT_EQ(items.size(), source.size());
    const std::string f = body_of(items, 0);
    std::size_t destroys = 0;
    for (std::size_t at = f.find("arena_destroy"); at != std::string::npos;
         at = f.find("arena_destroy", at + 1)) {
        ++destroys;
    }
    EXPECT_EQ(destroys, 3u) << f;  // before return 2, return 1 and the final return; not in g
    EXPECT_NE(f.find("arena_create"), std::string::npos);
    // Even an empty body gets an arena, created before it is destroyed.
    const std::string v = body_of(items, 1);
    EXPECT_LT(v.find("arena_create"), v.find("arena_destroy")) << v;
    EXPECT_EQ(body_of(items, 2), body_of(source, 2));
    EXPECT_EQ(body_of(items, 3), body_of(source, 3));  // methods get no arena
}

}  // namespace
}  // namespace vyr::sema
