// Language types to C type text.
#include "codegen/c_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codegen/context.h"
#include "codegen/tables.h"
#include "front/token_utf8.h"
#include "sema/builtin_table.h"
#include "sema/type_compat.h"

namespace vyr::codegen {
namespace {

using front::Type;

// A row of the name mapping: the names that give one C text.
struct NameRow {
    std::vector<std::string_view> names;
    std::string_view c_text;
};

// A name mapping, found by name (the first row naming it wins).
class NameRows {
  public:
    // Copies the rows into one hash index. The rows are gone after construction, but the index
    // keeps views of their characters, so names and C texts must be string literals or live as
    // long as the index. emplace leaves an existing key alone, which is what lets the first row
    // win.
    NameRows(std::initializer_list<NameRow> rows) {
        for (const NameRow& row : rows) {
            for (std::string_view name : row.names) index_.emplace(name, row.c_text);
        }
    }
    std::optional<std::string_view> find(std::string_view name) const {
        const auto found = index_.find(name);
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }

  private:
    std::unordered_map<std::string_view, std::string_view> index_;
};

// Names of resolved types (the capitalised language words included).
const NameRows& resolved_name_rows() {
    // Built once, on the first call. Every integer width shares int64_t and both float widths
    // share double, so the width a program writes does not show in the C text.
    static const NameRows rows = {
        {{"i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "Int", "int", "usize", "isize"},
         "int64_t"},
        {{"f32", "f64", "Float", "float"}, "double"},
        {{"Bool", "bool"}, "int"},
        {{"Char", "char"}, "char"},
        {{"str", "String"}, "rt_string_t"},
        {{"Vec"}, "VyrVec"},
        {{"Map"}, "VyrMap"},
        {{"Option", "VyrOption"}, "VyrOption"},
        {{"Result", "VyrResult"}, "VyrResult"},
    };
    return rows;
}

// Names as written in declarations: the capitalised words are type names.
const NameRows& written_name_rows() {
    // "Int", "Float", "Bool" and "Char" are absent here, so a declaration that names one of them
    // falls through to the later steps of custom_c_type_of_type_expr and, when nothing else claims
    // it, keeps its spelling as a type name.
    static const NameRows rows = {
        {{"i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "int", "usize", "isize"},
         "int64_t"},
        {{"f32", "f64", "float"}, "double"},
        {{"bool"}, "int"},
        {{"char"}, "char"},
        {{"str", "String"}, "rt_string_t"},
        {{"Vec"}, "VyrVec"},
        {{"Map"}, "VyrMap"},
        {{"Option", "VyrOption"}, "VyrOption"},
        {{"Result", "VyrResult"}, "VyrResult"},
    };
    return rows;
}

std::optional<std::string_view> lookup_row(const NameRows& rows, std::string_view base) {
    return rows.find(base);
}

// The text before the first '<'.
std::string base_of(const std::string& name) {
    // Without a '<', find gives npos and substr returns the whole name. "Map<String, Int>" gives
    // "Map".
    return name.substr(0, name.find('<'));
}

bool is_known_name(GenerationContext& cx, const std::string& name) {
    return enum_defs_contains(cx, name) || struct_defs_contains(cx, name);
}

// "(A, B)" as a tuple type: the count of comma-separated pieces; a count
// the file defines no tuple type for gives "void*".
std::optional<std::string> tuple_name(const std::string& base) {
    // The size test comes first because front() and back() need a character to look at.
    if (base.size() < 2 || base.front() != '(' || base.back() != ')') return std::nullopt;
    std::size_t pieces = 1;
    for (std::size_t i = 1; i + 1 < base.size(); ++i) pieces += base[i] == ',';
    // This answers "void*" where tuple_c_type throws. "(A, B)" has one comma, so two pieces, and
    // gives "VyrTuple2".
    if (pieces < min_tuple_size || pieces > max_tuple_size) return "void*";
    return "VyrTuple" + std::to_string(pieces);
}

// Upper-case as the type checker judges it, non-ASCII capitals included.
bool starts_upper(const std::string& text) {
    return sema::starts_uppercase(text);
}

// At least two characters (not bytes), the first upper-case.
bool is_capitalised(const std::string& text) {
    if (!starts_upper(text)) return false;
    // The first character's byte length is compared with the whole size, so a lone two-byte
    // capital is still one character and gives false. The test keeps a one-letter name such as "T"
    // from being taken for a declared type.
    return front::decode_utf8(text, 0).length < text.size();
}

// The resolved mapping returns views, so a text built on the spot is interned in the context
// first; a view of the local string would dangle on return. Literals need no pooling.
std::string_view pooled(GenerationContext& cx, std::string text) {
    return intern_c_type_name(cx, std::move(text));
}

// The type an alias name stands for, followed through aliases of aliases;
// none when `name` is no alias. A chain longer than any sensible program's
// (a cycle) stops and gives Unknown.
std::optional<Type> alias_target(GenerationContext& cx, const std::string& name) {
    // With `type A = B` and `type B = Int`, the first lookup of A gives B, the loop looks B up and
    // gets Int, and Int is returned because it is no custom name. A custom name that is no alias
    // ends the chain in the same way.
    std::optional<Type> target = type_alias_get(cx, name);
    for (int steps = 0; target; ++steps) {
        const auto* custom = target->get_if<Type::Custom>();
        if (!custom) return target;
        std::optional<Type> next = type_alias_get(cx, base_of(custom->name));
        if (!next) return target;
        // `type A = B` with `type B = A` would go round for ever; after 64 further hops the answer
        // is Unknown, which both mappings spell "void*".
        if (steps == 64) return Type(Type::Unknown{});
        target = std::move(next);
    }
    return std::nullopt;
}

// Keeps an alias among those whose targets the run is mapping while its own
// target is mapped. An alias met again while its own target is mapped refers
// to itself through a reference or pointer (`type M = &M`): no C type spells
// that, and following it would never end.
class AliasMapping {
  public:
    // The open aliases live in the context, so the check holds across the mappings that call one
    // another. For `type M = &M`, mapping M opens M, the reference rule meets M again and the
    // constructor throws. It throws before the push, and no destructor runs for an unfinished
    // object, so the list stays balanced.
    AliasMapping(GenerationContext& cx, const std::string& alias) : open_(cx.aliases_in_mapping) {
        for (const std::string& open : open_) {
            if (open == alias) {
                throw GenerationError("the type alias " + alias + " refers to itself");
            }
        }
        open_.push_back(alias);
    }
    // Guards are locals of nested calls and end in reverse order, also when an exception unwinds
    // them, so the last entry is this guard's own.
    ~AliasMapping() { open_.pop_back(); }
    AliasMapping(const AliasMapping&) = delete;
    AliasMapping& operator=(const AliasMapping&) = delete;

  private:
    std::vector<std::string>& open_;
};

// The C text of a resolved name. The order of the steps decides who wins: an alias comes before a
// built-in name, a built-in before a declared struct or enum, and those before handles and tuples.
// custom_value_kind takes the same steps, so a change here needs the same change there. A name
// nothing claims is "void*".
std::string_view custom_c_type_name(GenerationContext& cx, const std::string& name) {
    const std::string base = base_of(name);
    if (auto target = alias_target(cx, base)) {
        AliasMapping mapping(cx, base);
        return c_type_name(cx, *target);
    }
    if (auto fixed = lookup_row(resolved_name_rows(), base)) return *fixed;
    // A module's struct is known under "module.Name" too; C names it Name.
    const std::size_t dot = name.rfind('.');
    // "geo.Point" becomes "Point", but only when a struct or enum of that name is known; otherwise
    // the full name goes on to the steps below.
    if (dot != std::string::npos && is_known_name(cx, name.substr(dot + 1))) {
        return pooled(cx, name.substr(dot + 1));
    }
    if (is_known_name(cx, base)) return pooled(cx, base);
    if (auto handle = sema::builtin_handle_c_type(base)) return *handle;
    if (auto tuple = tuple_name(base)) return pooled(cx, *tuple);
    return "void*";
}

// The counterpart of custom_c_type_name for types as declarations write them. It uses the written
// rows and returns owned strings, so nothing is interned.
std::string custom_c_type_of_type_expr(GenerationContext& cx, const std::string& name) {
    const std::string base = base_of(name);
    if (auto target = alias_target(cx, base)) {
        AliasMapping mapping(cx, base);
        return c_type_of_type_expr(cx, *target);
    }
    if (auto fixed = lookup_row(written_name_rows(), base)) return std::string(*fixed);
    // A module's struct is known under "module.Name" too; C names it Name.
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && is_known_name(cx, base.substr(dot + 1))) {
        return base.substr(dot + 1);
    }
    if (is_known_name(cx, base)) return base;
    if (auto handle = sema::builtin_handle_c_type(base)) return std::string(*handle);
    if (base.empty()) return "void*";
    if (auto tuple = tuple_name(base)) return *tuple;
    // An unclaimed capitalised name is kept as a C type name here, where the resolved mapping
    // gives "void*". "Node" stays "Node", while the single letter "T" fails is_capitalised and
    // becomes "void*".
    if (is_capitalised(base)) return base;
    return "void*";
}

// A pointer to bytes is a C character pointer. Only a pointee written
// "const u8" is read-only; the parser keeps no "mut" or "const" on a pointer,
// so every other byte pointer must allow writes through it.
std::optional<std::string_view> byte_pointer_text(const Type& inner) {
    // The name rows turn u8 into int64_t, so without this rule a *u8 would come out as int64_t*
    // and step eight bytes at a time. No value means the pointee is no byte and the ordinary
    // pointer rule applies.
    if (inner.is<Type::Char>()) return "char*";
    const auto* custom = inner.get_if<Type::Custom>();
    if (!custom) return std::nullopt;
    if (custom->name == "const u8") return "const char*";
    static const std::array<std::string_view, 4> names = {"u8", "i8", "char", "mut u8"};
    for (std::string_view name : names) {
        if (custom->name == name) return "char*";
    }
    return std::nullopt;
}

// The pointer rule, shared by both mappings: `inner_text` maps the pointee.
template <class InnerText>
std::string pointer_text(const Type& inner, InnerText inner_text) {
    // Unknown already maps to "void*", so adding a star to it would give "void**"; for Void the
    // text comes out the same as by the general rule.
    if (inner.is<Type::Void>() || inner.is<Type::Unknown>()) return "void*";
    if (auto bytes = byte_pointer_text(inner)) return std::string(*bytes);
    // The pointee may itself be a pointer: a pointer to a reference to Int maps its inner type to
    // "int64_t*" and becomes "int64_t**". The explicit std::string lets the mapper return either a
    // view or a string.
    return std::string(inner_text(inner)) + "*";
}

bool is_string_name(const std::string& name) {
    return name == "str" || name == "String";
}

// A reference to a string is the string itself: strings are passed by value
// (they share their bytes), so callers never take a string's address.
std::string_view ref_c_type_name(GenerationContext& cx, const Type& inner) {
    // No star is added, so for a reference to a String the C text alone does not show that a
    // reference was written.
    if (inner.is<Type::String>()) return "rt_string_t";
    if (const auto* custom = inner.get_if<Type::Custom>()) {
        const std::string& name = custom->name;
        const std::string alias = base_of(name);
        if (auto target = alias_target(cx, alias)) {
            AliasMapping mapping(cx, alias);
            // Recursing on the target, rather than adding a star to its C text, keeps the string
            // rule: with `type Name = String`, a &Name is "rt_string_t" and not "rt_string_t*".
            return ref_c_type_name(cx, *target);
        }
        if (is_string_name(name)) return "rt_string_t";
        if (is_known_name(cx, name)) return pooled(cx, name + "*");
        if (name == "Vec" || name.rfind("Vec<", 0) == 0) return "VyrVec*";
        if (name == "Map" || name.rfind("Map<", 0) == 0) return "VyrMap*";
        // An Option or Result is one C value whatever its payloads.
        const std::string base = base_of(name);
        if (base == "Option" || base == "VyrOption") return "VyrOption*";
        if (base == "Result" || base == "VyrResult") return "VyrResult*";
        if (auto handle = sema::builtin_handle_c_type(base)) {
            return pooled(cx, std::string(*handle) + "*");
        }
        // A name nothing claims is already an untyped pointer, so its reference takes no second
        // star.
        return "void*";
    }
    // Kinds other than named types and String get a star on their own text: &Int is "int64_t*",
    // and a reference to a &String is "rt_string_t*".
    return pooled(cx, std::string(c_type_name(cx, inner)) + "*");
}

// The written counterpart of ref_c_type_name. Type arguments are cut off before the names are
// compared, and a capitalised name that nothing declares still becomes a typed pointer, in step
// with custom_c_type_of_type_expr.
std::string ref_c_type_of_type_expr(GenerationContext& cx, const Type& inner) {
    switch (inner.kind()) {
        case front::TypeKind::Int:
            return "int64_t*";
        case front::TypeKind::Float:
            return "double*";
        case front::TypeKind::Bool:
            return "int*";
        case front::TypeKind::Char:
            return "char*";
        case front::TypeKind::String:
            return "rt_string_t";
        default:
            break;
    }
    if (const auto* custom = inner.get_if<Type::Custom>()) {
        const std::string base = base_of(custom->name);
        if (auto target = alias_target(cx, base)) {
            AliasMapping mapping(cx, base);
            // The target goes back through the reference rule, so an alias of String still gives
            // the plain string value.
            return ref_c_type_of_type_expr(cx, *target);
        }
        if (is_string_name(base)) return "rt_string_t";
        if (base == "Vec") return "VyrVec*";
        if (base == "Map") return "VyrMap*";
        // An Option or Result is one C value whatever its payloads.
        if (base == "Option" || base == "VyrOption") return "VyrOption*";
        if (base == "Result" || base == "VyrResult") return "VyrResult*";
        // Declared and capitalised names are tried before handles, so a program's own type wins
        // over a builtin handle of the same name.
        if (is_known_name(cx, base) || is_capitalised(base)) return base + "*";
        // A builtin handle (a parsed tree, say) is reached through a pointer
        // to the handle the caller holds.
        if (auto handle = sema::builtin_handle_c_type(base)) return std::string(*handle) + "*";
        return "void*";
    }
    return c_type_of_type_expr(cx, inner) + "*";
}

// The C text shared by both mappings for the kinds they agree on.
std::optional<std::string_view> fixed_c_text(const Type& type) {
    // Each text here is a literal, so the view stays valid without pooling. Arrays and optionals
    // have one C type whatever they hold. A function type is only "void*" here; c_declarator is
    // what spells its signature.
    switch (type.kind()) {
        case front::TypeKind::Int:
            return "int64_t";
        case front::TypeKind::Float:
            return "double";
        case front::TypeKind::Bool:
            return "int";
        case front::TypeKind::String:
            return "rt_string_t";
        case front::TypeKind::Char:
            return "char";
        case front::TypeKind::Void:
            return "void";
        case front::TypeKind::Generic:
        case front::TypeKind::Func:
        case front::TypeKind::Unknown:
            return "void*";
        case front::TypeKind::Array:
            return "VyrVec";
        case front::TypeKind::Optional:
            return "VyrOption";
        default:
            // Named types, references, pointers and tuples depend on what they name or hold; no
            // value tells the caller to look inside.
            return std::nullopt;
    }
}

// The empty tuple is the unit type (C's void); a parenthesised single type
// is that type.
template <class ElementText>
std::string tuple_text(const Type::Tuple& tuple, ElementText element_text) {
    // These two sizes must be settled before tuple_c_type, which throws for a count below the
    // smallest tuple.
    if (tuple.elements.empty()) return "void";
    if (tuple.elements.size() == 1) return std::string(element_text(tuple.elements.front()));
    return tuple_c_type(tuple.elements.size());
}

}  // namespace

// Throws for a size the generated C has no struct for, which ends the mapping of the whole type. A
// pair gives "VyrTuple2".
std::string tuple_c_type(std::size_t count) {
    if (count < min_tuple_size || count > max_tuple_size) {
        throw GenerationError("a tuple of " + std::to_string(count) +
                              " elements (tuples hold 2 to 8 elements in C)");
    }
    return "VyrTuple" + std::to_string(count);
}

// The C type of a value at an extern function's boundary. The C number names keep their exact
// width and are matched before the language's own rules: "int" stays C's int here, while
// c_type_name makes it int64_t, and "float" does not widen to double. Any other type is mapped as
// everywhere else.
std::string_view extern_c_type_name(GenerationContext& cx, const Type& type) {
    static const NameRows rows = {
        {{"float"}, "float"},       {{"double"}, "double"},     {{"int"}, "int"},
        {{"int8_t"}, "int8_t"},     {{"uint8_t"}, "uint8_t"},   {{"int16_t"}, "int16_t"},
        {{"uint16_t"}, "uint16_t"}, {{"int32_t"}, "int32_t"},   {{"uint32_t"}, "uint32_t"},
        {{"int64_t"}, "int64_t"},   {{"uint64_t"}, "uint64_t"},
    };
    if (const auto* custom = type.get_if<Type::Custom>()) {
        if (auto exact = lookup_row(rows, custom->name)) return *exact;
    }
    return c_type_name(cx, type);
}

// "void" is in the set so that a library function without a result passes the return check in
// refuse_library_extern_values.
bool is_c_number(std::string_view c_type) {
    static const std::unordered_set<std::string_view> numbers = {
        "float",   "double",   "int",     "int8_t",   "uint8_t", "int16_t", "uint16_t",
        "int32_t", "uint32_t", "int64_t", "uint64_t", "char",    "void"};
    return numbers.contains(c_type);
}

namespace {

// The functions of the C library (and the system) that the prelude's headers
// declare with C types of their own, in sorted order. The runtime's
// functions, which the prelude's headers declare too, take and give the
// language's values and are not among them.
bool is_c_library_function(std::string_view name) {
    static constexpr std::string_view names[] = {
        "abort",   "abs",       "access",   "acos",     "acosh",     "alarm",   "aligned_alloc",
        "asin",    "asinh",     "atan",     "atan2",    "atanh",     "atexit",  "atof",
        "atoi",    "atol",      "atoll",    "bind",     "bsearch",   "calloc",  "cbrt",
        "ceil",    "chdir",     "clearerr", "clock",    "close",     "connect", "copysign",
        "cos",     "cosh",      "creat",    "div",      "dup",       "dup2",    "erf",
        "execv",   "execve",    "execvp",   "exit",     "exp",       "exp2",    "expm1",
        "fabs",    "fclose",    "fcntl",    "fdim",     "feof",      "ferror",  "fflush",
        "fgetc",   "fgets",     "floor",    "fma",      "fmax",      "fmin",    "fmod",
        "fopen",   "fork",      "fprintf",  "fputc",    "fputs",     "fread",   "free",
        "freopen", "frexp",     "fscanf",   "fseek",    "ftell",     "fwrite",  "getc",
        "getchar", "getenv",    "getpid",   "gets",     "hypot",     "isalnum", "isalpha",
        "isdigit", "isspace",   "kill",     "labs",     "ldexp",     "lgamma",  "link",
        "listen",  "llabs",     "llround",  "log",      "log10",     "log1p",   "log2",
        "lround",  "lseek",     "malloc",   "memchr",   "memcmp",    "memcpy",  "memmove",
        "memset",  "mkdir",     "modf",     "nan",      "nanosleep", "open",    "pause",
        "perror",  "pipe",      "poll",     "pow",      "printf",    "putc",    "putchar",
        "puts",    "qsort",     "raise",    "rand",     "random",    "read",    "realloc",
        "recv",    "remainder", "remove",   "rename",   "rewind",    "rint",    "rmdir",
        "round",   "scanf",     "select",   "send",     "setenv",    "signal",  "sin",
        "sinh",    "sleep",     "snprintf", "socket",   "sprintf",   "sqrt",    "srand",
        "srandom", "sscanf",    "strcat",   "strchr",   "strcmp",    "strcpy",  "strdup",
        "strlen",  "strncat",   "strncmp",  "strncpy",  "strrchr",   "strstr",  "strtod",
        "strtok",  "strtol",    "strtoll",  "strtoul",  "symlink",   "sync",    "system",
        "tan",     "tanh",      "tgamma",   "time",     "tmpfile",   "tolower", "toupper",
        "trunc",   "ungetc",    "unlink",   "unsetenv", "usleep",    "wait",    "write",
    };
    // Binary search needs the table in byte order, digits before letters, as in "atan2" before
    // "atanh". A name added out of place can make lookups miss it or its neighbours without any
    // error.
    return std::binary_search(std::begin(names), std::end(names), name);
}

}  // namespace

// Throws on the first parameter, or else on the result, whose C type is a struct such as
// rt_string_t or VyrVec. Functions outside the library table return at once, unchecked.
void refuse_library_extern_values(GenerationContext& cx, const front::ExternFn& function) {
    if (!is_c_library_function(function.name)) return;
    // Judged on the extern C text, so exact-width names count as numbers. "void*" ends in a star
    // and passes as a pointer, so a type the mapping does not know is not refused here.
    const auto passes = [&cx](const front::Type& type) {
        const std::string_view c_type = extern_c_type_name(cx, type);
        return is_c_number(c_type) || (!c_type.empty() && c_type.back() == '*') ||
               c_type.find("(*)") != std::string_view::npos;
    };
    const std::string start = "`" + function.name +
                              "` is a function of the C library, which takes and gives only "
                              "numbers and pointers: ";
    for (std::size_t i = 0; i < function.param_types.size(); ++i) {
        const front::Type& type = function.param_types[i];
        if (passes(type)) continue;
        // Parameters are counted from 1 in the message and from 0 in the loop.
        std::string message = start + "its parameter " + std::to_string(i + 1) + " of type " +
                              sema::type_text(type) + " cannot be passed to it";
        if (type.is<front::Type::String>())
            message += " (declare the parameter as *u8 and pass the String's .data)";
        throw GenerationError(message);
    }
    if (passes(function.return_type)) return;
    std::string message =
        start + "it cannot give a value of type " + sema::type_text(function.return_type);
    if (function.return_type.is<front::Type::String>()) message += " (declare the result as *u8)";
    throw GenerationError(message);
}

// The C text of a resolved type. The view is of a literal or of text interned in the context, so
// callers may keep it as long as the context lives. Fixed kinds return first; the rest recurse
// into their parts, and an alias that refers to itself or a tuple of an unsupported size ends in a
// GenerationError.
std::string_view c_type_name(GenerationContext& cx, const Type& type) {
    if (auto fixed = fixed_c_text(type)) return *fixed;
    if (const auto* custom = type.get_if<Type::Custom>())
        return custom_c_type_name(cx, custom->name);
    if (const auto* ref = type.get_if<Type::Ref>()) return ref_c_type_name(cx, *ref->inner);
    if (const auto* ptr = type.get_if<Type::Ptr>()) {
        return pooled(
            cx, pointer_text(*ptr->inner, [&cx](const Type& t) { return c_type_name(cx, t); }));
    }
    if (const auto* tuple = type.get_if<Type::Tuple>()) {
        return pooled(cx, tuple_text(*tuple, [&cx](const Type& t) { return c_type_name(cx, t); }));
    }
    return "void*";
}

// Takes the same route as c_type_name with the written rules at each level, and passes itself down
// to the shared pointer and tuple helpers so that nested types follow those rules too.
std::string c_type_of_type_expr(GenerationContext& cx, const Type& type) {
    if (auto fixed = fixed_c_text(type)) return std::string(*fixed);
    if (const auto* custom = type.get_if<Type::Custom>()) {
        return custom_c_type_of_type_expr(cx, custom->name);
    }
    if (const auto* ref = type.get_if<Type::Ref>()) return ref_c_type_of_type_expr(cx, *ref->inner);
    if (const auto* ptr = type.get_if<Type::Ptr>()) {
        return pointer_text(*ptr->inner,
                            [&cx](const Type& t) { return c_type_of_type_expr(cx, t); });
    }
    if (const auto* tuple = type.get_if<Type::Tuple>()) {
        return tuple_text(*tuple, [&cx](const Type& t) { return c_type_of_type_expr(cx, t); });
    }
    return "void*";
}

// C puts the name of a function pointer inside its type, so text and name cannot simply be joined.
// A function from Int to Bool named cb gives "int (*cb)(int64_t)"; with an empty name it gives
// "int (*)(int64_t)", the form c_is_function_pointer looks for.
std::string c_declarator(GenerationContext& cx, const Type& type, const std::string& name) {
    const auto* func = type.get_if<Type::Func>();
    if (!func) {
        std::string text = c_type_of_type_expr(cx, type);
        return name.empty() ? text : text + " " + name;
    }
    std::string params;
    for (std::size_t i = 0; i < func->params.size(); ++i) {
        // A parameter that is itself a function goes through the plain mapping and becomes
        // "void*".
        params += (i ? ", " : "") + c_type_of_type_expr(cx, func->params[i]);
    }
    // Empty parentheses in C before C23 leave the parameters unspecified; "void" states that there
    // are none.
    if (params.empty()) params = "void";
    return c_type_of_type_expr(cx, *func->ret) + " (*" + name + ")(" + params + ")";
}

// A variant of c_type_name that keeps more of the program's naming and treats references by a
// plainer rule. Vec, Result and Option are settled by base name before aliases are looked up.
std::string c_type_text(GenerationContext& cx, const Type& type) {
    if (const auto* custom = type.get_if<Type::Custom>()) {
        const std::string base = base_of(custom->name);
        if (base == "Vec") return "VyrVec";
        if (base == "VyrResult" || base == "Result") return "VyrResult";
        if (base == "VyrOption" || base == "Option") return "VyrOption";
        std::string text(c_type_name(cx, type));
        // An upper-case name the mapping does not know keeps its own spelling instead of "void*".
        // One letter is enough here, so "T" stays "T".
        if (c_is_unknown(text) && starts_upper(base)) return base;
        return text;
    }
    if (const auto* ref = type.get_if<Type::Ref>()) {
        std::string text = c_type_text(cx, *ref->inner);
        // At most one star is added: a reference to a reference to Int stays "int64_t*". The
        // string exception does not apply, so &String is "rt_string_t*" here and "rt_string_t"
        // from c_type_name.
        if (text.empty() || text.back() != '*') text += "*";
        return text;
    }
    return std::string(c_type_name(cx, type));
}

std::string c_type_of_name(const std::string& text) {
    static const NameRows rows = {
        {{"Int", "i64", "i32", "u64", "u32", "isize", "usize", "Bool"}, "int64_t"},
        {{"f64", "f32", "Float"}, "double"},
        {{"Char"}, "char"},
        {{"void", "void*"}, "void*"},
        {{"String"}, "rt_string_t"},
    };
    // A text outside the table comes back unchanged, so C text already mapped, such as "VyrVec",
    // can be passed through again. "void" turns into "void*", which can hold a value.
    if (auto fixed = lookup_row(rows, text)) return std::string(*fixed);
    return text;
}

std::string vec_element_c_type(GenerationContext& cx, const std::string& vec_name) {
    std::string_view rest = vec_name;
    while (rest.substr(0, 4) == "Vec<") rest.remove_prefix(4);
    while (!rest.empty() && rest.back() == '>') rest.remove_suffix(1);
    // The loop above also takes closing brackets that belong to the element: "Vec<Map<String,
    // Int>>" leaves "Map<String, Int". That does no harm, since the name is cut at its first '<'
    // before lookup and gives "VyrMap".
    return std::string(c_type_name(cx, Type::custom(std::string(rest))));
}

namespace {

// The C texts of the kinds whose values all have one C type.
struct KindText {
    std::string_view text;
    ValueKind kind;
};
// Read in both directions, by kind_of_c_text and by c_text_of_kind. No text and no kind appears
// twice, so the two lookups undo each other; a second row for either would be reached from one
// side only.
constexpr KindText kind_texts[] = {
    {"void", ValueKind::Void},        {"int64_t", ValueKind::Int},
    {"double", ValueKind::Float},     {"int", ValueKind::Bool},
    {"char", ValueKind::Char},        {"rt_string_t", ValueKind::String},
    {"VyrVec", ValueKind::Vector},    {"VyrMap", ValueKind::Map},
    {"VyrOption", ValueKind::Option}, {"VyrResult", ValueKind::Result},
    {"VyrFuture", ValueKind::Future},
};

// The kind a C type text of the mapping names, a pointer's left off.
ValueKind kind_of_c_text(std::string_view base) {
    for (const KindText& row : kind_texts) {
        if (row.text == base) return row.kind;
    }
    if (c_is_tuple(base)) return ValueKind::Tuple;
    if (c_is_function_pointer(base)) return ValueKind::Function;
    // A struct's or enum's C text ends here, because the text alone does not tell which it is;
    // declared_kind answers that from the context.
    return ValueKind::Unknown;
}

ValueKind declared_kind(GenerationContext& cx, const std::string& name) {
    if (struct_defs_contains(cx, name)) return ValueKind::Struct;
    if (enum_defs_contains(cx, name)) return ValueKind::Enum;
    return ValueKind::Unknown;
}

// The kind of a named type, by the rules custom_c_type_name spells it by.
KindOfValue custom_value_kind(GenerationContext& cx, const std::string& name) {
    const std::string base = base_of(name);
    // An alias takes the kind of its target, under the same guard against self-reference as the
    // text mappings.
    if (auto target = alias_target(cx, base)) {
        AliasMapping mapping(cx, base);
        return type_value_kind(cx, *target);
    }
    // The name rows have no entry for Future, so it is matched by name before them.
    if (base == "Future") return {ValueKind::Future};
    // Goes from name to C text to kind, so the rows stay the one list of built-in names: "u8"
    // gives "int64_t", which gives Int.
    if (auto fixed = lookup_row(resolved_name_rows(), base)) return {kind_of_c_text(*fixed)};
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        if (const ValueKind kind = declared_kind(cx, name.substr(dot + 1));
            kind != ValueKind::Unknown)
            return {kind};
    }
    if (const ValueKind kind = declared_kind(cx, base); kind != ValueKind::Unknown) return {kind};
    if (sema::builtin_handle_c_type(base)) return {ValueKind::Handle};
    // tuple_name answers "void*" for a size without a tuple struct; that counts as no kind, not as
    // a tuple.
    if (auto tuple = tuple_name(base); tuple && !c_is_unknown(*tuple)) return {ValueKind::Tuple};
    return {};
}

}  // namespace

// Sorts a type by what its C value is, without building text except where a reference needs it.
// Types with no fixed value kind give the default KindOfValue.
KindOfValue type_value_kind(GenerationContext& cx, const Type& type) {
    switch (type.kind()) {
        case front::TypeKind::Int:
            return {ValueKind::Int};
        case front::TypeKind::Float:
            return {ValueKind::Float};
        case front::TypeKind::Bool:
            return {ValueKind::Bool};
        case front::TypeKind::Char:
            return {ValueKind::Char};
        case front::TypeKind::String:
            return {ValueKind::String};
        case front::TypeKind::Void:
            return {ValueKind::Void};
        case front::TypeKind::Array:
            return {ValueKind::Vector};
        case front::TypeKind::Optional:
            return {ValueKind::Option};
        case front::TypeKind::Func:
            return {ValueKind::Function};
        case front::TypeKind::Custom:
            return custom_value_kind(cx, type.as<Type::Custom>().name);
        case front::TypeKind::Tuple: {
            // The empty tuple is C's void, a parenthesised type that type.
            const auto& elements = type.as<Type::Tuple>().elements;
            if (elements.empty()) return {ValueKind::Void};
            if (elements.size() == 1) return type_value_kind(cx, elements.front());
            // An oversized tuple gives no kind here, while mapping the same type to text throws.
            if (elements.size() > max_tuple_size) return {};
            return {ValueKind::Tuple};
        }
        case front::TypeKind::Ref: {
            KindOfValue inner = type_value_kind(cx, *type.as<Type::Ref>().inner);
            // Whether a reference is a C pointer is read off its C text, because strings are the
            // exception: &Int is "int64_t*" and sets the flag, &String is "rt_string_t" and does
            // not. A flag set by an inner reference is kept.
            inner.pointer = inner.pointer || c_is_pointer(c_type_name(cx, type));
            return inner;
        }
        default:  // a type parameter, a raw pointer, a type not known
            return {};
    }
}

std::string_view c_text_of_kind(ValueKind kind) {
    for (const KindText& row : kind_texts) {
        if (row.kind == kind) return row.text;
    }
    // Structs, enums, tuples, functions and handles have no single C text, so their kinds give an
    // empty view.
    return {};
}

KindOfValue c_value_kind(std::string_view c_type) {
    // "void*" must be caught before the star is taken off, or it would be read as a pointer to
    // Void.
    if (c_type.empty() || c_is_unknown(c_type)) return {};
    if (c_is_function_pointer(c_type)) return {ValueKind::Function};
    const bool pointer = c_is_pointer(c_type);
    // One star is removed: "VyrVec*" is a Vector with the pointer flag, while "int64_t**" leaves
    // "int64_t*", which no row holds, and so is Unknown with the flag set.
    return {kind_of_c_text(pointer ? c_type.substr(0, c_type.size() - 1) : c_type), pointer};
}

bool c_is_void(std::string_view c_type) {
    return c_type == "void";
}
bool c_is_unknown(std::string_view c_type) {
    return c_type == "void*";
}
bool c_is_string(std::string_view c_type) {
    return c_type == "rt_string_t";
}
bool c_is_string_pointer(std::string_view c_type) {
    return c_type == "rt_string_t*";
}
bool c_is_vector(std::string_view c_type) {
    return c_type == "VyrVec";
}
bool c_is_vector_pointer(std::string_view c_type) {
    return c_type == "VyrVec*";
}
bool c_is_map(std::string_view c_type) {
    return c_type == "VyrMap";
}
bool c_is_map_pointer(std::string_view c_type) {
    return c_type == "VyrMap*";
}
bool c_is_option(std::string_view c_type) {
    return c_type == "VyrOption";
}
bool c_is_result(std::string_view c_type) {
    return c_type == "VyrResult";
}
bool c_is_future(std::string_view c_type) {
    return c_type == "VyrFuture";
}
bool c_is_int(std::string_view c_type) {
    return c_type == "int64_t";
}
bool c_is_float(std::string_view c_type) {
    return c_type == "double";
}
// The mapping spells the language's Bool as C int and its integers as int64_t, which is how the
// two are told apart. An extern type written "int" has the same text and answers true as well.
bool c_is_bool(std::string_view c_type) {
    return c_type == "int";
}
bool c_is_char(std::string_view c_type) {
    return c_type == "char";
}
// "float" comes from extern declarations; the language's own floats are double in C.
bool c_is_floating(std::string_view c_type) {
    return c_is_float(c_type) || c_type == "float";
}
// Wider than c_is_int: it takes the exact-width extern types and also "int" and "char", so the
// texts of Bool and Char answer true. Code that must separate those has to ask c_is_bool or
// c_is_char first.
bool c_is_integer(std::string_view c_type) {
    static constexpr std::string_view integers[] = {
        "int64_t", "int32_t", "int16_t", "int8_t", "uint64_t", "uint32_t",  "uint16_t",
        "uint8_t", "int",     "char",    "bool",   "size_t",   "long",      "long long",
        "unsigned"};
    for (std::string_view integer : integers) {
        if (c_type == integer) return true;
    }
    return false;
}

// A prefix test, so it holds for each tuple size and also for a pointer to a tuple.
bool c_is_tuple(std::string_view c_type) {
    return c_type.starts_with("VyrTuple");
}
// Looks at the last character only. "void*" counts as a pointer; a function pointer ends in ')'
// and does not.
bool c_is_pointer(std::string_view c_type) {
    return !c_type.empty() && c_type.back() == '*';
}
// Matches only the nameless form; "int (*cb)(int64_t)", with a name inside, is not recognised.
bool c_is_function_pointer(std::string_view c_type) {
    return c_type.find("(*)") != std::string_view::npos;
}
bool c_is_byte_pointer(std::string_view c_type) {
    return c_type == "char*" || c_type == "const char*";
}
// Removes every trailing star, unlike c_value_kind: "int64_t**" gives "int64_t". A leading const
// stays, so "const char*" gives "const char".
std::string_view c_without_pointer(std::string_view c_type) {
    while (c_is_pointer(c_type)) c_type.remove_suffix(1);
    return c_type;
}

bool names_option(std::string_view name) {
    return name == "Option" || name == "VyrOption";
}
bool names_result(std::string_view name) {
    return name == "Result" || name == "VyrResult";
}

// The view points into the caller's string, which must outlive it. No value becomes an empty text,
// which c_value_kind answers with its default.
std::string_view c_text_or_empty(const std::optional<std::string>& c_type) {
    return c_type ? std::string_view(*c_type) : std::string_view();
}

}  // namespace vyr::codegen
