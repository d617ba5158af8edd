// Call and method typing: built-in constructors, declared functions (with a
// method's receiver skipped), variables of function type, and the method
// tables of primitive types, strings and vectors.
#include <algorithm>
#include <cstdint>

#include "sema/builtin_table.h"
#include "sema/generic_args.h"
#include "sema/instance_names.h"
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

// ------------------------------------------------------------ builtin rows

bool is_custom_named(const Type& t, std::string_view name) {
    const auto* custom = t.get_if<Type::Custom>();
    return custom && custom->name == name;
}

bool is_primitive(const Type& t) {
    switch (t.kind()) {
        case TypeKind::Int:
        case TypeKind::Float:
        case TypeKind::Bool:
        case TypeKind::String:
        case TypeKind::Char:
            return true;
        default:
            return false;
    }
}

// A vector receiver: Vec (with or without its element), an Array, or a
// reference to one.
bool is_vector_receiver(const Type& r) {
    const Type& t = without_refs(r);
    return t.is<Type::Array>() || generic_base(t) == "Vec";
}

// The type a builtin method gives on a receiver of type `r`. Collecting a
// vector of characters gives a String.
Type builtin_method_type(const Builtin& builtin, const Type& r) {
    BuiltinBindings bindings = receiver_bindings(r);
    if (builtin.name == "collect" && bindings.element && bindings.element->is<Type::Char>())
        return Type::String{};
    return instantiate_builtin_type(builtin.ret, bindings);
}

// Whether a builtin method is given a function (`map`, `filter`).
bool takes_function(const Builtin& builtin) {
    return std::any_of(builtin.params.begin(), builtin.params.end(),
                       [](const Type& p) { return p.is<Type::Func>(); });
}

// Whether the builtin's function parameter gives the method's own result
// type U (`v.map(f)`): the one type argument such a method takes.
bool result_from_function(const Builtin& builtin) {
    return std::any_of(builtin.params.begin(), builtin.params.end(), [](const Type& p) {
        const auto* func = p.get_if<Type::Func>();
        const auto* ret = func ? func->ret->get_if<Type::Generic>() : nullptr;
        return ret && ret->name == "U";
    });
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

[[noreturn]] void fail_type_arg_count(const std::string& name, std::size_t generics,
                                      std::size_t given) {
    fail(name + ": expected " + std::to_string(generics) + " type args, got " +
         std::to_string(given));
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

std::string joined(const std::vector<std::string>& segments, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i != 0) out += separator;
        out += segments[i];
    }
    return out;
}

// Names that C generation writes itself without a signature in the builtin
// table, and the runtime's own C functions (rt_..., vyr_...), which a
// program may call by their names.
bool is_lowered_name(const std::string& name) {
    if (name.starts_with("rt_") || name.starts_with("vyr_")) return true;
    static constexpr std::string_view names[] = {
        "print",    "println",  "eprintln",  "eprint",  "format",      "assert",  "assert_eq",
        "sizeof",   "vec_new",  "Vec_new",   "vec_get", "Vec_get",     "map_new", "Map_new",
        "vec_push", "Vec_push", "print_int", "abs",     "discriminant"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

namespace {

// A closure with a parameter written without its type.
bool is_open_lambda(const Expr& arg) {
    const auto* lambda = arg.get_if<Expr::Lambda>();
    return lambda && std::any_of(lambda->params.begin(), lambda->params.end(),
                                 [](const front::Param& p) { return p.ty.is<Type::Unknown>(); });
}

// The type arguments the arguments fix, closures without written parameter
// types last: they were checked with what the others fixed.
std::vector<Type> inferred_type_args(const std::vector<std::string>& generics,
                                     const std::vector<Type>& params,
                                     const std::vector<Expr>& args,
                                     const std::vector<Type>& arg_types) {
    std::vector<Type> ordered_params, ordered_args;
    for (const bool lambdas : {false, true}) {
        for (std::size_t i = 0; i < args.size() && i < params.size(); ++i) {
            if (is_open_lambda(args[i]) != lambdas) continue;
            ordered_params.push_back(params[i]);
            ordered_args.push_back(arg_types[i]);
        }
    }
    return infer_type_args(generics, ordered_params, ordered_args);
}

}  // namespace

// ------------------------------------------------------------------- calls

Type TypeChecker::check_call(const std::string& name, const std::vector<Type>& type_args,
                             const std::vector<Expr>& args, bool self_call, bool named_callee,
                             BoundCall* bound) {
    if (is_constructor(name)) return check_constructor(name, args);
    if (std::optional<Type> value = check_variant_constructor(name, args)) return *value;
    std::optional<CallSignature> callee = resolve_callee(name, self_call);
    if (!callee) {
        if (const Builtin* builtin = find_builtin(BuiltinReceiver::None, name))
            return builtin_call(name, *builtin, args);
        // A name that nothing declares would reach the C compiler as a call
        // of nothing. It may still be declared by an extern block met later
        // in another body: the check decides at its end (unresolved_call).
        if (named_callee && report_undeclared_calls_ && !has_imports_ && !is_lowered_name(name))
            undeclared_calls_.push_back({name, current_call_pos_});
        check_args(args);
        return Type::Unknown{};
    }
    BorrowedSignature borrowed(*this, *callee);
    if (is_print_builtin(name)) {
        check_args(args);
        return *callee->ret;
    }
    if (!type_args.empty() && callee->generics->size() != type_args.size())
        fail_type_arg_count(name, callee->generics->size(), type_args.size());
    const std::vector<Type> arg_types = check_arguments(name, *callee, args, type_args);
    std::vector<Type> given = type_args;
    // A call written without its type arguments takes those its arguments
    // fix (`id(5)` is `id::<Int>(5)`): the first argument that names a type
    // parameter binds it, and the others must fit what it bound.
    if (!callee->generics->empty()) {
        const std::vector<Type> params(callee->params->begin() + callee->first_param,
                                       callee->params->end());
        if (given.empty()) given = inferred_type_args(*callee->generics, params, args, arg_types);
        check_bound_args(name, *callee->generics, params, args, arg_types, given);
    }
    if (bound && !callee->generics->empty())
        *bound = {given,
                  *callee->generics,
                  *callee->ret,
                  {callee->params->begin() + callee->first_param, callee->params->end()}};
    // An argument whose generic type's arguments it leaves open
    // (Maybe.Nothing) takes them from its parameter.
    for (std::size_t i = 0; i < args.size() && record_; ++i) {
        if (!generic_args(arg_types[i]) && !args[i].is<Expr::Call>()) continue;
        const Type& param = (*callee->params)[callee->first_param + i];
        take_expected(args[i], arg_types[i],
                      substitute_type_params(param, *callee->generics, given));
    }
    Type ret = substitute_type_params(*callee->ret, *callee->generics, given);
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
    using namespace std::string_view_literals;
    const std::string_view n = name;
    if (args.size() != 1 || (n != "Some"sv && n != "Ok"sv && n != "Err"sv)) return std::nullopt;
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
        // The elements' type is the first one's, with what it leaves open
        // (the error side of an Ok, a Nothing's payload) taken from the others.
        Type first = args.empty() ? Type::Unknown{} : check_expr(args.front());
        for (std::size_t i = 1; i < args.size(); ++i) {
            Type element = check_expr(args[i]);
            if (holds_unknown(first)) first = fill_unknown_args(std::move(first), element);
        }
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
        callee->owned = std::make_unique<FunctionSignature>(FunctionSignature{
            {}, *callee->generics, *callee->params, *callee->ret, callee->is_async});
        callee->point_at(*callee->owned);
    }
}


// A closure that leaves its parameters untyped takes them from the
// function type of the parameter it is given to; given to a generic
// function (apply(|x| x + 1, 41)) it is checked after the other arguments,
// with the type arguments those fix (or that are written).
std::vector<Type> TypeChecker::check_arguments(const std::string& name, const CallSignature& callee,
                                               const std::vector<Expr>& args,
                                               const std::vector<Type>& type_args) {
    const std::size_t count = callee.params->size() - callee.first_param;
    if (args.size() != count) fail_arg_count(name, count, args.size());
    std::vector<Type> types(args.size(), Type::Unknown{});
    std::vector<std::size_t> lambdas;
    auto check_one = [&](std::size_t i) {
        const Type& a = types[i] = check_expr(args[i]);
        // Read after the argument's check, which may have moved the signature.
        const Type& p = (*callee.params)[callee.first_param + i];
        if (type_mentions_generic(p, *callee.generics) || p.is<Type::Unknown>()) return;
        if (!types_compatible(a, p) || !stores_by_declared_kind(args[i], a, p))
            fail_arg_type(name, p, a);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (is_open_lambda(args[i]))
            lambdas.push_back(i);
        else
            check_one(i);
    }
    if (lambdas.empty()) return types;
    const std::vector<Type> params(callee.params->begin() + callee.first_param,
                                   callee.params->end());
    const std::vector<std::string> generics = *callee.generics;
    const std::vector<Type> given =
        type_args.empty() ? infer_type_args(generics, params, types) : type_args;
    for (std::size_t i : lambdas) {
        const Type param = substitute_type_params(params[i], generics, given);
        std::vector<Type> hints;
        if (const auto* func = param.get_if<Type::Func>()) {
            for (const Type& hint : func->params)
                hints.push_back(is_open_type(hint, generics) ? Type::Unknown{} : hint);
        }
        lambda_param_hints_ = &hints;
        check_one(i);
        lambda_param_hints_ = nullptr;
    }
    return types;
}

// Each argument given for a parameter that names a type parameter fits the
// parameter with the call's type arguments (written or inferred) in place.
void TypeChecker::check_bound_args(const std::string& name, const std::vector<std::string>& generics,
                                   const std::vector<Type>& params, const std::vector<Expr>& args,
                                   const std::vector<Type>& arg_types,
                                   const std::vector<Type>& given) {
    std::vector<const Expr*> values;
    for (const Expr& arg : args) values.push_back(&arg);
    if (std::optional<UnfitValue> unfit =
            first_unfit_value(generics, params, values, arg_types, given))
        fail_arg_type(name, unfit->expected, arg_types[unfit->index]);
}

// `field_object` is the already-checked object's type when the callee is a
// field (`a.b(x)`); null otherwise.
Type TypeChecker::check_call_expr(const Expr::Call& call, const Type* field_object) {
    const Expr* callee = call.callee.get();
    std::string name;
    bool named_callee = false;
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
        named_callee = true;
    } else if (const auto* path = callee ? callee->get_if<Expr::Path>() : nullptr) {
        if (std::optional<Type> variant = variant_call(path->segments, call.args)) return *variant;
        name = joined(path->segments, "::");
        if (!decls_.functions.contains(name)) {
            name = joined(path->segments, ".");
            if (!decls_.functions.contains(name))
                name = path->segments.empty() ? "" : path->segments.back();
        }
    } else {
        fail("Function calls must use direct names");
    }
    BoundCall bound;
    Type type = check_call(name, call.type_args, call.args, false, named_callee, &bound);
    note_bound(call, std::move(bound));
    return type;
}

// ----------------------------------------------------------- method calls

Type TypeChecker::method_call_type(const Expr::MethodCall& call, const Type& r) {
    // `Vec.new()`, `Map.new()` and `String.new()` make the built-in types as
    // their `::` forms do.
    if (const auto* type_name = call.receiver->get_if<Expr::Ident>();
        type_name && find_var(type_name->name) == nullptr) {
        const std::string constructor = type_name->name + "." + call.method;
        if (is_constructor(constructor)) return check_constructor(constructor, call.args);
    }
    if (is_primitive(r)) {
        // The arguments of a primitive's method are not checked.
        const Builtin* builtin = find_builtin(*builtin_receiver_of(r), call.method);
        if (!builtin) fail("Method '" + call.method + "' not supported on " + type_text(r));
        refuse_builtin_type_args(*builtin, call, r);
        return builtin_method_type(*builtin, r);
    }
    if (fills_empty_container(call, r)) return Type::Void{};
    // A bare `None` is an Option whose payload nothing says: its methods
    // are the Option's (`None.is_none()` is a Bool).
    if (const auto* none = r.get_if<Type::Custom>();
        none && none->name == "None" && none->args.empty() && !decls_.structs.contains("None") &&
        !decls_.enums.contains("None"))
        return method_call_type(call, generic_type("Option", {Type::Unknown{}}));
    if (is_custom_named(r, "Vec") && call.method == "from_slice") return from_slice_type(call);
    if (is_custom_named(r, "String") || is_vector_receiver(r)) {
        const Builtin* builtin = find_builtin(*builtin_receiver_of(r), call.method);
        if (builtin) refuse_builtin_type_args(*builtin, call, r);
        if (builtin && takes_function(*builtin)) return function_taking_method(*builtin, r, call);
        // A pushed value whose generic call leaves its type arguments open
        // (`fs.push(id(|x| x + 1))`) takes them from the vector's element.
        const std::optional<Type> element = vector_element(r);
        if (call.method == "push" && call.args.size() == 1 && element) {
            const Type pushed = check_expr(call.args.front());
            take_expected(call.args.front(), pushed, *element);
        } else {
            check_args(call.args);
        }
        return builtin ? builtin_method_type(*builtin, r) : Type::Unknown{};
    }
    if (std::optional<Type> instance = instance_method_call(r, call)) return *instance;
    if (const auto* custom = r.get_if<Type::Custom>()) {
        if (const auto* decl = decls_.enums.find(custom->name)) {
            for (std::size_t v = 0; v < decl->variants.size(); ++v)
                if (decl->variants[v].first == call.method) {
                    // A copy: checking the arguments may extend the table.
                    const EnumDeclaration copy = *decl;
                    return enum_variant_call(custom->name, copy, copy.variants[v].second,
                                             call.args);
                }
        }
        if (std::optional<Type> module = builtin_module_call(custom->name, call)) return *module;
        if (std::optional<Type> builtin = builtin_value_method(r, call)) return *builtin;
        if (is_value_clone(*custom, call)) return r;
        if (is_handle_type(custom->name))
            fail("Method '" + call.method + "' not supported on " + type_text(r));
        return user_method_call(custom->name, call);
    }
    if (const auto* ref = r.get_if<Type::Ref>()) {
        if (std::optional<Type> builtin = builtin_value_method(r, call)) return *builtin;
        if (const auto* custom = ref->inner->get_if<Type::Custom>()) {
            if (is_value_clone(*custom, call)) return *ref->inner;
            return user_method_call(custom->name, call);
        }
    }
    if (std::optional<Type> builtin = builtin_value_method(r, call)) return *builtin;
    check_args(call.args);
    return Type::Unknown{};
}

// `v.push(x)` on a local bound to `Vec.new()` and `m.insert(k, x)` on one
// bound to `Map.new()`, before anything told what they hold: the local's
// type becomes a vector of x's type or a map from k's type to x's, so that
// reading it later (`v.to_string()`, `m.get(k).unwrap()`) is typed. The
// arguments are checked here.
bool TypeChecker::fills_empty_container(const Expr::MethodCall& call, const Type& r) {
    const auto* custom = r.get_if<Type::Custom>();
    if (custom == nullptr || !custom->args.empty()) return false;
    const bool vector = custom->name == "Vec" && call.method == "push" && call.args.size() == 1;
    const bool map = custom->name == "Map" && call.method == "insert" && call.args.size() == 2;
    const auto* local = call.receiver->get_if<Expr::Ident>();
    if ((!vector && !map) || local == nullptr || find_var(local->name) == nullptr) return false;
    std::vector<Type> held;
    for (const Expr& arg : call.args) held.push_back(check_expr(arg));
    const bool known =
        std::none_of(held.begin(), held.end(), [](const Type& t) { return t.is<Type::Unknown>(); });
    if (known)
        refine_empty_container(
            local->name, r,
            vector ? Type::array(std::move(held.front())) : generic_type("Map", std::move(held)));
    return true;
}

// Vec.from_slice(v): a new vector of v's own type.
Type TypeChecker::from_slice_type(const Expr::MethodCall& call) {
    if (call.args.size() != 1) fail_arg_count("Vec.from_slice", 1, call.args.size());
    const Type given = check_expr(call.args.front());
    if (!is_vector_receiver(given))
        fail("Vec.from_slice: expected a vector, got " + type_text(given));
    return without_refs(given);
}

// A builtin handle type (Database, Channel...) that no declaration of the
// program hides: it has no methods, only the builtin functions taking it.
bool TypeChecker::is_handle_type(const std::string& name) const {
    return builtin_handle_c_type(name) && !decls_.structs.contains(name) &&
           !decls_.enums.contains(name);
}

// `x.clone()` of a struct or enum of the program that declares no `clone`
// of its own: a copy of the value, of the value's type.
bool TypeChecker::is_value_clone(const Type::Custom& type, const Expr::MethodCall& call) const {
    if (call.method != "clone" || !call.args.empty()) return false;
    const std::string base = type.name.substr(0, type.name.find('<'));
    if (!decls_.structs.contains(base) && !decls_.enums.contains(base)) return false;
    return !decls_.functions.contains(base + "::clone");
}

// A builtin method of a map, an Option or a Result (a String or a vector
// reached through a reference included); none when the table has no row for
// the receiver and method, or the program declares the method itself.
std::optional<Type> TypeChecker::builtin_value_method(const Type& r, const Expr::MethodCall& call) {
    const std::optional<BuiltinReceiver> receiver = builtin_receiver_of(r);
    if (!receiver) return std::nullopt;
    const Builtin* builtin = find_builtin(*receiver, call.method);
    if (!builtin) return std::nullopt;
    if (const auto* custom = without_refs(r).get_if<Type::Custom>();
        custom &&
        decls_.functions.contains(std::string(generic_base(without_refs(r))) + "::" + call.method))
        return std::nullopt;
    refuse_builtin_type_args(*builtin, call, r);
    if (takes_function(*builtin)) return function_taking_method(*builtin, r, call);
    // A generic call given as an argument (`m.insert(k, id(|x| x + 1))`)
    // whose type arguments its own arguments leave open takes them from the
    // parameter's type for this receiver (the map's value type).
    const BuiltinBindings bindings = receiver_bindings(r);
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const Type given = check_expr(call.args[i]);
        if (i >= builtin->params.size()) continue;
        if (!call.args[i].is<Expr::Call>() && !call.args[i].is<Expr::MethodCall>()) continue;
        take_expected(call.args[i], given, instantiate_builtin_type(builtin->params[i], bindings));
    }
    return builtin_method_type(*builtin, r);
}

// A builtin method has no type parameters of its own, except the result U
// of one given a function (`v.map(f)`), which the function fixes and which
// function_taking_method compares with the one written: type arguments
// written on any other would be dropped unread.
void TypeChecker::refuse_builtin_type_args(const Builtin& builtin, const Expr::MethodCall& call,
                                           const Type& r) const {
    const std::size_t takes = result_from_function(builtin) ? 1 : 0;
    if (call.type_args.size() <= takes) return;
    fail("Method '" + call.method + "' of " + type_text(r) + " takes " +
         (takes ? std::string("one type argument") : std::string("no type arguments")) +
         ", got " + std::to_string(call.type_args.size()));
}

// A builtin method given a function (`v.map(f)`, `v.filter(|x| x > 1)`,
// `o.map(|x| x + 1)`): a closure's parameters without a written type take
// the types the method passes it (the receiver's element), the argument
// must be a function of that shape, and the result U of the method's type
// is the function's result.
Type TypeChecker::function_taking_method(const Builtin& builtin, const Type& r,
                                         const Expr::MethodCall& call) {
    const std::string& name = call.method;
    if (call.args.size() != builtin.params.size())
        fail_arg_count(name, builtin.params.size(), call.args.size());
    BuiltinBindings bindings = receiver_bindings(r);
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const Type expected = instantiate_builtin_type(builtin.params[i], bindings);
        const auto* func = expected.get_if<Type::Func>();
        if (!func) {
            check_expr(call.args[i]);
            continue;
        }
        if (call.args[i].is<Expr::Lambda>()) lambda_param_hints_ = &func->params;
        const Type a = check_expr(call.args[i]);
        lambda_param_hints_ = nullptr;
        if (a.is<Type::Unknown>()) continue;
        const auto* given = a.get_if<Type::Func>();
        if (!given || given->params.size() != func->params.size()) fail_arg_type(name, expected, a);
        for (std::size_t p = 0; p < func->params.size(); ++p)
            if (!types_compatible(func->params[p], given->params[p]))
                fail_arg_type(name, expected, a);
        const auto* wanted = builtin.params[i].as<Type::Func>().ret->get_if<Type::Generic>();
        if (wanted && wanted->name == "U") {
            if (given->ret->is<Type::Void>())
                fail(name + ": expected a function that gives a value, got " + type_text(a));
            // `v.map::<Float>(f)`: the written result is the function's.
            if (!call.type_args.empty() && !holds_unknown(*given->ret) &&
                !same_without_conversion(*given->ret, call.type_args.front()))
                fail(name + "::<" + type_text(call.type_args.front()) +
                     ">: the function given gives " + type_text(*given->ret) + ", not " +
                     type_text(call.type_args.front()));
            bindings.result = *given->ret;
        } else if (!types_compatible(*given->ret, *func->ret))
            fail_arg_type(name, expected, a);
    }
    return instantiate_builtin_type(builtin.ret, bindings);
}

// io.f(...), fs.f(...), env.f(...), string.f(...), process.f(...) and the
// modules std.env(), std.fs() and std.io() stand for; none when `name` is no
// such module (a program's struct or module of that name comes first).
std::optional<Type> TypeChecker::builtin_module_call(const std::string& name,
                                                     const Expr::MethodCall& call) {
    const std::optional<BuiltinReceiver> module = builtin_module(name);
    if (!module || decls_.structs.contains(name) || decls_.enums.contains(name) ||
        decls_.functions.contains(name + "." + call.method))
        return std::nullopt;
    if (*module == BuiltinReceiver::Std) {
        if (call.args.empty() && builtin_module(call.method) &&
            builtin_module(call.method) != BuiltinReceiver::Std)
            return Type::custom(call.method);
        check_args(call.args);
        return Type::Unknown{};
    }
    if (*module == BuiltinReceiver::Io && is_print_builtin(call.method)) {
        check_args(call.args);
        return Type::Void{};
    }
    const Builtin* builtin = find_builtin(*module, call.method);
    if (!builtin) {
        check_args(call.args);
        return Type::Unknown{};
    }
    return builtin_call(name + "." + call.method, *builtin, call.args);
}

// A call of a builtin function: the arguments counted and compared with
// the row's parameters, T taking the type of the first argument it stands
// for (also when a function argument before it names T: spawn_thread(f, x)).
Type TypeChecker::builtin_call(const std::string& name, const Builtin& builtin,
                               const std::vector<Expr>& args) {
    if (args.size() != builtin.params.size())
        fail_arg_count(name, builtin.params.size(), args.size());
    refuse_hidden_handle(name, builtin);
    std::vector<Type> types;
    for (const Expr& arg : args) types.push_back(check_expr(arg));
    BuiltinBindings bindings;
    for (std::size_t i = 0; i < types.size() && !bindings.element; ++i) {
        if (builtin.params[i].is<Type::Generic>()) bindings.element = types[i];
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        const Type expected = instantiate_builtin_type(builtin.params[i], bindings);
        if (!types_compatible(types[i], expected)) fail_arg_type(name, expected, types[i]);
    }
    return instantiate_builtin_type(builtin.ret, bindings);
}

// A builtin whose signature names a handle type (Row, Database...) that the
// program declares itself would hand the runtime's record out as the
// program's type: the call is an error instead.
void TypeChecker::refuse_hidden_handle(const std::string& name, const Builtin& builtin) const {
    std::vector<Type> signature = builtin.params;
    signature.push_back(builtin.ret);
    for (const Type& t : signature) {
        const std::optional<std::string> handle = named_handle_type(t);
        if (handle && !is_handle_type(*handle))
            fail(name + ": the builtin type " + *handle +
                 " it uses is hidden by the program's own declaration of " + *handle);
    }
}

// A variant written as a method of its enum: Color.Rgb(1, 2, 3). Arguments
// beyond the payload are compared with Unknown.
// A variant of a generic enum is a value of the instance its arguments fix
// (Maybe.Just(4) is a Maybe<Int>); arguments nothing fixes stay Unknown.
Type TypeChecker::enum_variant_call(const std::string& enum_name, const EnumDeclaration& decl,
                                    const std::vector<Type>& payload,
                                    const std::vector<Expr>& args) {
    std::vector<Type> arg_types;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Type& a = arg_types.emplace_back(check_expr(args[i]));
        const Type expected = i < payload.size() ? payload[i] : Type::Unknown{};
        if (is_open_type(expected, decl.generics) || types_compatible(a, expected)) continue;
        fail("Enum variant arg " + std::to_string(i) + " type mismatch: expected " +
             type_text(expected) + ", got " + type_text(a));
    }
    if (decl.generics.empty()) return Type::custom(enum_name);
    std::vector<Type> bound = infer_type_args(decl.generics, payload, arg_types);
    std::vector<const Expr*> values;
    for (const Expr& arg : args) values.push_back(&arg);
    if (std::optional<UnfitValue> unfit =
            first_unfit_value(decl.generics, payload, values, arg_types, bound))
        fail("Enum variant arg " + std::to_string(unfit->index) + " type mismatch: expected " +
             type_text(unfit->expected) + ", got " + type_text(arg_types[unfit->index]));
    return generic_type(enum_name, std::move(bound));
}

std::optional<Type> TypeChecker::variant_call(const std::vector<std::string>& segments,
                                              const std::vector<Expr>& args) {
    if (segments.size() != 2) return std::nullopt;
    const EnumDeclaration* decl = decls_.enums.find(segments[0]);
    if (!decl || segments[0] == "Option" || segments[0] == "Result") return std::nullopt;
    for (const auto& [variant, payload] : decl->variants) {
        if (variant != segments[1]) continue;
        // A copy: checking the arguments may extend the table.
        const EnumDeclaration copy = *decl;
        return enum_variant_call(segments[0], copy, payload, args);
    }
    return std::nullopt;
}

std::optional<Type> TypeChecker::instance_method_call(const Type& r, const Expr::MethodCall& call) {
    const Type& value = without_refs(r);
    const std::vector<Type>* args = generic_args(value);
    if (!args || args->empty()) return std::nullopt;
    const std::string base(generic_base(value));
    if (!type_generics(base)) return std::nullopt;
    const FunctionSignature* generic = decls_.functions.find(base + "::" + call.method);
    // The impl's parameters come first in its methods' signatures.
    if (!generic || generic->generics.size() < args->size()) return std::nullopt;
    // The instance's key: its type text, unless that text leaves an argument
    // out ("Pair<?>" for every tuple or function argument), in which case the
    // arguments' instance names tell the instances apart.
    std::string owner = value.as<Type::Custom>().name;
    if (owner.find('?') != std::string::npos) owner = base + "<" + instance_name("", *args) + ">";
    const std::string name = owner + "::" + call.method;
    if (!decls_.functions.contains(name)) {
        const std::vector<std::string> impl_generics(generic->generics.begin(),
                                                     generic->generics.begin() + args->size());
        FunctionSignature instance{
            name,
            {generic->generics.begin() + args->size(), generic->generics.end()},
            {},
            substitute_type_params(generic->return_type, impl_generics, *args),
            generic->is_async};
        for (const Type& param : generic->param_types)
            instance.param_types.push_back(substitute_type_params(param, impl_generics, *args));
        own_borrowed_signatures();
        decls_.functions.insert_or_assign(name, std::move(instance));
    }
    return declared_method_call(name, call);
}

// A method of a user type becomes a call of "Type::method" (or of
// "module.function" for a module's function) with the receiver skipped.
Type TypeChecker::user_method_call(const std::string& type_name, const Expr::MethodCall& call) {
    const std::string qualified = type_name + "::" + call.method;
    if (decls_.functions.contains(qualified)) return declared_method_call(qualified, call);
    refuse_field_call(type_name, call);
    return check_call(type_name + "." + call.method, call.type_args, call.args, true);
}

// `h.f(x)` where `f` is a field of h's struct and no method: only a name can
// be called, so the field's value is bound to one first.
void TypeChecker::refuse_field_call(const std::string& type_name,
                                    const Expr::MethodCall& call) const {
    const std::string base = type_name.substr(0, type_name.find('<'));
    const StructDeclaration* decl = decls_.structs.find(base);
    if (!decl) return;
    for (const auto& declared : decl->fields) {
        if (declared.first != call.method) continue;
        const auto* holder = call.receiver->get_if<Expr::Ident>();
        const std::string field = (holder ? holder->name : std::string("value")) + "." + call.method;
        fail("`" + call.method + "` is a field of " + base + ", not a method; bind " + field +
             " to a name first (let f = " + field + ") and call f(...)");
    }
}

// The call of the method declared as `name`, its receiver skipped; the
// type arguments of a method with parameters of its own are recorded.
Type TypeChecker::declared_method_call(const std::string& name, const Expr::MethodCall& call) {
    BoundCall bound;
    Type type = check_call(name, call.type_args, call.args, true, false, &bound);
    note_bound(call, std::move(bound));
    return type;
}

template <class CallNode>
void TypeChecker::note_bound(const CallNode& call, BoundCall bound) {
    if (!record_) return;
    // An entry left by an earlier node at the same address goes first.
    open_calls_.erase(&call);
    if (bound.args.empty()) return;
    record_->note_call_type_args(call, bound.args);
    if (std::any_of(bound.args.begin(), bound.args.end(), holds_unknown))
        open_calls_.emplace(&call, std::move(bound));
}

void TypeChecker::close_open_call(const Expr& value, const Type& type, const Type& expected) {
    if (!record_ || open_calls_.empty()) return;
    if (const auto* call = value.get_if<Expr::Call>()) close_call(value, *call, type, expected);
    if (const auto* call = value.get_if<Expr::MethodCall>())
        close_call(value, *call, type, expected);
}

// `id(None)` where an Option<Int> is expected is `id::<Option<Int>>(None)`.
template <class CallNode>
void TypeChecker::close_call(const Expr& value, const CallNode& call, const Type& type,
                             const Type& expected) {
    auto found = open_calls_.find(&call);
    if (found == open_calls_.end()) return;
    const Type filled = fill_unknown_args(type, expected);
    BoundCall& bound = found->second;
    const std::vector<Type> fixed = infer_type_args(bound.generics, {bound.ret}, {filled});
    for (std::size_t i = 0; i < bound.args.size() && i < fixed.size(); ++i)
        bound.args[i] = fill_unknown_args(std::move(bound.args[i]), fixed[i]);
    record_->note_call_type_args(call, bound.args);
    record_->note(value, filled);
    // The arguments' own open calls take the parameter types now fixed.
    const BoundCall fixed_call = bound;
    if (std::none_of(bound.args.begin(), bound.args.end(), holds_unknown)) open_calls_.erase(found);
    for (std::size_t i = 0; i < call.args.size() && i < fixed_call.params.size(); ++i) {
        if (const Type* given = record_->find(call.args[i]))
            take_expected(
                call.args[i], Type(*given),
                substitute_type_params(fixed_call.params[i], fixed_call.generics, fixed_call.args));
    }
}

}  // namespace vyr::sema
