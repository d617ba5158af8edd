// The parser's state operations, the type table, and the promise that no
// input crashes the parser: deep nesting is reported, long chains parse,
// dump, copy and free, and every prefix of a real program parses.
#include "front/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "front/ast_dump.h"

using namespace vyr::front;

namespace {

// One parse of `source`, its reports kept in `errors`.
struct Parse {
    // The parameter has been moved from by the time the body runs, so the body registers the
    // member. Parser and diagnostics must be given the same text, since reports turn the parser's
    // offsets into lines of the registered file.
    explicit Parse(std::string source) : text(std::move(source)) {
        diagnostics.set_output(&errors);
        diagnostics.add_file("t.vyr", text);
    }
    // Parses the whole text and copies the error flag out before the local parser is destroyed, so
    // tests can read it beside the items.
    std::vector<Item> items() {
        Parser parser(text, diagnostics);
        std::vector<Item> result = parser.parse_program();
        had_error = parser.had_error;
        return result;
    }
    // Counts the places where a message starts in the reports collected so far. Colour escapes are
    // still in that text, so the message must lie within one coloured stretch.
    std::size_t count(const std::string& message) const {
        std::string all = errors.str();
        std::size_t n = 0;
        for (std::size_t pos = 0; (pos = all.find(message, pos)) != std::string::npos; ++pos) ++n;
        return n;
    }
    std::string text;
    // Declared before the diagnostics that write to it, so it is destroyed after them. The
    // diagnostics are given this member's address, which ties a Parse to the place where it was
    // built.
    std::ostringstream errors;
    ParseDiagnostics diagnostics;
    bool had_error = false;
};

// Reads a type by making it the right side of an alias. If the parse does not give exactly one
// alias, the result is a Generic named "no item", which no expected value in these tests equals;
// this keeps a lost item distinct from an alias whose type is Unknown.
Type parse_one_type(const std::string& written, bool* had_error = nullptr) {
    Parse parse("type A = " + written);
    std::vector<Item> items = parse.items();
    // Stored before the early return, so the caller learns of an error even when no alias came
    // out.
    if (had_error != nullptr) *had_error = parse.had_error;
    if (items.size() != 1 || !items[0].is<Item::TypeAlias>()) return Type::Generic{"no item"};
    return items[0].as<Item::TypeAlias>().ty;
}

}  // namespace

// The integer and float widths listed fold into Int and Float, while near names such as isize,
// bool and str become custom types. Built-in names drop what is attached to them: "Int<T>" is
// plain Int, and "Int.Size" keeps only "Size", whereas "io.File" keeps its full path. Parentheses
// around one type make a tuple of one, and references and pointers do not record mut or const.
TEST(ParseType, ReadsTheTable) {
    const Type point = Type::custom("Point");
    struct Case {
        const char* written;
        Type expected;
    } cases[] = {
        {"Int", Type::Int{}},
        {"i8", Type::Int{}},
        {"i64", Type::Int{}},
        {"u8", Type::Int{}},
        {"usize", Type::Int{}},
        {"isize", Type::custom("isize")},
        {"Float", Type::Float{}},
        {"f32", Type::Float{}},
        {"f64", Type::Float{}},
        {"Bool", Type::Bool{}},
        {"bool", Type::custom("bool")},
        {"Char", Type::Char{}},
        {"String", Type::String{}},
        {"str", Type::custom("str")},
        {"Void", Type::Void{}},
        {"void", Type::Void{}},
        // A generic type keeps its arguments whole beside its text, which
        // shows them as messages do.
        {"Vec<Vec<Int>>", Type::custom("Vec<Vec<Int>>", {Type::custom("Vec<Int>", {Type::Int{}})})},
        {"Map<String, Int>", Type::custom("Map<String,Int>", {Type::String{}, Type::Int{}})},
        {"Map<String, [Int]>",
         Type::custom("Map<String,Vec<Int>>", {Type::String{}, Type::array(Type::Int{})})},
        {"Vec<(Int, Int)>", Type::custom("Vec<?>", {Type::tuple({Type::Int{}, Type::Int{}})})},
        {"Vec<&Point>", Type::custom("Vec<&Point>", {Type::ref(point)})},
        {"Option<T>", Type::custom("Option<T>", {Type::custom("T")})},
        {"Option<fn(Int) -> Int>",
         Type::custom("Option<?>", {Type::func({Type::Int{}}, Type::Int{})})},
        {"Int<T>", Type::Int{}},
        {"geo.Point<Int>", Type::custom("geo.Point<Int>", {Type::Int{}})},
        {"io.File", Type::custom("io.File")},
        {"Int.Size", Type::custom("Size")},
        {"fn(Int, String) -> Bool", Type::func({Type::Int{}, Type::String{}}, Type::Bool{})},
        {"fn()", Type::func({}, Type::Void{})},
        {"()", Type::tuple({})},
        {"(Int)", Type::tuple({Type::Int{}})},
        {"[T]", Type::array(Type::custom("T"))},
        {"*const u8", Type::ptr(Type::Int{})},
        {"*mut Point", Type::ptr(point)},
        {"&mut Point", Type::ref(point)},
        {"&Point", Type::ref(point)},
        {"async", Type::Void{}},
    };
    for (const auto& c : cases) {
        // Starts as true so that the check below passes only if the parse really stored false.
        bool had_error = true;
        EXPECT_EQ(parse_one_type(c.written, &had_error), c.expected) << c.written;
        EXPECT_FALSE(had_error) << c.written;
    }
}

// Each of these still yields an alias, with Unknown as its type, and sets the error flag. The
// empty text tests an alias that ends right after the equals sign.
TEST(ParseType, RejectsWhatIsNoType) {
    for (const char* written : {"Self", "_", "1", "", "self"}) {
        bool had_error = false;
        EXPECT_EQ(parse_one_type(written, &had_error), Type::Unknown{}) << written;
        EXPECT_TRUE(had_error) << written;
    }
}

// Arrays are written in the Vec form, and a custom type shows its stored text as it stands.
// Pointers, tuples, functions and optionals have no text of their own and give "?", which is why
// the table above expects "Vec<?>" for a vector of tuples.
TEST(TypeDisplayName, WritesTheTable) {
    struct Case {
        Type type;
        const char* text;
    } cases[] = {
        {Type::Int{}, "Int"},
        {Type::Float{}, "Float"},
        {Type::Bool{}, "Bool"},
        {Type::String{}, "String"},
        {Type::Char{}, "Char"},
        {Type::Void{}, "Void"},
        {Type::custom("Map<String,Int>"), "Map<String,Int>"},
        {Type::generic("T"), "T"},
        {Type::ref(Type::custom("P")), "&P"},
        {Type::array(Type::array(Type::Int{})), "Vec<Vec<Int>>"},
        {Type::ptr(Type::Int{}), "?"},
        {Type::tuple({}), "?"},
        {Type::func({}, Type::Void{}), "?"},
        {Type::optional(Type::Int{}), "?"},
        {Type::Unknown{}, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(type_display_name(c.type), c.text);
}

// Spans are byte offsets with an exclusive end: after two spaces "fn" is 2 to 4 and "f" is 5 to 6.
// The previous end is 0 until a token has been passed, then it is that token's end, 4 here.
TEST(ParserState, StartsOnTheFirstToken) {
    ParseDiagnostics diagnostics;
    diagnostics.add_file("t.vyr", "  fn f");
    Parser parser("  fn f", diagnostics);
    ASSERT_TRUE(parser.at(TokenKind::Fn));
    EXPECT_EQ(parser.span, (Span{2, 4}));
    EXPECT_EQ(parser.prev_end, 0u);
    parser.advance();
    EXPECT_EQ(parser.prev_end, 4u);
    EXPECT_EQ(parser.span, (Span{5, 6}));
}

// Two closing brackets of nested generics arrive as one shift token. The first call turns it into
// a single Gt without moving on, and the second consumes that Gt.
TEST(ParserState, ClosingAngleSplitsShiftRight) {
    Parse parse(">> x");
    Parser parser(parse.text, parse.diagnostics);
    parser.expect_closing_angle();
    EXPECT_TRUE(parser.at(TokenKind::Gt));
    // The remaining half keeps the span of the whole shift token, 0 to 2, and is not narrowed to 1
    // to 2.
    EXPECT_EQ(parser.span, (Span{0, 2}));
    parser.expect_closing_angle();
    EXPECT_TRUE(parser.at(TokenKind::Ident));
    EXPECT_FALSE(parser.had_error);
    parser.expect_closing_angle();
    EXPECT_TRUE(parser.at(TokenKind::Ident));  // a missing token is not consumed
    EXPECT_TRUE(parser.had_error);
    EXPECT_EQ(parse.count("Expected Gt, got Some(Ident(\"x\"))"), 1u);
}

// An accepted word is returned as its own spelling, and a rejected token gives the name "unknown"
// and sets the error flag.
TEST(ParserState, ExpectIdentifierAcceptsSixKeywords) {
    struct Case {
        const char* source;
        const char* name;
        bool accepted;
    } cases[] = {
        {"count", "count", true}, {"import", "import", true}, {"module", "module", true},
        {"async", "async", true}, {"await", "await", true},   {"type", "type", true},
        {"_", "_", true},         {"self", "unknown", false}, {"Self", "unknown", false},
        {"fn", "unknown", false}, {"", "unknown", false},
    };
    for (const auto& c : cases) {
        // The semicolon gives accepted words a known next token. For the empty source it is itself
        // the first token, and so the one rejected.
        Parse parse(std::string(c.source) + " ;");
        Parser parser(parse.text, parse.diagnostics);
        EXPECT_EQ(parser.expect_identifier(), c.name) << c.source;
        EXPECT_EQ(parser.had_error, !c.accepted) << c.source;
        // Accepted: on the next token. Rejected: the token is gone and the
        // parser looks like it is at the end of input.
        if (c.accepted) {
            EXPECT_TRUE(parser.at(TokenKind::Semicolon)) << c.source;
        } else if (*c.source != '\0') {
            EXPECT_FALSE(parser.current) << c.source;
        }
    }
}

// The parenthesis stands where the name should be. Rejecting it leaves the parser as if at the end
// of input, so the body reports a missing brace against None and the second function is never
// read.
TEST(ParserState, RejectedTokenEndsTheParse) {
    Parse parse("fn (x: Int) {}\nfn after() {}\n");
    std::vector<Item> items = parse.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].as<Item::Function>().name, "unknown");
    EXPECT_TRUE(parse.had_error);
    EXPECT_EQ(parse.count("Expected RBrace, got None"), 1u);
}

// Each source nests one construct far past the limit. The parser must stop descending, report that
// once although thousands of levels are still open, and return items that can still be dumped.
TEST(ParserNesting, DeepInputIsReportedOnce) {
    // The lambdas below read this without capturing it, which works only because it is a const
    // integer with a constant initialiser.
    const int depth = 5000;
    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"array types", "type T = " + std::string(depth, '[') + "Int" + std::string(depth, ']')},
        {"reference types",
         [] {
             std::string s = "type T = ";
             // The space keeps neighbouring ampersands apart; two in a row would read as the &&
             // operator.
             for (int i = 0; i < depth; ++i) s += "& ";
             return s + "Int";
         }()},
        {"pointer types", "type T = " + std::string(depth, '*') + "Int"},
        {"generic arguments",
         [] {
             std::string s = "type T = ";
             // The 5000 closing brackets appended afterwards run together, so this case also
             // involves shift tokens that must be split.
             for (int i = 0; i < depth; ++i) s += "V<";
             return s + "Int" + std::string(depth, '>');
         }()},
        {"tuple patterns", "fn f() { match x { " + std::string(depth, '(') + "_" +
                               std::string(depth, ')') + " => 0 } }"},
        {"parenthesised expressions",
         "fn f() { " + std::string(depth, '(') + "1" + std::string(depth, ')') + " }"},
        {"prefix operators", "fn f() { " + std::string(depth, '-') + "1 }"},
        {"blocks", "fn f() { " + std::string(depth, '{') + std::string(depth, '}') + " }"},
        {"if bodies",
         [] {
             std::string s = "fn f() { ";
             for (int i = 0; i < depth; ++i) s += "if a { ";
             return s + std::string(depth, '}') + " }";
         }()},
        {"closures",
         [] {
             std::string s = "fn f() { ";
             // Each closure's body is the next closure, so the nesting grows with no closing token
             // at all.
             for (int i = 0; i < depth; ++i) s += "|x| ";
             return s + "1 }";
         }()},
    };
    for (auto& c : cases) {
        Parse parse(c.source);
        std::vector<Item> items = parse.items();
        EXPECT_TRUE(parse.had_error) << c.what;
        EXPECT_EQ(parse.count("Nesting too deep"), 1u) << c.what;
        // The text is discarded; the call only has to walk the cut-off tree without crashing.
        dump_items(items);
    }
}

// Together with the 5000 case above this brackets the limit for array types: 200 levels pass
// without an error.
TEST(ParserNesting, NestingJustInsideTheLimitIsAccepted) {
    const int depth = 200;
    Parse parse("type T = " + std::string(depth, '[') + "Int" + std::string(depth, ']'));
    parse.items();
    EXPECT_FALSE(parse.had_error) << parse.errors.str().substr(0, 300);
}

// Nothing is nested in the source, yet the expression grows with each operator, so recursion along
// the chain when dumping, copying or freeing could go about 100000 calls deep and exhaust the
// stack.
TEST(ParserChains, LongSumParsesDumpsCopiesAndFrees) {
    const int terms = 100000;
    std::string source = "fn f() -> Int { 1";
    // Counts from 1 because the source already holds the first term, which leaves 99999 additions.
    for (int i = 1; i < terms; ++i) source += " + 1";
    source += " }";
    Parse parse(source);
    std::vector<Item> items = parse.items();
    ASSERT_FALSE(parse.had_error);
    std::string dump = dump_items(items);
    // Indentation stops growing, so the dump is linear in the chain's length.
    EXPECT_LT(dump.size(), static_cast<std::size_t>(terms) * 200);
    // A search backwards from position 0 can match only there, so this checks that the dump starts
    // with the function.
    EXPECT_EQ(dump.rfind("(Function f\n", 0), 0u);
    std::vector<Item> copy = items;
    // Frees the original before the copy is dumped, so the copy must own its whole tree for the
    // dumps to agree.
    items.clear();
    EXPECT_EQ(dump_items(copy), dump);
}

namespace {

// A program using every item form and a fair share of statements and
// expressions; each of its byte prefixes is parsed.
const char* const sample_program = R"(import std.io.*
module app.core

pub struct Point<T> { x: T, pub y: T }
enum Shape { Circle(Float), Rect { w: Float, h: Float }, Empty }
trait Area { fn area(s: Shape) -> Float; fn name() -> String }
type Grid = Vec<Vec<Int>>
const LIMIT: Int = 1 << 4;
extern "C" { fn puts(s: *const u8) -> i32; fn abort(); }

impl<T> Point<T> {
    pub fn new(x: T, y: T) -> Point<T> { Point { x: x, y: y } }
    fn sum(&self) -> Int { self.x + self.y }
}

impl Area for Shape {
    fn area(&self) -> Float {
        match self {
            Shape::Circle(r) => 3.14 * r * r,
            Shape.Rect { w, h } => w * h,
            _ => 0.0,
        }
    }
}

@inline
async fn fetch(url: String) -> Result<String, Error> {
    let body = http.get(url).await?
    body
}

fn main() {
    let mut total = 0
    let (a, _) = (1, 'x')
    for i in 0..10 {
        if i % 2 == 0 { total += i } else if let Some(v) = lookup(i) { total -= v } else { continue }
    }
    while total > 100 && !done { total = total / 2 }
    let items = [1, 2, 3]
    let greeting = "héllo ✓"
    let first = items[0] as Float
    let slice = items[1..]
    let f = |x: Int, y| x * y + 1
    let nested = [[0; 4]; 2]
    let listed = vec![1, 2,]
    loop { break }
    *ptr = 5
    println("total {}", total)
    return
}

fn classify(n: Int) -> String {
    match n {
        0 => "zero",
        1..=9 => "small",
        _ if n < 0 => "negative",
        _ => "large",
    }
}
)";

}  // namespace

// A prefix can end inside a string, a comment-free gap or a multi-byte character of the greeting.
// Errors are expected there; finishing the parse and the dump is the whole check.
TEST(ParserPrefixes, EveryPrefixOfASampleParses) {
    const std::string program = sample_program;
    // Keeps the sample from shrinking unnoticed, which would leave the prefixes little to cover.
    ASSERT_GE(std::count(program.begin(), program.end(), '\n'), 50);
    {
        // The full sample must parse without errors first; otherwise an early mistake could end
        // the parse and the later forms would go unread in the longer prefixes.
        Parse whole(program);
        whole.items();
        EXPECT_FALSE(whole.had_error) << whole.errors.str().substr(0, 2000);
    }
    // The bound is inclusive, so both the empty text and the complete program are among the
    // inputs.
    for (std::size_t length = 0; length <= program.size(); ++length) {
        Parse parse(program.substr(0, length));
        dump_items(parse.items());
    }
}
