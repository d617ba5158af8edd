// Language-level types of expressions from declarations (see lang_types.h).
#include "codegen/lang_types.h"

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/context.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Type;

// Literal kinds not listed here give no type, which leaves find_lang_type to fall back on the
// checker's record.
std::optional<Type> literal_type(const front::Literal& literal) {
    switch (literal.kind()) {
        case front::LiteralKind::Int:
            return Type(Type::Int{});
        case front::LiteralKind::Float:
            return Type(Type::Float{});
        case front::LiteralKind::Bool:
            return Type(Type::Bool{});
        case front::LiteralKind::String:
            return Type(Type::String{});
        case front::LiteralKind::Char:
            return Type(Type::Char{});
        default:
            return std::nullopt;
    }
}

// A generic instance "Base<A>" or "Base<A,B>" of argument types; an
// argument of unknown type is written "_" and reads back as unknown.
Type instance(const std::string& base, const std::vector<std::optional<Type>>& args) {
    std::string name = base + "<";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // No space follows the comma. Ok(5) with nothing known of the error side gives
        // "Result<Int,_>".
        name += (i ? "," : "") + (args[i] ? lang_type_text(*args[i]) : std::string("_"));
    }
    return Type::custom(name + ">");
}

// The value of an enum variant constructor: Some(x) and Option.Some(x) an
// Option of x's type, Ok/Err a Result (with the other side taken from the
// enclosing function's return type when that is a Result), a program enum's
// variant that enum.
std::optional<Type> variant_value_type(GenerationContext& cx, const std::string& e,
                                       const std::string& v, const std::vector<Expr>& args) {
    if (names_option(e)) {
        // Without an argument there is no payload to read, so the enclosing function's return type
        // stands in when it is an Option. Otherwise the result is a bare "Option" with no argument
        // type.
        if (v != "Some" || args.empty()) {
            auto ret = current_return_type_get(cx);
            if (ret && is_option_type(*ret)) return ret;
            return Type::custom("Option");
        }
        // An argument whose type cannot be found still gives an Option, written "Option<_>".
        return instance("Option", {lang_type_of(cx, args.front())});
    }
    if (names_result(e)) {
        auto ret = current_return_type_get(cx);
        std::optional<Type> payload;
        if (!args.empty()) payload = lang_type_of(cx, args.front());
        if (ret && is_result_type(*ret)) {
            // The function's own Result gives the other side; the side the
            // literal fills is its argument's when that is of another C
            // type (`match Ok(5)` in a function returning Result<String, E>).
            const auto ok = result_ok_type(*ret), err = result_err_type(*ret);
            const auto& side = v == "Ok" ? ok : err;
            // The sides are compared by C type name, so two language types that share one C type
            // keep the declared Result. A payload of unknown type does not count as differing,
            // while a known payload against a side the declared type leaves unknown does. For
            // Ok(5) under Result<String,E>, payload Int is held against String; if their C names
            // differ, the answer is "Result<Int,E>".
            const bool differs =
                payload && (!side || c_type_name(cx, *side) != c_type_name(cx, *payload));
            if (!differs) return ret;
            if (v == "Ok") return instance("Result", {payload, err});
            return instance("Result", {ok, payload});
        }
        if (args.empty()) return Type::custom("Result");
        // With no Result return type to draw on, the side the constructor does not fill stays "_".
        if (v == "Ok") return instance("Result", {payload, std::nullopt});
        return instance("Result", {std::nullopt, payload});
    }
    // For a program enum the arguments play no part, since the enum's name alone is the type.
    return Type::custom(e);
}

// Resolves the callee in a fixed order: a local ends the search, then a variant constructor, then
// a function's declared return type. A callee that is neither a name nor a path has no declaration
// to look up.
std::optional<Type> call_type(GenerationContext& cx, const Expr::Call& call) {
    std::string name;
    std::optional<std::pair<std::string, std::string>> variant;
    if (const auto* ident = call.callee->get_if<Expr::Ident>()) {
        name = ident->name;
        // A local hides any function or variant of the same name, so their declarations say
        // nothing about this call.
        if (local_c_type_contains(cx, name)) return std::nullopt;
        // A function takes precedence over a variant of the same name; the variant table is asked
        // only when no such function exists.
        if (!fn_params_find(cx, name)) {
            if (auto e = find_enum_of_variant(cx, name)) variant = std::make_pair(*e, name);
        }
    } else if (const auto* path = call.callee->get_if<Expr::Path>()) {
        if (path->segments.empty()) return std::nullopt;
        name = path->segments.back();
        if (path->segments.size() >= 2) {
            // Only the last two segments can name an enum and its variant, so a longer prefix in
            // front of them does not matter here.
            variant = find_enum_of_variant(cx, path->segments[path->segments.size() - 2], name);
            if (!variant) {
                std::string joined;
                for (const std::string& s : path->segments)
                    joined += (joined.empty() ? "" : "_") + s;
                // A path that is no variant is tried as a joined function name, segments A and
                // make becoming "A_make". If that has no return type, the last segment alone is
                // looked up below.
                if (auto ret = fn_return_type_get(cx, joined)) return ret;
            }
        }
    } else {
        return std::nullopt;
    }
    if (variant) return variant_value_type(cx, variant->first, variant->second, call.args);
    // A function of the program, or one its extern block declares.
    if (fn_params_find(cx, name) || extern_fn_contains(cx, name))
        return fn_return_type_get(cx, name);
    return std::nullopt;
}

std::optional<Type> method_call_type(GenerationContext& cx, const Expr::MethodCall& call) {
    // Option.Some(x) parses as a method call whose receiver is a plain name. A local of that name
    // is a real receiver, so the enum reading is tried only when there is none.
    if (const auto* ident = call.receiver->get_if<Expr::Ident>();
        ident && !local_c_type_contains(cx, ident->name)) {
        if (auto found = find_enum_of_variant(cx, ident->name, call.method)) {
            return variant_value_type(cx, found->first, found->second, call.args);
        }
    }
    std::string type = infer_c_type(cx, *call.receiver, "");
    // Cuts the text to the length it has without its pointer part, so a receiver held by value and
    // one held by pointer lead to the same method name. The empty fallback passed above marks a
    // type that could not be inferred.
    type.resize(c_without_pointer(type).size());
    if (type.empty()) return std::nullopt;
    const std::string key = method_c_name(type, call.method);
    // The parameter table decides whether the method exists; its return type is read only after
    // that.
    if (fn_params_find(cx, key)) return fn_return_type_get(cx, key);
    return std::nullopt;
}

std::optional<Type> field_type(GenerationContext& cx, const Expr::Field& field) {
    return field_lang_type(cx, *field.object, field.field);
}

// The value of a try expression is the operand's payload: Int for both Option<Int> and
// Result<Int,E>. The error side does not affect it.
std::optional<Type> try_type(GenerationContext& cx, const Expr::Try& try_expr) {
    auto operand = lang_type_of(cx, *try_expr.operand);
    if (!operand) return std::nullopt;
    if (auto inner = option_payload_type(*operand)) return inner;
    if (auto inner = result_ok_type(*operand)) return inner;
    return std::nullopt;
}

// Works from declarations and the types of subexpressions, which it asks for through lang_type_of
// so that nested answers are kept. Kinds without a case give nothing, and find_lang_type then
// turns to the checker's record.
std::optional<Type> declared_type(GenerationContext& cx, const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Literal:
            return literal_type(expr.as<Expr::Literal>().value);
        case front::ExprKind::Ident: {
            const std::string& name = expr.as<Expr::Ident>().name;
            if (auto local = local_type_get(cx, name)) return local;
            return std::nullopt;
        }
        case front::ExprKind::Call:
            return call_type(cx, expr.as<Expr::Call>());
        case front::ExprKind::MethodCall:
            return method_call_type(cx, expr.as<Expr::MethodCall>());
        case front::ExprKind::Field:
            return field_type(cx, expr.as<Expr::Field>());
        case front::ExprKind::Try:
            return try_type(cx, expr.as<Expr::Try>());
        case front::ExprKind::Path: {
            const auto& segments = expr.as<Expr::Path>().segments;
            if (segments.size() < 2) return std::nullopt;
            if (auto found =
                    find_enum_of_variant(cx, segments[segments.size() - 2], segments.back())) {
                // A bare path carries no arguments, so an Option or Result variant takes its type
                // from the enclosing function's return type where that fits.
                return variant_value_type(cx, found->first, found->second, {});
            }
            return std::nullopt;
        }
        case front::ExprKind::Unary: {
            const auto& unary = expr.as<Expr::Unary>();
            if (unary.op == front::UnaryOp::Deref) return referenced_type(cx, *unary.operand);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

// Removes one level only: a reference to a reference to Int gives a reference to Int. The target
// is copied out because `inner` ends with this function.
std::optional<Type> referenced_type(GenerationContext& cx, const Expr& pointer) {
    auto inner = lang_type_of(cx, pointer);
    if (inner) {
        if (const auto* ref = inner->get_if<Type::Ref>()) return Type(*ref->inner);
        if (const auto* ptr = inner->get_if<Type::Ptr>()) return Type(*ptr->inner);
    }
    return std::nullopt;
}

std::optional<Type> field_lang_type(GenerationContext& cx, const Expr& object,
                                    const std::string& field) {
    // The struct by the object's recorded type, else by its C type.
    std::string type = recorded_struct_c_name(cx, object);
    if (type.empty()) {
        type = infer_c_type(cx, object, "");
        // Drops the pointer part, as the struct table is asked by the struct's own name whether
        // the object is a value or is reached through a pointer.
        type.resize(c_without_pointer(type).size());
    }
    auto fields = struct_defs_fields(cx, type);
    if (!fields) return std::nullopt;
    for (const auto& [name, t] : *fields) {
        if (name == field) return t;
    }
    return std::nullopt;
}

namespace {

// Tries three sources in order: the recorded type, the declarations, then the checker's type. The
// order matters, because the first source that answers ends the search.
std::optional<Type> find_lang_type(GenerationContext& cx, const Expr& expr) {
    if (const Type* recorded = recorded_type(cx, expr)) return *recorded;
    if (auto declared = declared_type(cx, expr)) {
        // A declaration that yields Unknown is no answer, so the checker's type still gets its
        // turn.
        if (!declared->is<Type::Unknown>()) return declared;
    }
    // An expression whose C type comes from its parts (a block) still has
    // the type the checker gave it.
    const Type* checked = cx.record ? cx.record->find(expr) : nullptr;
    // The record may be absent, and its type is used only if is_spelled_type accepts it.
    if (checked && is_spelled_type(cx, *checked)) return *checked;
    return std::nullopt;
}

// Marks an outermost query open for its lifetime and drops its answers when
// it returns or throws.
class LangQuery {
  public:
    explicit LangQuery(GenerationContext& context) : context_(context) {
        // lang_type_of creates this object only while the flag is false, so queries do not nest
        // and the destructor can simply reset it.
        context_.lang_query_open = true;
    }
    ~LangQuery() {
        context_.lang_query_open = false;
        // Answers are keyed by node address. One left behind after the query could be matched by a
        // different node later placed at the same address.
        if (!context_.lang_answers.empty()) context_.lang_answers.clear();
    }
    // A copy would run the destructor twice, closing the query and dropping its answers while it
    // is still running.
    LangQuery(const LangQuery&) = delete;
    LangQuery& operator=(const LangQuery&) = delete;

  private:
    GenerationContext& context_;
};

}  // namespace

// The outermost call opens the query and computes directly; the calls it causes for subexpressions
// land below and share their answers. Without that sharing, a subexpression asked for along
// several routes would be worked out again each time. Finding no type is an answer too and is kept
// like the others.
std::optional<Type> lang_type_of(GenerationContext& cx, const Expr& expr) {
    if (!cx.lang_query_open) {
        LangQuery query(cx);
        return find_lang_type(cx, expr);
    }
    auto& answers = cx.lang_answers;
    // The version is read before the work starts, so that a table change during find_lang_type
    // shows up in the comparison afterwards.
    const uint64_t version = cx.table_version;
    if (auto found = answers.find(&expr);
        found != answers.end() && found->second.version == version) {
        return found->second.type;
    }
    auto type = find_lang_type(cx, expr);
    // An answer found while the tables moved on is not kept: it holds for
    // neither version with certainty.
    if (cx.table_version == version) {
        // Replaces rather than inserts, because an entry from an older table version may still sit
        // under this key.
        answers.insert_or_assign(&expr, GenerationContext::LangAnswer{version, type});
    }
    return type;
}

// Writes the argument text that instance() builds names from, so the spelling has to match what
// reads those names back.
std::string lang_type_text(const Type& type) {
    switch (type.kind()) {
        case front::TypeKind::Int:
            return "Int";
        case front::TypeKind::Float:
            return "Float";
        case front::TypeKind::Bool:
            return "Bool";
        case front::TypeKind::String:
            return "String";
        case front::TypeKind::Char:
            return "Char";
        case front::TypeKind::Void:
            return "()";
        default:
            break;
    }
    // The name of an instance already holds its arguments, so nesting needs no extra work: for
    // Some(Some(5)) the inner "Option<Int>" comes back whole and the outer becomes
    // "Option<Option<Int>>".
    if (const auto* custom = type.get_if<Type::Custom>()) return custom->name;
    if (const auto* generic = type.get_if<Type::Generic>()) return generic->name;
    if (const auto* optional = type.get_if<Type::Optional>()) {
        return "Option<" + lang_type_text(*optional->inner) + ">";
    }
    if (const auto* array = type.get_if<Type::Array>()) {
        return "Vec<" + lang_type_text(*array->element) + ">";
    }
    if (const auto* tuple = type.get_if<Type::Tuple>()) {
        // A tuple of Int and Bool gives "(Int,Bool)"; one without elements gives "()", the same
        // text as Void.
        std::string text = "(";
        for (std::size_t i = 0; i < tuple->elements.size(); ++i) {
            text += (i ? "," : "") + lang_type_text(tuple->elements[i]);
        }
        return text + ")";
    }
    // Kinds without a spelling here, references and pointers among them, become the unknown mark,
    // so an array of references reads "Vec<_>".
    return "_";
}

}  // namespace vyr::codegen
