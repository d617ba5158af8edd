// The syntax tree: the parser's output and the one representation of a
// program that every later phase walks.
//
// A parsed file is a list of Item in source order. The tree is plain data:
// every child belongs to exactly one parent (Box, std::vector) and nothing
// points back. Every item, statement, expression and pattern carries its
// SourcePos. Every node can be deep-copied with its copy constructor; Type
// also has structural equality and hashing.
//
// Each node family is a struct holding a std::variant of its kinds, in the
// order the kind lists (ast_kinds.def) give; `kind()` names the alternative.
//   if (auto* call = expr.get_if<Expr::Call>()) ...
//   switch (expr.kind()) { case ExprKind::Call: ... }
//
// Long left-leaning chains (a + b + c + ..., a.f().g()..., x?.?...) are built
// by loops in the parser, not by nesting, so their depth is not bounded by the
// parser's nesting limit. Expr therefore copies and destroys itself without
// recursing along its first child (ast.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "front/box.h"

namespace vyr::front {

struct Type;
struct Expr;
struct Stmt;
struct Pattern;
struct Item;

// Defines the accessors shared by every node family over its `node` variant.
#define VYR_NODE_ACCESSORS(KindEnum)                \
    KindEnum kind() const {                         \
        return static_cast<KindEnum>(node.index()); \
    }                                               \
    template <class A>                              \
    bool is() const {                               \
        return std::holds_alternative<A>(node);     \
    }                                               \
    template <class A>                              \
    A* get_if() {                                   \
        return std::get_if<A>(&node);               \
    }                                               \
    template <class A>                              \
    const A* get_if() const {                       \
        return std::get_if<A>(&node);               \
    }                                               \
    template <class A>                              \
    A& as() {                                       \
        return std::get<A>(node);                   \
    }                                               \
    template <class A>                              \
    const A& as() const {                           \
        return std::get<A>(node);                   \
    }

// Where a node was written in its file: the byte offset and byte length of its
// first token; for an operator expression or a postfix step (a + b, a[i], a?,
// a as T), of the operator; for a member (a.b, a.f()), of the member's name. Lines and columns are
// worked out from the file's text when a message needs them (support/source_lines.h), so the lexer
// and parser count none. A node the compiler makes itself has length 0: no position. Eight bytes a
// node.
struct SourcePos {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    bool known() const { return length != 0; }
    // The byte range [start, end) of a token; a range that does not fit
    // (a file beyond 4 GiB) gives no position.
    static SourcePos of(std::uint64_t start, std::uint64_t end) {
        if (end <= start || end > UINT32_MAX) return {};
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
    }
    friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// ---------------------------------------------------------------- kind enums

namespace detail {
template <class T, class Variant>
struct variant_holds;
template <class T, class... Ts>
struct variant_holds<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};

template <class T>
T& unbox(T& value) {
    return value;
}
template <class T>
const T& unbox(const T& value) {
    return value;
}
template <class T>
T& unbox(Box<T>& box) {
    return *box;
}
template <class T>
const T& unbox(const Box<T>& box) {
    return *box;
}
}  // namespace detail

// The accessors of a node family whose larger, rarer alternatives are kept
// behind a Box in `node_`, so that every node of the family stays small (a
// program has a great many of them). They see through the box: get_if<A>(),
// as<A>() and is<A>() name the alternative A itself, and visit() hands the
// visitor A& whether or not A is boxed. Walk node_ with visit(), never with
// std::visit, which would see Box<A> for a boxed A; front::visit(f, node)
// reads like std::visit.
#define VYR_BOXED_NODE_ACCESSORS(Family, KindEnum)                                                \
    template <class A>                                                                            \
    static constexpr bool boxed = detail::variant_holds<Box<A>, Node>::value;                     \
    template <class A>                                                                            \
    using Stored = std::conditional_t<boxed<A>, Box<A>, A>;                                       \
                                                                                                  \
    Family() = default;                                                                           \
    template <class A>                                                                            \
    requires(!boxed<std::decay_t<A>> && std::is_constructible_v<Node, A&&> &&                     \
             !std::is_same_v<std::decay_t<A>, Family>) Family(A&& alternative)                    \
        : node_(std::forward<A>(alternative)) {}                                                  \
    template <class A>                                                                            \
    requires(boxed<std::decay_t<A>>) Family(A&& alternative)                                      \
        : node_(std::in_place_type<Box<std::decay_t<A>>>,                                         \
                std::make_unique<std::decay_t<A>>(std::forward<A>(alternative))) {}               \
                                                                                                  \
    KindEnum kind() const {                                                                       \
        return static_cast<KindEnum>(node_.index());                                              \
    }                                                                                             \
    template <class A>                                                                            \
    bool is() const {                                                                             \
        return std::holds_alternative<Stored<A>>(node_);                                          \
    }                                                                                             \
    template <class A>                                                                            \
    A* get_if() {                                                                                 \
        auto* stored = std::get_if<Stored<A>>(&node_);                                            \
        if constexpr (boxed<A>)                                                                   \
            return stored ? stored->get() : nullptr;                                              \
        else                                                                                      \
            return stored;                                                                        \
    }                                                                                             \
    template <class A>                                                                            \
    const A* get_if() const {                                                                     \
        return const_cast<Family*>(this)->get_if<A>();                                            \
    }                                                                                             \
    template <class A>                                                                            \
    A& as() {                                                                                     \
        return detail::unbox(std::get<Stored<A>>(node_));                                         \
    }                                                                                             \
    template <class A>                                                                            \
    const A& as() const {                                                                         \
        return detail::unbox(std::get<Stored<A>>(node_));                                         \
    }                                                                                             \
    /* Replaces the node with an A made from `args` (its fields in order, or */                   \
    /* none for a default A) and returns it; the A is built in its place. */                      \
    template <class A, class... Args>                                                             \
    A& emplace(Args&&... args) {                                                                  \
        if constexpr (boxed<A>)                                                                   \
            return *node_.template emplace<Box<A>>(                                               \
                std::make_unique<A>(std::forward<Args>(args)...));                                \
        else                                                                                      \
            return node_.template emplace<A>(std::forward<Args>(args)...);                        \
    }                                                                                             \
    template <class F>                                                                            \
    decltype(auto) visit(F&& f) {                                                                 \
        return std::visit([&](auto& n) -> decltype(auto) { return f(detail::unbox(n)); }, node_); \
    }                                                                                             \
    template <class F>                                                                            \
    decltype(auto) visit(F&& f) const {                                                           \
        return std::visit([&](const auto& n) -> decltype(auto) { return f(detail::unbox(n)); },   \
                          node_);                                                                 \
    }

#define VYR_ENUM_ENTRY(name) name,
enum class TypeKind {
#define VYR_TYPE_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class LiteralKind {
#define VYR_LITERAL_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class BinOp {
#define VYR_BINOP(name, text) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class UnaryOp {
#define VYR_UNARYOP(name, text) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class PatternKind {
#define VYR_PATTERN_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class ExprKind {
#define VYR_EXPR_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class StmtKind {
#define VYR_STMT_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
enum class ItemKind {
#define VYR_ITEM_KIND(name) VYR_ENUM_ENTRY(name)
#include "front/ast_kinds.def"
};
#undef VYR_ENUM_ENTRY

// The node kind's name as the kind lists write it ("Binary", "TupleStruct").
const char* kind_name(TypeKind kind);
const char* kind_name(LiteralKind kind);
const char* kind_name(PatternKind kind);
const char* kind_name(ExprKind kind);
const char* kind_name(StmtKind kind);
const char* kind_name(ItemKind kind);
const char* kind_name(BinOp op);
const char* kind_name(UnaryOp op);
// The operator as written in source ("+", "&&", "&mut").
const char* op_text(BinOp op);
const char* op_text(UnaryOp op);

// ---------------------------------------------------------------------- Type

// The generic arguments of a named type, in order. Most named types have
// none, so the list lives behind one pointer (empty: no pointer at all),
// which keeps every Type small. Reads like a constant std::vector<Type>.
class TypeArgs {
  public:
    TypeArgs() = default;
    TypeArgs(std::vector<Type> args);
    TypeArgs(const TypeArgs& other);
    TypeArgs& operator=(const TypeArgs& other);
    TypeArgs(TypeArgs&&) noexcept = default;
    TypeArgs& operator=(TypeArgs&&) noexcept = default;
    ~TypeArgs() = default;

    // The arguments as a list (an empty one when there are none).
    const std::vector<Type>& list() const;
    operator const std::vector<Type>&() const { return list(); }
    // Takes the arguments out, leaving none.
    std::vector<Type> take();

    bool empty() const { return !list_; }
    std::size_t size() const;
    const Type& operator[](std::size_t i) const;
    std::vector<Type>::const_iterator begin() const { return list().begin(); }
    std::vector<Type>::const_iterator end() const { return list().end(); }

  private:
    std::unique_ptr<std::vector<Type>> list_;  // null, or a list that is not empty
};

// The language type. The parser writes it from annotations; the type checker
// computes further values (Generic and Optional are never parsed).
struct Type {
    struct Int {};
    struct Float {};
    struct Bool {};
    struct String {};
    struct Char {};
    struct Void {};
    struct Custom {
        // The type's text: its name, with any generic arguments folded in
        // as messages show them ("Map<String,Vec<Int>>", "Vec<?>").
        std::string name;
        // The generic arguments as types, in order; empty when none were
        // given. Unlike the text, they keep every argument whole (a tuple,
        // a function type).
        TypeArgs args;
    };
    struct Generic {
        std::string name;
    };
    struct Ref {
        Box<Type> inner;
    };
    struct Ptr {
        Box<Type> inner;
    };
    struct Array {
        Box<Type> element;
    };
    struct Tuple {
        std::vector<Type> elements;
    };
    struct Func {
        std::vector<Type> params;
        Box<Type> ret;
    };
    struct Optional {
        Box<Type> inner;
    };
    struct Unknown {};

    using Node = std::variant<Int, Float, Bool, String, Char, Void, Custom, Generic, Ref, Ptr,
                              Array, Tuple, Func, Optional, Unknown>;
    Node node = Unknown{};

    Type() = default;
    template <class A>
    requires std::is_constructible_v<Node, A&&> &&
        (!std::is_same_v<std::decay_t<A>, Type>)Type(A&& alternative)
        : node(std::forward<A>(alternative)) {}

    VYR_NODE_ACCESSORS(TypeKind)

    static Type custom(std::string name, std::vector<Type> args = {}) {
        return Custom{std::move(name), std::move(args)};
    }
    static Type generic(std::string name) { return Generic{std::move(name)}; }
    static Type ref(Type inner) { return Ref{make_box(std::move(inner))}; }
    static Type ptr(Type inner) { return Ptr{make_box(std::move(inner))}; }
    static Type array(Type element) { return Array{make_box(std::move(element))}; }
    static Type optional(Type inner) { return Optional{make_box(std::move(inner))}; }
    static Type tuple(std::vector<Type> elements) { return Tuple{std::move(elements)}; }
    static Type func(std::vector<Type> params, Type ret) {
        return Func{std::move(params), make_box(std::move(ret))};
    }
};

// A program holds a great many types (in signatures, tables and the
// checker's record); keep them at six words.
static_assert(sizeof(Type) <= 48);

inline std::size_t TypeArgs::size() const {
    return list_ ? list_->size() : 0;
}
inline const Type& TypeArgs::operator[](std::size_t i) const {
    return (*list_)[i];
}

// Structural equality: same variant, equal payloads.
bool operator==(const Type& a, const Type& b);
// A hash consistent with operator==.
std::size_t hash_type(const Type& type);

// ------------------------------------------------------------------- Literal

struct Literal {
    struct Int {
        int64_t value = 0;  // integer, byte and null literals
    };
    struct Float {
        double value = 0;
    };
    struct Bool {
        bool value = false;
    };
    struct String {
        std::string value;  // as written between the quotes, escapes not decoded
    };
    struct Char {
        char32_t value = 0;  // one Unicode scalar value
    };
    using Node = std::variant<Int, Float, Bool, String, Char>;
    Node node = Int{};

    Literal() = default;
    template <class A>
    requires std::is_constructible_v<Node, A&&> &&
        (!std::is_same_v<std::decay_t<A>, Literal>)Literal(A&& alternative)
        : node(std::forward<A>(alternative)) {}

    VYR_NODE_ACCESSORS(LiteralKind)
};

// ------------------------------------------------------------ small records

// A parameter of a function or closure, and the shape of a struct field.
struct Param {
    std::string name;  // a receiver parameter is named "self"
    Type ty;           // Unknown for a closure parameter written without a type
};

// A method signature inside a trait (parameter names are not kept).
struct TraitMethod {
    std::string name;
    std::vector<std::string> generics;  // at most one name
    std::vector<Type> param_types;
    Type return_type = Type::Void{};
};

// A function signature inside an extern block.
struct ExternFn {
    std::string name;
    std::vector<Type> param_types;
    Type return_type = Type::Void{};
};

// ------------------------------------------------------------------- Pattern

struct Pattern {
    struct Wildcard {};
    struct Ident {
        std::string name;  // a binding, or a unit path A::B stored as "A.B"
    };
    struct Literal {
        front::Literal value;  // Int, String, Char or Bool
    };
    struct Tuple {
        std::vector<Pattern> elements;
    };
    struct Struct {
        std::string name;  // qualified segments joined by "."
        std::vector<std::pair<std::string, Pattern>> fields;
    };
    struct TupleStruct {
        std::string enum_name;  // qualifying segments joined by "::", empty for Name(...)
        std::string variant;
        std::vector<Pattern> subpatterns;
    };
    struct Or {
        std::vector<Pattern> alternatives;
    };
    struct Range {
        Box<Pattern> start;
        Box<Pattern> end;
        bool inclusive = false;
    };
    using Node = std::variant<Wildcard, Ident, Literal, Tuple, Struct, TupleStruct, Or, Range>;
    Node node = Wildcard{};
    SourcePos pos;

    Pattern() = default;
    template <class A>
    requires std::is_constructible_v<Node, A&&> &&
        (!std::is_same_v<std::decay_t<A>, Pattern>)Pattern(A&& alternative)
        : node(std::forward<A>(alternative)) {}

    VYR_NODE_ACCESSORS(PatternKind)
};

// ---------------------------------------------------------------------- Expr

// One `else if` or `else if let` link; a plain `else if` has a Wildcard pattern.
struct ElseIfBranch;
struct MatchArm;

struct Expr {
    struct Literal {
        front::Literal value;
    };
    struct Ident {
        std::string name;
    };
    struct Binary {
        Box<Expr> left;
        BinOp op = BinOp::Add;
        Box<Expr> right;
    };
    struct Unary {
        UnaryOp op = UnaryOp::Neg;
        Box<Expr> operand;
    };
    struct Call {
        Box<Expr> callee;
        std::vector<Type> type_args;  // ::<T, U>, empty when none
        std::vector<Expr> args;
    };
    struct MethodCall {
        Box<Expr> receiver;
        std::string method;
        std::vector<Type> type_args;  // .method::<T, U>, empty when none
        std::vector<Expr> args;
    };
    struct If {
        Box<Expr> cond;
        std::vector<Stmt> then_body;
        std::vector<ElseIfBranch> else_ifs;
        std::optional<std::vector<Stmt>> else_body;
    };
    struct IfLet {
        Pattern pattern;
        Box<Expr> value;
        std::vector<Stmt> then_body;
        std::vector<ElseIfBranch> else_ifs;
        std::optional<std::vector<Stmt>> else_body;
    };
    struct While {
        Box<Expr> cond;
        std::vector<Stmt> body;
    };
    struct WhileLet {
        Pattern pattern;
        Box<Expr> value;
        std::vector<Stmt> body;
    };
    struct For {
        std::vector<std::string> vars;
        Box<Expr> iter;
        std::vector<Stmt> body;
    };
    struct Match {
        Box<Expr> scrutinee;
        std::vector<MatchArm> arms;
    };
    struct Block {
        std::vector<Stmt> stmts;
    };
    struct Return {
        Box<Expr> value;  // empty for a bare `return`
    };
    struct Assign {
        std::string name;
        Box<Expr> value;
    };
    struct IndexAssign {
        Box<Expr> object;
        Box<Expr> index;
        Box<Expr> value;
    };
    struct FieldAssign {
        Box<Expr> object;
        std::string field;
        Box<Expr> value;
    };
    struct Field {
        Box<Expr> object;
        std::string field;
    };
    struct Index {
        Box<Expr> object;
        Box<Expr> index;
    };
    struct Slice {
        Box<Expr> object;
        Box<Expr> start;  // empty for a[..y]
        Box<Expr> end;    // empty for a[x..]
    };
    struct StructLit {
        std::string name;  // qualified segments joined by "::"
        std::vector<std::pair<std::string, Expr>> fields;
    };
    struct Path {
        std::vector<std::string> segments;
    };
    struct Lambda {
        std::vector<Param> params;
        Box<Expr> body;
    };
    struct Await {
        Box<Expr> operand;
    };
    struct Try {
        Box<Expr> operand;
    };
    struct Loop {
        std::vector<Stmt> body;
    };
    struct Break {
        Box<Expr> value;  // `break v` of a `loop` with a value; empty for a bare `break`
    };
    struct Continue {};
    struct Range {
        Box<Expr> start;
        Box<Expr> end;
        bool inclusive = false;
    };
    struct Cast {
        Box<Expr> operand;
        Type target_type;
    };
    struct Tuple {
        std::vector<Expr> elements;
    };
    struct ArrayRepeat {
        Box<Expr> value;
        Box<Expr> count;
    };
    struct DerefAssign {
        Box<Expr> target;  // the pointer expression after `*`
        Box<Expr> value;
    };

    // Alternatives larger than 40 bytes are boxed, which keeps Expr at 56
    // (48 for the node, 8 for its position).
    using Node =
        std::variant<Literal, Ident, Binary, Unary, Box<Call>, Box<MethodCall>, Box<If>, Box<IfLet>,
                     While, Box<WhileLet>, Box<For>, Match, Block, Return, Assign, IndexAssign,
                     Box<FieldAssign>, Field, Index, Slice, Box<StructLit>, Path, Lambda, Await,
                     Try, Loop, Break, Continue, Range, Box<Cast>, Tuple, ArrayRepeat, DerefAssign>;
    Node node_;  // Literal{}, the first alternative
    SourcePos pos;

    VYR_BOXED_NODE_ACCESSORS(Expr, ExprKind)

    // Copy and destruction walk the chain of first children iteratively.
    // Moving leaves the source an empty Literal, never an alternative whose
    // box has been emptied.
    Expr(const Expr& other);
    Expr& operator=(const Expr& other);
    Expr(Expr&& other) noexcept;  // defined below, once Stmt and MatchArm are complete
    Expr& operator=(Expr&& other) noexcept;
    ~Expr();

    // A program has a great many boxed expressions, all of one size: they are
    // carved from large blocks and recycled through a free list shared by the
    // process (ast.cpp) instead of costing one heap allocation each.
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size) noexcept;
    // How many such blocks the process has taken so far.
    static std::size_t blocks_taken();
};

struct ElseIfBranch {
    Pattern pattern;  // Wildcard for a plain `else if`
    Expr cond;        // the condition, or the matched value of `else if let`
    std::vector<Stmt> body;
};

struct MatchArm {
    Pattern pattern;  // alternatives written with `|` are one Or pattern
    Box<Expr> guard;  // empty when there is no `if` guard
    Expr body;
};

// ---------------------------------------------------------------------- Stmt

struct Stmt {
    struct Let {
        std::string name;
        std::optional<Type> ty;
        front::Expr value;
        bool is_mutable = false;  // let mut
    };
    struct LetTuple {
        std::vector<std::string> names;  // "_" is stored as a name
        front::Expr value;
        bool is_mutable = false;
    };
    struct Expr {
        front::Expr expr;
    };
    struct Return {
        Box<front::Expr> value;  // empty for a bare `return`
    };
    struct DerefAssign {
        front::Expr target;  // the pointer expression written after `*`
        front::Expr value;
    };
    struct ExternBlock {
        std::string abi = "C";
        std::vector<ExternFn> functions;
    };
    // Every alternative but Expr and Return is boxed, which keeps Stmt at 64
    // (56 for the node, 8 for its position).
    using Node =
        std::variant<Box<Let>, Box<LetTuple>, Expr, Return, Box<DerefAssign>, Box<ExternBlock>>;
    Node node_ = Return{};
    SourcePos pos;

    VYR_BOXED_NODE_ACCESSORS(Stmt, StmtKind)

    // Moving leaves the source a bare Return, never an alternative whose box
    // has been emptied.
    Stmt(const Stmt&) = default;
    Stmt& operator=(const Stmt&) = default;
    Stmt(Stmt&& other) noexcept : node_(std::move(other.node_)), pos(other.pos) {
        other.node_.emplace<Return>();
    }
    Stmt& operator=(Stmt&& other) noexcept {
        if (this != &other) {
            node_ = std::move(other.node_);
            pos = other.pos;
            other.node_.emplace<Return>();
        }
        return *this;
    }
};

// ---------------------------------------------------------------------- Item

struct Item {
    struct Function {
        std::string name;
        std::vector<std::string> generics;
        std::vector<Param> params;
        Type return_type = Type::Void{};
        Expr body = Expr::Block{};  // always a Block
        bool is_async = false;
        // Whether the body holds a closure: the C generator writes such a
        // function aside, so the static functions of its closures precede it.
        bool holds_closure = false;
    };
    struct Struct {
        std::string name;
        std::vector<std::string> generics;
        std::vector<Param> fields;
    };
    struct Enum {
        std::string name;
        std::vector<std::string> generics;
        // One entry per variant in declaration order, in both lists. A tuple
        // variant V(A, B) has fields "f0", "f1"; a struct variant its field
        // names; a unit variant two empty lists.
        std::vector<std::pair<std::string, std::vector<Type>>> variants;
        std::vector<std::pair<std::string, std::vector<std::string>>> variant_fields;
    };
    struct Trait {
        std::string name;
        std::vector<TraitMethod> methods;
    };
    struct Impl {
        std::string type_name;  // without generic arguments
        std::optional<std::string> trait_name;
        std::vector<std::string> generics;  // at most one name
        std::vector<Item> methods;          // each a Function
    };
    struct Module {
        std::string name;  // dotted names keep their "." separators
    };
    struct Import {
        std::vector<std::string> path;  // a glob import ends with "*"
    };
    struct Extern {
        std::string abi = "C";
        std::vector<ExternFn> functions;
    };
    struct TypeAlias {
        std::string name;
        Type ty;
    };
    struct Const {
        std::string name;
        Type ty;
        Expr value;
    };
    using Node =
        std::variant<Function, Struct, Enum, Trait, Impl, Module, Import, Extern, TypeAlias, Const>;
    Node node = Module{};
    SourcePos pos;

    Item() = default;
    template <class A>
    requires std::is_constructible_v<Node, A&&> &&
        (!std::is_same_v<std::decay_t<A>, Item>)Item(A&& alternative)
        : node(std::forward<A>(alternative)) {}

    VYR_NODE_ACCESSORS(ItemKind)
};

// std::visit for the node families whose larger alternatives are boxed: the
// visitor gets the alternative itself, A& rather than Box<A>&.
template <class F, class Family>
requires std::is_same_v<std::remove_const_t<Family>, Expr> ||
    std::is_same_v<std::remove_const_t<Family>, Stmt>
decltype(auto) visit(F&& f, Family& node) {
    return node.visit(std::forward<F>(f));
}

#undef VYR_NODE_ACCESSORS
#undef VYR_BOXED_NODE_ACCESSORS

// Whether a closure body's last step is a `return`: the closure's value is
// then what its `return`s give.
bool ends_in_return(const Expr& body);

// Defined here because moving the variant needs every alternative complete,
// and some hold vectors of Stmt and MatchArm.
inline Expr::Expr(Expr&& other) noexcept : node_(std::move(other.node_)), pos(other.pos) {
    other.node_.emplace<Literal>();
}

}  // namespace vyr::front

template <>
struct std::hash<vyr::front::Type> {
    std::size_t operator()(const vyr::front::Type& type) const {
        return vyr::front::hash_type(type);
    }
};
