// The type checker over parsed programs: every message at least once, the
// programs its leniency must accept, soft errors, scopes, and inputs whose
// size could otherwise exhaust the stack or memory.
#include "sema/type_checker.h"

#include <gtest/gtest.h>

#include <sstream>

#include "check_harness.h"
#include "front/parser.h"
#include "sema/type_compat.h"
#include "sema/type_record.h"

namespace vyr::sema {
namespace {

using testing::check_source;

struct ProgramCase {
    const char* source;
    const char* expected;  // "" when the program is accepted
};

void expect_cases(const std::vector<ProgramCase>& cases) {
    for (const ProgramCase& c : cases) EXPECT_EQ(check_source(c.source), c.expected) << c.source;
}

constexpr const char* point_decls =
    "struct Point { x: Int, y: Float }\n"
    "impl Point {\n"
    "    fn dist(&self, o: Point) -> Float { 1.0 }\n"
    "}\n"
    "enum Color { Red, Rgb(Int, Int, Int) }\n";

std::string with_points(const std::string& body) {
    return std::string(point_decls) + "fn main() {\n" + body + "\n}\n";
}

// Programs the checker must accept: what it leaves deliberately unchecked.
TEST(TypeChecker, AcceptsLenientPrograms) {
    expect_cases({
        {"", ""},
        {"fn main() { undeclared_fn(1, 2) }", "Undefined function: undeclared_fn"},
        {"import geo\nfn main() { undeclared_fn(1, 2) }", ""},
        {"fn main() { later(1) }\nfn other() { extern \"C\" { fn later(x: Int); } }", ""},
        {"fn main() { rt_process_exit(3) }", ""},
        {"fn f() { return 5 }", ""},
        {"fn main() { println(1, 2, 3) }", ""},
        {"fn main() { print(1, \"a\", 2.5) }", ""},
        {"fn main() { eprintln(true) }", ""},
        {"const LIMIT: Int = \"not an int\"", ""},
        {"const BAD: Int = undefined_name", ""},
        {"const LIMIT: Int = 10\nfn main() { let mut i = 0\nwhile i < LIMIT { i = i + 1 } }", ""},
        {"fn id<T>(x: T) -> T { x }\nfn main() { let a = id(5)\nlet b = id(\"s\") }", ""},
        {"fn id<T>(x: T) -> T { x }\nfn main() { let a = id::<Int>(5) }", ""},
        {"fn id<T>(x: T) -> T { x }\nfn main() { let y: Int = id::<Int>(5) }", ""},
        {"fn main() { let x: Float = 1 }", ""},
        {"fn main() { let r = 1..undefined_name }", ""},
        // An imported module may declare it, which a check of this file
        // alone cannot see.
        {"import geo\nfn main() { let n = Nowhere { a: undefined_name } }", ""},
        {"fn main() { let f = Foo }", ""},
        {"fn main() { let t = T\nlet s = t + 1 }", ""},
        {"fn main() { let x = 1\nlet y = x as String }", ""},
        {"fn add(a: Int, b: Int) -> Int { a + b }\nfn main() { add(1, 2.5) }", ""},
        {"fn main() { let (a, b) = 5\nlet c = a + b }", ""},
        {"fn main() { let (a, b, c) = (1, \"s\")\nlet d = b + \"t\" }", ""},
        {"fn main() { let x = 1\nlet y = x.min(undefined_name) }", ""},
        {"fn next() -> Option<Int> { None }\nfn main() { if let Some(x) = next() { print(x) } }",
         ""},
        {"fn next() -> Option<Int> { None }\n"
         "fn main() { while let Some(x) = next() { print(x) } }",
         ""},
        {"fn main() { let v = vec![1, 2.5]\nlet s = v.len() + 1 }", ""},
        {"fn main() { let s = \"ab\"\nlet t = s[1..3] + \"c\" }", ""},
        {"fn main() { let a = 1 + 2.0\nlet b = 1 < 2.5 }", ""},
        {"fn f(p: &Int) -> Int { *p }", ""},
        {"fn main() { let x = *&5 + 1 }", ""},
        {"fn main() { let f = |a: Int| a + 1\nlet b: Bool = f(1) == 2 }", ""},
        {"fn main() { extern \"C\" { fn puts(s: String) -> Int }\nlet n = puts(\"a\") + 1 }", ""},
        {"fn f(x: i64) -> Int { x }", ""},
        {"fn f(s: str) -> String { s }", ""},
        {"fn main() { let o = None\nlet x = 1 }", ""},
        {"async fn fetch() -> Int { 1 }\nfn main() { let v = fetch().await }", ""},
    });
}

// Items, methods, enums, closures, loops and patterns together, with the
// names of imports and undeclared helpers left to later phases.
TEST(TypeChecker, AcceptsARealisticProgram) {
    EXPECT_EQ(check_source(R"vyr(import std.io
use geo.point

struct Account { id: Int, owner: String, balance: Float }
enum Event { Deposit(Float), Withdraw(Float), Close }
trait Describe { fn describe(s: Int) -> String }

impl Account {
    fn new(id: Int, owner: String) -> Account {
        Account { id: id, owner: owner, balance: 0.0 }
    }
    fn apply(&mut self, e: Event) -> Bool {
        match e {
            Event::Deposit(amount) => { self.balance = self.balance + amount; true }
            Withdraw(amount) if amount > 0.0 => true,
            Close => false,
            _ => false,
        }
    }
}

impl Describe for Account {
    fn describe(&self) -> String { format("{}", self.owner) }
}

fn largest<T>(x: T) -> T { x }

const LIMIT: Int = 100

fn main() {
    let mut acct = Account::new(1, "ann")
    let ok = acct.apply(Event.Deposit(5.0))
    let names = vec!["a", "b"]
    for n in names { println(n) }
    let mut total = 0
    let mut i = 0
    while i < 100 { total += i; i = i + 1 }
    let squares = names.map(|s| s.len())
    let pair = (1, "x")
    let (a, b) = pair
    if let Some(x) = find(a) { println(x) } else { println("none") }
    let t = largest(vec![3, 1, 2])
    let s = "hi".to_upper() + " there"
    let c = s.chars()
    let r = 0..10
    let neg = -total
    let m = io.read_line()
    let z = match pair { (1, w) => w, _ => "other" }
    println("{} {} {}", total, s, z)
}
)vyr"),
              "");
}

TEST(TypeChecker, StatementAndPatternMessages) {
    expect_cases({
        {"fn main() { let s: String = 1 }", "Type mismatch: expected String, got Int"},
        {"fn f() -> Int { \"s\" }", "Return type mismatch: expected Int, got String"},
        {"fn f() -> Int { return true }", "Return type mismatch: expected Int, got Bool"},
        // A closure's `return` leaves the closure: it is held to the
        // closure's other ways out, not to the function around it.
        {"fn f() -> Int { let g = |a: Int| { return \"s\" }\n1 }", ""},
        {"fn f() -> Int { let g = |a: Int| { if a > 0 { return 1 }\nreturn \"s\" }\n1 }",
         "Return type mismatch: expected Int, got String"},
        // A range's bounds may fail to check without failing the range; a
        // closure failing there leaves the function's own `return` held to
        // the function.
        {"fn f() -> Int { let r = 0..[|x: Int| { let s: String = 5\nx }].len()\nreturn \"s\" }",
         "Return type mismatch: expected Int, got String"},
        {"fn main() { match (\"a\", 1) { (1, x) => 0, _ => 1 } }",
         "Pattern type mismatch: expected String, got Int"},
        {"fn main() { match (1, 2) { (a, b, c) => 0 } }",
         "Tuple pattern length mismatch: expected 2 elements, got 3"},
        {"fn main() { match 1 { geo.Point { x } => 0 } }",
         "Struct pattern on non-struct type: Int"},
        {"struct Point { x: Int }\nfn f(p: Point) { match p { geo.Point { x } => 0 } }",
         "Struct pattern mismatch: geo.Point vs Point"},
        // Field patterns bind their names; a struct-like variant of the matched enum is a struct
        // pattern too.
        {"fn f(p: geo.Point) { match p { geo.Point { x } => x } }", ""},
        {"enum Shape { Rect { w: Int }, Dot }\nfn f(s: Shape) { match s { Shape.Rect { w } => w, "
         "_ => 0 } }",
         ""},
        // Inside a payload of a type not known here (an Err), a struct
        // pattern binds its fields.
        {"enum E { Short { want: Int } }\nfn f(r: Result<Int, E>) { match r { "
         "Err(E.Short { want }) => want, _ => 0 } }",
         ""},
        {"enum Shape { Rect { w: Int }, Dot }\nfn f(s: Shape) { match s { Shape.Oval { w } => w } "
         "}",
         "Struct pattern mismatch: Shape.Oval vs Shape"},
    });
}

TEST(TypeChecker, ExpressionMessages) {
    expect_cases({
        {"fn main() { foo }", "Undefined variable: foo"},
        {"fn main() { let b = true\nb + 1 }", "Incompatible types for arithmetic: Bool vs Int"},
        {"fn main() { \"a\" - \"b\" }", "Incompatible types for arithmetic: String vs String"},
        {with_points("let p = Point { x: 1, y: 2.0 }\np + 1").c_str(),
         "Incompatible types for arithmetic: Custom(\"Point\") vs Int"},
        {"fn main() { 1 == \"s\" }", "Comparison requires compatible types: Int vs String"},
        {"fn main() { 1 && true }", "Logical ops require bools"},
        {"fn main() { -\"s\" }", "Negation requires numeric type"},
        {"fn f(m: Money) { -m }", "Negation requires numeric type"},
        {"fn main() { !5 }", "Not requires bool"},
        {"fn f(p: *Int) { *p }", "Deref requires reference type"},
        {"fn main() { if 1 { } }", "If condition must be bool"},
        {"fn main() { if true { } else if 2 { } }", "Else-if condition must be bool"},
        {"fn main() { while \"s\" { } }", "While condition must be bool"},
        {"fn main() { let mut x = 1\nx = \"s\" }", "Assignment type mismatch: Int vs String"},
        {"fn main() { y = 1 }", "Undefined variable: y"},
        {with_points("let p = Point { x: 1, y: 2.0 }\np.z").c_str(), "Field z not found in Point"},
        {with_points("let p = Point { x: 1, y: 2.0 }\nlet r = &p\nr.z").c_str(),
         "Field z not found"},
        {"fn f(p: *Int) { p.x }", "Field access on non-struct type"},
        // Numbers, Bools and Chars have no fields or elements, and a tuple
        // only its positions: C could not build any of these.
        {"fn f(n: Int) { n.total }", "Field access on non-struct type"},
        {"fn f(x: Float) -> Float { x.await }", "Field access on non-struct type"},
        {"fn f(b: Bool) { b.x.y }", "Field access on non-struct type"},
        {"fn main() { let t = (1, 2)\nt.2 }", "Field 2 not found"},
        {"fn f(v: Vec<Int>) { v[0][1] }", "Index of a value of type Int"},
        {"fn f(c: Char) { c[0] }", "Index of a value of type Char"},
        {"fn main() { let t = (1, 2)\nt.1 }", ""},
        {with_points("let p = Point { x: \"s\", y: 2.0 }").c_str(),
         "Struct Point field x: expected Int, got String"},
        {"fn main() { Color::Red }", "Undefined: Red"},
    });
}

TEST(TypeChecker, CallMessages) {
    const std::string add = "fn add(a: Int, b: Int) -> Int { a + b }\n";
    expect_cases({
        {"fn main() { let x = 1\nx(1) }", "Unknown function: x"},
        {(add + "fn main() { add(1) }").c_str(), "add: expected 2 args, got 1"},
        {(add + "fn main() { add(1, \"s\") }").c_str(), "add: expected Int, got String"},
        {"fn main() { let n = 1\nn.pow(2) }", "Method 'pow' not supported on Int"},
        {"fn main() { \"s\".foo() }", "Method 'foo' not supported on String"},
        {with_points("Color.Rgb(1, 2, \"s\")").c_str(),
         "Enum variant arg 2 type mismatch: expected Int, got String"},
        {with_points("let p = Point { x: 1, y: 2.0 }\np.dist()").c_str(),
         "Point::dist: expected 1 args, got 0"},
        {with_points("let p = Point { x: 1, y: 2.0 }\nlet q = p\nPoint::dist(p, q)").c_str(),
         "Point::dist: expected Custom(\"&self\"), got Custom(\"Point\")"},
        {"fn main() { let v = vec![1]\nv.push(undefined_name) }",
         "Undefined variable: undefined_name"},
    });
}

// The types the checker gives, read back through an annotation that fails.
TEST(TypeChecker, TypesOfExpressions) {
    expect_cases({
        {with_points("let p = Point { x: 1, y: 2.0 }\nlet d: Bool = p.dist(p)").c_str(),
         "Type mismatch: expected Bool, got Float"},
        {with_points("let c: Int = Color.Red").c_str(),
         "Type mismatch: expected Int, got Custom(\"Color\")"},
        {with_points("let c: Int = Color.Rgb(1, 2, 3, 4)").c_str(),
         "Type mismatch: expected Int, got Custom(\"Color\")"},
        {with_points("let p = Point { x: 1, y: 2.0 }\nlet y: Bool = p.y").c_str(),
         "Type mismatch: expected Bool, got Float"},
        {"fn main() { let f: Int = |a: Int| a + 1 }",
         "Type mismatch: expected Int, got Func { params: [Int], ret: Int }"},
        {"fn main() { let t: Int = (1, \"s\") }",
         "Type mismatch: expected Int, got Tuple([Int, String])"},
        {"fn main() { let v: Int = vec![] }", "Type mismatch: expected Int, got Array(Unknown)"},
        {"fn main() { let v = vec![\"a\"]\nlet e: Int = v[0] }",
         "Type mismatch: expected Int, got String"},
        {"fn main() { let s = \"a\"\nlet e: Int = s.split(\",\") }",
         "Type mismatch: expected Int, got Array(String)"},
        {"fn main() { let s = String\nlet e: Int = s.split(\",\") }",
         "Type mismatch: expected Int, got Array(String)"},
        {"fn main() { let s = String::new()\nlet e: Int = s.split(\",\") }", ""},
        {"fn main() { let v = Vec\nlet e: Int = v.contains(1) }",
         "Type mismatch: expected Int, got Bool"},
        {"fn main() { let v = Vec\nlet r = &v\nlet e: Int = r.contains(1) }",
         "Type mismatch: expected Int, got Bool"},
        {"fn main() { let v = \"abc\".chars()\nlet e: Int = v.collect() }",
         "Type mismatch: expected Int, got String"},
        {"fn main() { let n = 1\nlet e: String = n.clone() }",
         "Type mismatch: expected String, got Int"},
        {"fn main() { let e: Int = char_to_string('z') }",
         "Type mismatch: expected Int, got String"},
        {"fn main() { let e: Int = read_to_string(\"f\") }",
         "Type mismatch: expected Int, got Custom(\"Result<String,String>\")"},
        {"fn main() { let e: Int = string.concat(\"a\", \"b\") }",
         "Type mismatch: expected Int, got String"},
        {"fn main() { let e: Int = std.env().var(\"K\") }",
         "Type mismatch: expected Int, got Custom(\"Option<String>\")"},
        {"fn main() { let v = vec![1]\nlet e: Bool = v.first() }",
         "Type mismatch: expected Bool, got Custom(\"Option<Int>\")"},
        {"fn main() { let e: Int = string.substr(\"ab\", 1) }",
         "string.substr: expected 3 args, got 2"},
        {"fn main() { let e = read_to_string(1) }", "read_to_string: expected String, got Int"},
        {"fn main() { let e: Int = 'a'.is_digit() }", "Type mismatch: expected Int, got Bool"},
        {"fn main() { let pairs = vec![(1, 'c')]\nfor (i, c) in pairs { let e: Int = c } }",
         "Type mismatch: expected Int, got Char"},
        {"fn main() { let x = 1\nlet r = &x\nlet e: Bool = r }",
         "Type mismatch: expected Bool, got Ref(Int)"},
        // Explicit type arguments replace the parameters the parser writes as
        // Custom names.
        {"fn id<T>(x: T) -> T { x }\nfn main() { let e: String = id::<Int>(5) }",
         "Type mismatch: expected String, got Int"},
        {"fn pick<T, U>(x: T, y: U) -> (T, U) { (x, y) }\n"
         "fn main() { let e: Int = pick::<Float, Bool>(1.0, true) }",
         "Type mismatch: expected Int, got Tuple([Float, Bool])"},
        {"fn main() { let (a, b, c) = (1, \"s\")\nlet d = c }", "Undefined variable: c"},
        {"fn f(a: Int) -> Bool { true }\nfn main() { let g = f\nlet e: Int = g }",
         "Type mismatch: expected Int, got Func { params: [Int], ret: Bool }"},
        {"fn main() { let p = println\nlet e: Int = p }", "Builtin println can only be called"},
        {"fn main() { let n = Nowhere { a: undefined_name } }", "Undefined struct: Nowhere"},
        {"struct R { p: Int }\nfn main() { let r = R { p: 1, q: 2 } }",
         "Unknown field q of struct R"},
        // break and continue need a loop of their own function or closure.
        {"fn main() { while true { if true { break } } }", ""},
        {"fn main() { for i in 0..3 { continue } }", ""},
        {"fn next() -> Option<Int> { None }\nfn main() { while let Some(x) = next() { break } }",
         ""},
        {"fn main() { continue }", "continue outside a loop"},
        {"fn main() { while true { let f = || { break } } }", "break outside a loop"},
        {"fn main() { while true { let f = || { 1 } \n break } }", ""},
        // A `loop` body is checked like any other; its breaks' values give
        // the loop its type and must agree.
        {"fn main() { loop { undefined_name } }", "Undefined variable: undefined_name"},
        {"fn main() { let v = loop { break 5 }\nlet e: String = v }",
         "Type mismatch: expected String, got Int"},
        {"fn main() { let v = loop { if true { break 1 }\nbreak 2 }\nlet e: Int = v }", ""},
        {"fn main() { let v = loop { if true { break 1 }\nbreak \"x\" } }",
         "Loop breaks disagree: Int vs String"},
        {"fn main() { let v = loop { if true { break }\nbreak 2 } }",
         "Loop breaks disagree: a break without a value in a loop whose breaks give Int"},
        {"fn main() { for i in 0..3 { break i } }",
         "break with a value inside a while or for loop"},
        {"fn main() { let v = loop { while true { break }\nbreak 1 }\nlet e: Int = v }", ""},
        // Bitwise operators take integers (and what the checker cannot see).
        {"fn main() { let v = 6 & 3 | 1 << 2 }", ""},
        {"fn main() { let v = 1 << 2.0 }", "Bitwise ops require integers: Int vs Float"},
        {"fn main() { let v = \"a\" | 1 }", "Bitwise ops require integers: String vs Int"},
        // One name, one top-level function; a method may share it.
        {"fn f() {}\nfn g() {}\nfn f() {}", "Duplicate function: f"},
        {"struct A { x: Int }\nimpl A { fn f(&self) {} }\nfn f() {}", ""},
        {"fn main() { let n = -5\nlet e: Int = n.abs().to_string() }",
         "Type mismatch: expected Int, got String"},
        // A number joined to a string on either side makes a string; other
        // operators and other kinds of value stay errors.
        {with_points("let p = Point { x: 1, y: 2.0 }\nlet e: Int = \"x=\" + p.x").c_str(),
         "Type mismatch: expected Int, got String"},
        {"fn main() { let e: Int = 2.5 + \" m\" }", "Type mismatch: expected Int, got String"},
        {"fn f(s: &String) { let e: Int = s + 1 }", "Type mismatch: expected Int, got String"},
        {"fn main() { let e = \"a\" - 1 }", "Incompatible types for arithmetic: String vs Int"},
        {"fn main() { let e = \"a\" + true }", "Incompatible types for arithmetic: String vs Bool"},
        {"fn main() { let e = 'c' + \"a\" }", "Incompatible types for arithmetic: Char vs String"},
    });
}

// An if or a match gives the one type that holds every body's value; a body
// that leaves (return, break, continue) gives none. Values no type holds are
// an error where the value is used, and are let be where it is not.
TEST(TypeChecker, BranchValuesJoin) {
    expect_cases({
        // An Int beside a Float: the first branch giving a value decides.
        {"fn main() { let x = if true { 2.5 } else { 1 }\nlet e: Bool = x }",
         "Type mismatch: expected Bool, got Float"},
        {"fn main() { let x = if true { 1 } else { 2.5 }\nlet e: Bool = x }",
         "Type mismatch: expected Bool, got Int"},
        {"fn f(a: Bool, b: Bool) { let x = if a { 1 } else if b { 2.5 } else { 3 }\n"
         "let e: Bool = x }",
         "Type mismatch: expected Bool, got Int"},
        {"fn f(a: Bool, b: Bool) { let x = if a { if b { 1 } else { 2 } } else { 2.5 }\n"
         "let e: Bool = x }",
         "Type mismatch: expected Bool, got Int"},
        {"fn main() { let t = if true { (1, 2) } else { (1, 2.5) }\nlet e: Bool = t }",
         "Type mismatch: expected Bool, got Tuple([Int, Int])"},
        {"fn main() { let m = match 1 { 1 => 1, _ => 2.5 }\nlet e: Bool = m }",
         "Type mismatch: expected Bool, got Int"},
        {"fn f(o: Option<Int>) { let x = if let Some(v) = o { v } else { 0.5 }\n"
         "let e: Bool = x }",
         "Type mismatch: expected Bool, got Int"},
        {"fn main() { let o = if true { Some(1) } else { Some(2.5) }\nlet e: Bool = o }",
         "Type mismatch: expected Bool, got Custom(\"Option<Int>\")"},
        {"fn main() { let v = if true { vec![1] } else { vec![] }\nlet e: Bool = v }",
         "Type mismatch: expected Bool, got Array(Int)"},
        {"fn main() { let x = (if true { 1 } else { 2.5 }) * 2\nlet e: Bool = x }",
         "Type mismatch: expected Bool, got Int"},
        // Bodies that leave give no value.
        {"fn f(n: Int) -> Int { let m = match n { 0 => return 1, _ => \"s\" }\n"
         "let e: Bool = m\n0 }",
         "Type mismatch: expected Bool, got String"},
        {"fn main() { loop { let x = if true { break } else { 2.5 }\nlet e: Bool = x } }",
         "Type mismatch: expected Bool, got Float"},
        // Values no type holds.
        {"fn main() { let x = if true { 1 } else { \"s\" } }",
         "If branches give different types: Int and String"},
        {"fn f(a: Bool) { let x = if a { 1 } else if a { 2.5 } else { true } }",
         "If branches give different types: Int and Bool"},
        {"fn main() { let t = if true { (1, 2) } else { (1, 2, 3) } }",
         "If branches give different types: Tuple([Int, Int]) and Tuple([Int, Int, Int])"},
        {"fn main() { let v = if true { vec![1] } else { vec![2.5] } }",
         "If branches give different types: Array(Int) and Array(Float)"},
        {"struct A { x: Int }\nstruct B { x: Int }\n"
         "fn main() { let s = if true { A { x: 1 } } else { B { x: 2 } } }",
         "If branches give different types: Custom(\"A\") and Custom(\"B\")"},
        {"fn main() { let m = match 1 { 1 => 1, _ => \"s\" } }",
         "Match arms give different types: Int and String"},
        {"fn main() { let m = match 1 { 1 => 1, 2 => {}, _ => 2.5 } }",
         "Match arms give different types: Int and Void"},
        {"fn f(x: Int) { println(if x > 0 { \"pos\" } else { x }) }",
         "If branches give different types: String and Int"},
        {"fn main() { let x = { if true { 1 } else { \"s\" } } }",
         "If branches give different types: Int and String"},
        // An unused value is not compared.
        {"fn main() { if true { 1 } else { \"s\" } }", ""},
        {"fn main() { let v = vec![1]\nif true { v.push(2) } else { println(\"x\") }\n"
         "match 1 { 1 => println(\"a\"), _ => 5 }\nprintln(1) }",
         ""},
        {"fn main() { for i in 0..2 { if true { 1 } else { \"s\" } } }", ""},
        {"fn main() { let f = |c: Bool| if c { 1 } else { \"s\" } }", ""},
    });
}

TEST(TypeChecker, MatchPatternsBindTheirPayloads) {
    expect_cases({
        {"fn f(o: Option<i32>) { match o { Some(v) => { let e: Bool = v } } }",
         "Type mismatch: expected Bool, got Int"},
        {"fn f(o: Option<Vec<Int>>) { match o { Some(v) => { let e: Bool = v } } }",
         "Type mismatch: expected Bool, got Custom(\"Vec<Int>\")"},
        // Annotations read i32 as Int, so the text is Result<Int,String>.
        {"fn f(o: Result<i32, String>) { match o { Ok(v) => { let e: Bool = v } } }",
         "Type mismatch: expected Bool, got Int"},
        // Err binds the error type the Result keeps.
        {"fn f(o: Result<i32, String>) { match o { Err(e) => { let x: Bool = e } } }",
         "Type mismatch: expected Bool, got String"},
        {"fn main() { match 1 { (a, b) => { let e: Bool = b } } }",
         "Type mismatch: expected Bool, got Int"},
        {with_points("let c = Color.Red\nmatch c { Rgb(r, g, b, extra) => { let e: Bool = r } }")
             .c_str(),
         "Type mismatch: expected Bool, got Int"},
    });
}

// The payload of an option or result whose payload is itself generic is that
// generic type whole, not the type inside it.
TEST(TypeChecker, NestedGenericPayloadsBindTheirOwnType) {
    const std::string show =
        "fn show(o: Option<Float>) { }\nfn show_r(r: Result<Int, String>) { }\n"
        "fn total(v: Vec<Int>) -> Int { 0 }\n";
    const std::string cases[][2] = {
        {"fn f(n: Option<Option<Float>>) { match n { Some(inner) => show(inner), None => "
         "show(None) } }",
         ""},
        {"fn main() { let n: Option<Option<Float>> = Some(Some(2.0))\n"
         "match n { Some(inner) => show(inner), None => show(None) } }",
         ""},
        {"fn f(n: Option<Option<Float>>) { if let Some(inner) = n { show(inner) } }", ""},
        {"fn f(n: Option<Option<Float>>) { while let Some(inner) = n { show(inner) } }", ""},
        {"fn f(r: Result<Result<Int, String>, String>) { match r { Ok(inner) => show_r(inner), "
         "Err(e) => show(None) } }",
         ""},
        {"fn f(o: Option<Vec<Int>>) { match o { Some(v) => { let t: Int = total(v) } } }", ""},
        // The payload keeps its type: still refused where it does not fit, and
        // a pattern nested inside reaches the innermost type.
        {"fn f(n: Option<Option<Float>>) { match n { Some(inner) => { let e: Bool = inner } } }",
         "Type mismatch: expected Bool, got Custom(\"Option<Float>\")"},
        {"fn f(n: Option<Option<Float>>) { match n { Some(Some(v)) => { let e: Bool = v } } }",
         "Type mismatch: expected Bool, got Float"},
        {"fn f(r: Result<Result<Int, String>, String>) { match r { Ok(Ok(v)) => { let e: Bool = v "
         "} } }",
         "Type mismatch: expected Bool, got Int"},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(check_source(show + body), expected) << body;
}

// An Int where a Float is declared (or the other way round) is converted
// where it is stored by value; a vector or map already holding numbers of the
// other kind is shared storage and is refused wherever a declared type meets it.
TEST(TypeChecker, NumbersOfTheOtherKindConvertOnlyByValue) {
    const std::string decls =
        "struct Bag { data: Vec<Float> }\nfn total(v: Vec<Float>) -> Float { 0.0 }\n"
        "fn main() {\nlet xs = [1, 2]\n";
    const std::string cases[][2] = {
        {"let t: (Int, Float) = (1, 2)", ""},
        {"let a = (1, 2)\nlet t: (Int, Float) = a", ""},
        {"let o: Option<(Int, Float)> = Some((1, 2))", ""},
        {"let v: Vec<Float> = [1, 2]", ""},
        {"let m: Vec<Vec<Float>> = [[1, 2], [3]]", ""},
        {"let b = Bag { data: [1, 2] }", ""},
        {"let f = total([1, 2])", ""},
        {"let v: Vec<Float> = xs",
         "Type mismatch: expected Custom(\"Vec<Float>\"), got Array(Int)"},
        {"let m: Vec<Vec<Float>> = [xs]",
         "Type mismatch: expected Custom(\"Vec<Vec<Float>>\"), got Array(Array(Int))"},
        {"let o: Option<Vec<Float>> = Some(xs)",
         "Type mismatch: expected Custom(\"Option<Vec<Float>>\"), got "
         "Custom(\"Option<Vec<Int>>\")"},
        {"let t: (Int, Vec<Float>) = (1, xs)",
         "Type mismatch: expected Tuple([Int, Custom(\"Vec<Float>\")]), got Tuple([Int, "
         "Array(Int)])"},
        {"let f = total(xs)", "total: expected Custom(\"Vec<Float>\"), got Array(Int)"},
        {"let b = Bag { data: xs }",
         "Struct Bag field data: expected Custom(\"Vec<Float>\"), got Array(Int)"},
        {"let mut v: Vec<Float> = [0.5]\nv = xs",
         "Assignment type mismatch: Custom(\"Vec<Float>\") vs Array(Int)"},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(check_source(decls + body + "\n}\n"), expected) << body;
    EXPECT_EQ(check_source("fn f() -> Vec<Float> {\nlet xs = [1]\nreturn xs\n}\n"),
              "Return type mismatch: expected Custom(\"Vec<Float>\"), got Array(Int)");
    EXPECT_EQ(check_source("fn f() -> Vec<Float> {\nreturn [1]\n}\n"), "");
}

// Payloads read from the text of a generic instance's name.
TEST(TypeChecker, TupleStructPayloadFromInstanceName) {
    using front::Pattern;
    using front::Type;
    struct Case {
        const char* scrutinee;
        const char* variant;
        Type bound;
    };
    const Case cases[] = {
        {"Option<i32>", "Some", Type::Int{}},
        {"Option<Option<str>>", "Some", Type::custom("Option<str>")},
        {"Option<Option<Float>>", "Some", Type::custom("Option<Float>")},
        {"Option<Option<Option<Int>>>", "Some", Type::custom("Option<Option<Int>>")},
        {"Option<Vec<Int>>", "Some", Type::custom("Vec<Int>")},
        {"Result<Result<Int,String>,String>", "Ok", Type::custom("Result<Int,String>")},
        {"Result<Option<Float>,Int>", "Ok", Type::custom("Option<Float>")},
        {"Result<Map<String,Int>,E>", "Ok", Type::custom("Map<String,Int>")},
        {"Result<Vec<Int>,String>", "Ok", Type::custom("Vec<Int>")},
        {"Result<i32,String>", "Ok", Type::custom("i32")},
        {"Result<i64, String>", "Ok", Type::Int{}},
        {"Result< str , E>", "Ok", Type::String{}},
        {"Result<i32,String>", "Err", Type::Unknown{}},
        {"Option<Int>", "None", Type::Unknown{}},
    };
    for (const Case& c : cases) {
        sema::DeclarationTable table;
        TypeChecker checker(table);
        Pattern pattern = Pattern::TupleStruct{"", c.variant, {Pattern::Ident{"v"}}};
        checker.check_pattern(pattern, Type::custom(c.scrutinee));
        EXPECT_EQ(checker.lookup_var("v"), std::optional<Type>(c.bound))
            << c.scrutinee << " " << c.variant;
    }
    sema::DeclarationTable table;
    TypeChecker checker(table);
    Pattern some = Pattern::TupleStruct{"", "Some", {Pattern::Ident{"v"}}};
    checker.check_pattern(some, Type::optional(Type::Char{}));
    EXPECT_EQ(checker.lookup_var("v"), std::optional<Type>(Type::Char{}));
}

// The parser gives every call a name, a path or a field as its callee; a
// tree with any other callee is rejected.
TEST(TypeChecker, CallsNeedDirectNames) {
    using front::Expr;
    front::Item::Function function;
    function.name = "main";
    Expr::Call call;
    call.callee = front::make_box(Expr(Expr::Literal{front::Literal::Int{1}}));
    function.body = Expr::Block{{front::Stmt::Expr{Expr(std::move(call))}}};
    std::vector<front::Item> items;
    items.emplace_back(std::move(function));
    sema::DeclarationTable table;
    EXPECT_EQ(TypeChecker(table).check_program(items), "Function calls must use direct names");
}

TEST(TypeChecker, MatchGuardIsASoftError) {
    expect_cases({
        {"fn main() { let n = 1\nmatch n { x if n => 1, _ => 2 } }", "Match guard must be bool"},
        {"fn main() { let n = 1\nmatch n { x if n => 1, y if n => 2 }\nmatch n { _ if n => 3 } }",
         "Match guard must be bool\nMatch guard must be bool\nMatch guard must be bool"},
        {"fn main() { let n = 1\nmatch n { x if n => 1, _ => 2 }\nlet s: String = 1 }",
         "Type mismatch: expected String, got Int"},
        {"fn main() { let n = true\nmatch n { x if n => 1, _ => 2 } }", ""},
    });
}

TEST(TypeChecker, ScopesEndWithTheirConstruct) {
    expect_cases({
        {"fn main() { if true { let inner = 1 }\ninner }", "Undefined variable: inner"},
        {"fn main() { { let kept = 1 }\nlet x = kept }", ""},  // a block pushes no scope
        {"fn main() { for i in 0..3 { }\ni }", "Undefined variable: i"},
        {"fn f(a: Int) { }\nfn g() { a }", "Undefined variable: a"},
        {"fn main() { let x = 1\nif true { let x = \"s\"\nlet y: String = x } }", ""},
        {"fn main() { let g = f\n}\nfn f(a: Int) -> Bool { true }", ""},
    });
}

// The same rules hold when a function has few locals and when it has more
// than the checker searches one by one: an inner binding hides an outer one
// until its scope ends, and a name declared again in the same scope takes
// its new type from there on.
TEST(TypeChecker, ShadowingWithFewAndManyLocals) {
    struct Case {
        const char* body;  // after the padding lets
        const char* expected;
    };
    const Case cases[] = {
        {"let x = 1\nif true { let x = \"s\"\nlet y: String = x }\nlet z: Int = x", ""},
        {"let x = 1\nif true { let x = \"s\" }\nlet z: String = x",
         "Type mismatch: expected String, got Int"},
        {"let x = 1\nlet x = \"s\"\nlet y: String = x", ""},
        {"let x = 1\nlet x = \"s\"\nlet y: Int = x", "Type mismatch: expected Int, got String"},
        {"let x = 1\nwhile true { let x = \"s\"\nlet x = true\nlet b: Bool = x }\nlet z: Int = x",
         ""},
        {"if true { let only = 1 }\nonly", "Undefined variable: only"},
    };
    for (const int padding : {0, 3, 40}) {
        for (const Case& c : cases) {
            std::string source = "fn main() {\n";
            for (int i = 0; i < padding; ++i) source += "let v" + std::to_string(i) + " = 0\n";
            // Locals declared inside the branch as well, so that its own scope
            // grows past the in-place search too.
            source += std::string(c.body) + "\nif true {\n";
            for (int i = 0; i < padding; ++i) source += "let w" + std::to_string(i) + " = 0\n";
            source += "let x = 2.5\nlet f: Float = x\n}\n}\n";
            EXPECT_EQ(check_source(source), c.expected) << padding << ": " << c.body;
        }
    }
}

// An extern block met while a call's arguments are checked replaces the
// callee's entry in the table; the call is still held to the signature it
// had when the call began.
TEST(TypeChecker, CallKeepsItsSignatureWhenAnArgumentEditsTheTable) {
    const std::string add = "fn add(a: Int, b: Int) -> Int { a + b }\n";
    std::string many_externs;
    for (int i = 0; i < 40; ++i) many_externs += "fn e" + std::to_string(i) + "() -> Int\n";
    const std::string replace_add = "extern \"C\" { fn add(s: String) -> Bool }\n";
    const std::string cases[][2] = {
        {"add({ " + replace_add + "1 }, 2)", ""},
        {"add({ " + replace_add + "1 }, \"s\")", "add: expected Int, got String"},
        {"let n: Int = add({ " + replace_add + "1 }, 2)", ""},
        {"add({ extern \"C\" { " + many_externs + "}\n1 }, \"s\")",
         "add: expected Int, got String"},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(check_source(add + "fn main() { " + body + " }"), expected) << body;
    }
}

// A struct item is recorded in the table again; an extern block inside a body
// makes its functions callable by name without binding a variable.
TEST(TypeChecker, ExtendsTheDeclarationTable) {
    const std::string source =
        "fn main() { extern \"C\" { fn puts(s: String) -> Int }\nlet n = puts(\"a\") }";
    const std::optional<std::vector<front::Item>> parsed = testing::parse_source(source);
    ASSERT_TRUE(parsed);
    const std::vector<front::Item>& items = *parsed;
    sema::DeclarationTable table;
    sema::register_program_declarations(table, items);
    EXPECT_EQ(TypeChecker(table).check_program(items), std::nullopt);
    ASSERT_TRUE(table.functions.contains("puts"));
    EXPECT_EQ(table.functions.find("puts")->return_type, front::Type(front::Type::Int{}));
}

// A module's function is called through the module's name with its full
// argument list: nothing is skipped as a receiver.
TEST(TypeChecker, ModuleFunctionsThroughTheModuleName) {
    const std::string source = "fn main() { let a = m.area(2)\nlet e: Bool = a }";
    const std::optional<std::vector<front::Item>> parsed = testing::parse_source(source);
    ASSERT_TRUE(parsed);
    const std::vector<front::Item>& items = *parsed;
    sema::DeclarationTable table;
    sema::register_program_declarations(table, items);
    sema::ModuleDeclaration area;
    area.name = "area";
    area.function = {"area", {}, {front::Type::Int{}}, front::Type::Float{}};
    sema::merge_module_declarations(table, "m", {area});
    EXPECT_EQ(TypeChecker(table).check_program(items), "Type mismatch: expected Bool, got Float");
}

// The field found through a name suffix comes from the first declaration in
// declaration order, so the verdict is the same on every run.
TEST(TypeChecker, SuffixLookupFollowsDeclarationOrder) {
    const char* source =
        "struct AlphaNode { value: Int }\n"
        "struct BetaNode { value: String }\n"
        "fn f(n: lib.Node) { let e: Bool = n.value }";
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(check_source(source), "Type mismatch: expected Bool, got Int");
}

// ------------------------------------------------------------ large inputs

std::string repeat(const std::string& piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(TypeChecker, LongLeftChainsDoNotRecurse) {
    EXPECT_EQ(check_source("fn main() { let s = 1" + repeat(" + 1", front::max_chain_operands - 1) +
                           " }"),
              "");
    EXPECT_EQ(check_source("fn main() { let s = \"a\"" +
                           repeat(".trim()", front::max_nesting_depth - 2) + " }"),
              "");
    EXPECT_EQ(
        check_source("fn main() { let v = vec![1]" +
                     repeat(".clone()", front::max_nesting_depth - 2) + "\nlet e: Bool = v }"),
        "Type mismatch: expected Bool, got Array(Int)");
    EXPECT_EQ(check_source("struct Node { next: Node }\nfn f(p: Node) { let x = p" +
                           repeat(".next", front::max_nesting_depth - 2) + " }"),
              "");
    EXPECT_EQ(check_source("fn main() { let s = 1" + repeat(" + 1", 50000) + " + true }"),
              "Incompatible types for arithmetic: Int vs Bool");
}

bool parses(const std::string& source) {
    front::ParseDiagnostics diagnostics;
    std::ostringstream reports;
    diagnostics.set_output(&reports);
    diagnostics.add_file("t.vyr", source);
    front::Parser parser(source, diagnostics);
    parser.parse_program();
    return !parser.had_error;
}

// Every construct nested as deeply as the parser accepts is checked without
// exhausting the stack (the parser's limit bounds the checker's recursion).
TEST(TypeChecker, DeepestNestingTheParserAccepts) {
    struct Nesting {
        const char* open;
        const char* inner;
        const char* close;
        const char* expected;
    };
    const Nesting cases[] = {
        {"(", "1", ")", ""},
        {"{ ", "foo", " }", "Undefined variable: foo"},
        {"if true { ", "1", " }", ""},
        {"while true { ", "1", " }", ""},
        {"match 1 { _ => ", "1", " }", ""},
        {"-", "1", "", ""},
        {"&", "1", "", ""},
        {"|a: Int| ", "a", "", ""},
        {"f(", "1", ")", ""},
        {"vec![", "1", "]", ""},
        {"(1, ", "1", ")", ""},
        {"S { a: ", "S", " }", ""},
    };
    for (const Nesting& c : cases) {
        const auto program = [&](std::size_t depth) {
            return "struct S { a: S }\nfn f(a: Int) -> Int { a }\nfn main() { let x = " +
                   repeat(c.open, depth) + c.inner + repeat(c.close, depth) + " }";
        };
        std::size_t low = 1, high = 2000;  // program(low) parses, program(high) does not
        ASSERT_TRUE(parses(program(low))) << c.open;
        ASSERT_FALSE(parses(program(high))) << c.open;
        while (high - low > 1) {
            const std::size_t mid = (low + high) / 2;
            (parses(program(mid)) ? low : high) = mid;
        }
        EXPECT_EQ(check_source(program(low)), c.expected) << c.open << " x" << low;
    }
}

TEST(TypeChecker, DeeplyNestedAnnotations) {
    const std::size_t depth = 900;
    const std::string type = repeat("[", depth) + "Int" + repeat("]", depth);
    const std::string other = repeat("[", depth) + "Bool" + repeat("]", depth);
    EXPECT_EQ(check_source("fn f(a: " + type + ") { let b: " + type + " = a }"), "");
    const std::string message = check_source("fn f(a: " + type + ") { let b: " + other + " = a }");
    EXPECT_EQ(message, "Type mismatch: expected " + repeat("Array(", depth) + "Bool" +
                           repeat(")", depth) + ", got " + repeat("Array(", depth) + "Int" +
                           repeat(")", depth));
}

// Types built from other types stay bounded: doubling a tuple forty times
// would otherwise need 2^40 nodes.
TEST(TypeChecker, BuiltTypesAreBounded) {
    std::string body = "let a0 = 1\n";
    for (int i = 1; i <= 40; ++i)
        body += "let a" + std::to_string(i) + " = (a" + std::to_string(i - 1) + ", a" +
                std::to_string(i - 1) + ")\n";
    EXPECT_EQ(check_source("fn main() {\n" + body + "}"), "Type too large: more than 4096 parts");
    const std::string wide = "(" + repeat("1, ", 4000) + "1)";
    std::string refs = "let r0 = " + wide + "\n";
    for (int i = 1; i <= 200; ++i)
        refs += "let r" + std::to_string(i) + " = &r" + std::to_string(i - 1) + "\n";
    EXPECT_EQ(check_source("fn main() {\n" + refs + "}"), "Type too large: more than 4096 parts");
}

// A local bound to `Map.new()` or `Vec.new()` is recorded, at its `let`, with
// the type the inserts or pushes after it give; one nothing fills keeps the
// bare type.
TEST(TypeChecker, RecordGivesAFilledContainersLetItsType) {
    const std::string source =
        "fn main() {\n"
        "    let m = Map.new()\n"
        "    m.insert(\"a\", 1)\n"
        "    let v = Vec.new()\n"
        "    if true { v.push(2.5) }\n"
        "    let e = Map.new()\n"
        "    let w: Vec<Int> = Vec.new()\n"
        "}\n";
    const std::optional<std::vector<front::Item>> parsed = testing::parse_source(source);
    ASSERT_TRUE(parsed);
    const std::vector<front::Item>& items = *parsed;
    DeclarationTable table;
    register_program_declarations(table, items);
    TypeRecord record;
    record_types(table, items, record);
    const auto& body = items.front().as<front::Item::Function>().body.as<front::Expr::Block>();
    std::vector<std::string> bound;
    for (const front::Stmt& stmt : body.stmts) {
        const auto* let = stmt.get_if<front::Stmt::Let>();
        if (!let) continue;
        const front::Type* type = record.find_let(*let);
        bound.push_back(let->name + ": " + (type ? type_text(*type) : "none"));
    }
    EXPECT_EQ(bound, (std::vector<std::string>{"m: Custom(\"Map<String,Int>\")", "v: Array(Float)",
                                               "e: Custom(\"Map\")", "w: Custom(\"Vec<Int>\")"}));
}

}  // namespace
}  // namespace vyr::sema
