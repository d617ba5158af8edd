// Writes a generated program as source text. Every compound expression is
// parenthesised, so the text means what the tree means whatever the
// precedence of its operators.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "program.h"

namespace vyrgen {
namespace {

// Turns one Program into source text by walking its tree. The emit_ methods append whole lines to
// out_, while expr, pat, list and type_name only return strings and never touch out_. That split
// lets a statement stream expression text in the middle of its own line, and lets emit_expr use a
// fresh Emitter for a single expression without the generic functions appearing in its text.
class Emitter {
  public:
    explicit Emitter(const Program& program) : program_(program) {}

    // Writes the fixed generic functions first, then structs, enums, one impl per struct that has
    // methods, and last the free functions in list order.
    std::string run() {
        out_ << kGenericFunctions;
        for (const StructDef& s : program_.structs) emit_struct(s);
        for (const EnumDef& e : program_.enums) emit_enum(e);
        for (std::size_t i = 0; i < program_.structs.size(); ++i) emit_impl(static_cast<int>(i));
        for (const Function& f : program_.functions) {
            // Methods and free functions share one list. An owner below 0 marks a free function;
            // the others were already written by emit_impl and would appear twice without this
            // test.
            if (f.owner < 0) emit_function(f, 0);
        }
        return out_.str();
    }

  private:
    // The generic functions and types that GenericCall uses, written in
    // every program: one instance per type argument a program uses, and
    // calls inside an instance (gen_same calls gen_pick) make instances too.
    static constexpr const char* kGenericFunctions =
        "fn gen_pick<T>(first: Bool, a: T, b: T) -> T {\n"
        "    if first {\n        a\n    } else {\n        b\n    }\n}\n\n"
        "fn gen_same<T>(x: T) -> T {\n    gen_pick(true, x, x)\n}\n\n"
        "fn gen_first_or<T>(v: Vec<T>, d: T) -> T {\n"
        "    if v.len() == 0 {\n        return d\n    }\n    v[0]\n}\n\n"
        "struct GenBox<T> {\n    value: T,\n}\n\n"
        "struct GenPair<T> {\n    left: T,\n    right: T,\n}\n\n"
        "enum GenMaybe<T> {\n    Just(T),\n    Nothing,\n}\n\n"
        "impl<T> GenPair<T> {\n    fn pick(&self, first: Bool) -> T {\n"
        "        gen_pick(first, self.left, self.right)\n    }\n}\n\n"
        "impl<T> GenBox<T> {\n"
        "    fn map<U>(&self, f: fn(T) -> U) -> GenBox<U> {\n"
        "        GenBox { value: f(self.value) }\n    }\n\n"
        "    fn put<U>(&self, u: U) -> GenBox<U> {\n        GenBox { value: u }\n    }\n}\n\n"
        "fn gen_unbox<T>(b: GenBox<T>) -> T {\n    b.value\n}\n\n"
        "fn gen_box<T>(x: T) -> GenBox<T> {\n    GenBox { value: x }\n}\n\n"
        "fn gen_pair_of<T>(a: T, b: T) -> GenPair<T> {\n"
        "    GenPair { left: a, right: b }\n}\n\n"
        "fn gen_or<T>(m: GenMaybe<T>, d: T) -> T {\n    match m {\n"
        "        GenMaybe::Just(x) => x,\n        GenMaybe::Nothing => d,\n    }\n}\n\n"
        "fn gen_nothing_like<T>(x: T) -> GenMaybe<T> {\n    GenMaybe::Nothing\n}\n\n"
        "fn gen_first_just<T>(v: Vec<GenMaybe<T>>, d: T) -> T {\n    for m in v {\n"
        "        match m {\n            GenMaybe::Just(x) => {\n                return x\n"
        "            }\n            GenMaybe::Nothing => {}\n        }\n    }\n    d\n}\n\n";

    // Option, Result, Vec and Fn have one fixed element type each, so their text is constant.
    // Struct and Enum use `id` as an index into the program's lists, and a tuple uses it to look
    // up its shape: a shape of Int and Bool gives "(Int, Bool)".
    std::string type_name(const Type& t) const {
        switch (t.kind) {
            case Type::Int:
                return "Int";
            case Type::Bool:
                return "Bool";
            case Type::Struct:
                return program_.structs[t.id].name;
            case Type::Enum:
                return program_.enums[t.id].name;
            case Type::Opt:
                return "Option<Int>";
            case Type::Res:
                return "Result<Int, Int>";
            case Type::Vec:
                return "Vec<Int>";
            case Type::Fn:
                return "fn(Int) -> Int";
            case Type::Str:
                return "String";
            case Type::Float:
                return "Float";
            case Type::Tup: {
                std::string text = "(";
                const std::vector<Type> shape = tuple_shape(t.id);
                for (std::size_t i = 0; i < shape.size(); ++i)
                    text += (i ? ", " : "") + type_name(shape[i]);
                return text + ")";
            }
            case Type::VecF:
                return "Vec<Float>";
            case Type::Mat:
                return "Vec<Vec<Float>>";
        }
        return "?";
    }

    // The shortest text of a few decimals that reads back as the value
    // (literals are multiples of 1/8), with its point.
    static std::string float_text(double v) {
        char text[64];
        // Starts at one decimal so that a whole number keeps its point (2 gives "2.0"), then adds
        // digits until the text reads back exactly. 0.125 tries "0.1" and "0.12" and stops at
        // "0.125". The cap of 17 ends the loop for a value that never reads back equal.
        for (int digits = 1;; ++digits) {
            std::snprintf(text, sizeof text, "%.*f", digits, v);
            if (std::strtod(text, nullptr) == v || digits == 17) break;
        }
        // A negative value gets parentheses so that its minus sign can follow another operator or
        // stand before a postfix form.
        return v < 0 ? "(" + std::string(text) + ")" : text;
    }

    // `index` folded into the range of vector `v`: v[((i % n) + n) % n].
    std::string folded_index(const std::string& v, const Expr& index) {
        // Adding n before the second remainder moves a negative index into range: with 3 elements,
        // -1 % 3 is -1, plus 3 is 2, and 2 % 3 picks the last element. The vector must not be
        // empty, as n is the divisor. The text of `v` is written four times and the index once.
        // The evaluator's folded() does the same sum and has to change together with this.
        std::string n = "len(" + v + ")";
        return v + "[((" + expr(index) + " % " + n + ") + " + n + ") % " + n + "]";
    }

    // Fields keep the order of s.fields. Struct literals pair their kids with the fields by
    // position, and the evaluator reads a field by its position, so the order matters beyond this
    // text.
    void emit_struct(const StructDef& s) {
        out_ << "struct " << s.name << " {\n";
        for (const Field& f : s.fields)
            out_ << "    " << f.name << ": " << type_name(f.type) << ",\n";
        out_ << "}\n\n";
    }

    // Variants are written in tag order, since a tag is an index into e.variants. A variant
    // without payload gets no parentheses, here as well as in constructors and patterns.
    void emit_enum(const EnumDef& e) {
        out_ << "enum " << e.name << " {\n";
        for (const Variant& v : e.variants) {
            out_ << "    " << v.name;
            if (!v.payload.empty()) {
                out_ << "(";
                for (std::size_t i = 0; i < v.payload.size(); ++i) {
                    out_ << (i ? ", " : "") << type_name(v.payload[i]);
                }
                out_ << ")";
            }
            out_ << ",\n";
        }
        out_ << "}\n\n";
    }

    // Gathers the methods of one struct by scanning the whole function list for its index. The
    // header is written only when the first method turns up, so a struct without methods gets no
    // empty impl block.
    void emit_impl(int owner) {
        bool any = false;
        for (const Function& f : program_.functions) {
            if (f.owner != owner) continue;
            if (!any) out_ << "impl " << program_.structs[owner].name << " {\n";
            any = true;
            emit_function(f, 1);
        }
        // Closes the block only if a method opened it.
        if (any) out_ << "}\n\n";
    }

    // Writes the signature, the body statements and then the optional tail expression as the
    // result. `indent` is 0 for a free function and 1 for a method inside an impl.
    void emit_function(const Function& f, int indent) {
        std::string pad(indent * 4, ' ');
        out_ << pad << "fn " << f.name << "(";
        bool first = true;
        if (f.owner >= 0) {
            out_ << "&self";
            // The receiver counts as the first parameter, so the next one is preceded by a comma.
            first = false;
        }
        for (const Param& p : f.params) {
            out_ << (first ? "" : ", ") << p.name << ": " << type_name(p.type);
            first = false;
        }
        out_ << ")";
        // main is recognised by its name and is the one function written without a return type.
        if (f.name != "main") out_ << " -> " << type_name(f.ret);
        out_ << " {\n";
        emit_block(f.body, indent + 1);
        // A null tail means that the function ends with its last statement and gives no value.
        if (f.tail) {
            // A line that begins with `(` or `[` continues the line before it
            // (a call or an index), so such a result is returned explicitly.
            std::string tail = expr(*f.tail);
            // The tail (x + 1) becomes `return (x + 1)`, while a tail such as gen_same(x) is
            // written bare.
            bool opens = tail[0] == '(' || tail[0] == '[';
            out_ << std::string((indent + 1) * 4, ' ') << (opens ? "return " : "") << tail << "\n";
        }
        // Free functions are followed by a blank line; methods stand directly under each other in
        // their impl.
        out_ << pad << "}\n" << (indent ? "" : "\n");
    }

    // Writes only the statements. The caller writes the braces, which lets the counted loops put
    // their counter lines inside the same braces.
    void emit_block(const Block& block, int indent) {
        for (const Stmt& s : block) emit_stmt(s, indent);
    }

    // Each statement starts its own line with a keyword or a name, never with `(` or `[`, so it
    // can't be read as a continuation of the line before. `indent` counts levels of four spaces.
    void emit_stmt(const Stmt& s, int indent) {
        std::string pad(indent * 4, ' ');
        switch (s.kind) {
            case Stmt::Let:
                out_ << pad << "let " << (s.is_mut ? "mut " : "") << s.name;
                // Without the annotation the type is left for the checker to infer, so both ways
                // of declaring a variable get exercised.
                if (s.annotate) out_ << ": " << type_name(s.type);
                out_ << " = " << expr(*s.expr) << "\n";
                break;
            case Stmt::Assign:
                out_ << pad << s.name << " = " << expr(*s.expr) << "\n";
                break;
            case Stmt::Print:
                out_ << pad << "println(" << expr(*s.expr) << ")\n";
                break;
            case Stmt::Push:
                out_ << pad << s.name << ".push(" << expr(*s.expr) << ")\n";
                break;
            case Stmt::If:
                out_ << pad << "if " << expr(*s.expr) << " {\n";
                emit_block(s.body, indent + 1);
                // An empty else block is left out altogether.
                if (!s.other.empty()) {
                    out_ << pad << "} else {\n";
                    emit_block(s.other, indent + 1);
                }
                out_ << pad << "}\n";
                break;
            // The counter is declared before the loop and raised after the body, so with a count
            // of 3 the body sees 0, 1 and 2. It stays in scope afterwards and then holds 3. The
            // body must not assign it, because the evaluator sets the counter from its own loop
            // variable.
            case Stmt::While:
                out_ << pad << "let mut " << s.name << " = 0\n";
                out_ << pad << "while " << s.name << " < " << s.count << " {\n";
                emit_block(s.body, indent + 1);
                out_ << pad << "    " << s.name << " = " << s.name << " + 1\n";
                out_ << pad << "}\n";
                break;
            // Here the counter is raised before the body, unlike in While: with a count of 3 the
            // body sees 1, 2 and 3, and the next test breaks. The test comes first so that a count
            // of 0 runs no pass.
            case Stmt::Loop:
                out_ << pad << "let mut " << s.name << " = 0\n";
                out_ << pad << "loop {\n";
                out_ << pad << "    if " << s.name << " >= " << s.count << " {\n";
                out_ << pad << "        break\n";
                out_ << pad << "    }\n";
                out_ << pad << "    " << s.name << " = " << s.name << " + 1\n";
                emit_block(s.body, indent + 1);
                out_ << pad << "}\n";
                break;
            // A reversed range needs parentheses so that .rev() applies to the range and not to
            // its upper bound, as in (0..3).rev().
            case Stmt::ForRange:
                out_ << pad << "for " << s.name << " in " << (s.reversed ? "(" : "")
                     << expr(*s.expr) << (s.inclusive ? "..=" : "..") << expr(*s.expr2)
                     << (s.reversed ? ").rev()" : "") << " {\n";
                emit_block(s.body, indent + 1);
                out_ << pad << "}\n";
                break;
            // `walk` picks the spelling: 2 is .enumerate() with `key` as the position, 1 is
            // .iter(), and anything else is the bare vector. The elements and their order are the
            // same in all three.
            case Stmt::ForVec:
                if (s.walk == 2) {
                    out_ << pad << "for (" << s.key << ", " << s.name << ") in " << expr(*s.expr)
                         << ".enumerate() {\n";
                } else {
                    out_ << pad << "for " << s.name << " in " << expr(*s.expr)
                         << (s.walk == 1 ? ".iter()" : "") << " {\n";
                }
                emit_block(s.body, indent + 1);
                out_ << pad << "}\n";
                break;
            // `key` names the Float in both forms. A flat vector needs one loop; a vector of rows
            // needs two, with `name` as the row and the body one level deeper.
            case Stmt::ForRows:
                if (s.type.kind == Type::VecF) {
                    out_ << pad << "for " << s.key << " in " << expr(*s.expr) << " {\n";
                    emit_block(s.body, indent + 1);
                } else {
                    out_ << pad << "for " << s.name << " in " << expr(*s.expr) << " {\n";
                    out_ << pad << "    for " << s.key << " in " << s.name << " {\n";
                    emit_block(s.body, indent + 2);
                    out_ << pad << "    }\n";
                }
                out_ << pad << "}\n";
                break;
            // Builds the map in front of the loop, one insert per key and value in list order. Key
            // 3 is written as "k3", the same text the evaluator adds to the output when print_key
            // is set. A key may occur twice; the later insert then replaces the value.
            case Stmt::ForMap:
                out_ << pad << "let mut " << s.map << ": Map<String, Int> = Map.new()\n";
                for (std::size_t i = 0; i < s.keys.size(); ++i) {
                    out_ << pad << s.map << ".insert(\"k" << s.keys[i] << "\", "
                         << expr(*s.values[i]) << ")\n";
                }
                out_ << pad << "for (" << s.key << ", " << s.name << ") in " << s.map << " {\n";
                // The key is printed before the body runs, so its line comes ahead of anything the
                // body prints.
                if (s.print_key) out_ << pad << "    println(" << s.key << ")\n";
                emit_block(s.body, indent + 1);
                out_ << pad << "}\n";
                break;
        }
    }

    // Joins expressions with commas. `from` skips leading kids that are written elsewhere, such as
    // the receiver of a method call.
    std::string list(const std::vector<ExprP>& kids, std::size_t from = 0) {
        std::string text;
        for (std::size_t i = from; i < kids.size(); ++i) {
            // Comparing with `from` rather than 0 avoids a leading comma when kids are skipped.
            if (i > from) text += ", ";
            text += expr(*kids[i]);
        }
        return text;
    }

    // Option and Result have no EnumDef, so their tags are fixed here: None is 0 and Some is 1, Ok
    // is 0 and Err is 1. The evaluator builds and tests values with the same numbers.
    std::string variant_pat_name(const Type& t, int tag) const {
        if (t.kind == Type::Opt) return tag ? "Some" : "None";
        if (t.kind == Type::Res) return tag ? "Err" : "Ok";
        const EnumDef& e = program_.enums[t.id];
        return e.name + "." + e.variants[tag].name;
    }

    // A pattern doesn't record what it matches, so the type `t` comes down with it. Variant names
    // and the types of nested patterns are looked up through it.
    std::string pat(const Pat& p, const Type& t) {
        switch (p.kind) {
            case Pat::Wild:
                return "_";
            case Pat::Bind:
                return p.name;
            case Pat::IntLit:
                return std::to_string(p.lo);
            case Pat::BoolLit:
                return p.lo ? "true" : "false";
            case Pat::Range:
                return std::to_string(p.lo) + "..=" + std::to_string(p.hi);
            // The alternatives are either whole patterns in `subs` or plain integers in `alts`.
            // Each loop starts without a bar, so filling both lists would run two alternatives
            // together.
            case Pat::Or: {
                std::string text;
                for (std::size_t i = 0; i < p.subs.size(); ++i) {
                    text += (i ? " | " : "") + pat(p.subs[i], t);
                }
                for (std::size_t i = 0; i < p.alts.size(); ++i) {
                    text += (i ? " | " : "") + std::to_string(p.alts[i]);
                }
                return text;
            }
            case Pat::Variant: {
                std::string text = variant_pat_name(t, p.tag);
                if (p.subs.empty()) return text;
                text += "(";
                for (std::size_t i = 0; i < p.subs.size(); ++i) {
                    // Option and Result always carry an Int. Only an enum has to look up the
                    // payload type at this position, which a nested enum pattern needs to find its
                    // own variant names.
                    Type sub = {Type::Int, 0};
                    if (t.kind == Type::Enum) sub = program_.enums[t.id].variants[p.tag].payload[i];
                    text += (i ? ", " : "") + pat(p.subs[i], sub);
                }
                return text + ")";
            }
        }
        return "_";
    }

  public:
    // Returns the text of an expression and, through recursion, of its kids. Postfix forms such as
    // fields, methods and indexes are attached directly to the operand's text, so an operand with
    // an operator in it has to bring its own parentheses.
    std::string expr(const Expr& e) {
        const auto& k = e.kids;
        switch (e.kind) {
            case Expr::IntLit:
                // The parentheses keep the minus sign of a negative literal from meeting another
                // operator or a postfix form.
                return e.value < 0 ? "(" + std::to_string(e.value) + ")" : std::to_string(e.value);
            case Expr::BoolLit:
                return e.value ? "true" : "false";
            case Expr::Var:
            case Expr::FnRef:
                return e.name;
            case Expr::Binary:
                return "(" + expr(*k[0]) + " " + e.name + " " + expr(*k[1]) + ")";
            // The divisor is written as (b % 7) + 8. The remainder lies between -6 and 6, so the
            // divisor lies between 2 and 14: never 0, and never -1, which would overflow with the
            // smallest Int. A `b` of -10 gives -3 + 8 = 5.
            case Expr::SafeDiv:
            case Expr::SafeRem:
                return "(" + expr(*k[0]) + (e.kind == Expr::SafeDiv ? " / " : " % ") + "((" +
                       expr(*k[1]) + " % 7) + 8))";
            case Expr::Not:
                return "(!" + expr(*k[0]) + ")";
            case Expr::Neg:
                return "(-" + expr(*k[0]) + ")";
            case Expr::If:
                return "(if " + expr(*k[0]) + " { " + expr(*k[1]) + " } else { " + expr(*k[2]) +
                       " })";
            case Expr::Call:
                return e.name + "(" + list(k) + ")";
            // Reads the same as a direct call, but the name is that of a variable holding a
            // function value, which the evaluator looks up in its environment instead of by index.
            case Expr::CallValue:
                return e.name + "(" + list(k) + ")";
            case Expr::MethodCall:
                return expr(*k[0]) + "." + e.name + "(" + list(k, 1) + ")";
            // Kids are matched to fields by position. The parentheses keep the literal's brace
            // apart from the opening brace of a block, for instance when the literal stands in the
            // head of an if or a match.
            case Expr::StructLit: {
                const StructDef& s = program_.structs[e.id];
                std::string text = "(" + s.name + " { ";
                for (std::size_t i = 0; i < k.size(); ++i) {
                    text += (i ? ", " : "") + s.fields[i].name + ": " + expr(*k[i]);
                }
                return text + " })";
            }
            case Expr::Field:
                return expr(*k[0]) + "." + e.name;
            case Expr::EnumCtor: {
                const EnumDef& en = program_.enums[e.id];
                // `value` selects one of two spellings of the same constructor, with `::` or with
                // a dot.
                std::string text = en.name + (e.value ? "::" : ".") + en.variants[e.tag].name;
                return k.empty() ? text : text + "(" + list(k) + ")";
            }
            // All arms go on one line, each closed by a comma. e.scrutinee has to be the type of
            // kid 0, since the variant names in the patterns are taken from it.
            case Expr::Match: {
                std::string text = "(match " + expr(*k[0]) + " { ";
                for (const Arm& a : e.arms) {
                    text += pat(a.pat, e.scrutinee);
                    if (a.guard) text += " if " + expr(*a.guard);
                    text += " => " + expr(*a.body) + ", ";
                }
                return text + "})";
            }
            case Expr::StrLit:
                // The text is written without any escaping, so it must not hold quotes,
                // backslashes or line breaks.
                return "\"" + e.name + "\"";
            case Expr::SomeE:
                return "Some(" + expr(*k[0]) + ")";
            case Expr::NoneE:
                return "None";
            case Expr::OkE:
                return "Ok(" + expr(*k[0]) + ")";
            case Expr::ErrE:
                return "Err(" + expr(*k[0]) + ")";
            case Expr::VecLit:
                // `value` selects between the plain bracket form and vec![...]; both build the
                // same vector.
                return (e.value ? "[" : "vec![") + list(k) + "]";
            case Expr::Index:
                return folded_index(expr(*k[0]), *k[1]);
            case Expr::Index2:
                // The complete text of the folded row serves as the vector of the second fold, so
                // the row's text is repeated for every length taken.
                return folded_index(folded_index(expr(*k[0]), *k[1]), *k[2]);
            case Expr::FloatLit:
                return float_text(e.real);
            case Expr::ToFloat:
                return "(" + expr(*k[0]) + " as Float)";
            case Expr::ToInt:
                return "(" + expr(*k[0]) + " as Int)";
            case Expr::TupleLit:
                return "(" + list(k) + ")";
            case Expr::TupleField:
                return expr(*k[0]) + "." + std::to_string(e.id);
            case Expr::Len:
                // Two spellings of the length: the method when `value` is set, otherwise the free
                // function.
                return e.value ? expr(*k[0]) + ".len()" : "len(" + expr(*k[0]) + ")";
            case Expr::Closure:
                // `value` drops the parameter's type, leaving it to be inferred. The closure gets
                // no outer parentheses, so it belongs where a comma, a closing bracket or the line
                // end follows.
                return "|" + e.name + (e.value ? "| " : ": Int| ") + expr(*k[0]);
            case Expr::VecMap:
                return expr(*k[0]) + ".map(" + expr(*k[1]) + ")";
            // A filter keeps its parameter name and body in its own node, while VecMap takes any
            // function value as its second kid.
            case Expr::VecFilter:
                return expr(*k[0]) + ".filter(|" + e.name + (e.value ? "| " : ": Int| ") +
                       expr(*k[1]) + ")";
            case Expr::IsSome:
                return expr(*k[0]) + ".is_some()";
            case Expr::IsNone:
                return expr(*k[0]) + ".is_none()";
            case Expr::IsOk:
                return expr(*k[0]) + ".is_ok()";
            case Expr::IsErr:
                return expr(*k[0]) + ".is_err()";
            case Expr::GenericCall:
                return generic_call(e);
            case Expr::First:
                return expr(*k[0]) + ".first()";
            case Expr::Last:
                return expr(*k[0]) + ".last()";
            case Expr::Try:
                return expr(*k[0]) + "?";
        }
        return "?";
    }

  private:
    // The forms over the generic types: a box's field, a pair's method and
    // an enum's variants, the type arguments left to the checker. `value`
    // set: the box is written as a literal (where one may stand), else made
    // by a generic function.
    std::string generic_call(const Expr& e) {
        const auto& k = e.kids;
        // `value` also picks the spelling of the enum's path in the forms below that build a
        // GenMaybe.
        const std::string maybe = e.value ? "GenMaybe::" : "GenMaybe.";
        if (e.name == "gen_unbox") return "gen_unbox(" + generic_box(e) + ")";
        // Kid 0 is the content of the box and kid 1 the function or the new content. With `tag`
        // set the method's type argument is written out, as in gen_box(a).put::<Float>(b).value.
        // The closing .value takes the result out of the new box, so the whole form has the type
        // e.type.
        if (e.name == "gen_map" || e.name == "gen_put")
            return generic_box(e) + (e.name == "gen_map" ? ".map" : ".put") +
                   (e.tag ? "::<" + type_name(e.type) + ">(" : "(") + expr(*k[1]) + ").value";
        // Kid 2 is the condition: true picks kid 0, false picks kid 1.
        if (e.name == "gen_pair")
            return "gen_pair_of(" + expr(*k[0]) + ", " + expr(*k[1]) + ").pick(" + expr(*k[2]) +
                   ")";
        // The default in kid 1 is never the result here, but it is an argument and is therefore
        // still evaluated.
        if (e.name == "gen_just")
            return "gen_or(" + maybe + "Just(" + expr(*k[0]) + "), " + expr(*k[1]) + ")";
        if (e.name == "gen_nothing") return "gen_or(" + maybe + "Nothing, " + expr(*k[0]) + ")";
        // Kid 0 only settles the type argument; the result is the default in kid 1.
        if (e.name == "gen_none_of")
            return "gen_or(gen_nothing_like(" + expr(*k[0]) + "), " + expr(*k[1]) + ")";
        // `tag` is the length of the vector, and each set bit in `id` puts Nothing at that
        // position. The kids hold only the contents of the Just elements, followed by the default.
        // With a tag of 3 and an id of 1 the elements are Nothing, Just(kid 0) and Just(kid 1),
        // and kid 2 is the default.
        if (e.name == "gen_vec_just") {
            std::string text = "gen_first_just(vec![";
            std::size_t just = 0;
            for (int i = 0; i < e.tag; ++i) {
                text += i ? ", " : "";
                if (e.id & (1 << i))
                    text += maybe + "Nothing";
                else
                    text += maybe + "Just(" + expr(*k[just++]) + ")";
            }
            // The default is the last kid. When all elements are Nothing it is also the only one,
            // which is why the evaluator can take the first argument in both cases.
            return text + "], " + expr(*k.back()) + ")";
        }
        // The remaining names are plain generic functions. `value` here means that the type
        // argument is written out, and it is e.type, the type of the result.
        return e.name + (e.value ? "::<" + type_name(e.type) + ">" : "") + "(" + list(k) + ")";
    }

    // The box of kid 0: a literal (`value` set) or made by gen_box.
    std::string generic_box(const Expr& e) {
        const std::string content = expr(*e.kids[0]);
        // The literal is parenthesised so that .map or .put can follow it directly.
        return e.value ? "(GenBox { value: " + content + " })" : "gen_box(" + content + ")";
    }

    // Held by reference, so the program has to outlive the Emitter.
    const Program& program_;
    std::ostringstream out_;
};

}  // namespace

// The text of one expression alone, as the evaluator's trace uses it. The program is needed to
// look up type, field and variant names.
std::string emit_expr(const Program& program, const Expr& e) {
    return Emitter(program).expr(e);
}

std::string emit_program(const Program& program) {
    return Emitter(program).run();
}

}  // namespace vyrgen
