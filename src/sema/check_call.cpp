// Call and method typing: built-in constructors, declared functions (with a
// method's receiver skipped), variables of function type, and the method
// tables of primitive types, strings and vectors.
#include <algorithm>
#include <cstdint>

#include "sema/monomorphiser.h"
#include "sema/type_checker.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Expr;
using front::Type;
using front::TypeKind;

namespace {

[[noreturn]] void fail(std::string message) {
    throw TypeError{std::move(message)};
}

// ------------------------------------------------------------ method tables

// What a table entry yields.
enum class Yields {
    Int,
    Float,
    Bool,
    String,
    Char,
    Receiver,
    Unknown,
    Strings,
    Chars,
    IntPtr,
    Collect,
    Element,          // the receiver's element
    OptionOfElement,  // an Option of the receiver's element
    Enumerated        // a vector of (index, element) pairs
};

Type yielded(Yields yields, const Type& receiver) {
    switch (yields) {
        case Yields::Int:
            return Type::Int{};
        case Yields::Float:
            return Type::Float{};
        case Yields::Bool:
            return Type::Bool{};
        case Yields::String:
            return Type::String{};
        case Yields::Char:
            return Type::Char{};
        case Yields::Receiver:
            return receiver;
        case Yields::Unknown:
            return Type::Unknown{};
        case Yields::Strings:
            return Type::array(Type::String{});
        case Yields::Chars:
            return Type::array(Type::Char{});
        case Yields::IntPtr:
            return Type::ptr(Type::Int{});
        case Yields::Collect: {  // only reached for an Array receiver
            const auto* array = receiver.get_if<Type::Array>();
            if (array && array->element->is<Type::Char>()) return Type::String{};
            return receiver;
        }
        case Yields::Element:
        case Yields::OptionOfElement:
        case Yields::Enumerated: {
            // What the element is not known of stays Unknown.
            std::optional<Type> element = vector_element(receiver);
            if (!element) return Type::Unknown{};
            if (yields == Yields::Element) return *element;
            if (yields == Yields::OptionOfElement) return generic_type("Option", {std::move(*element)});
            return Type::array(Type::tuple({Type::Int{}, std::move(*element)}));
        }
    }
    return Type::Unknown{};
}

// Receiver kinds of the primitive table, as bits.
enum : std::uint8_t { kInt = 1, kFloat = 2, kBool = 4, kString = 8, kChar = 16 };
constexpr std::uint8_t kAll = kInt | kFloat | kBool | kString | kChar;

struct PrimitiveMethod {
    const char* name;
    std::uint8_t receivers;
    Yields yields;
};

constexpr PrimitiveMethod primitive_methods[] = {
    {"to_string", kAll, Yields::String},
    {"clone", kAll, Yields::String},
    {"sqrt", kInt | kFloat, Yields::Receiver},
    {"abs", kInt | kFloat, Yields::Receiver},
    {"min", kInt | kFloat, Yields::Receiver},
    {"max", kInt | kFloat, Yields::Receiver},
    {"ln", kFloat, Yields::Float},
    {"sin", kFloat, Yields::Float},
    {"cos", kFloat, Yields::Float},
    {"tan", kFloat, Yields::Float},
    {"log", kFloat, Yields::Float},
    {"pow", kFloat, Yields::Float},
    {"asin", kFloat, Yields::Float},
    {"acos", kFloat, Yields::Float},
    {"atan", kFloat, Yields::Float},
    {"log2", kFloat, Yields::Float},
    {"ceil", kFloat, Yields::Float},
    {"log10", kFloat, Yields::Float},
    {"floor", kFloat, Yields::Float},
    {"round", kFloat, Yields::Float},
    {"to_char", kInt, Yields::String},
    {"get_string", kInt, Yields::String},
    {"is_alphabetic", kChar, Yields::Bool},
    {"is_whitespace", kChar, Yields::Bool},
    {"is_alphanumeric", kChar, Yields::Bool},
    {"is_digit", kChar, Yields::Bool},
    {"is_ascii", kChar, Yields::Bool},
    {"len", kString, Yields::Int},
    {"is_empty", kString, Yields::Bool},
    {"parse_int", kString, Yields::Int},
    {"trim", kString, Yields::String},
    {"as_str", kString, Yields::String},
    {"reverse", kString, Yields::String},
    {"replace", kString, Yields::String},
    {"to_upper", kString, Yields::String},
    {"to_lower", kString, Yields::String},
    {"to_uppercase", kString, Yields::String},
    {"to_lowercase", kString, Yields::String},
    {"as_bytes", kString, Yields::String},
    {"from_char", kString, Yields::String},
    {"from_utf8", kString, Yields::String},
    {"split", kString, Yields::Strings},
    {"lines", kString, Yields::Strings},
    {"chars", kString, Yields::Chars},
    {"iter", kString, Yields::Chars},
    {"as_ptr", kString, Yields::IntPtr},
    {"char_at", kString, Yields::Char},
    {"contains", kString, Yields::Bool},
    {"starts_with", kString, Yields::Bool},
    {"ends_with", kString, Yields::Bool},
    {"parse_float", kString, Yields::Float},
};

struct NamedMethod {
    const char* name;
    Yields yields;
};

// Methods of Custom(String).
constexpr NamedMethod string_object_methods[] = {
    {"len", Yields::Int},
    {"parse_int", Yields::Int},
    {"new", Yields::String},
    {"trim", Yields::String},
    {"clone", Yields::String},
    {"split", Yields::String},
    {"as_str", Yields::String},
    {"replace", Yields::String},
    {"reverse", Yields::String},
    {"as_bytes", Yields::String},
    {"from_char", Yields::String},
    {"from_utf8", Yields::String},
    {"to_string", Yields::String},
    {"to_uppercase", Yields::String},
    {"to_lowercase", Yields::String},
    {"chars", Yields::Chars},
    {"as_ptr", Yields::IntPtr},
    {"char_at", Yields::Char},
    {"contains", Yields::Bool},
    {"starts_with", Yields::Bool},
    {"ends_with", Yields::Bool},
    {"parse_float", Yields::Float},
};

// Vector methods, one column per receiver shape.
enum VectorShape { kVecObject, kArray, kRefArray, kRefVecObject, kShapes };

struct VectorMethod {
    const char* name;
    Yields yields[kShapes];
};

constexpr Yields R = Yields::Receiver;
constexpr Yields U = Yields::Unknown;
constexpr VectorMethod vector_methods[] = {
    {"len", {Yields::Int, Yields::Int, Yields::Int, Yields::Int}},
    {"push", {U, U, U, U}},  // changes the vector in place and gives nothing to use
    {"last", {Yields::OptionOfElement, Yields::OptionOfElement, Yields::OptionOfElement,
              Yields::OptionOfElement}},
    {"sort", {U, U, U, U}},
    {"iter", {R, R, R, R}},
    {"first", {Yields::OptionOfElement, Yields::OptionOfElement, Yields::OptionOfElement,
               Yields::OptionOfElement}},
    {"clone", {R, R, R, R}},
    {"filter", {R, R, R, R}},
    {"reverse", {R, R, R, R}},
    {"get", {Yields::Element, Yields::Element, Yields::Element, Yields::Element}},
    {"map", {U, U, U, U}},  // the closure decides the element
    {"contains", {Yields::Bool, Yields::Bool, Yields::Bool, R}},
    {"to_string", {Yields::String, Yields::String, Yields::String, Yields::String}},
    {"from_slice", {R, U, U, U}},
    {"enumerate", {U, Yields::Enumerated, Yields::Enumerated, U}},
    {"collect", {U, Yields::Collect, U, U}},
};

std::uint8_t primitive_bit(const Type& t) {
    switch (t.kind()) {
        case TypeKind::Int:
            return kInt;
        case TypeKind::Float:
            return kFloat;
        case TypeKind::Bool:
            return kBool;
        case TypeKind::String:
            return kString;
        case TypeKind::Char:
            return kChar;
        default:
            return 0;
    }
}

bool is_custom_named(const Type& t, std::string_view name) {
    const auto* custom = t.get_if<Type::Custom>();
    return custom && custom->name == name;
}

// The shape of a vector receiver, or kShapes when `r` is not one.
VectorShape vector_shape(const Type& r) {
    if (is_custom_named(r, "Vec")) return kVecObject;
    // Vec<T> written out is a vector of its argument, like [T].
    if (r.is<Type::Array>() || is_generic(r, "Vec", 1)) return kArray;
    if (const auto* ref = r.get_if<Type::Ref>()) {
        if (ref->inner->is<Type::Array>() || is_generic(*ref->inner, "Vec", 1)) return kRefArray;
        if (is_custom_named(*ref->inner, "Vec")) return kRefVecObject;
    }
    return kShapes;
}

Type vector_method_type(VectorShape shape, const std::string& method, const Type& r) {
    for (const VectorMethod& entry : vector_methods)
        if (method == entry.name) return yielded(entry.yields[shape], r);
    return Type::Unknown{};
}

Type string_object_method_type(const std::string& method, const Type& r) {
    for (const NamedMethod& entry : string_object_methods)
        if (method == entry.name) return yielded(entry.yields, r);
    return Type::Unknown{};
}

Type primitive_method_type(const std::string& method, const Type& r) {
    const std::uint8_t bit = primitive_bit(r);
    for (const PrimitiveMethod& entry : primitive_methods)
        if (method == entry.name && (entry.receivers & bit)) return yielded(entry.yields, r);
    fail("Method '" + method + "' not supported on " + type_text(r));
}

// --------------------------------------------------------------- signatures

// Views compare their sizes first, so most names are turned away without
// comparing bytes.
bool is_constructor(std::string_view name) {
    return name == "vec" || name == "Vec.new" || name == "Vec::new" || name == "Map.new" ||
           name == "Map::new" || name == "String.new" || name == "String::new";
}

// The messages are built apart from the loops that raise them, so that the
// frames of calls nested in calls stay small.
[[noreturn]] void fail_arg_count(const std::string& name, std::size_t params, std::size_t args) {
    fail(name + ": expected " + std::to_string(params) + " args, got " + std::to_string(args));
}

[[noreturn]] void fail_arg_type(const std::string& name, const Type& p, const Type& a) {
    fail(name + ": expected " + type_text(p) + ", got " + type_text(a));
}

std::string_view type_prefix(std::string_view name) {
    return name.substr(0, name.find("::"));
}

// Whether the first parameter of a method turned into a call is its receiver.
bool is_receiver(const Type& first, std::string_view name) {
    const auto self_name = [](std::string_view n) { return n == "self" || n == "&self"; };
    if (const auto* custom = first.get_if<Type::Custom>()) return self_name(custom->name);
    if (const auto* ref = first.get_if<Type::Ref>()) {
        const auto* custom = ref->inner->get_if<Type::Custom>();
        return custom && (custom->name == type_prefix(name) || self_name(custom->name));
    }
    return false;
}

bool names_generic(const Type& p, const std::vector<std::string>& generics) {
    const auto* custom = p.get_if<Type::Custom>();
    return custom && std::find(generics.begin(), generics.end(), custom->name) != generics.end();
}

std::string joined(const std::vector<std::string>& segments, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i != 0) out += separator;
        out += segments[i];
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------- calls

Type TypeChecker::check_call(const std::string& name, const std::vector<Type>& type_args,
                             const std::vector<Expr>& args, bool self_call) {
    if (is_constructor(name)) return check_constructor(name, args);
    if (std::optional<Type> value = check_variant_constructor(name, args)) return *value;
    std::optional<CallSignature> callee = resolve_callee(name, self_call);
    if (!callee) {
        check_args(args);
        return Type::Unknown{};  // an undeclared function is not an error
    }
    BorrowedSignature borrowed(*this, *callee);
    if (is_print_builtin(name))
        check_args(args);
    else
        check_arguments(name, *callee, args);
    Type ret = substitute_type_params(*callee->ret, *callee->generics, type_args);
    if (!callee->is_async) return ret;
    // A call of an async function gives its future; `await` gives the value.
    return generic_type("Future", {std::move(ret)});
}

// Some(x), Ok(x) and Err(x) build the built-in Option and Result around the
// argument's type (the other side of a Result is not known here), unless the
// program declares a function of that name or an enum of its own with that
// variant.
std::optional<Type> TypeChecker::check_variant_constructor(const std::string& name,
                                                           const std::vector<Expr>& args) {
    if (args.size() != 1 || (name != "Some" && name != "Ok" && name != "Err")) return std::nullopt;
    if (decls_.functions.contains(name)) return std::nullopt;
    for (const auto& [enum_name, decl] : decls_.enums) {
        if (enum_name == "Option" || enum_name == "Result") continue;
        for (const auto& variant : decl.variants)
            if (variant.first == name) return std::nullopt;
    }
    Type payload = check_expr(args.front());
    if (name == "Some") return generic_type("Option", {std::move(payload)});
    if (name == "Ok") return generic_type("Result", {std::move(payload), Type::Unknown{}});
    return generic_type("Result", {Type::Unknown{}, std::move(payload)});
}

// vec![...] is an Array of its first element's type; the others construct
// the built-in String, Vec and Map.
Type TypeChecker::check_constructor(const std::string& name, const std::vector<Expr>& args) {
    if (name == "vec") {
        Type first = args.empty() ? Type::Unknown{} : check_expr(args.front());
        for (std::size_t i = 1; i < args.size(); ++i) check_expr(args[i]);
        return within_size_limit(Type::array(std::move(first)));
    }
    check_args(args);
    if (name.starts_with("String")) return Type::String{};
    return Type::custom(name.starts_with("Vec") ? "Vec" : "Map");
}

// A declared function (its receiver skipped for a method turned into a
// call), or a variable of function type; nothing for an undeclared name.
// A signature from the table is read in place; own_borrowed_signatures()
// copies it before an extern block met while checking the arguments edits
// the table.
std::optional<TypeChecker::CallSignature> TypeChecker::resolve_callee(const std::string& name,
                                                                      bool self_call) {
    if (const FunctionSignature* signature = decls_.functions.find(name)) {
        CallSignature callee;
        callee.point_at(*signature);
        const std::vector<Type>& params = signature->param_types;
        if (self_call && !params.empty() && is_receiver(params.front(), name))
            callee.first_param = 1;
        return callee;
    }
    std::optional<Type> variable = lookup_var(name);
    if (!variable) return std::nullopt;
    auto* func = variable->get_if<Type::Func>();
    if (!func) fail("Unknown function: " + name);
    CallSignature callee;
    callee.owned = std::make_unique<FunctionSignature>(
        FunctionSignature{{}, {}, std::move(func->params), std::move(*func->ret)});
    callee.point_at(*callee.owned);
    return callee;
}

void TypeChecker::CallSignature::point_at(const FunctionSignature& signature) {
    params = &signature.param_types;
    ret = &signature.return_type;
    generics = &signature.generics;
    is_async = signature.is_async;
}

TypeChecker::BorrowedSignature::BorrowedSignature(TypeChecker& checker, CallSignature& callee)
    : checker_(checker) {
    if (!callee.owned) checker_.borrowed_signatures_.push_back(&callee);
}

TypeChecker::BorrowedSignature::~BorrowedSignature() {
    checker_.borrowed_signatures_.resize(depth_);
}

void TypeChecker::own_borrowed_signatures() {
    for (CallSignature* callee : borrowed_signatures_) {
        if (callee->owned) continue;
        callee->owned = std::make_unique<FunctionSignature>(
            FunctionSignature{{}, *callee->generics, *callee->params, *callee->ret,
                              callee->is_async});
        callee->point_at(*callee->owned);
    }
}

void TypeChecker::check_arguments(const std::string& name, const CallSignature& callee,
                                  const std::vector<Expr>& args) {
    const std::size_t count = callee.params->size() - callee.first_param;
    if (args.size() != count) fail_arg_count(name, count, args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Type a = check_expr(args[i]);
        // Read after the argument's check, which may have moved the signature.
        const Type& p = (*callee.params)[callee.first_param + i];
        if (!types_compatible(a, p) && !names_generic(p, *callee.generics) &&
            !p.is<Type::Unknown>())
            fail_arg_type(name, p, a);
    }
}

// `field_object` is the already-checked object's type when the callee is a
// field (`a.b(x)`); null otherwise.
Type TypeChecker::check_call_expr(const Expr::Call& call, const Type* field_object) {
    const Expr* callee = call.callee.get();
    std::string name;
    if (field_object && callee && callee->is<Expr::Field>()) {
        const std::string& field = callee->as<Expr::Field>().field;
        if (const auto* custom = field_object->get_if<Type::Custom>())
            name = custom->name + "::" + field;
        else if (field_object->is<Type::Unknown>())
            name = "Unknown::" + field;
        else
            name = type_text(*field_object) + "::" + field;
    } else if (const auto* ident = callee ? callee->get_if<Expr::Ident>() : nullptr) {
        name = ident->name;
    } else if (const auto* path = callee ? callee->get_if<Expr::Path>() : nullptr) {
        name = joined(path->segments, "::");
        if (!decls_.functions.contains(name)) {
            name = joined(path->segments, ".");
            if (!decls_.functions.contains(name))
                name = path->segments.empty() ? "" : path->segments.back();
        }
    } else {
        fail("Function calls must use direct names");
    }
    return check_call(name, call.type_args, call.args, false);
}

// ----------------------------------------------------------- method calls

Type TypeChecker::method_call_type(const Expr::MethodCall& call, const Type& r) {
    if (primitive_bit(r) != 0) return primitive_method_type(call.method, r);
    if (is_custom_named(r, "String")) {
        check_args(call.args);
        return string_object_method_type(call.method, r);
    }
    if (const VectorShape shape = vector_shape(r); shape != kShapes) {
        check_args(call.args);
        return vector_method_type(shape, call.method, r);
    }
    if (const auto* custom = r.get_if<Type::Custom>()) {
        if (const auto* decl = decls_.enums.find(custom->name)) {
            for (std::size_t v = 0; v < decl->variants.size(); ++v)
                if (decl->variants[v].first == call.method) {
                    // A copy: checking the arguments may extend the table.
                    const EnumDeclaration copy = *decl;
                    return enum_variant_call(custom->name, copy, copy.variants[v].second, call);
                }
        }
        return user_method_call(custom->name, call);
    }
    if (const auto* ref = r.get_if<Type::Ref>()) {
        if (const auto* custom = ref->inner->get_if<Type::Custom>())
            return user_method_call(custom->name, call);
    }
    check_args(call.args);
    return Type::Unknown{};
}

// A variant written as a method of its enum: Color.Rgb(1, 2, 3). Arguments
// beyond the payload are compared with Unknown.
Type TypeChecker::enum_variant_call(const std::string& enum_name, const EnumDeclaration& decl,
                                    const std::vector<Type>& payload,
                                    const Expr::MethodCall& call) {
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const Type a = check_expr(call.args[i]);
        const Type expected = i < payload.size() ? payload[i] : Type::Unknown{};
        if (names_generic(expected, decl.generics) || expected.is<Type::Unknown>() ||
            types_compatible(a, expected))
            continue;
        fail("Enum variant arg " + std::to_string(i) + " type mismatch: expected " +
             type_text(expected) + ", got " + type_text(a));
    }
    if (!decl.generics.empty()) return Type::Unknown{};
    return Type::custom(enum_name);
}

// A method of a user type becomes a call of "Type::method" (or of
// "module.function" for a module's function) with the receiver skipped.
Type TypeChecker::user_method_call(const std::string& type_name, const Expr::MethodCall& call) {
    const std::string qualified = type_name + "::" + call.method;
    if (decls_.functions.contains(qualified))
        return check_call(qualified, call.type_args, call.args, true);
    return check_call(type_name + "." + call.method, call.type_args, call.args, true);
}

}  // namespace vyr::sema
