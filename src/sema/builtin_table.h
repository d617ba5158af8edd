// The builtins of the language (builtins.def) as data: each row with its
// signature read into types. The type checker types builtin calls from it and
// C generation takes their return types, their C forms and its refusals
// from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// What a builtin is called on (see builtins.def).
enum class BuiltinReceiver {
    None,
    Int,
    Float,
    Bool,
    Char,
    String,
    Vec,
    Map,
    Option,
    Result,
    Io,
    Fs,
    Env,
    Str,
    Process,
    Std,
};

// What a builtin does to its receiver and arguments (see builtins.def).
enum class BuiltinEffect { Reads, Changes, Stores, Makes };

// What a builtin's result holds of its receiver or arguments (see
// builtins.def).
enum class BuiltinGives { Nothing, Elements, Part, Whole, Argument };

struct Builtin {
    BuiltinReceiver receiver;
    std::string_view name;
    std::string_view aliases;  // separated by spaces
    std::string_view c_form;   // see builtins.def
    BuiltinEffect effect;
    BuiltinGives gives;
    // The signature: T, K, V and Self stand as Generic types of those names,
    // _ as Unknown.
    std::vector<front::Type> params;
    front::Type ret;

    // The C function of a "f", "&f" or "f_%" form, % still in it; empty for
    // "=" and "!why".
    std::string_view c_function() const;
    bool by_address() const { return !c_form.empty() && c_form.front() == '&'; }
    bool lowered_inline() const { return c_form == "="; }
    // The reason a call is refused, or none.
    std::optional<std::string_view> refusal() const;
    // Whether the call changes its receiver in place.
    bool mutates() const {
        return effect == BuiltinEffect::Changes || effect == BuiltinEffect::Stores;
    }
    // Whether a parameter is a function, which is handed the receiver's
    // elements or the other arguments and may keep them.
    bool takes_function() const;
    // Whether the result and the receiver share nothing and no argument is
    // kept: the call only reads (or changes in place) what it is given.
    bool keeps_nothing() const {
        return gives == BuiltinGives::Nothing && effect != BuiltinEffect::Stores &&
               !takes_function();
    }
};

// Every row, in the order of builtins.def.
const std::vector<Builtin>& builtins();

// The row of `name` (or one of its aliases) on `receiver`; null when none.
const Builtin* find_builtin(BuiltinReceiver receiver, std::string_view name);

// The C type of the builtin handle type `name` (a BUILTIN_TYPE row of
// builtins.def: Database, Channel and the like), or none for any other name.
// The caller decides whether a program's own declaration hides it.
std::optional<std::string_view> builtin_handle_c_type(std::string_view name);

// The first builtin handle type that `type` names, looked for in generic
// arguments and function types too (Result<Database, String> gives
// Database); none when it names none.
std::optional<std::string> named_handle_type(const front::Type& type);

// The module a name stands for when no variable or type of that name is in
// scope (io, fs, env, string, process, std); none for any other name.
std::optional<BuiltinReceiver> builtin_module(std::string_view name);

// The receiver kind of the builtin type a type name stands for when it is
// called on as a type (`String.from_char(c)`, `Vec.from_slice(v)`): String,
// Vec or Map; none for any other name.
std::optional<BuiltinReceiver> builtin_type_receiver(std::string_view name);

// The receiver kind of a value of `type` (references looked through): a
// number, Bool, Char, String, vector, map, Option or Result; none otherwise.
std::optional<BuiltinReceiver> builtin_receiver_of(const front::Type& type);

// `type` with T, K, V and Self replaced: T by `element`, K and V by `key` and
// `value`, Self by `self`. A placeholder whose type is not given becomes
// Unknown.
struct BuiltinBindings {
    std::optional<front::Type> element;
    std::optional<front::Type> key;
    std::optional<front::Type> value;
    std::optional<front::Type> self;
    // U: the result of the function a method is given (`v.map(f)`).
    std::optional<front::Type> result;
};
front::Type instantiate_builtin_type(const front::Type& type, const BuiltinBindings& bindings);

// The bindings of a method on a receiver of `receiver` type: a vector's
// element, a map's key and value, an Option's or Result's payload (Ok).
BuiltinBindings receiver_bindings(const front::Type& receiver);

// The kind of T in a "f_%" form: int, float, bool, char or string; none for
// any other type.
std::optional<std::string_view> builtin_kind_suffix(const front::Type& type);

}  // namespace vyr::sema
