// The builtin rows of builtins.def, their signatures read once into types.
#include "sema/builtin_table.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "sema/type_shape.h"

namespace vyr::sema {

using front::Type;

namespace {

// Reads the signature texts of builtins.def: a small fixed grammar, so a
// row that does not follow it is a fault of the table and ends the program
// at once, the first time the table is used.
class SignatureReader {
  public:
    // The reader keeps a view, so the text must outlive it.
    explicit SignatureReader(std::string_view text) : text_(text) {}

    // Parameters are appended to the vector and ret is overwritten. Anything but spaces after the
    // result type counts as a broken row, so a typo at the end of a signature isn't silently
    // ignored.
    void read(std::vector<Type>& params, Type& ret) {
        arrow(params, ret);
        skip_space();
        if (at_ < text_.size()) broken();
    }

  private:
    std::string_view text_;
    // Moves forward only. The grammar needs no backtracking, because the next character or word
    // settles which form follows.
    std::size_t at_ = 0;

    [[noreturn]] void broken() { std::abort(); }

    void skip_space() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    // Consumes the character only if it comes next after any spaces. On a mismatch just the spaces
    // are gone, so the caller can go on to try another character.
    bool take(char c) {
        skip_space();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    void expect(char c) {
        if (!take(c)) broken();
    }
    // The result is never empty: finding no word character ends the program. An underscore counts
    // as one, which lets "_" be read as a type name.
    std::string word() {
        skip_space();
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            ++at_;
        if (start == at_) broken();
        return std::string(text_.substr(start, at_ - start));
    }
    // "(" [type {"," type}] ")" "->" type
    void arrow(std::vector<Type>& params, Type& ret) {
        // Used both for a whole signature and for the part after "fn", so function parameters
        // follow the same rules as the builtin itself.
        expect('(');
        if (!take(')')) {
            do params.push_back(type());
            while (take(','));
            expect(')');
        }
        expect('-');
        expect('>');
        ret = type();
    }
    // An empty result means that no "<" followed, since an opened list must hold at least one
    // type. type() relies on this to tell a plain name from a generic one.
    std::vector<Type> arguments() {
        std::vector<Type> args;
        if (!take('<')) return args;
        do args.push_back(type());
        while (take(','));
        expect('>');
        return args;
    }
    // Recursive descent: a leading '[', '*' or '(' selects an array, pointer or tuple, otherwise a
    // word is read. "(fn(T) -> U) -> [U]" yields one function parameter, from T to U, and an array
    // of U as the result.
    Type type() {
        if (take('[')) {
            Type element = type();
            expect(']');
            return Type::array(std::move(element));
        }
        if (take('*')) return Type::ptr(type());
        // One element is enough for a tuple, so "(Int)" is a tuple and not a grouped Int. "()"
        // ends the program, because word() finds nothing to read.
        if (take('(')) {
            std::vector<Type> elements;
            do elements.push_back(type());
            while (take(','));
            expect(')');
            return Type::tuple(std::move(elements));
        }
        const std::string name = word();
        if (name == "fn") {
            // A function argument: fn(params) -> result.
            std::vector<Type> params;
            Type ret;
            arrow(params, ret);
            return Type::func(std::move(params), std::move(ret));
        }
        if (name == "Int") return Type::Int{};
        if (name == "Float") return Type::Float{};
        if (name == "Bool") return Type::Bool{};
        if (name == "Char") return Type::Char{};
        if (name == "String") return Type::String{};
        if (name == "Void") return Type::Void{};
        if (name == "_") return Type::Unknown{};
        // These five names become placeholders that instantiate_builtin_type replaces for a
        // concrete receiver. Another single letter would fall through and become a custom type of
        // that name, so a new placeholder has to be added in both functions.
        if (name == "T" || name == "K" || name == "V" || name == "U" || name == "Self")
            return Type::generic(name);
        std::vector<Type> args = arguments();
        if (args.empty()) return Type::custom(name);
        return generic_type(name, std::move(args));
    }
};

// Builds the row with no parameters and an Unknown result first, then lets the reader fill in both
// from the signature.
Builtin row(BuiltinReceiver receiver, std::string_view name, std::string_view aliases,
            std::string_view signature, std::string_view c_form, BuiltinEffect effect,
            BuiltinGives gives) {
    Builtin builtin{receiver, name, aliases, c_form, effect, gives, {}, Type::Unknown{}};
    SignatureReader(signature).read(builtin.params, builtin.ret);
    return builtin;
}

// Compares whole space-separated words, so "len" isn't found in "length size". In "length size"
// the search for "size" fails on the first word, drops it with its space and matches the second.
bool has_alias(std::string_view aliases, std::string_view name) {
    while (!aliases.empty()) {
        const std::size_t space = aliases.find(' ');
        // For the last word find returns npos, and substr then takes all that remains, so it needs
        // no special case.
        if (aliases.substr(0, space) == name) return true;
        if (space == std::string_view::npos) break;
        aliases.remove_prefix(space + 1);
    }
    return false;
}

}  // namespace

std::string_view Builtin::c_function() const {
    // The empty test must come first, since front() on an empty view is undefined. A form of "="
    // or one starting with '!' names no C function, which callers see as an empty result.
    if (c_form.empty() || c_form == "=" || c_form.front() == '!') return {};
    // For a by-address builtin the first character of the form is a marker and not part of the
    // function's name.
    return by_address() ? c_form.substr(1) : c_form;
}

// Looks at the parameters themselves and not inside them: a function type nested in an array or
// tuple parameter doesn't count.
bool Builtin::takes_function() const {
    for (const Type& param : params) {
        if (param.is<Type::Func>()) return true;
    }
    return false;
}

std::optional<std::string_view> Builtin::refusal() const {
    // The text after '!' is the refusal itself. A lone "!" still gives a present but empty text,
    // so test the optional and not its length.
    if (!c_form.empty() && c_form.front() == '!') return c_form.substr(1);
    return std::nullopt;
}

const std::vector<Builtin>& builtins() {
    // Built on the first call and kept for the rest of the run. The initialisation of a local
    // static is thread-safe, and since the rows never change, pointers to them stay valid.
    static const std::vector<Builtin> rows = {
#define BUILTIN(receiver, name, aliases, signature, c_form, effect, gives)                   \
    row(BuiltinReceiver::receiver, #name, aliases, signature, c_form, BuiltinEffect::effect, \
        BuiltinGives::gives),
#include "sema/builtins.def"
    };
    return rows;
}

// Scans in table order and returns the first match. Names and aliases are tested together for each
// row, so an alias in an early row wins over the same word as the name of a later row with the
// same receiver. One name may serve several receivers.
const Builtin* find_builtin(BuiltinReceiver receiver, std::string_view name) {
    for (const Builtin& builtin : builtins()) {
        if (builtin.receiver != receiver) continue;
        if (builtin.name == name || has_alias(builtin.aliases, name)) return &builtin;
    }
    return nullptr;
}

// The name must match exactly, including case.
std::optional<std::string_view> builtin_handle_c_type(std::string_view name) {
    struct Handle {
        std::string_view name, c_type;
    };
    static constexpr Handle handles[] = {
#define BUILTIN_TYPE(name, c_type) {#name, c_type},
#include "sema/builtins.def"
    };
    for (const Handle& handle : handles) {
        if (handle.name == name) return handle.c_type;
    }
    return std::nullopt;
}

// Walks the type with an explicit stack instead of recursion. The last type pushed is visited
// first, so a function's result is searched before its parameters and the last argument before the
// first; that decides which name is returned when several handles occur. The stack holds pointers
// into the given type and copies nothing.
std::optional<std::string> named_handle_type(const Type& type) {
    std::vector<const Type*> pending{&type};
    while (!pending.empty()) {
        const Type* t = pending.back();
        pending.pop_back();
        if (const auto* custom = t->get_if<Type::Custom>()) {
            // Only a name without arguments counts as a handle. A custom type with arguments is
            // searched through those arguments, whatever its own name is.
            if (custom->args.empty() && builtin_handle_c_type(custom->name)) return custom->name;
            for (const Type& a : custom->args) pending.push_back(&a);
        } else if (const auto* func = t->get_if<Type::Func>()) {
            for (const Type& p : func->params) pending.push_back(&p);
            pending.push_back(func->ret.get());
        }
    }
    return std::nullopt;
}

// Case matters: the module "string" maps to Str, while the type name "String" is handled by
// builtin_type_receiver and maps to String.
std::optional<BuiltinReceiver> builtin_module(std::string_view name) {
    if (name == "io") return BuiltinReceiver::Io;
    if (name == "fs") return BuiltinReceiver::Fs;
    if (name == "env") return BuiltinReceiver::Env;
    if (name == "string") return BuiltinReceiver::Str;
    if (name == "process") return BuiltinReceiver::Process;
    if (name == "std") return BuiltinReceiver::Std;
    return std::nullopt;
}

std::optional<BuiltinReceiver> builtin_type_receiver(std::string_view name) {
    if (name == "String") return BuiltinReceiver::String;
    if (name == "Vec") return BuiltinReceiver::Vec;
    if (name == "Map") return BuiltinReceiver::Map;
    return std::nullopt;
}

// References are stripped first, so a value and a reference to it find the same builtins. The kind
// is tried before the name because some receivers have two forms: both an array and a type named
// Vec give the Vec receiver.
std::optional<BuiltinReceiver> builtin_receiver_of(const Type& type) {
    const Type& t = without_refs(type);
    switch (t.kind()) {
        case front::TypeKind::Int:
            return BuiltinReceiver::Int;
        case front::TypeKind::Float:
            return BuiltinReceiver::Float;
        case front::TypeKind::Bool:
            return BuiltinReceiver::Bool;
        case front::TypeKind::Char:
            return BuiltinReceiver::Char;
        case front::TypeKind::String:
            return BuiltinReceiver::String;
        case front::TypeKind::Array:
            return BuiltinReceiver::Vec;
        case front::TypeKind::Optional:
            return BuiltinReceiver::Option;
        default:
            break;
    }
    const std::string_view base = generic_base(t);
    if (base == "String" || base == "str") return BuiltinReceiver::String;
    if (base == "Vec") return BuiltinReceiver::Vec;
    if (base == "Map") return BuiltinReceiver::Map;
    if (base == "Option") return BuiltinReceiver::Option;
    if (base == "Result") return BuiltinReceiver::Result;
    return std::nullopt;
}

// Collects what the placeholders stand for with this receiver. T is the element of a vector or the
// payload of an option or of a successful result; for Map<String, Int>, K is String, V is Int and
// T stays unbound. U isn't set here, so a caller that knows it must fill in bindings.result.
BuiltinBindings receiver_bindings(const Type& receiver) {
    BuiltinBindings bindings;
    // Self keeps the receiver as given, references included; only the element, key and value are
    // looked up on the stripped type.
    bindings.self = receiver;
    const Type& t = without_refs(receiver);
    if (std::optional<Type> element = vector_element(t)) {
        bindings.element = std::move(element);
    } else if (is_generic(t, "Map", 2)) {
        bindings.key = t.as<Type::Custom>().args[0];
        bindings.value = t.as<Type::Custom>().args[1];
    } else if (std::optional<Type> some = option_payload(t)) {
        bindings.element = std::move(some);
    } else if (std::optional<Type> ok = result_ok_payload(t)) {
        bindings.element = std::move(ok);
    }
    return bindings;
}

// Rebuilds a signature type with its placeholders replaced, recursing through arrays, pointers,
// tuples, functions and type arguments. With the element bound to Int and no result, fn(T) -> U
// becomes fn(Int) -> Unknown.
Type instantiate_builtin_type(const Type& type, const BuiltinBindings& bindings) {
    switch (type.kind()) {
        case front::TypeKind::Generic: {
            const std::string& name = type.as<Type::Generic>().name;
            // A name other than T, K, V and U falls to self. Among the names SignatureReader
            // produces, that is just "Self".
            const std::optional<Type>& bound = name == "T"   ? bindings.element
                                               : name == "K" ? bindings.key
                                               : name == "V" ? bindings.value
                                               : name == "U" ? bindings.result
                                                             : bindings.self;
            // An unbound placeholder becomes Unknown instead of staying generic, so no placeholder
            // name leaks to the caller.
            return bound ? *bound : Type::Unknown{};
        }
        case front::TypeKind::Array:
            return Type::array(instantiate_builtin_type(*type.as<Type::Array>().element, bindings));
        case front::TypeKind::Ptr:
            return Type::ptr(instantiate_builtin_type(*type.as<Type::Ptr>().inner, bindings));
        case front::TypeKind::Tuple: {
            std::vector<Type> elements;
            for (const Type& e : type.as<Type::Tuple>().elements)
                elements.push_back(instantiate_builtin_type(e, bindings));
            return Type::tuple(std::move(elements));
        }
        case front::TypeKind::Func: {
            const auto& func = type.as<Type::Func>();
            std::vector<Type> params;
            for (const Type& p : func.params)
                params.push_back(instantiate_builtin_type(p, bindings));
            return Type::func(std::move(params), instantiate_builtin_type(*func.ret, bindings));
        }
        case front::TypeKind::Custom: {
            const auto& custom = type.as<Type::Custom>();
            if (custom.args.empty()) return type;
            std::vector<Type> args;
            for (const Type& a : custom.args) args.push_back(instantiate_builtin_type(a, bindings));
            // Goes through generic_type with the base name, as SignatureReader does, so an
            // instantiated type is built the same way as one read from the table.
            return generic_type(generic_base(type), std::move(args));
        }
        default:
            return type;
    }
}

// Strings are recognised by kind or by the names String and str, and each form gives the same
// suffix. Types outside these five groups give nullopt, which callers must handle.
std::optional<std::string_view> builtin_kind_suffix(const Type& type) {
    switch (without_refs(type).kind()) {
        case front::TypeKind::Int:
            return "int";
        case front::TypeKind::Float:
            return "float";
        case front::TypeKind::Bool:
            return "bool";
        case front::TypeKind::Char:
            return "char";
        case front::TypeKind::String:
            return "string";
        default:
            break;
    }
    const std::string_view base = generic_base(without_refs(type));
    if (base == "String" || base == "str") return "string";
    return std::nullopt;
}

}  // namespace vyr::sema
