// Expression typing: operators, names, fields, indexing, literals of
// structs and tuples, paths, lambdas and the postfix forms.
//
// Left operands, receivers and objects can form chains as long as the input
// (a sum of 100,000 terms, a long method chain): the parser builds them with
// loops, so their length is not bounded by its nesting limit. check_expr
// therefore walks down such a chain with a loop, types the innermost
// expression, and then types each link on the way back up from the type of
// the link below it. Every other child is nested in the source and bounded
// by the parser's nesting limit.
#include <algorithm>
#include <utility>

#include "sema/builtin_table.h"
#include "sema/generic_args.h"
#include "sema/monomorphiser.h"
#include "sema/type_checker.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::BinOp;
using front::Expr;
using front::ExprKind;
using front::Type;
using front::UnaryOp;

namespace {

[[noreturn]] void fail(std::string message) {
    throw TypeError{std::move(message)};
}

const Expr* get(const front::Box<Expr>& box) {
    return box.get();
}

// The child through which `expr` continues a chain, checked before the rest
// of `expr`; null when `expr` is not a chain link. A call through a field
// (`a.b(x)`) links directly to the field's object.
const Expr* chain_child(const Expr& expr) {
    switch (expr.kind()) {
        case ExprKind::Binary:
            return get(expr.as<Expr::Binary>().left);
        case ExprKind::Unary:
            return get(expr.as<Expr::Unary>().operand);
        case ExprKind::MethodCall:
            return get(expr.as<Expr::MethodCall>().receiver);
        case ExprKind::Call: {
            const Expr* callee = get(expr.as<Expr::Call>().callee);
            if (!callee || !callee->is<Expr::Field>()) return nullptr;
            return get(callee->as<Expr::Field>().object);
        }
        case ExprKind::Field:
            return get(expr.as<Expr::Field>().object);
        case ExprKind::Index:
            return get(expr.as<Expr::Index>().object);
        case ExprKind::Slice:
            return get(expr.as<Expr::Slice>().object);
        case ExprKind::IndexAssign:
            return get(expr.as<Expr::IndexAssign>().object);
        case ExprKind::FieldAssign:
            return get(expr.as<Expr::FieldAssign>().object);
        case ExprKind::Try:
            return get(expr.as<Expr::Try>().operand);
        case ExprKind::Await:
            return get(expr.as<Expr::Await>().operand);
        case ExprKind::Cast:
            return get(expr.as<Expr::Cast>().operand);
        case ExprKind::Assign:
            return get(expr.as<Expr::Assign>().value);
        case ExprKind::Return:
            return get(expr.as<Expr::Return>().value);
        case ExprKind::DerefAssign:
            return get(expr.as<Expr::DerefAssign>().target);
        default:
            return nullptr;
    }
}

// The number of nodes of `type`, counting no further than `limit`.
std::size_t count_nodes(const Type& type, std::size_t limit) {
    std::size_t count = 0;
    std::vector<const Type*> pending{&type};
    while (!pending.empty() && count <= limit) {
        const Type* t = pending.back();
        pending.pop_back();
        ++count;
        std::visit(
            [&](const auto& n) {
                using N = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<N, Type::Ref> || std::is_same_v<N, Type::Ptr> ||
                              std::is_same_v<N, Type::Optional>)
                    pending.push_back(n.inner.get());
                else if constexpr (std::is_same_v<N, Type::Array>)
                    pending.push_back(n.element.get());
                else if constexpr (std::is_same_v<N, Type::Tuple>)
                    for (const Type& e : n.elements) pending.push_back(&e);
                else if constexpr (std::is_same_v<N, Type::Func>) {
                    for (const Type& p : n.params) pending.push_back(&p);
                    pending.push_back(n.ret.get());
                }
            },
            t->node);
    }
    return count;
}

bool is_int(const Type& t) {
    return t.is<Type::Int>();
}
bool is_float(const Type& t) {
    return t.is<Type::Float>();
}
bool is_unknown_or_void(const Type& t) {
    return t.is<Type::Unknown>() || t.is<Type::Void>();
}

// A String, or a Ref or Ptr of String: the operands of concatenation.
bool is_string_like(const Type& t) {
    if (t.is<Type::String>()) return true;
    if (const auto* r = t.get_if<Type::Ref>()) return r->inner->is<Type::String>();
    if (const auto* p = t.get_if<Type::Ptr>()) return p->inner->is<Type::String>();
    return false;
}

// Operands that C's bitwise operators cannot take.
bool has_no_bits(const Type& t) {
    return is_float(t) || is_string_like(t) || t.is<Type::Tuple>() || t.is<Type::Array>() ||
           t.is<Type::Func>();
}

bool is_number(const Type& t) {
    return is_int(t) || is_float(t);
}

bool is_bool_or_unknown(const Type& t) {
    return t.is<Type::Bool>() || t.is<Type::Unknown>();
}

}  // namespace

Type within_size_limit(Type type) {
    if (count_nodes(type, max_built_type_nodes) > max_built_type_nodes)
        fail("Type too large: more than " + std::to_string(max_built_type_nodes) + " parts");
    return type;
}

// A child the parser always fills; Unknown when a hand-built tree leaves it
// out.
Type TypeChecker::check_child(const front::Box<Expr>& child) {
    return child ? check_expr(*child) : Type::Unknown{};
}

// The links of every chain being walked share one stack: this call's links
// sit from `first` to `end`, and the calls nested in its links push theirs
// above and cut the stack back to where they found it.
//
// An error takes the position of the link being typed when it was found.
Type TypeChecker::check_expr(const Expr& expr) {
    const bool used = !std::exchange(discard_next_value_, false);
    const Expr* at = &expr;
    try {
        // Most expressions are no chain or a chain of one link: they need no
        // stack.
        const Expr* next = chain_child(expr);
        if (!next) return noted(expr, check_node(expr, used));
        const Expr* after = chain_child(*next);
        if (!after) {
            at = next;
            Type first = noted(*next, check_node(*next));
            at = &expr;
            return noted(expr, check_link(expr, std::move(first)));
        }
        const std::size_t first = chain_links_.size();
        chain_links_.push_back(&expr);
        chain_links_.push_back(next);
        const Expr* base = after;
        while ((next = chain_child(*base))) {
            chain_links_.push_back(base);
            base = next;
        }
        const std::size_t end = chain_links_.size();
        at = base;
        Type type = noted(*base, check_node(*base));
        for (std::size_t link = end; link > first; --link) {
            at = chain_links_[link - 1];
            type = noted(*at, check_link(*at, std::move(type)));
        }
        chain_links_.resize(first);
        return type;
    } catch (TypeError& error) {
        error.place(at->pos);
        throw;
    }
}

// One link of a chain, given the type of its first child.
Type TypeChecker::check_link(const Expr& expr, Type first) {
    switch (expr.kind()) {
        case ExprKind::Binary: {
            const auto& binary = expr.as<Expr::Binary>();
            const Type right = check_child(binary.right);
            return binary_type(binary.op, first, right);
        }
        case ExprKind::Unary:
            return unary_type(expr.as<Expr::Unary>().op, std::move(first));
        case ExprKind::MethodCall:
            return method_call_type(expr.as<Expr::MethodCall>(), first);
        case ExprKind::Call:
            return check_call_expr(expr.as<Expr::Call>(), &first);
        case ExprKind::Field:
            return field_type(first, expr.as<Expr::Field>().field);
        case ExprKind::Index: {
            check_child(expr.as<Expr::Index>().index);
            if (std::optional<Type> element = vector_element(first)) return *element;
            const Type& map = without_refs(first);
            if (is_generic(map, "Map", 2)) return map.as<Type::Custom>().args[1];
            // A number, Bool or Char holds no elements: C could not build it.
            if (map.is<Type::Int>() || map.is<Type::Float>() || map.is<Type::Bool>() ||
                map.is<Type::Char>())
                fail("Index of a value of type " + type_text(map));
            return Type::Unknown{};
        }
        case ExprKind::Slice:
            return slice_type(expr.as<Expr::Slice>(), std::move(first));
        case ExprKind::IndexAssign: {
            const auto& assign = expr.as<Expr::IndexAssign>();
            check_child(assign.index);
            return check_child(assign.value);
        }
        case ExprKind::FieldAssign: {
            const auto& assign = expr.as<Expr::FieldAssign>();
            Type value = check_child(assign.value);
            // An element of a tuple keeps its type, as a variable does.
            const Type& object = without_refs(first);
            if (object.is<Type::Tuple>()) {
                const Type element = field_type(object, assign.field);
                if (!types_compatible(element, value))
                    fail("Assignment type mismatch: " + type_text(element) + " vs " +
                         type_text(value));
            }
            return value;
        }
        case ExprKind::Try: {
            // `?` gives the payload of Ok or Some where the type keeps it.
            if (std::optional<Type> ok = result_ok_payload(first)) return *ok;
            if (std::optional<Type> some = option_payload(first)) return *some;
            const auto* custom = first.get_if<Type::Custom>();
            if (custom && (custom->name == "Result" || custom->name.starts_with("Result<")))
                return Type::Unknown{};
            return first;
        }
        case ExprKind::Await:
            if (is_generic(first, "Future", 1)) return first.as<Type::Custom>().args[0];
            if (const auto* func = first.get_if<Type::Func>()) return *func->ret;
            return first;
        case ExprKind::Cast:
            return expr.as<Expr::Cast>().target_type;
        case ExprKind::Assign:
            return check_assign(expr.as<Expr::Assign>(), first);
        case ExprKind::Return:
            return_rule(first, expr.as<Expr::Return>().value.get());
            return Type::Void{};
        case ExprKind::DerefAssign:
            return check_child(expr.as<Expr::DerefAssign>().value);
        default:
            return first;
    }
}

// An expression that does not continue a chain (or whose first child is
// absent).
Type TypeChecker::check_node(const Expr& expr, bool used) {
    switch (expr.kind()) {
        case ExprKind::Literal:
            return literal_type(expr.as<Expr::Literal>().value);
        case ExprKind::Ident:
            return check_ident(expr.as<Expr::Ident>().name);
        case ExprKind::Call:
            current_call_pos_ = expr.pos;
            return check_call_expr(expr.as<Expr::Call>(), nullptr);
        case ExprKind::If:
            return check_if(expr.as<Expr::If>(), used);
        case ExprKind::IfLet:
            return check_if_let(expr.as<Expr::IfLet>(), used);
        case ExprKind::While:
            return check_while(expr.as<Expr::While>());
        case ExprKind::WhileLet:
            return check_while_let(expr.as<Expr::WhileLet>());
        case ExprKind::For:
            return check_for(expr.as<Expr::For>());
        case ExprKind::Match:
            return check_match(expr.as<Expr::Match>(), used);
        case ExprKind::Block:
            return check_block(expr.as<Expr::Block>().stmts, used);
        case ExprKind::StructLit:
            return check_struct_lit(expr.as<Expr::StructLit>());
        case ExprKind::Path:
            return check_path(expr.as<Expr::Path>());
        case ExprKind::Lambda:
            return check_lambda(expr.as<Expr::Lambda>());
        case ExprKind::Tuple:
            return check_tuple(expr.as<Expr::Tuple>());
        case ExprKind::ArrayRepeat:
            return check_array_repeat(expr.as<Expr::ArrayRepeat>());
        case ExprKind::Range: {
            // A range used as a value is the vector of the Ints it runs
            // through. Its bounds are typed, so that a generic call there
            // gets its type arguments, but an error in them is not one of
            // the range's (programs rely on that leniency).
            const auto& range = expr.as<Expr::Range>();
            for (const front::Box<Expr>* bound : {&range.start, &range.end}) {
                CheckState before = save_state();
                try {
                    if (*bound) check_child(*bound);
                } catch (const TypeError&) {
                    restore_state(std::move(before));
                }
            }
            return Type::custom("Vec<Int>", {Type::Int{}});
        }
        case ExprKind::Loop:
            return check_loop(expr.as<Expr::Loop>());
        case ExprKind::Break:
            return check_break(expr.as<Expr::Break>());
        case ExprKind::Continue:
            if (loop_frames_.empty()) fail("continue outside a loop");
            return Type::Void{};
        case ExprKind::Return:
            bare_return();
            return Type::Void{};  // a bare `return`
        default:
            // A chain link whose first child is missing: only hand-built trees.
            return check_link(expr, Type::Unknown{});
    }
}

// A slice of an Array (or of the Array behind a Ref) is that Array; a slice
// of anything else is a String.
Type TypeChecker::slice_type(const Expr::Slice& slice, Type object) {
    if (slice.start) check_expr(*slice.start);
    if (slice.end) check_expr(*slice.end);
    if (object.is<Type::Array>()) return object;
    if (auto* r = object.get_if<Type::Ref>())
        if (r->inner->is<Type::Array>()) return Type(std::move(*r->inner));
    // A vector written Vec<T> slices to a vector of T, as [T] does.
    if (vector_element(object)) return without_refs(object);
    return Type::String{};
}

Type TypeChecker::check_tuple(const Expr::Tuple& expr) {
    std::vector<Type> elements;
    for (const Expr& element : expr.elements) elements.push_back(check_expr(element));
    return within_size_limit(Type::tuple(std::move(elements)));
}

// The count is checked first; its type is not examined.
Type TypeChecker::check_array_repeat(const Expr::ArrayRepeat& expr) {
    if (expr.count) check_expr(*expr.count);
    Type value = check_child(expr.value);
    return within_size_limit(Type::array(std::move(value)));
}

// ---------------------------------------------------------------- operators

Type TypeChecker::binary_type(BinOp op, const Type& l, const Type& r) {
    switch (op) {
        case BinOp::Add:
        case BinOp::Sub:
        case BinOp::Mul:
        case BinOp::Div:
        case BinOp::Mod:
            if (is_unknown_or_void(l) || is_unknown_or_void(r)) return Type::Unknown{};
            if (is_int(l) && is_int(r)) return Type::Int{};
            if ((is_int(l) || is_float(l)) && (is_int(r) || is_float(r))) return Type::Float{};
            if (op == BinOp::Add && is_string_like(l) && is_string_like(r)) return Type::String{};
            // A number joined to a string is written as its text ("%lld" or "%f").
            if (op == BinOp::Add &&
                ((is_string_like(l) && is_number(r)) || (is_number(l) && is_string_like(r)))) {
                return Type::String{};
            }
            if (is_lenient_type(decls_, l) || is_lenient_type(decls_, r)) return Type::Unknown{};
            fail("Incompatible types for arithmetic: " + type_text(l) + " vs " + type_text(r));
        case BinOp::Eq:
        case BinOp::Ne:
        case BinOp::Lt:
        case BinOp::Le:
        case BinOp::Gt:
        case BinOp::Ge:
            if (!is_unknown_or_void(l) && !is_unknown_or_void(r) && !types_compatible(l, r) &&
                !is_lenient_type(decls_, l) && !is_lenient_type(decls_, r))
                fail("Comparison requires compatible types: " + type_text(l) + " vs " +
                     type_text(r));
            return Type::Bool{};
        case BinOp::And:
        case BinOp::Or:
            if (l.is<Type::Unknown>() || r.is<Type::Unknown>() ||
                (l.is<Type::Bool>() && r.is<Type::Bool>()))
                return Type::Bool{};
            fail("Logical ops require bools");
        case BinOp::Shl:
        case BinOp::Shr:
        case BinOp::BitAnd:
        case BinOp::BitOr:
            if (has_no_bits(l) || has_no_bits(r))
                fail("Bitwise ops require integers: " + type_text(l) + " vs " + type_text(r));
            return Type::Int{};
    }
    return Type::Unknown{};
}

Type TypeChecker::unary_type(UnaryOp op, Type t) {
    switch (op) {
        case UnaryOp::Neg:
            if (is_int(t) || is_float(t) || is_lenient_type(decls_, t)) return t;
            fail("Negation requires numeric type");
        case UnaryOp::Not: {
            const auto* r = t.get_if<Type::Ref>();
            if (is_bool_or_unknown(t) || (r && is_bool_or_unknown(*r->inner))) return Type::Bool{};
            fail("Not requires bool");
        }
        case UnaryOp::Deref:
            if (auto* r = t.get_if<Type::Ref>()) return std::move(*r->inner);
            fail("Deref requires reference type");
        case UnaryOp::Ref:
        case UnaryOp::RefMut:
            return within_size_limit(Type::ref(std::move(t)));
    }
    return Type::Unknown{};
}

// ------------------------------------------------------------------- names

Type TypeChecker::check_ident(const std::string& name) {
    if (const Type* bound = find_var(name)) return *bound;
    if (is_print_builtin(name)) fail("Builtin " + name + " can only be called");
    if (decls_.structs.contains(name) || name == "self" || starts_uppercase(name))
        return Type::custom(name);
    if (decls_.functions.contains(name)) return Type::Unknown{};
    // A builtin module (io, fs, env, string, process, std) stands as a value
    // of its own name, whose methods are the module's functions.
    if (builtin_module(name)) return Type::custom(name);
    fail("Undefined variable: " + name);
}

// The variable keeps its binding; the assignment has the value's type.
Type TypeChecker::check_assign(const Expr::Assign& expr, const Type& value) {
    const Type* bound = find_var(expr.name);
    if (!bound) fail("Undefined variable: " + expr.name);
    // A local made by `Vec.new()` or `Map.new()` that nothing filled yet
    // takes what the first vector or map assigned to it holds.
    if (const auto* empty = bound->get_if<Type::Custom>(); empty && empty->args.empty()) {
        const Type& given = without_refs(value);
        const std::optional<Type> element = vector_element(given);
        const bool vector = empty->name == "Vec" && element && !element->is<Type::Unknown>();
        const bool map = empty->name == "Map" && is_generic(given, "Map", 2);
        if (vector || map) {
            refine_empty_container(expr.name, *bound, given);
            return value;
        }
    }
    if (bound->is<Type::Unknown>()) return value;
    if (types_compatible(*bound, value) && stores_by_declared_kind(*expr.value, value, *bound)) {
        take_expected(*expr.value, value, Type(*bound));
        return value;
    }
    fail("Assignment type mismatch: " + type_text(*bound) + " vs " + type_text(value));
}

Type TypeChecker::check_path(const Expr::Path& expr) {
    if (expr.segments.empty()) fail("Undefined: ");
    const std::string& last = expr.segments.back();
    if (std::optional<Type> variant = unit_variant_path(expr.segments)) return *variant;
    if (const Type* bound = find_var(last)) return *bound;
    if (const auto* signature = decls_.functions.find(last)) return signature->return_type;
    if (decls_.structs.contains(last)) return Type::custom(last);
    fail("Undefined: " + last);
}

// A variant without payload written as a path (Shape::Dot, Maybe::Nothing)
// is a value of its enum; a generic enum's arguments stay open for the
// place the value goes to fill (take_expected). A variant with a payload
// is no value by itself.
std::optional<Type> TypeChecker::unit_variant_path(const std::vector<std::string>& segments) {
    if (segments.size() != 2 || segments[0] == "Option" || segments[0] == "Result")
        return std::nullopt;
    const EnumDeclaration* decl = decls_.enums.find(segments[0]);
    if (!decl) return std::nullopt;
    for (const auto& [variant, payload] : decl->variants) {
        if (variant != segments[1]) continue;
        if (!payload.empty())
            fail("Variant " + segments[0] + "::" + variant + " holds " +
                 std::to_string(payload.size()) + " value(s): write " + segments[0] +
                 "::" + variant + "(...)");
        if (decl->generics.empty()) return Type::custom(segments[0]);
        return generic_type(segments[0], std::vector<Type>(decl->generics.size(), Type::Unknown{}));
    }
    return std::nullopt;
}

// A closure's body is a function of its own: a loop around the closure does
// not hold a break inside it.
Type TypeChecker::check_lambda(const Expr::Lambda& expr) {
    std::vector<LoopFrame> enclosing_loops = std::move(loop_frames_);
    loop_frames_.clear();
    // The types a builtin method passes this closure, for the parameters
    // written without one.
    const std::vector<Type>* hints = std::exchange(lambda_param_hints_, nullptr);
    push_scope();
    std::vector<Type> params;
    for (std::size_t i = 0; i < expr.params.size(); ++i) {
        const front::Param& param = expr.params[i];
        const bool hinted = param.ty.is<Type::Unknown>() && hints && i < hints->size();
        const Type& type = hinted ? (*hints)[i] : param.ty;
        declare_var(param.name, type);
        if (record_) record_->note_lambda_param(expr, i, type);
        params.push_back(type);
    }
    // A `return` inside the closure leaves the closure, not the function
    // around it, as the nested C function it becomes does.
    ClosureReturns returns;
    ClosureReturns* enclosing_returns = std::exchange(closure_returns_, &returns);
    std::optional<Type> enclosing_return = std::exchange(current_return_, std::nullopt);
    // What a closure gives is not compared with anything: its body's
    // value counts as unused here.
    Type ret = Type::Void{};
    if (expr.body) {
        discard_next_value_ = true;
        ret = check_expr(*expr.body);
        ret = closure_result(*expr.body, std::move(ret), returns);
    }
    closure_returns_ = enclosing_returns;
    current_return_ = std::move(enclosing_return);
    pop_scope();
    loop_frames_ = std::move(enclosing_loops);
    return within_size_limit(Type::func(std::move(params), std::move(ret)));
}

// Every way out of a closure gives the same kind of value: a `return` with
// a value and the body's last value agree, and a closure that gives a value
// has no bare `return`.
Type TypeChecker::closure_result(const Expr& body, Type body_type,
                                 const ClosureReturns& returns) const {
    const bool ends_returning = ends_in_return(body);
    if (!returns.value) {
        if (returns.bare && !ends_returning && !body_type.is<Type::Void>())
            fail("Return type mismatch: expected " + type_text(body_type) + ", got Void");
        return body_type;
    }
    const Type& given = *returns.value;
    if (returns.bare) fail("Return type mismatch: expected " + type_text(given) + ", got Void");
    if (ends_returning) return given;
    if (body_type.is<Type::Void>())
        fail("A closure that returns " + type_text(given) + " must end with a value");
    if (!types_compatible(given, body_type))
        fail("Return type mismatch: expected " + type_text(body_type) + ", got " +
             type_text(given));
    return body_type;
}

// ------------------------------------------------------------------ fields

namespace {

// The declaration named `n`, else `g`, else the first, in declaration order,
// whose name ends with `g`.
template <class V>
const V* find_by_suffix(const support::OrderedMap<V>& map, support::SuffixIndex<V>& suffixes,
                        const std::string& n, std::string_view g) {
    if (const V* exact = map.find(n)) return exact;
    if (g.size() != n.size()) {  // otherwise g is n, just looked up
        if (const V* segment = map.find(g)) return segment;
    }
    return suffixes.first_ending_with(map, g);
}

}  // namespace

Type TypeChecker::field_type(const Type& object, const std::string& field) {
    switch (object.kind()) {
        case front::TypeKind::Tuple: {
            // t.0, t.1 (the parser names the fields ".0", ".1"): the element
            // at that position.
            const auto& elements = object.as<Type::Tuple>().elements;
            if (field.size() < 2 || field[0] != '.') return Type::Unknown{};
            std::size_t position = 0;
            for (char c : std::string_view(field).substr(1)) {
                if (c < '0' || c > '9' || position > elements.size()) return Type::Unknown{};
                position = position * 10 + static_cast<std::size_t>(c - '0');
            }
            // A position the tuple lacks would only fail in the C compiler.
            if (position >= elements.size()) fail("Field " + field.substr(1) + " not found");
            return elements[position];
        }
        case front::TypeKind::Int:
        case front::TypeKind::Float:
        case front::TypeKind::Bool:
        case front::TypeKind::Char:
        case front::TypeKind::Void:
            // A number, Bool, Char or nothing has no fields: C could not
            // build the access.
            fail("Field access on non-struct type");
        case front::TypeKind::Custom:
            if (std::optional<Type> instance = instance_field_type(object, field)) return *instance;
            return custom_field_type(object.as<Type::Custom>().name, field);
        case front::TypeKind::Ref: {
            const Type& inner = *object.as<Type::Ref>().inner;
            if (inner.is<Type::Tuple>()) return field_type(inner, field);
            if (std::optional<Type> instance = instance_field_type(inner, field)) return *instance;
            const auto* custom = inner.get_if<Type::Custom>();
            const auto* decl = custom ? decls_.structs.find(custom->name) : nullptr;
            if (decl) {
                for (const auto& [name, type] : decl->fields)
                    if (name == field) return type;
            }
            fail("Field " + field + " not found");
        }
        case front::TypeKind::Generic:
        case front::TypeKind::Ptr:
        case front::TypeKind::Optional:
            fail("Field access on non-struct type");
        default:
            return Type::Unknown{};
    }
}

const std::vector<std::string>* TypeChecker::type_generics(const std::string& name) const {
    if (name == "Option" || name == "Result") return nullptr;
    const std::vector<std::string>* generics = nullptr;
    if (const StructDeclaration* decl = decls_.structs.find(name)) generics = &decl->generics;
    if (const EnumDeclaration* decl = decls_.enums.find(name)) generics = &decl->generics;
    return generics && !generics->empty() ? generics : nullptr;
}

std::optional<Type> TypeChecker::instance_field_type(const Type& object, const std::string& field) {
    const std::vector<Type>* args = generic_args(object);
    if (!args) return std::nullopt;
    const StructDeclaration* decl = decls_.structs.find(std::string(generic_base(object)));
    if (!decl || decl->fields.empty() || decl->generics.size() != args->size() ||
        !type_generics(std::string(generic_base(object))))
        return std::nullopt;
    for (const auto& [name, type] : decl->fields)
        if (name == field) return substitute_type_params(type, decl->generics, *args);
    fail("Field " + field + " not found in " + type_text(object));
}

Type TypeChecker::custom_field_type(const std::string& n, const std::string& field) {
    if (std::string_view(n) == "self" || std::string_view(n) == "&self") return Type::Unknown{};
    const std::size_t dot = n.rfind('.');
    const std::string_view g =
        dot == std::string::npos ? std::string_view(n) : std::string_view(n).substr(dot + 1);
    if (const auto* decl = find_by_suffix(decls_.enums, enum_suffixes_, n, g)) {
        // A unit variant of a generic enum (Maybe.Nothing) fixes none of
        // its arguments.
        const std::vector<Type> open(decl->generics.size(), Type::Unknown{});
        for (const auto& variant : decl->variants) {
            if (variant.first != field) continue;
            return open.empty() ? Type::custom(std::string(g)) : generic_type(g, open);
        }
    }
    const auto* decl = find_by_suffix(decls_.structs, struct_suffixes_, n, g);
    if (decl) {
        for (const auto& [name, type] : decl->fields)
            if (name == field) return type;
    }
    std::string qualified = n + "." + field;
    if (!decl || decl->fields.empty() || decls_.structs.contains(qualified))
        return Type::custom(std::move(qualified));
    fail("Field " + field + " not found in " + n);
}

Type TypeChecker::check_struct_lit(const Expr::StructLit& expr) {
    // A struct-like variant (Shape::Rect { .. } or Shape.Rect { .. }) is a
    // value of its enum, even where a struct is named like the variant.
    for (const char* separator : {"::", "."}) {
        const std::size_t cut = expr.name.rfind(separator);
        if (cut == std::string::npos) continue;
        const std::string owner = expr.name.substr(0, cut);
        const std::string member = expr.name.substr(cut + std::string(separator).size());
        const auto* decl = decls_.enums.find(owner);
        if (!decl) continue;
        for (const auto& entry : decl->variants) {
            if (entry.first != member) continue;
            for (const auto& [field, value] : expr.fields) check_expr(value);
            return Type::custom(owner);
        }
    }
    const StructDeclaration* found = decls_.structs.find(expr.name);
    if (!found) found = decls_.structs.find(last_segment(expr.name, "::"));
    if (!found) {
        // Without imports every struct is declared in the program itself.
        if (!has_imports_ && expr.name != "Self") fail("Undefined struct: " + expr.name);
        return Type::custom(expr.name);  // initialisers of unknown structs go unchecked
    }
    // Checking the initialisers may extend the table of functions (extern
    // blocks) but never the structs, so the declaration stays in place.
    const StructDeclaration* decl = found;
    // A generic struct's literal is a value of the instance its field
    // values fix (Pair { left: 1, right: 2 } is a Pair<Int>); only then are
    // the field types gathered.
    const bool generic = !decl->generics.empty();
    std::vector<Type> declared_types, value_types;
    std::vector<const Expr*> values;
    for (const auto& [field, value] : expr.fields) {
        const Type t = check_expr(value);
        const auto declared = std::find_if(decl->fields.begin(), decl->fields.end(),
                                           [&](const auto& f) { return f.first == field; });
        if (declared == decl->fields.end())
            fail("Unknown field " + field + " of struct " + expr.name);
        const Type& d = declared->second;
        if (generic) {
            declared_types.push_back(d);
            value_types.push_back(t);
            values.push_back(&value);
        }
        if (type_mentions_generic(d, decl->generics) || is_open_type(d, decl->generics)) continue;
        if (types_compatible(t, d) && stores_by_declared_kind(value, t, d)) {
            take_expected(value, t, Type(d));
            continue;
        }
        fail("Struct " + expr.name + " field " + field + ": expected " + type_text(d) + ", got " +
             type_text(t));
    }
    const std::string short_name(last_segment(expr.name, "::"));
    if (!generic || !type_generics(short_name)) return Type::custom(expr.name);
    std::vector<Type> bound = infer_type_args(decl->generics, declared_types, value_types);
    // Fields of one type parameter hold one type: the first binds it.
    if (std::optional<UnfitValue> unfit =
            first_unfit_value(decl->generics, declared_types, values, value_types, bound))
        fail("Struct " + expr.name + " field " + expr.fields[unfit->index].first + ": expected " +
             type_text(unfit->expected) + ", got " + type_text(value_types[unfit->index]));
    return generic_type(short_name, std::move(bound));
}

}  // namespace vyr::sema
