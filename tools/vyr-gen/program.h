// The syntax tree of a generated program: the small typed subset of the
// language that the generator writes, prints and evaluates itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vyrgen {

using i64 = std::int64_t;

// Int, Bool, a struct or enum of the program (by index), Option<Int>,
// Result<Int, Int>, Vec<Int>, fn(Int) -> Int, or String (only as an
// operand of a comparison or a concatenation); Float, a tuple of one of
// the shapes in `tuple_shape` (by index), Vec<Float> and Vec<Vec<Float>>.
struct Type {
    enum Kind { Int, Bool, Struct, Enum, Opt, Res, Vec, Fn, Str, Float, Tup, VecF, Mat } kind = Int;
    int id = 0;
    bool operator==(const Type& o) const { return kind == o.kind && id == o.id; }
};

// The element types of tuple shape `id`: (Int, Float), (Float, Bool, Int)
// and (String, Int).
inline std::vector<Type> tuple_shape(int id) {
    switch (id) {
        case 0:
            return {{Type::Int, 0}, {Type::Float, 0}};
        case 1:
            return {{Type::Float, 0}, {Type::Bool, 0}, {Type::Int, 0}};
        default:
            return {{Type::Str, 0}, {Type::Int, 0}};
    }
}
constexpr int kTupleShapes = 3;

struct Expr;
using ExprP = std::shared_ptr<Expr>;

// Patterns of a match arm. `Variant` covers enum variants (tag = variant
// index), Some/None (tag 1/0) and Ok/Err (tag 0/1).
struct Pat {
    enum Kind { Wild, Bind, IntLit, Range, Or, BoolLit, Variant } kind = Wild;
    i64 lo = 0, hi = 0;     // IntLit/BoolLit value; Range lo..=hi
    std::vector<i64> alts;  // Or of literals; an Or of patterns keeps them in `subs`
    std::string name;
    int tag = 0;
    std::vector<Pat> subs;
};

struct Arm {
    Pat pat;
    ExprP guard;  // may be null
    ExprP body;
};

struct Expr {
    enum Kind {
        IntLit,
        BoolLit,
        Var,
        Binary,
        Not,
        Neg,
        If,
        Call,
        StructLit,
        Field,
        EnumCtor,
        Match,
        SomeE,
        NoneE,
        OkE,
        ErrE,
        VecLit,
        Index,
        Len,
        Closure,
        CallValue,
        FnRef,
        IsSome,
        IsNone,
        IsOk,
        IsErr,
        First,
        Last,
        MethodCall,
        Try,
        SafeDiv,
        SafeRem,
        StrLit,  // `name` holds the text (no quotes or backslashes)
        // v.map(f) (kids: the vector, the function) and v.filter(|name|
        // test) (kids: the vector, the Bool test over `name`); `value` set:
        // the closure's parameter is written without its type.
        VecMap,
        VecFilter,
        // A call of one of the generic functions every program declares
        // (emit.cpp): `name` the function, kids its arguments, `value` set:
        // the type argument is written (f::<T>(x)), else inferred. The
        // forms over the generic types and methods (gen_unbox, gen_map,
        // gen_put, gen_pair, gen_just, gen_nothing, gen_none_of,
        // gen_vec_just) read `value` and `id` as generate.cpp describes.
        GenericCall,
        // A Float literal (`real`), `x as Float` (kid an Int), `x as Int`
        // (kid a Float), a tuple literal, tuple field `id` of kid 0, and
        // m[i][j] of a Vec<Vec<Float>> (kids: the vector, i, j; both
        // indexes are written folded into range).
        FloatLit,
        ToFloat,
        ToInt,
        TupleLit,
        TupleField,
        Index2
    } kind = IntLit;
    Type type;
    i64 value = 0;     // literal
    double real = 0;   // FloatLit
    std::string name;  // variable, operator, field, function, closure parameter
    int id = 0;        // struct/enum/variant/function index, field index
    int tag = 0;       // enum variant (EnumCtor: `value` set, written E::V)
    std::vector<ExprP> kids;
    std::vector<Arm> arms;
    Type scrutinee;  // type of the matched value
};

struct Stmt;
using Block = std::vector<Stmt>;

struct Stmt {
    // ForRows: `for name in expr { for key in name { body } }` over a
    // Vec<Vec<Float>>, or `for key in expr { body }` over a Vec<Float>.
    enum Kind {
        Let,
        Assign,
        If,
        While,
        ForRange,
        ForVec,
        ForMap,
        Loop,
        Print,
        Push,
        ForRows
    } kind = Let;
    std::string name;  // declared, assigned or loop variable; counter
    Type type;
    bool is_mut = false;
    bool annotate = true;
    bool inclusive = false;
    ExprP expr;   // value, condition, vector, range start
    ExprP expr2;  // range end
    i64 count = 0;
    Block body, other;
    // ForMap: a Map<String, Int> named `map` filled with `values` under the
    // keys "k<keys[i]>" (a key given again keeps its place), then walked
    // with the key bound to `key` (printed first when `print_key`) and the
    // value to `name`.
    std::string map, key;
    std::vector<i64> keys;
    std::vector<ExprP> values;
    bool print_key = false;
    // ForRange: walked from the end down, `(a..b).rev()`. ForVec: walked
    // through `.iter()` (walk 1), or `.enumerate()` (walk 2) with the index
    // bound to `key`.
    bool reversed = false;
    int walk = 0;
};

struct Field {
    std::string name;
    Type type;
};

struct StructDef {
    std::string name;
    std::vector<Field> fields;
};

struct Variant {
    std::string name;
    std::vector<Type> payload;  // Int or Bool
};

struct EnumDef {
    std::string name;
    std::vector<Variant> variants;
};

struct Param {
    std::string name;
    Type type;
};

// A free function, or a method of struct `owner` (>= 0) taking &self.
struct Function {
    std::string name;
    int owner = -1;
    std::vector<Param> params;
    Type ret;
    Block body;
    ExprP tail;
};

struct Program {
    std::vector<StructDef> structs;
    std::vector<EnumDef> enums;
    std::vector<Function> functions;  // main is the last one
};

// Writes the program as source text.
std::string emit_program(const Program& program);

// Writes one expression as source text.
std::string emit_expr(const Program& program, const Expr& e);

// Evaluates the program; returns false when a run would overflow, take too
// long or fail at run time (the caller then generates another one).
bool evaluate_program(const Program& program, std::string& output);

// Builds a random program from the seed.
Program generate_program(std::uint64_t seed);

}  // namespace vyrgen
