// The passes after the type checker, on parsed programs: pattern texts,
// closure records, generic instances and arena statements.
#include <gtest/gtest.h>

#include <sstream>

#include "front/ast_dump.h"
#include "front/parser.h"
#include "sema/closure_analysis.h"
#include "sema/match_lint.h"
#include "sema/monomorphiser.h"
#include "sema/region_pass.h"

namespace vyr::sema {
namespace {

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
    EXPECT_EQ(fmt_pattern(p), "P {  }");
    p.fields.emplace_back("x", front::Pattern::Literal{front::Literal::Int{-3}});
    p.fields.emplace_back("y", front::Pattern::Wildcard{});
    EXPECT_EQ(fmt_pattern(p), "P { x: -3, y: _ }");
}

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
    ASSERT_EQ(g.captures.size(), 1u);
    EXPECT_TRUE(g.captures[0].escapes);
    EXPECT_TRUE(g.needs_heap);
    EXPECT_FALSE(analyzer.records[1].needs_heap);  // || x: no braces, nothing escapes
    const ClosureRecord& s = analyzer.records[2];
    EXPECT_EQ(s.lambda_name, "lambda_b_3");
    ASSERT_EQ(s.captures.size(), 1u);  // the parameter x shadows, y is captured
    EXPECT_EQ(s.captures[0].name, "y");
    ASSERT_EQ(analyzer.records[3].captures.size(), 1u);
    EXPECT_EQ(analyzer.records[3].captures[0].kind, CaptureKind::Assigned);
    EXPECT_TRUE(analyzer.records[3].needs_heap);
    EXPECT_TRUE(analyzer.records[4].captures.empty());
}

std::vector<front::Item> monomorphise(const std::vector<front::Item>& items, Monomorphizer& m) {
    std::vector<InstantiationRequest> requests;
    for (const auto& item : items) {
        if (const auto* f = item.get_if<front::Item::Function>())
            collect_instantiations(f->body, requests);
    }
    for (const auto& r : requests) instantiate_generic(m, r.name, r.type_args, items);
    std::vector<front::Item> out = items;
    for (const auto& instance : m.instances) out.push_back(instance.instance);
    return out;
}

TEST(Monomorphiser, InstancesInOrderOfFirstRequestWithSubstitutedTypes) {
    Monomorphizer m;
    auto items =
        monomorphise(parse("fn id(x: Int) -> Int { x }\nfn id<T>(x: T) -> T { x }\n"
                           "fn pair<A, B>(a: A, b: B) -> (A, B) { (a, b) }\n"
                           "fn main() { let a = 1 + id::<Float>(1.0)\nlet b = id::<Int>(2)\n"
                           "let c = id::<Float>(3.0)\nlet d = pair::<Int, Vec<Int>>(1, v)\n"
                           "let e = id::<Int, Int>(1)\nprint(id::<Bool>(true)) }\n"),
                     m);
    ASSERT_EQ(m.instances.size(), 3u);
    const auto& first = m.instances[0].instance.as<front::Item::Function>();
    EXPECT_EQ(first.name, "id_Float");
    EXPECT_TRUE(first.generics.empty());
    EXPECT_EQ(first.params[0].ty, front::Type(front::Type::Float{}));
    EXPECT_EQ(first.return_type, front::Type(front::Type::Float{}));
    EXPECT_EQ(m.instances[1].instance.as<front::Item::Function>().name, "id_Int");
    const auto& pair = m.instances[2].instance.as<front::Item::Function>();
    EXPECT_EQ(pair.name, "pair_Int_Vec_Int");
    EXPECT_EQ(pair.return_type,
              front::Type::tuple(
                  {front::Type::Int{}, front::Type::custom("Vec<Int>", {front::Type::Int{}})}));
    EXPECT_EQ(items.size(), 7u);  // appended after the four source items
    items.resize(4);              // clashes are looked for among the source's own items
    EXPECT_TRUE(instance_name_clashes(m, items).empty());
}

TEST(Monomorphiser, NumberArgumentsReachOptionAndResultTexts) {
    // Parameter and result types, and the `let` annotations of the body (in
    // nested blocks too); only whole words, only inside Option and Result.
    Monomorphizer m;
    monomorphise(parse("fn f<T, E>(o: Option<T>, r: Result<Option<T>, E>, v: Vec<T>, tx: "
                       "Option<Tx>) -> Result<T, E> {\n"
                       "    let a: Option<T> = None\n"
                       "    if true { let b: Result<E, T> = Ok(x) }\n"
                       "    r\n}\n"
                       "fn main() { let a = f::<Float, String>(1, 2, 3, 4)\n"
                       "let b = f::<Int, Float>(1, 2, 3, 4) }\n"),
                 m);
    ASSERT_EQ(m.instances.size(), 2u);
    const std::pair<std::size_t, std::vector<std::string>> cases[] = {
        {0,
         {"Option<Float>", "Result<Option<Float>,String>", "Vec<T>", "Option<Tx>",
          "Result<Float,String>", "Option<Float>", "Result<String,Float>"}},
        {1,
         {"Option<Int>", "Result<Option<Int>,Float>", "Vec<T>", "Option<Tx>", "Result<Int,Float>",
          "Option<Int>", "Result<Float,Int>"}},
    };
    for (const auto& [index, expected] : cases) {
        const auto& f = m.instances[index].instance.as<front::Item::Function>();
        std::vector<std::string> got;
        for (const front::Param& param : f.params)
            got.push_back(param.ty.as<front::Type::Custom>().name);
        got.push_back(f.return_type.as<front::Type::Custom>().name);
        const auto& stmts = f.body.as<front::Expr::Block>().stmts;
        got.push_back(stmts[0].as<front::Stmt::Let>().ty->as<front::Type::Custom>().name);
        const auto& branch = stmts[1].as<front::Stmt::Expr>().expr.as<front::Expr::If>();
        got.push_back(
            branch.then_body[0].as<front::Stmt::Let>().ty->as<front::Type::Custom>().name);
        EXPECT_EQ(got, expected) << f.name;
    }
}

TEST(Monomorphiser, OtherArgumentsReachOptionAndResultTextsByPlainName) {
    // Scalars, String and a user type by name; a tuple or a generic type as
    // an argument leaves the text as written.
    const std::pair<const char*, const char*> cases[] = {
        {"Bool", "Option<Bool>"},     {"String", "Option<String>"}, {"Char", "Option<Char>"},
        {"Point", "Option<Point>"},   {"(Int, Bool)", "Option<T>"}, {"Vec<Int>", "Option<T>"},
        {"Option<Int>", "Option<T>"},
    };
    for (const auto& [argument, expected] : cases) {
        Monomorphizer m;
        monomorphise(parse(std::string("struct Point { x: Int }\n"
                                       "fn f<T>(o: Option<T>) -> Option<T> { o }\n"
                                       "fn main() { let a = f::<") +
                           argument + ">(None) }\n"),
                     m);
        ASSERT_EQ(m.instances.size(), 1u) << argument;
        const auto& f = m.instances[0].instance.as<front::Item::Function>();
        EXPECT_EQ(f.params[0].ty.as<front::Type::Custom>().name, expected) << argument;
        EXPECT_EQ(f.return_type.as<front::Type::Custom>().name, expected) << argument;
    }
}

TEST(Monomorphiser, ArgumentsReachOptionAndResultTextsWithinOtherGenericTypes) {
    // Only the words inside an Option or a Result are replaced, at any depth.
    const std::pair<const char*, const char*> cases[] = {
        {"Vec<Option<T>>", "Vec<Option<Bool>>"},
        {"Option<Vec<T>>", "Option<Vec<Bool>>"},
        {"Map<T,Option<T>>", "Map<T,Option<Bool>>"},
        {"Vec<Vec<Result<T,Vec<T>>>>", "Vec<Vec<Result<Bool,Vec<Bool>>>>"},
        {"Map<Vec<T>,T>", "Map<Vec<T>,T>"},
        {"MyOption<T>", "MyOption<T>"},
    };
    for (const auto& [written, expected] : cases) {
        Monomorphizer m;
        monomorphise(parse(std::string("fn f<T>(o: ") + written + ") -> " + written +
                           " {\n    let a: " + written +
                           " = o\n    a\n}\n"
                           "fn main() { let a = f::<Bool>(x) }\n"),
                     m);
        ASSERT_EQ(m.instances.size(), 1u) << written;
        const auto& f = m.instances[0].instance.as<front::Item::Function>();
        EXPECT_EQ(f.params[0].ty.as<front::Type::Custom>().name, expected) << written;
        EXPECT_EQ(f.return_type.as<front::Type::Custom>().name, expected) << written;
        const auto& let = f.body.as<front::Expr::Block>().stmts[0].as<front::Stmt::Let>();
        EXPECT_EQ(let.ty->as<front::Type::Custom>().name, expected) << written;
    }
}

TEST(Monomorphiser, TypeArgumentNamesAreCIdentifiersAndClashesAreReported) {
    EXPECT_EQ(type_arg_name(front::Type::ref(front::Type::custom("str"))), "Ref_str");
    EXPECT_EQ(type_arg_name(front::Type::custom("Map<String, Int>")), "Map_String_Int");
    EXPECT_EQ(type_arg_name(front::Type::tuple({front::Type::Int{}, front::Type::Bool{}})),
              "Tuple2_Int_Bool");
    Monomorphizer m;
    auto items = monomorphise(parse("fn id<T>(x: T) -> T { x }\nfn id_Int(x: Int) -> Int { x }\n"
                                    "fn main() { let a = id::<Int>(1) }\n"),
                              m);
    items.resize(3);
    const auto clashes = instance_name_clashes(m, items);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_NE(clashes[0].message.find("id_Int"), std::string::npos);
}

// The statement texts of a function body after the region pass.
std::string body_of(const std::vector<front::Item>& items, std::size_t index) {
    return front::dump_items({items[index]});
}

TEST(RegionPass, DestroysTheArenaOnEveryWayOut) {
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
    const std::string v = body_of(items, 1);
    EXPECT_LT(v.find("arena_create"), v.find("arena_destroy")) << v;
    EXPECT_EQ(body_of(items, 2), body_of(source, 2));
    EXPECT_EQ(body_of(items, 3), body_of(source, 3));  // methods get no arena
}

}  // namespace
}  // namespace vyr::sema
