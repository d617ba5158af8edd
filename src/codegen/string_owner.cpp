// Who releases a String's text. A string value is a structure passed and
// stored by copy (the text shared, the count copied with it), so the count
// cannot tell two holders apart; ownership is decided where the C is written:
// - a value made by the expression that yields it (makes_new_string) is
//   owned by whoever takes it;
// - a local declared once by a `let` of a new value, only ever assigned new
//   values and never read where a copy of it may be kept, owns its text
//   alone: an assignment frees the text it replaces, and the end of its
//   scope (however it is left) frees the last one, unless it is returned;
// - a function returning a String gives its caller a text of its own;
// - a parameter is borrowed: the caller keeps ownership, and a function that
//   may keep a String parameter copies it on entry;
// - a new value that is only looked at (an operand, an argument, a dropped
//   statement value) is freed once it has been used.
// - a vector local owning its block owns its Strings too when only new
//   Strings enter it and neither it, its elements nor a loop variable
//   walking it is read where a copy may be kept; it frees them with the
//   block.
// - an Option's or Result's payload box follows the same lines (see
//   payload.h): a function gives its caller boxes of its own, and a match,
//   if-let, while-let or `?` over such a call frees the box once read.
// Anything else (a String in a struct, a shared vector, a map, a closure or
// a global) is never freed: a value of unknown ownership is kept rather than
// risk a second free.
#include "codegen/string_owner.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/future_owner.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"
#include "front/ast_children.h"
#include "sema/builtin_table.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;
using front::Pattern;
using front::Slot;
using front::Stmt;
using front::UnaryOp;
using IsLocal = std::function<bool(const std::string&)>;

// An Option or Result with a String side or a side of the program's enum
// holding Strings, or a tuple with a String element: a value holding
// Strings in heap boxes.
bool holds_boxed_strings(GenerationContext& cx, const front::Type& type) {
    if (payload_owned_sides(cx, type).any()) return true;
    const auto* tuple = type.get_if<front::Type::Tuple>();
    return tuple && std::any_of(tuple->elements.begin(), tuple->elements.end(),
                                [](const front::Type& element) {
                                    return element.is<front::Type::String>();
                                });
}

// The builtin row of a method that stores its last argument in its
// receiver (a vector's `push` and `insert`, a map's `insert`); null for any
// other call.
const sema::Builtin* storing_row(GenerationContext& cx, const Expr::MethodCall& method) {
    const sema::Builtin* row = builtin_method_row(cx, method);
    return row && row->effect == sema::BuiltinEffect::Stores && !method.args.empty() ? row
                                                                                      : nullptr;
}

// Whether a method hands out, in an Option, an element of the vector or
// map it is called on, leaving the element in place: a map's `get`, a
// vector's `first` or `last`.
bool lends_element(const sema::Builtin* row) {
    return row && row->effect == sema::BuiltinEffect::Reads &&
           row->gives == sema::BuiltinGives::Part && sema::option_payload(row->ret).has_value();
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Methods that only look at a String receiver and their arguments: what
// they give holds no part of either.
bool only_looks_at(std::string_view method) {
    const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::String, method);
    return row && row->effect == sema::BuiltinEffect::Reads && row->keeps_nothing();
}

// String methods that make a new text from their receiver.
bool makes_new_text(std::string_view method) {
    return only_looks_at(method) &&
           sema::find_builtin(sema::BuiltinReceiver::String, method)->ret.is<front::Type::String>();
}

// A builtin method that tests an Option or Result or copies its payload
// out, handing no part of it to a function argument.
bool reads_payload(const sema::Builtin* row) {
    return row &&
           (row->receiver == sema::BuiltinReceiver::Option ||
            row->receiver == sema::BuiltinReceiver::Result) &&
           !row->takes_function();
}

// The plain builtin a call names (see called_builtin) when it only reads
// its arguments: it keeps none and gives none back.
bool builtin_only_reads(const sema::Builtin* row) {
    return row && row->receiver == sema::BuiltinReceiver::None &&
           row->effect == sema::BuiltinEffect::Reads && row->keeps_nothing();
}

bool is_string_type(const front::Type* type) {
    return type && type->is<front::Type::String>();
}

// Whether a value is a String or a reference to one.
bool is_string_value(GenerationContext& cx, const Expr& value) {
    const auto found = recorded_value_type(cx, value);
    return found && is_string_type(found->type);
}

// A value the checker recorded as a number, Bool, Char or function: a copy
// of it shares no String.
bool holds_no_string(GenerationContext& cx, const Expr& value) {
    const front::Type* type = recorded_type(cx, value);
    if (!type) type = recorded_function_type(cx, value);
    return type && (type->is<front::Type::Int>() || type->is<front::Type::Float>() ||
                    type->is<front::Type::Bool>() || type->is<front::Type::Char>() ||
                    type->is<front::Type::Func>());
}

bool is_vector_type(const front::Type* type) {
    return type && sema::vector_element(*type).has_value();
}

bool is_map_type(GenerationContext& cx, const front::Type* type) {
    return type && type_value_kind(cx, *type).is(ValueKind::Map);
}

// A vector of maps.
bool holds_maps(GenerationContext& cx, const front::Type& type) {
    const auto element = sema::vector_element(type);
    return element && is_map_type(cx, &*element);
}

}  // namespace

bool copies_vector_block(GenerationContext& cx, const Expr& value) {
    if (!value.is<Expr::Ident>()) return false;
    const front::Type* type = recorded_type(cx, value);
    return type && !type->is<front::Type::Ref>() && !type->is<front::Type::Ptr>() &&
           is_vector_type(type);
}

bool copies_map_tables(GenerationContext& cx, const Expr& value) {
    if (!value.is<Expr::Ident>()) return false;
    return is_map_type(cx, recorded_type(cx, value));
}

namespace {

// Vector methods whose result holds no part of the receiver's element
// block: they read it, or change it in place through its holder.
bool leaves_vector_block(std::string_view method) {
    const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::Vec, method);
    return row && row->gives != sema::BuiltinGives::Whole;
}

bool is_program_function(GenerationContext& cx, const std::string& name, const IsLocal& is_local) {
    return !is_local(name) && fn_params_find(cx, name) != nullptr &&
           !generic_fn_contains(cx, name) && !extern_fn_contains(cx, name);
}

// The builtin function a plain call names, unless a local or the program
// takes the name; a C function of an extern block only when it is a
// builtin's runtime function declared again.
const sema::Builtin* called_builtin(GenerationContext& cx, const std::string& name,
                                    const IsLocal& is_local) {
    if (is_local(name)) return nullptr;
    if (extern_fn_contains(cx, name)) return extern_runtime_row(cx, name);
    if (fn_params_find(cx, name) != nullptr) return nullptr;
    return sema::find_builtin(sema::BuiltinReceiver::None, name);
}

}  // namespace

const sema::Builtin* extern_runtime_row(GenerationContext& cx, const std::string& name) {
    if (!is_prelude_declared(name)) return nullptr;
    const auto params = extern_fn_params_get(cx, name);
    const auto result = fn_return_type_get(cx, name);
    if (!params || !result) return nullptr;
    for (const sema::Builtin& row : sema::builtins()) {
        if (row.c_function() == name && row.params == *params && row.ret == *result) return &row;
    }
    return nullptr;
}

std::string type_function_called(const Expr& value, const IsLocal& is_local) {
    const auto* call = value.get_if<Expr::MethodCall>();
    const auto* type = call ? call->receiver->get_if<Expr::Ident>() : nullptr;
    if (!type || call->args.size() != 1 || is_local(type->name)) return "";
    const auto kind = sema::builtin_type_receiver(type->name);
    const sema::Builtin* row = kind ? sema::find_builtin(*kind, call->method) : nullptr;
    if (!row || row->effect != sema::BuiltinEffect::Makes) return "";
    return type->name + "." + call->method;
}

std::string type_function_called(GenerationContext& cx, const Expr& value) {
    return type_function_called(
        value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

namespace {

// The C name of the program's own method a method call runs
// (`inv.take(name, 1)`, `Inventory.open(path)`): a plain, non-generic,
// non-async one, which copies on entry what it may keep of its arguments as
// the program's functions do; empty for any other call.
std::string program_method_called(GenerationContext& cx, const Expr& value,
                                  const IsLocal& is_local) {
    const auto* call = value.get_if<Expr::MethodCall>();
    if (!call || !call->type_args.empty()) return "";
    std::string type;
    const auto* ident = call->receiver->get_if<Expr::Ident>();
    if (ident && !is_local(ident->name) && is_known_type_name(cx, ident->name)) {
        type = ident->name;
    } else if (const auto receiver = program_method_receiver(cx, *call->receiver)) {
        type = receiver->type;
    }
    if (type.empty()) return "";
    std::string c_name = method_c_name(type, call->method);
    if (fn_params_find(cx, c_name) == nullptr || generic_fn_contains(cx, c_name) ||
        fn_is_async(cx, c_name)) {
        return "";
    }
    return c_name;
}

}  // namespace

bool takes_tree_by_value(GenerationContext& cx, const front::Type& type) {
    return !type.is<front::Type::Ref>() && !type.is<front::Type::Ptr>() &&
           is_json_tree(cx, &type);
}

bool is_json_tree(GenerationContext& cx, const front::Type* type) {
    if (!type) return false;
    const auto* custom = sema::without_refs(*type).get_if<front::Type::Custom>();
    return custom && custom->args.empty() && custom->name == "Json" &&
           sema::builtin_handle_c_type(custom->name) && !struct_defs_contains(cx, custom->name) &&
           !enum_defs_contains(cx, custom->name) && !type_alias_get(cx, custom->name);
}

namespace {

// The row of a builtin module's function a method call writes as a call of
// its runtime function (`string.concat(a, b)`, `std.fs().read_to_string(p)`),
// as the call lowering finds it; null for any other value. `string.from`
// gives back its argument.
const sema::Builtin* called_module_builtin(GenerationContext& cx, const Expr& value,
                                          const IsLocal& is_local) {
    const auto* call = value.get_if<Expr::MethodCall>();
    if (!call) return nullptr;
    std::string module;
    if (const auto* std_call = call->receiver->get_if<Expr::MethodCall>()) {
        const auto* ident = std_call->receiver->get_if<Expr::Ident>();
        if (!std_call->args.empty() || !ident || ident->name != "std") return nullptr;
        module = std_call->method;
    } else if (const auto* ident = call->receiver->get_if<Expr::Ident>()) {
        if (is_local(ident->name) || imported_modules_contains(cx, ident->name) ||
            !is_one_of(ident->name, {"io", "fs", "env", "string"}) ||
            fn_params_find(cx, call->method) != nullptr ||
            fn_params_find(cx, ident->name + "." + call->method) != nullptr) {
            return nullptr;
        }
        module = ident->name;
    } else {
        return nullptr;
    }
    const auto kind = sema::builtin_module(module);
    if (!kind || (*kind == sema::BuiltinReceiver::Str && call->method == "from")) return nullptr;
    const sema::Builtin* row = sema::find_builtin(*kind, call->method);
    return row && !row->c_function().empty() ? row : nullptr;
}

// Whether a pattern, at its top or in one of its alternatives, binds the
// whole value it is matched against to a name (a unit variant such as
// `None` binds nothing).
bool pattern_binds_whole(GenerationContext& cx, const Pattern& pattern) {
    if (const auto* alternatives = pattern.get_if<Pattern::Or>()) {
        return std::any_of(alternatives->alternatives.begin(), alternatives->alternatives.end(),
                           [&cx](const Pattern& p) { return pattern_binds_whole(cx, p); });
    }
    const auto* ident = pattern.get_if<Pattern::Ident>();
    if (!ident) return false;
    const std::string& name = ident->name;
    return name != "None" && name.find('.') == std::string::npos &&
           !find_enum_of_variant(cx, name).has_value();
}

// Whether a match, if-let or while-let binds the whole value it matches.
bool binds_whole_value(GenerationContext& cx, const Expr& matching) {
    if (const auto* match = matching.get_if<Expr::Match>()) {
        return std::any_of(
            match->arms.begin(), match->arms.end(),
            [&cx](const front::MatchArm& arm) { return pattern_binds_whole(cx, arm.pattern); });
    }
    bool whole = false;
    front::for_each_child(matching, [&](const front::Child& child) {
        if (child.pattern && pattern_binds_whole(cx, *child.pattern)) whole = true;
    });
    return whole;
}

struct NameFacts {
    int lets = 0;                  // `let` declarations of the name
    bool fresh_lets = true;        // every one of them with a fresh value
    bool other_binding = false;    // bound some other way (loop, pattern, parameter, tuple)
    bool retained = false;         // read where a copy of the value may be kept
    bool stale_assign = false;     // assigned a value that is not freshly made
    bool elements_shared = false;  // a vector whose elements another holder may reach
    bool holds_strings = false;
    bool returned = false;       // named on its own as the function's value
    bool strings_kept = false;   // a tuple whose Strings another holder may reach
    bool text_retained = false;  // retained where its value may be a String
    bool enum_retained = false;  // retained as a value of the program's enum holding Strings
};

bool branch_values(const Expr& value, std::vector<const Expr*>& out);

// What the survey saw of a name, in the order it saw it. The facts are
// worked out from these only when some `let` gives a fresh string, which
// most functions have none of.
enum class Event {
    FreshLet,
    StaleLet,
    OtherBinding,
    Retained,
    StaleAssign,
    ElementsShared,
    HoldsStrings,  // a vector the checker's record shows holding Strings
    StringsKept,   // a tuple read whole, or a String of it read where a copy may be kept
    TextRetained,  // read where a copy may be kept, as a value that may be a String
    EnumRetained,  // read so, as a value of the program's enum whose release frees anything
    Returned
};

// Names as the syntax tree writes them, each standing for its binding
// (binding_keys.h): a set of bindings filled and asked with such names.
class BindingSet {
  public:
    explicit BindingSet(const BindingKeys& keys) : keys_(&keys) {}
    void insert(const std::string& written) { set_.insert(keys_->key(written)); }
    std::size_t count(const std::string& written) const { return set_.count(keys_->key(written)); }
    bool empty() const { return set_.empty(); }
    auto begin() const { return set_.begin(); }
    auto end() const { return set_.end(); }

  private:
    const BindingKeys* keys_;
    std::unordered_set<std::string> set_;
};

// Whether the program's function or method registered under `key`, already
// written in the file, lends the receiver (`receiver`) or its argument at
// `index` (note_lent_struct_params).
// With `deep`, whether it lends the Strings of its vector fields too.
bool lends_struct_param(GenerationContext& cx, const std::string& key, bool receiver,
                        std::size_t index, bool deep = false) {
    const auto found = cx.tables.lent_struct_params.find(key);
    if (found == cx.tables.lent_struct_params.end()) return false;
    const LentParams& params = found->second;
    if (receiver && !params.receiver) return false;
    const std::size_t at = receiver ? 0 : index + (params.receiver ? 1 : 0);
    const std::vector<bool>& answers = deep ? params.deep : params.lent;
    return at < answers.size() && answers[at];
}

class Survey {
    const BindingKeys& keys_;

  public:
    std::vector<std::pair<const std::string*, Event>> events;
    bool any_fresh_let = false;
    // Whether the function surveyed gives its caller the String fields of
    // the struct it returns (returned_struct_released_fields).
    bool gives_struct_strings = false;

    // `bound`: the names bound anywhere in the function (none on a first
    // pass that only collects them). `asked`, when given, receives every
    // name the survey asked about.
    Survey(GenerationContext& cx, const std::unordered_set<std::string_view>* bound,
           std::vector<std::string>* asked = nullptr)
        : Survey(cx, [bound, asked](const std::string& name) {
              if (asked) asked->push_back(name);
              return bound && bound->count(name) != 0;
          }) {}
    Survey(GenerationContext& cx, IsLocal is_local)
        : keys_(cx.function.binding_keys), tuple_lets(keys_), enum_holders(keys_),
          box_string_lets(keys_), struct_element_lets(keys_), tree_lets(keys_), cx_(cx),
          is_local_(std::move(is_local)), vector_lets_(keys_),
          map_lets_(keys_), map_params_(keys_), struct_lets_(keys_), top_names_(keys_),
          holder_params_(keys_), loop_vars_(keys_), pattern_names(keys_) {}

    // The key of the binding a name written in the body stands for.
    const std::string& key(const std::string& written) const { return keys_.key(written); }

    // A loop variable bound to the elements of a vector named on its own:
    // (vector, variable).
    std::vector<std::pair<const std::string*, const std::string*>> loop_aliases;
    // A name a `let` of a tuple taken apart binds to a String of a tuple
    // local named on its own: (tuple, name).
    std::vector<std::pair<const std::string*, const std::string*>> tuple_aliases;
    // The names a `let` gives a tuple literal of new Strings.
    BindingSet tuple_lets;
    // The names a `let` gives a value of the program's enum whose Strings
    // are its own, and the variables walking a new vector of such values.
    BindingSet enum_holders;
    // The names a `let` gives an Option or Result whose Strings are its own.
    BindingSet box_string_lets;
    // The struct locals whose `let` gives each vector field of Strings a
    // vector of new Strings: their release may free those Strings too.
    BindingSet struct_element_lets;
    // The names a `let` gives a tree of their own (makes_own_tree).
    BindingSet tree_lets;
    // A name a pattern binds where an Option or Result local named on its
    // own is matched: (local, name).
    std::vector<std::pair<const std::string*, const std::string*>> box_aliases;
    // A name a pattern binds where the `get` of a map local named on its
    // own is matched: (map, name).
    std::vector<std::pair<const std::string*, const std::string*>> map_aliases;

    void note(const std::string& name, Event event) {
        if (event == Event::FreshLet) any_fresh_let = true;
        events.emplace_back(&key(name), event);
    }

    // A parameter of the function surveyed: one a branch gives as the
    // function's value leaves with it.
    void note_param(const front::Param& param) {
        note(param.name, Event::OtherBinding);
        top_names_.insert(param.name);
        if (type_value_kind(cx_, param.ty).is(ValueKind::Map)) map_params_.insert(param.name);
    }

    // A parameter holding Strings in boxes (an Option or Result with a
    // String side, a tuple with a String element): a String read out of it
    // where a copy may be kept is noted as its Strings kept.
    void note_holder_param(const std::string& name) { holder_params_.insert(name); }

    // A parameter of the program's enum holding Strings (or enums, or
    // boxes of itself): matched without being bound whole, it keeps what
    // it holds to itself, and the names its patterns bind, or bind in turn
    // matching one of those, are its aliases (box_aliases).
    void note_enum_param(const std::string& name) { enum_roots_.emplace(key(name), &key(name)); }

    // A receiver or struct parameter judged as a struct local of its own
    // parts is (struct_stays): any read but those keeping no part of it is
    // noted as keeping it.
    void note_struct_param(const std::string& name) { struct_lets_.insert(name); }

    // The enum parameter (note_enum_param) or local (enum_holders) a value
    // matched stands for: the name itself or a name a pattern bound out of
    // it, typed by the record as such an enum.
    const std::string* matches_enum_root(const Expr& matched) const {
        const auto* ident = matched.get_if<Expr::Ident>();
        if (!ident) return nullptr;
        const auto found = enum_roots_.find(key(ident->name));
        if (found == enum_roots_.end()) return nullptr;
        const front::Type* type = recorded_type(cx_, matched);
        return type && is_releasing_enum(cx_, *type) ? found->second : nullptr;
    }

    // Whether a value of the program's enum, or a vector, standing in
    // `child` of `parent` is given to a local holding a function: a closure
    // does not copy what it keeps of it, and may give the vector back.
    bool lent_to_function_value(const Expr& parent, const front::Child& child) const {
        const auto* call = parent.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        if (child.slot != Slot::Argument || !callee || !is_local_(callee->name)) return false;
        const front::Type* type = recorded_type(cx_, *child.expr);
        return !type || is_releasing_enum(cx_, *type) || is_vector_type(type);
    }

    void run(const std::vector<Stmt>& body) {
        work_.reserve(64);
        for (const Stmt& stmt : body) {
            if (const auto* let = stmt.get_if<Stmt::Let>()) top_names_.insert(let->name);
        }
        // The function's value leaves with the function: after it no
        // assignment runs that could free it.
        stmts(body, body.empty() ? nullptr : &body.back());
        drain();
    }

    // A closure's body, whose value leaves with the call.
    void run_closure(const Expr& body) {
        if (const auto* block = body.get_if<Expr::Block>()) {
            stmts(block->stmts, block->stmts.empty() ? nullptr : &block->stmts.back());
        } else if (const auto* ident = body.get_if<Expr::Ident>()) {
            note(ident->name, Event::Returned);
        } else {
            read_or_queue(body, false, true);
        }
        drain();
    }

  private:
    GenerationContext& cx_;
    void drain() {
        while (!work_.empty()) {
            const Item item = work_.back();
            work_.pop_back();
            in_lambda_ = item.in_lambda;
            visit(*item.expr);
        }
    }

    struct Item {
        const Expr* expr;
        bool in_lambda;  // inside a closure, which may outlive the scope it reads
    };
    std::vector<Item> work_;
    bool in_lambda_ = false;
    IsLocal is_local_;
    BindingSet vector_lets_;  // names a `let` gives a new vector
    BindingSet map_lets_;     // names a `let` gives a new map
    BindingSet map_params_;   // parameters of a map type
    BindingSet struct_lets_;  // names a `let` gives a struct of new Strings
    std::unordered_set<const Expr*> staying_fields_;  // vector fields read keeping nothing
    std::unordered_set<const Expr*> leaving_names_;  // names a branch gives as the function's value
    std::unordered_set<const Expr*> handed_trees_;   // trees a match over `parse` hands over
    std::unordered_set<const Expr*> leaving_elements_;  // elements copied into the function's value
    std::unordered_set<const Expr*> copied_tails_;   // branch names copied into the function's value
    std::unordered_set<const Expr*> copied_storage_;  // branch names whose vector or map a `let` copies
    BindingSet top_names_;  // parameters and the locals of the function's block
    BindingSet holder_params_;  // parameters holding Strings in boxes
    // Enum parameters and the names patterns bind out of them: name -> parameter.
    std::unordered_map<std::string, const std::string*> enum_roots_;
    BindingSet loop_vars_;      // variables walking a vector named on its own
    bool lent_to_program_ = false;  // the value read is an argument of the program's own function

    bool fresh(const Expr& value) const {
        return makes_new_string(cx_, value, is_local_) || makes_new_vector(cx_, value, is_local_) ||
               copies_vector_block(cx_, value) || copies_map_tables(cx_, value) ||
               makes_new_payload_box(cx_, value, is_local_) || gives_own_map(cx_, value, is_local_) ||
               makes_struct_of_new_strings(cx_, value, is_local_) ||
               makes_new_tuple(cx_, value, is_local_) ||
               makes_enum_of_new_strings(cx_, value, is_local_) || copies_chosen_storage(value) ||
               makes_own_tree(cx_, value, is_local_);
    }

    // Whether `value` is an if, if-let, match or block giving a vector or
    // map, some of whose values another name reaches: a `let` binds a copy
    // of that vector's block or map's tables (owned_branch_storage_text).
    bool copies_chosen_storage(const Expr& value) const {
        std::vector<const Expr*> pending;
        if (value.is<Expr::Loop>() || !branch_values(value, pending)) return false;
        const front::Type* type = recorded_type(cx_, value);
        return (is_vector_type(type) || is_map_type(cx_, type)) && shares_vec_storage(cx_, value);
    }

    // The names among the values of such a value: each is copied into the
    // `let`'s local, so the read keeps nothing of the name's block or tables.
    void note_copied_storage(const Expr& value) {
        std::vector<const Expr*> pending;
        branch_values(value, pending);
        while (!pending.empty()) {
            const Expr* tail = pending.back();
            pending.pop_back();
            if (!tail || tail->is<Expr::Loop>() || branch_values(*tail, pending)) continue;
            if (copies_vector_block(cx_, *tail) || copies_map_tables(cx_, *tail)) {
                copied_storage_.insert(tail);
            }
        }
    }

    // Whether a struct local standing in `slot` of `parent` keeps its
    // Strings to itself: only a field holding a String or a scalar is read
    // (a String field is then judged where it stands). Anything else
    // (the whole value read, bound, passed, returned, a method called on it,
    // a field assigned) shares its Strings or changes them.
    bool struct_stays(const Expr& parent, Slot slot, const Expr& child) const {
        if (in_lambda_) return false;
        if (printed(parent, slot)) return true;
        if (lent_to_program(parent, child)) return true;
        // A field of it given a number, Bool, Char or function: no part a
        // release frees changes.
        if (const auto* assign = parent.get_if<Expr::FieldAssign>();
            assign && slot == Slot::Target && assign->object.get() == &child) {
            return holds_no_string(cx_, *assign->value);
        }
        if (slot != Slot::Object) return false;
        if (staying_fields_.count(&parent) != 0) return true;
        const auto* field = parent.get_if<Expr::Field>();
        const front::Type* type = field ? recorded_type(cx_, parent) : nullptr;
        return field && ((type && type->is<front::Type::String>()) || holds_no_string(cx_, parent));
    }

    // Whether `child`, the receiver or an argument (`s`, `&s` or `&mut s`)
    // of a call of the program's own function or method whose body the file
    // holds, is given to a parameter the callee lends (lends_struct_param).
    bool lent_to_program(const Expr& parent, const Expr& child, bool deep = false) const {
        std::string c_name;
        const std::vector<Expr>* args = nullptr;
        if (const auto* method = parent.get_if<Expr::MethodCall>()) {
            c_name = program_method_called(cx_, parent, is_local_);
            if (method->receiver.get() == &child)
                return lends_struct_param(cx_, c_name, true, 0, deep);
            args = &method->args;
        } else if (const auto* call = parent.get_if<Expr::Call>();
                   call && borrows_arguments(cx_, *call, is_local_)) {
            c_name = call->callee->as<Expr::Ident>().name;
            args = &call->args;
        }
        if (!args || c_name.empty()) return false;
        for (std::size_t i = 0; i < args->size(); ++i) {
            if (&(*args)[i] == &child) return lends_struct_param(cx_, c_name, false, i, deep);
        }
        return false;
    }

    // The struct local (or parameter judged as one) whose vector field of
    // Strings `expr` reads, if it does.
    const std::string* vector_field_holder(const Expr& expr) const {
        const auto* field = expr.get_if<Expr::Field>();
        const auto* ident = field ? field->object->get_if<Expr::Ident>() : nullptr;
        if (!ident || struct_lets_.count(ident->name) == 0) return nullptr;
        const front::Type* type = recorded_type(cx_, expr);
        return type && is_vector_of_strings(*type) ? &ident->name : nullptr;
    }

    // The struct local named by `expr`, on its own or as `&`, `&mut` or `*`
    // of it.
    const std::string* struct_local_named(const Expr& expr) const {
        const Expr* named = &expr;
        if (const auto* unary = expr.get_if<Expr::Unary>();
            unary && (unary->op == UnaryOp::Ref || unary->op == UnaryOp::RefMut ||
                      unary->op == UnaryOp::Deref)) {
            named = unary->operand.get();
        }
        const auto* ident = named->get_if<Expr::Ident>();
        return ident && struct_lets_.count(ident->name) != 0 ? &ident->name : nullptr;
    }

    // A struct local of its own parts, or a parameter judged as one
    // (note_struct_param), named on its own.
    bool is_struct_local(const Expr& expr) const {
        const auto* ident = expr.get_if<Expr::Ident>();
        return ident && struct_lets_.count(ident->name) != 0;
    }

    // Whether a value read out of a holder may be one of the Strings it
    // holds: the checker's record shows a String, or shows nothing.
    bool may_hold_string(const Expr& value) {
        const front::Type* type = recorded_type(cx_, value);
        return !type || type->is<front::Type::String>();
    }

    // Whether `value` may be a String or a value of the program's enum
    // holding Strings: what an Option or Result holder may own in its box.
    bool may_hold_owned_payload(const Expr& value) {
        const front::Type* type = recorded_type(cx_, value);
        return may_hold_string(value) || (type && is_releasing_enum(cx_, *type));
    }

    // A String field of a struct local read where a copy of it may be kept.
    void note_struct_field(const Expr& expr, bool retaining) {
        const auto* field = expr.get_if<Expr::Field>();
        if (!field || !retaining || holds_no_string(cx_, expr)) return;
        const auto* ident = field->object->get_if<Expr::Ident>();
        if (ident && struct_lets_.count(ident->name) != 0) note(ident->name, Event::Retained);
    }

    // A map local named on its own.
    bool is_map_local(const Expr& expr) const {
        const auto* ident = expr.get_if<Expr::Ident>();
        return ident && map_lets_.count(ident->name) != 0;
    }

    // Whether a map local standing in `slot` of `parent` keeps its tables to
    // itself: the receiver of a method that reads or changes it in place
    // (the Option `get` gives points into the map's value box, and is
    // judged where it stands), walked by `for`, or returned (the function
    // hands a map only it holds over to its caller), or pushed onto a
    // vector (which stores a copy of its tables and boxes). Anything else
    // (passed to a function, which does not copy a map it keeps; bound to
    // another name; captured) shares the tables.
    bool map_stays(const Expr& parent, Slot slot, const Expr& child) const {
        if (in_lambda_) return false;
        if (slot == Slot::Iter) return true;
        // Returned, it is handed over (or copied) for the caller.
        if (slot == Slot::Returned) return is_map_local(child);
        const auto* method = parent.get_if<Expr::MethodCall>();
        const sema::Builtin* stores = method ? storing_row(cx_, *method) : nullptr;
        if (slot == Slot::Argument && stores && stores->receiver == sema::BuiltinReceiver::Vec &&
            &method->args.back() == &child) {
            return is_map_local(child);
        }
        return slot == Slot::Receiver && method &&
               sema::find_builtin(sema::BuiltinReceiver::Map, method->method) != nullptr;
    }

    // The local named on its own whose value `expr` hands out in an Option
    // pointing into it or holding a copy of it, if it is one: a map's `get`,
    // a vector's `first` or `last`.
    const Expr* map_got(const Expr& expr) const {
        const auto* method = expr.get_if<Expr::MethodCall>();
        const auto* ident = method ? method->receiver->get_if<Expr::Ident>() : nullptr;
        if (!ident || !lends_element(builtin_method_row(cx_, *method))) return nullptr;
        const bool got = map_lets_.count(ident->name) != 0 || vector_lets_.count(ident->name) != 0;
        return got ? method->receiver.get() : nullptr;
    }

    // A `get` of a map local, whose Option points into the map's value box:
    // read anywhere but where only its payload is copied out, it may outlive
    // the map.
    void note_map_get(const Expr& got, bool payload_only) {
        if (payload_only) return;
        const auto* method = got.get_if<Expr::MethodCall>();
        if (!method) return;
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        if (!ident) return;
        if (!lends_element(builtin_method_row(cx_, *method))) return;
        if (map_lets_.count(ident->name) != 0) note(ident->name, Event::Retained);
        // A vector's end read whole shares the element's Strings.
        if (vector_lets_.count(ident->name) != 0) note(ident->name, Event::ElementsShared);
    }

    // The statements of a body; the value of `leaving`, an expression
    // statement, is not kept.
    void stmts(const std::vector<Stmt>& list, const Stmt* leaving = nullptr) {
        for (const Stmt& stmt : list) {
            if (const auto* let = stmt.get_if<Stmt::Let>()) {
                note(let->name, fresh(let->value) ? Event::FreshLet : Event::StaleLet);
                if (!gives_own_elements(let->value) && !gives_own_field_elements(let->value))
                    note(let->name, Event::ElementsShared);
                // Inner maps are owned like inner vectors; `Vec.new()` shows
                // its element type through the declared one only.
                if (let->ty && holds_maps(cx_, *let->ty)) note(let->name, Event::HoldsStrings);
                if (const front::Type* type = recorded_type(cx_, let->value)) {
                    const auto element = sema::vector_element(*type);
                    // Inner vectors are owned like Strings, known by the `let` alone,
                    // and so are the boxes of tuples.
                    if (element &&
                        (is_string_type(&*element) || is_vector_type(&*element) ||
                         is_map_type(cx_, &*element) ||
                         (element->is<front::Type::Tuple>() && tuple_box_mask(*element) != 0))) {
                        note(let->name, Event::HoldsStrings);
                    }
                }
                // `Vec.new()` has no element type yet, and no recorded type.
                if (makes_new_vector(cx_, let->value, is_local_)) vector_lets_.insert(let->name);
                if (!in_lambda_ && copies_chosen_storage(let->value)) {
                    note_copied_storage(let->value);
                    if (is_map_type(cx_, recorded_type(cx_, let->value))) map_lets_.insert(let->name);
                }
                if (gives_own_map(cx_, let->value, is_local_) ||
                    copies_map_tables(cx_, let->value)) {
                    map_lets_.insert(let->name);
                    // What its values hold is judged as a vector's elements
                    // are; only String values are ever freed with it, and
                    // only those a new map was given here, a copy of a map
                    // name took or a call of the program's own function
                    // gave (which gives its caller the Strings too).
                    if (gives_own_map(cx_, let->value, is_local_) ||
                        copies_map_tables(cx_, let->value)) {
                        note(let->name, Event::HoldsStrings);
                    }
                }
                if (makes_struct_of_new_strings(cx_, let->value, is_local_)) {
                    struct_lets_.insert(let->name);
                    if (gives_own_field_elements(let->value)) struct_element_lets.insert(let->name);
                }
                // A value of the program's enum whose Strings are its own is
                // judged as an enum parameter is: by its reads and those of
                // the names its patterns bind.
                if (const front::Type* type = recorded_type(cx_, let->value);
                    type && is_releasing_enum(cx_, *type) &&
                    makes_enum_of_new_strings(cx_, let->value, is_local_)) {
                    enum_roots_.emplace(key(let->name), &key(let->name));
                    enum_holders.insert(let->name);
                }
                if (makes_own_tree(cx_, let->value, is_local_)) tree_lets.insert(let->name);
                if (makes_tuple_of_new_strings(cx_, let->value, is_local_) ||
                    (makes_new_tuple(cx_, let->value, is_local_) &&
                     gives_own_tuple_strings(cx_, let->value, is_local_))) {
                    tuple_lets.insert(let->name);
                }
                const front::Type* declared =
                    let->ty && !let->ty->is<front::Type::Unknown>() ? &*let->ty : nullptr;
                if (const front::Type* type = declared ? declared : recorded_type(cx_, let->value);
                    type && payload_owned_sides(cx_, *type).any() &&
                    gives_own_payload_strings(cx_, let->value, is_local_)) {
                    box_string_lets.insert(let->name);
                }
            } else if (const auto* tuple = stmt.get_if<Stmt::LetTuple>()) {
                bind_tuple(*tuple);
            }
            front::for_each_child(stmt, [&](const front::Child& child) {
                // A returned value leaves; it is not kept beside the local.
                const bool leaves = child.slot == Slot::Returned
                                        ? !in_lambda_
                                        : child.slot == Slot::Statement && &stmt == leaving;
                // A vector returned or dropped takes its elements with it.
                const bool elements_stay = leaves || child.slot == Slot::Statement;
                // A tuple taken apart by a `let` has its elements copied out
                // of its boxes.
                const bool taken_apart = stmt.is<Stmt::LetTuple>() && child.expr->is<Expr::Ident>();
                if (const auto* ident = child.expr->get_if<Expr::Ident>(); ident && leaves) {
                    note(ident->name, Event::Returned);
                }
                if (leaves) note_leaving_tails(*child.expr);
                note_map_get(*child.expr, false);
                // A String of a tuple that leaves the function is not copied.
                if (leaves) {
                    note_tuple_field(*child.expr, true, true);
                    note_box_unwrap(*child.expr, true, true);
                }
                // A `let` of a vector name binds a copy of its block, of a
                // map name a copy of its tables.
                const bool copied = stmt.is<Stmt::Let>() && !in_lambda_ &&
                                    copies_vector_block(cx_, *child.expr);
                const bool map_copied = stmt.is<Stmt::Let>() && !in_lambda_ &&
                                        copies_map_tables(cx_, *child.expr);
                // The copy of a map of Strings takes copies of them.
                read_or_queue(*child.expr, !leaves && !taken_apart && !copied,
                              elements_stay || map_copied,
                              taken_apart || map_copied || (leaves && is_map_local(*child.expr)));
            });
        }
    }

    // The names a `let` binds by taking a tuple apart. Taken from a tuple
    // literal, a name whose element is a new String owns it as a `let` of
    // that String would; taken from a tuple local, a name of a String
    // stands for the tuple's String.
    void bind_tuple(const Stmt::LetTuple& let) {
        const auto* literal = let.value.get_if<Expr::Tuple>();
        if (literal && literal->elements.size() != let.names.size()) literal = nullptr;
        // A call of the program's function gives its caller Strings of its own.
        const bool call = let.value.is<Expr::Call>() && makes_new_tuple(cx_, let.value, is_local_);
        const auto* source = let.value.get_if<Expr::Ident>();
        const front::Type* type = recorded_type(cx_, let.value);
        const auto* elements = type ? type->get_if<front::Type::Tuple>() : nullptr;
        for (std::size_t i = 0; i < let.names.size(); ++i) {
            const std::string& name = let.names[i];
            const bool string = elements && i < elements->elements.size() &&
                                elements->elements[i].is<front::Type::String>();
            if (string &&
                ((literal && makes_new_string(cx_, literal->elements[i], is_local_)) || call)) {
                note(name, Event::FreshLet);
                continue;
            }
            note(name, Event::OtherBinding);
            if (string && source) tuple_aliases.emplace_back(&key(source->name), &key(name));
        }
    }

    // The String of an Option or Result local read out by `unwrap` and the
    // like where a copy of it may be kept.
    // A parameter's String that leaves as the function's value is copied by
    // the return.
    void note_box_unwrap(const Expr& expr, bool kept, bool leaving = false) {
        const auto* method = expr.get_if<Expr::MethodCall>();
        if (!method || !(kept || in_lambda_)) return;
        // A value of a map local copied out of the Option `get` gives.
        const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::Option, method->method);
        if (const Expr* map = map_got(*method->receiver);
            map && row && row->gives == sema::BuiltinGives::Part) {
            note(map->as<Expr::Ident>().name, Event::ElementsShared);
        }
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        if (ident && (box_string_lets.count(ident->name) != 0 ||
                      (holder_params_.count(ident->name) != 0 && !leaving &&
                       may_hold_owned_payload(expr)))) {
            note(ident->name, Event::StringsKept);
        }
    }

    // Whether a value standing in `slot` of `parent` is printed, which
    // only reads it.
    bool printed(const Expr& parent, Slot slot) const {
        const auto* call = parent.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        return slot == Slot::Argument && callee && !is_local_(callee->name) &&
               is_print_call(cx_, callee->name);
    }

    // A vector field of a value only read there (measured, searched,
    // joined, indexed), changed in place by a method keeping no part of the
    // block, walked by `for` (which walks a field of a variable where it
    // lives), or given to a call that only looks at it: the read keeps no
    // part of the block, so a struct local of its own parts keeps it to
    // itself (struct_stays). The struct's release frees the block alone,
    // never the elements, which stay with their holders.
    void note_vector_field_read(const Expr& expr) {
        const auto stays = [this](const Expr* object) {
            if (object && object->is<Expr::Field>() && is_vector_type(recorded_type(cx_, *object)))
                staying_fields_.insert(object);
        };
        if (const auto* method = expr.get_if<Expr::MethodCall>()) {
            if (leaves_vector_block(method->method)) stays(method->receiver.get());
        } else if (const auto* index = expr.get_if<Expr::Index>()) {
            stays(index->object.get());
        } else if (const auto* assign = expr.get_if<Expr::IndexAssign>()) {
            // An element written in place of a String or a value holding
            // nothing to free keeps the block where it is; a String not
            // made for it shares the vector's elements (elements_stay).
            const front::Type* value = recorded_type(cx_, *assign->value);
            if ((value && value->is<front::Type::String>()) ||
                holds_no_string(cx_, *assign->value)) {
                stays(assign->object.get());
            }
        } else if (const auto* loop = expr.get_if<Expr::For>()) {
            stays(loop->iter.get());
        } else if (const auto* call = expr.get_if<Expr::Call>(); call && only_looks(expr)) {
            for (const Expr& arg : call->args) stays(&arg);
        }
    }

    // Whether an Option or Result local standing in `slot` of `parent`
    // keeps its Strings to itself: matched (the names its patterns bind are
    // judged by their own reads) without binding it whole, tested, read by
    // `unwrap`, `expect` or `unwrap_or` (judged where that stands),
    // compared, or printed.
    bool box_strings_stay(const Expr& parent, Slot slot) const {
        if (in_lambda_) return false;
        switch (slot) {
            case Slot::Matched:
                return !binds_whole_value(cx_, parent);
            case Slot::Left:
            case Slot::Right:
                return true;
            case Slot::Receiver: {
                const auto* method = parent.get_if<Expr::MethodCall>();
                return method && reads_payload(recorded_method_row(cx_, *method));
            }
            case Slot::Argument:
                return printed(parent, slot) || lent_whole(parent, slot);
            default:
                return false;
        }
    }

    // Whether a holder standing in `slot` of `parent` is lent whole to one
    // of the program's functions, which copies on entry, with their
    // Strings, an Option, Result or tuple parameter it may keep, or whose
    // Strings it may keep. An async function runs after the call has
    // returned, and a parameter taken by reference is not copied.
    // An argument of a call of the program's own function that runs its
    // body while it is called (not an async one).
    const Expr::Call* argument_of_program_call(const Expr& parent, Slot slot) const {
        if (in_lambda_ || slot != Slot::Argument) return nullptr;
        const auto* call = parent.get_if<Expr::Call>();
        if (!call || !borrows_arguments(cx_, *call, is_local_)) return nullptr;
        const auto& callee = call->callee->as<Expr::Ident>().name;
        if (const std::optional<bool> future = recorded_future(cx_, parent);
            future ? *future : c_is_future(c_text_or_empty(fn_c_return_type_get(cx_, callee)))) {
            return nullptr;
        }
        return call;
    }

    // A map local of values held as they are (numbers, Bool, Char), given
    // by value, `&` or `&mut` to the program's own function: its tables stay
    // its own. The function copies a map it keeps (every new holder of a
    // map name, and a returned parameter, takes a copy), a map it puts in
    // place through `&mut` is a copy of its own, and with no value boxes
    // nothing it reads points into the map.
    bool lends_map(const Expr& parent, Slot slot, const Expr& child) const {
        if (!argument_of_program_call(parent, slot)) return false;
        const Expr* named = &child;
        if (const auto* unary = child.get_if<Expr::Unary>();
            unary && (unary->op == UnaryOp::Ref || unary->op == UnaryOp::RefMut)) {
            named = unary->operand.get();
        }
        if (!is_map_local(*named)) return false;
        const front::Type* type = recorded_type(cx_, *named);
        const auto value = type ? map_value_type(sema::without_refs(*type)) : std::nullopt;
        return value && !map_value_is_boxed(std::string(c_type_name(cx_, *value)));
    }

    bool lent_whole(const Expr& parent, Slot slot) const {
        const Expr::Call* call = argument_of_program_call(parent, slot);
        if (!call) return false;
        const std::vector<front::Type>* params =
            fn_params_find(cx_, call->callee->as<Expr::Ident>().name);
        return params && params->size() == call->args.size() &&
               std::none_of(params->begin(), params->end(), [](const front::Type& type) {
                   return type.is<front::Type::Ref>() || type.is<front::Type::Ptr>();
               });
    }

    // The names the patterns of a match, if-let or while-let bind where it
    // matches an Option or Result local of its own Strings.
    void note_box_aliases(const Expr& expr) {
        auto alias = [&](const Expr& matched, const Pattern& pattern) {
            if (const Expr* map = map_got(matched)) {
                for_each_bound_name(pattern, [&](const std::string& name) {
                    map_aliases.emplace_back(&key(map->as<Expr::Ident>().name), &key(name));
                });
                return;
            }
            const auto* ident = matched.get_if<Expr::Ident>();
            if (!ident) return;
            // A name bound out of an enum parameter, at any depth, is its
            // parameter's alias.
            if (const std::string* root = matches_enum_root(matched)) {
                for_each_bound_name(pattern, [&](const std::string& name) {
                    box_aliases.emplace_back(root, &key(name));
                    enum_roots_.emplace(key(name), root);
                });
                return;
            }
            if (box_string_lets.count(ident->name) == 0 &&
                holder_params_.count(ident->name) == 0) {
                return;
            }
            // A value of the program's enum bound out of the holder's box
            // stands for the holder in turn: a name bound out of it is the
            // holder's alias too.
            for_each_bound_name(pattern, [&](const std::string& name) {
                box_aliases.emplace_back(&key(ident->name), &key(name));
                enum_roots_.emplace(key(name), &key(ident->name));
            });
        };
        auto links = [&](const std::vector<front::ElseIfBranch>& else_ifs) {
            for (const front::ElseIfBranch& link : else_ifs) alias(link.cond, link.pattern);
        };
        if (const auto* match = expr.get_if<Expr::Match>()) {
            for (const front::MatchArm& arm : match->arms) alias(*match->scrutinee, arm.pattern);
        } else if (const auto* iflet = expr.get_if<Expr::IfLet>()) {
            alias(*iflet->value, iflet->pattern);
            links(iflet->else_ifs);
        } else if (const auto* branch = expr.get_if<Expr::If>()) {
            links(branch->else_ifs);
        } else if (const auto* whilelet = expr.get_if<Expr::WhileLet>()) {
            alias(*whilelet->value, whilelet->pattern);
        }
    }

    // A String of a tuple local read where a copy of it may be kept.
    // An element of a vector, or a loop variable walking one, whose String
    // is read so shares the vector's.
    void note_tuple_field(const Expr& expr, bool kept, bool leaving = false) {
        const auto* field = expr.get_if<Expr::Field>();
        if (!field || !(kept || in_lambda_)) return;
        if (const auto* index = field->object->get_if<Expr::Index>()) {
            const auto* vector = index->object->get_if<Expr::Ident>();
            if (vector && may_hold_string(expr)) note(vector->name, Event::ElementsShared);
        }
        const auto* ident = field->object->get_if<Expr::Ident>();
        if (ident && loop_vars_.count(ident->name) != 0 && may_hold_string(expr)) {
            note(ident->name, Event::StringsKept);
        }
        if (ident && (tuple_lets.count(ident->name) != 0 ||
                      (holder_params_.count(ident->name) != 0 && !leaving &&
                       may_hold_string(expr)))) {
            note(ident->name, Event::StringsKept);
        }
    }

    // The names an if, if-let, match or block that leaves the function
    // gives as its value, at any depth: each leaves as a name returned on
    // its own does. Only parameters and the locals of the function's own
    // block count: one declared in a branch ends with it, before the value
    // of a branch written as an expression is copied out.
    //
    // A String name given as the payload of a Some, Ok or Err, or as an
    // element of a tuple literal, that the function gives as its value (on
    // its own or as such a branch value) leaves too: the return copies a
    // String it did not make for the return into the holder it gives, so
    // the name is not kept and needs no copy of its own on entry.
    void note_leaving_tails(const Expr& value) {
        note_leaving_elements(value);
        std::vector<const Expr*> pending;
        if (!branch_values(value, pending)) {
            note_leaving_holder(value);
            return note_leaving_fields(value);
        }
        while (!pending.empty()) {
            const Expr* tail = pending.back();
            pending.pop_back();
            if (!tail || branch_values(*tail, pending)) continue;
            const auto* ident = tail->get_if<Expr::Ident>();
            if (ident && top_names_.count(ident->name) != 0) leaving_names_.insert(tail);
            note_leaving_holder(*tail);
            note_leaving_fields(*tail);
        }
        note_copied_tails(value);
    }

    // `Some(..)`, `Ok(..)` or `Err(..)` of the runtime's Option or Result,
    // not a local or a function of the program of that name; else null.
    const Expr::Call* runtime_variant_call(const Expr& value) const {
        const auto* call = value.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        if (!callee || (callee->name != "Some" && callee->name != "Ok" && callee->name != "Err") ||
            is_local_(callee->name) || fn_params_find(cx_, callee->name) != nullptr) {
            return nullptr;
        }
        return call;
    }

    // The String elements of vectors that a value leaving the function
    // gives, on their own or as the payload of a Some, Ok or Err it makes:
    // the return copies a String it did not make into what it gives, so
    // the read keeps nothing of the vector's.
    void note_leaving_elements(const Expr& value) {
        std::vector<const Expr*> pending;
        if (!branch_values(value, pending)) pending.push_back(&value);
        while (!pending.empty()) {
            const Expr* tail = pending.back();
            pending.pop_back();
            if (!tail || branch_values(*tail, pending)) continue;
            if (const auto* call = runtime_variant_call(*tail); call && call->args.size() == 1) {
                tail = &call->args.front();
            }
            if (tail->is<Expr::Index>() && is_string_type(recorded_type(cx_, *tail))) {
                leaving_elements_.insert(tail);
            }
        }
    }

    void note_leaving_holder(const Expr& value) {
        const std::vector<Expr>* parts = nullptr;
        if (const auto* tuple = value.get_if<Expr::Tuple>()) {
            parts = &tuple->elements;
        } else if (const auto* call = runtime_variant_call(value)) {
            parts = &call->args;
            // The payload of a Some, Ok or Err given as a variant of the
            // program's enum (`Err(Error.Missing(name))`): the return copies
            // what such a value not made of new Strings holds, so a String
            // name given to the variant leaves as well.
            if (call->args.size() == 1) note_leaving_variant_strings(call->args.front());
        }
        if (!parts) return;
        note_leaving_string_names(*parts);
    }

    void note_leaving_string_names(const std::vector<Expr>& parts) {
        for (const Expr& part : parts) {
            const auto* ident = part.get_if<Expr::Ident>();
            if (ident && top_names_.count(ident->name) != 0 &&
                is_string_type(recorded_type(cx_, part))) {
                leaving_names_.insert(&part);
            }
        }
    }

    void note_leaving_variant_strings(const Expr& payload) {
        const std::optional<front::Type> returned = current_return_type_get(cx_);
        if (returned && payload_owned_sides(cx_, *returned).any()) note_variant_strings(payload);
    }

    // The String names given to the variant `payload` of the program's
    // enum, and to the variants given to it in turn, as leaving: the copy
    // the return makes holds copies of them all.
    void note_variant_strings(const Expr& payload) {
        const front::Type* type = recorded_type(cx_, payload);
        if (!type || !is_releasing_enum(cx_, *type)) return;
        const std::vector<Expr>* args = nullptr;
        // `Error::Missing(name)` or `Error.Missing(name)`.
        if (const auto* call = payload.get_if<Expr::Call>();
            call && !call->callee->is<Expr::Ident>()) {
            args = &call->args;
        } else if (const auto* method = payload.get_if<Expr::MethodCall>();
                   method && method->receiver->is<Expr::Ident>() &&
                   !is_local_(method->receiver->as<Expr::Ident>().name)) {
            args = &method->args;
        }
        if (!args) return;
        note_leaving_string_names(*args);
        for (const Expr& arg : *args) note_variant_strings(arg);
    }

    // The String, enum and struct fields of a struct literal the function
    // gives as its value: the function copies each one it did not make for
    // its caller, so a parameter or a local of the function's own block
    // named there leaves as a name returned on its own does.
    void note_leaving_fields(const Expr& value) {
        const auto* literal = value.get_if<Expr::StructLit>();
        if (!literal || !gives_struct_strings) return;
        for (const auto& [name, field] : literal->fields) {
            const auto* ident = field.get_if<Expr::Ident>();
            const front::Type* type = recorded_type(cx_, field);
            if (ident && top_names_.count(ident->name) != 0 &&
                (is_string_type(type) || (type && is_releasing_enum(cx_, *type)) ||
                 (type && !struct_released_fields(cx_, *type).empty()))) {
                leaving_names_.insert(&field);
            }
        }
    }

    // The Strings an if, if-let, match or block that leaves the function
    // gives from names of its own branches, or through a reference: each
    // branch copies the one it gives into the function's result while the
    // name still holds it, so the read keeps nothing. The breaks of a
    // `loop` leave their scope before the loop's value is copied, and are
    // not followed.
    void note_copied_tails(const Expr& value) {
        std::vector<const Expr*> pending;
        if (value.is<Expr::Loop>() || !branch_values(value, pending)) return;
        while (!pending.empty()) {
            const Expr* tail = pending.back();
            pending.pop_back();
            if (!tail || tail->is<Expr::Loop>() || branch_values(*tail, pending)) continue;
            // `*name` gives the String the name refers to, copied as well.
            const auto* unary = tail->get_if<Expr::Unary>();
            if (unary && unary->op == UnaryOp::Deref && unary->operand->is<Expr::Ident>() &&
                is_string_type(recorded_type(cx_, *tail))) {
                copied_tails_.insert(unary->operand.get());
                continue;
            }
            const auto* ident = tail->get_if<Expr::Ident>();
            if (ident && top_names_.count(ident->name) == 0 && is_string_value(cx_, *tail)) {
                copied_tails_.insert(tail);
            }
        }
    }

    void bind_pattern(const Pattern& pattern) {
        for_each_bound_name(pattern, [&](const std::string& name) {
            note(name, Event::OtherBinding);
            pattern_names.insert(name);
        });
    }

  public:
    // The names patterns and `for` loops bind.
    BindingSet pattern_names;

  private:
    // Whether a read of a name standing in `slot` of `parent` may keep a
    // copy: operators copy or compare their operands; a call that only
    // looks (printing, measuring, a String method that makes a new text)
    // reads its receiver and arguments; the program's own functions and
    // methods borrow their arguments; indexing and slicing read the text; a
    // value returned from the function leaves with it. Inside a closure
    // every read may be kept, as the closure may be called after the scope
    // has ended.
    bool retains(const Expr& parent, Slot slot, bool looks) const {
        if (in_lambda_) return true;
        switch (slot) {
            case Slot::Left:
            case Slot::Right:
                return false;
            case Slot::Argument:
                return !looks && program_method_called(cx_, parent, is_local_).empty();
            case Slot::Receiver:
                return !looks && !changes_vector_in_place(parent);
            case Slot::Iter:    // the loop reads the elements through the holder
            case Slot::Target:  // a store into the holder's own storage
                return false;
            case Slot::Object:
                // A String's own fields (its length, its bytes' address) hold
                // no String.
                // A tuple's element read is copied out of its box.
                if (const auto* field = parent.get_if<Expr::Field>()) {
                    const front::Type* object = recorded_type(cx_, *field->object);
                    return !is_string_type(object) && !(object && object->is<front::Type::Tuple>());
                }
                return false;
            default:
                return true;
        }
    }

    // Whether a JSON tree `arg` names may be kept by the call `parent` gives
    // it to: any call but a builtin's, whose runtime function only reads it,
    // and one of the program's own functions (not an async one, which runs
    // after the call) taking the tree by value, which counts itself a holder
    // on entry where it may keep it (see emit_param_copies).
    bool keeps_tree(const Expr& parent, const Expr& arg) const {
        const Expr* name = &arg;
        if (const auto* unary = arg.get_if<Expr::Unary>();
            unary && (unary->op == UnaryOp::Ref || unary->op == UnaryOp::Deref)) {
            name = unary->operand.get();
        }
        if (!name->is<Expr::Ident>() || !is_json_tree(cx_, recorded_type(cx_, *name))) return false;
        const auto* call = parent.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        if (name == &arg && callee && borrows_arguments(cx_, *call, is_local_) &&
            !fn_is_async(cx_, callee->name)) {
            const auto* params = fn_params_find(cx_, callee->name);
            for (std::size_t i = 0; i < call->args.size(); ++i) {
                if (&call->args[i] == &arg) {
                    return i >= params->size() || !takes_tree_by_value(cx_, (*params)[i]);
                }
            }
        }
        const sema::Builtin* row = callee ? called_builtin(cx_, callee->name, is_local_) : nullptr;
        return !row || !builtin_keeps_no_argument(*row);
    }

    // Whether `arg` is the key given to a map's method: the map keeps a
    // copy of a key's text, not the String.
    bool is_map_key(const Expr& parent, const Expr& arg) const {
        const auto* method = parent.get_if<Expr::MethodCall>();
        // The methods whose first parameter is the map's key.
        const sema::Builtin* row =
            method ? sema::find_builtin(sema::BuiltinReceiver::Map, method->method) : nullptr;
        const auto* key = row && !row->params.empty()
                              ? row->params.front().get_if<front::Type::Generic>()
                              : nullptr;
        if (in_lambda_ || !method || method->args.empty() || &method->args.front() != &arg ||
            !key || key->name != "K") {
            return false;
        }
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        if (ident && (map_lets_.count(ident->name) != 0 || map_params_.count(ident->name) != 0)) {
            return true;
        }
        const front::Type* type = recorded_type(cx_, *method->receiver);
        return type && type_value_kind(cx_, *type).is(ValueKind::Map);
    }

    // Whether a vector name standing in `slot` of `parent` is copied into
    // the holder that takes it there: the value of an assignment (to a
    // local, a field or an element), a field of a struct literal, an
    // element of a vector literal, and what a vector's `push` or `insert`
    // puts in each get a block of their own (see vec_copy.cpp).
    bool copied_into_holder(const Expr& parent, Slot slot, const Expr& value) const {
        if (in_lambda_ || !copies_vector_block(cx_, value)) return false;
        switch (slot) {
            case Slot::Value:
                return parent.is<Expr::Assign>() || parent.is<Expr::FieldAssign>() ||
                       parent.is<Expr::IndexAssign>();
            case Slot::FieldValue:
                return parent.is<Expr::StructLit>();
            case Slot::Argument: {
                if (const auto* method = parent.get_if<Expr::MethodCall>()) {
                    const sema::Builtin* stores = storing_row(cx_, *method);
                    return stores && stores->receiver == sema::BuiltinReceiver::Vec &&
                           &method->args.back() == &value;
                }
                const auto* call = parent.get_if<Expr::Call>();
                const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
                return callee && callee->name == "vec" && call->type_args.empty() &&
                       !is_local_(callee->name);
            }
            default:
                return false;
        }
    }

    bool changes_vector_in_place(const Expr& parent) const {
        const auto* method = parent.get_if<Expr::MethodCall>();
        if (!method) return false;
        // A map's methods read or change its tables in place.
        if (const front::Type* receiver = recorded_type(cx_, *method->receiver);
            receiver && type_value_kind(cx_, *receiver).is(ValueKind::Map) &&
            sema::find_builtin(sema::BuiltinReceiver::Map, method->method) != nullptr) {
            return true;
        }
        if (!leaves_vector_block(method->method)) return false;
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        return (ident && vector_lets_.count(ident->name) != 0) ||
               is_vector_type(recorded_type(cx_, *method->receiver));
    }

    bool only_looks(const Expr& parent) const {
        if (const auto* method = parent.get_if<Expr::MethodCall>()) {
            // A builtin module's runtime function copies what it keeps.
            if (const sema::Builtin* row = called_module_builtin(cx_, parent, is_local_)) {
                return builtin_keeps_no_argument(*row);
            }
            if (!type_function_called(parent, is_local_).empty()) return true;
            return only_looks_at(method->method) && is_string_value(cx_, *method->receiver);
        }
        const auto* call = parent.get_if<Expr::Call>();
        if (!call) return false;
        // An async function runs its body after the call has returned.
        if (borrows_arguments(cx_, *call, is_local_)) {
            const auto& callee = call->callee->as<Expr::Ident>().name;
            if (const std::optional<bool> future = recorded_future(cx_, parent)) return !*future;
            return !c_is_future(c_text_or_empty(fn_c_return_type_get(cx_, callee)));
        }
        // A C function of an extern block, and the builtins below, use
        // their arguments only while they run.
        const auto* callee = call->callee->get_if<Expr::Ident>();
        if (!callee) return false;
        // A local holding a function holds a closure or one of the
        // program's functions, and both borrow their arguments.
        if (is_local_(callee->name)) return true;
        // A builtin's runtime function copies what it keeps of its
        // arguments (a bound parameter, a path, a text to digest).
        const sema::Builtin* row = called_builtin(cx_, callee->name, is_local_);
        if (row && builtin_keeps_no_argument(*row)) return true;
        return extern_fn_contains(cx_, callee->name) || builtin_only_reads(row) ||
               is_print_call(cx_, callee->name);
    }

    // A name read where `retaining` says a copy may be kept is noted at
    // once, a literal reads nothing, anything else waits in the work list.
    // The facts do not depend on the order of the events.
    // `elements_stay`: a vector read there keeps its elements to itself.
    // `map_stays`: a map read there keeps its tables to itself, or a struct
    // of Strings its Strings.
    void read_or_queue(const Expr& expr, bool retaining, bool elements_stay,
                       bool map_stays = false, bool box_stays = false, bool lent = false) {
        if (expr.is<Expr::Literal>()) return;
        // `&name` and `*name` read the name where they stand: a function
        // given `&s` borrows it as it borrows `s`, and copies on entry what
        // it keeps.
        if (const auto* unary = expr.get_if<Expr::Unary>();
            unary && !in_lambda_ &&
            (unary->op == UnaryOp::Ref || unary->op == UnaryOp::Deref ||
             (unary->op == UnaryOp::RefMut && map_stays &&
              (is_map_local(*unary->operand) || is_struct_local(*unary->operand)))) &&
            unary->operand->is<Expr::Ident>()) {
            return read_or_queue(*unary->operand, retaining, elements_stay, map_stays);
        }
        // A vector lent by `&mut name` where no copy is kept (to the
        // program's own function) stays its holder's: the callee copies the
        // block where it keeps it, and a block it puts in its place is one
        // of its own; the elements may be shared with that block.
        if (const auto* unary = expr.get_if<Expr::Unary>();
            unary && !in_lambda_ && !retaining && lent_to_program_ &&
            unary->op == UnaryOp::RefMut && unary->operand->is<Expr::Ident>() &&
            is_vector_type(recorded_type(cx_, *unary->operand))) {
            return read_or_queue(*unary->operand, false, false);
        }
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (!in_lambda_ && leaving_names_.count(&expr) != 0) {
                note(ident->name, Event::Returned);
                retaining = false;
                elements_stay = true;
                // A struct of its own parts leaves as a copy of them.
                map_stays = is_map_local(expr) || struct_lets_.count(ident->name) != 0;
            }
            if (!in_lambda_ && copied_tails_.count(&expr) != 0) retaining = false;
            if (!in_lambda_ && handed_trees_.count(&expr) != 0) retaining = false;
            // A vector's block or a map's tables copied by a `let` choosing
            // it; a map's copy takes copies of its Strings.
            if (!in_lambda_ && copied_storage_.count(&expr) != 0) {
                retaining = false;
                if (is_map_type(cx_, recorded_type(cx_, expr))) map_stays = elements_stay = true;
            }
            // Maps and structs of Strings are kept by any read but the few
            // their own rules allow.
            const bool map = map_lets_.count(ident->name) != 0;
            const bool strings = struct_lets_.count(ident->name) != 0;
            if (map || strings ? !map_stays : retaining) {
                note(ident->name, Event::Retained);
                if (may_hold_string(expr)) note(ident->name, Event::TextRetained);
                if (const front::Type* type = recorded_type(cx_, expr);
                    type && is_releasing_enum(cx_, *type)) {
                    note(ident->name, Event::EnumRetained);
                }
            }
            // A tuple of Strings keeps them to itself only where an element
            // is read or it is taken apart.
            if (tuple_lets.count(ident->name) != 0 && (!(map_stays || lent) || in_lambda_)) {
                note(ident->name, Event::StringsKept);
            }
            if (box_string_lets.count(ident->name) != 0 && !box_stays) {
                note(ident->name, Event::StringsKept);
            }
            // A struct local that stays its own shares the Strings of its
            // vector fields only by what its fields' reads, or a callee it
            // is lent to, do with them (lent_to_program).
            if ((!elements_stay && !(strings && map_stays)) || in_lambda_) {
                note(ident->name, Event::ElementsShared);
            }
            return;
        }
        // A vector field of a struct local read so shares its elements.
        if (const std::string* holder = vector_field_holder(expr);
            holder && (!elements_stay || in_lambda_)) {
            note(*holder, Event::ElementsShared);
        }
        note_string_element(expr);
        note_struct_field(expr, retaining);
        note_tuple_field(expr, retaining);
        note_box_unwrap(expr, retaining);
        // An element read where a copy of it may be kept.
        const bool leaving_element = !in_lambda_ && leaving_elements_.count(&expr) != 0;
        if (const auto* index = expr.get_if<Expr::Index>(); index && retaining && !leaving_element) {
            if (const auto* vector = index->object->get_if<Expr::Ident>()) {
                note(vector->name, Event::ElementsShared);
            } else if (const std::string* holder = vector_field_holder(*index->object)) {
                note(*holder, Event::ElementsShared);
            }
        }
        if (const auto* method = expr.get_if<Expr::MethodCall>();
            method && method->method == "get" && (retaining || in_lambda_)) {
            const auto* vector = method->receiver->get_if<Expr::Ident>();
            if (vector && vector_lets_.count(vector->name) != 0) {
                note(vector->name, Event::ElementsShared);
            }
        }
        work_.push_back({&expr, in_lambda_});
    }

    // A String put into a vector named on its own (`v.push(s)`,
    // `v.insert(i, s)`, `v[i] = s`) shows, by its recorded type, that the
    // vector holds Strings.
    void note_string_element(const Expr& expr) {
        const Expr* vector = nullptr;
        const Expr* element = nullptr;
        if (const auto* method = expr.get_if<Expr::MethodCall>();
            method && storing_row(cx_, *method)) {
            vector = method->receiver.get();
            element = &method->args.back();
        } else if (const auto* assign = expr.get_if<Expr::IndexAssign>()) {
            vector = assign->object.get();
            element = assign->value.get();
        }
        const auto* name = vector ? vector->get_if<Expr::Ident>() : nullptr;
        const front::Type* type = name ? recorded_type(cx_, *element) : nullptr;
        if (name && (is_string_type(type) || is_map_type(cx_, type))) {
            note(name->name, Event::HoldsStrings);
        }
    }

    // Whether a value standing in `slot` of `parent` is an operand of `==`
    // or `!=`, which only reads it (elements, fields, boxes and all).
    bool compared(const Expr& parent, Slot slot) const {
        const auto* binary = parent.get_if<Expr::Binary>();
        return !in_lambda_ && binary && (slot == Slot::Left || slot == Slot::Right) &&
               (binary->op == BinOp::Eq || binary->op == BinOp::Ne);
    }

    // Whether a vector standing in `slot` of `parent` keeps its elements to
    // itself: indexed (the element read is judged where it stands), walked
    // by `for` (its variables are judged by their own reads), measured,
    // printed, searched, sorted, emptied, or given a new String by `push`,
    // `insert` or an element assignment. `pop` and `remove` hand an element
    // out, which then leaks rather than be freed twice.
    // Whether `argument` of a call is a vector of Strings given to one of
    // the program's own functions, which copies on entry the Strings it
    // may keep (an async function runs after the call and is left out).
    bool borrows_string_vector(const Expr::Call& call, const std::string& callee,
                               const Expr& argument) const {
        if (!call.type_args.empty() || !is_program_function(cx_, callee, is_local_) ||
            fn_is_async(cx_, callee)) {
            return false;
        }
        const auto* params = fn_params_find(cx_, callee);
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            if (&call.args[i] == &argument) {
                return i < params->size() && is_vector_of_strings((*params)[i]);
            }
        }
        return false;
    }

    bool elements_stay(const Expr& parent, Slot slot, const Expr& child) const {
        if (compared(parent, slot)) return true;
        switch (slot) {
            // A field read of a struct local is judged where the field
            // stands (vector_field_holder).
            case Slot::Object:
                return parent.is<Expr::Index>() ||
                       (parent.is<Expr::Field>() && is_struct_local(child));
            case Slot::Iter:
                return true;
            case Slot::Returned:
                return true;
            case Slot::Target:
                if (const auto* assign = parent.get_if<Expr::IndexAssign>()) {
                    return makes_new_string(cx_, *assign->value, is_local_);
                }
                return false;
            case Slot::Receiver: {
                const auto& method = parent.as<Expr::MethodCall>();
                // A map's `get` is judged where its payload is read.
                if (const auto* map = method.receiver->get_if<Expr::Ident>();
                    map && map_lets_.count(map->name) != 0) {
                    const sema::Builtin* row =
                        sema::find_builtin(sema::BuiltinReceiver::Map, method.method);
                    if (row && row->effect != sema::BuiltinEffect::Stores) return true;
                }
                // An element a vector's `get`, `first` or `last` gives is
                // judged where it is read.
                const sema::Builtin* vector_row =
                    sema::find_builtin(sema::BuiltinReceiver::Vec, method.method);
                if (const auto* vector = method.receiver->get_if<Expr::Ident>();
                    vector && vector_lets_.count(vector->name) != 0 && !in_lambda_ && vector_row &&
                    vector_row->effect == sema::BuiltinEffect::Reads &&
                    vector_row->gives == sema::BuiltinGives::Part) {
                    return true;
                }
                if (storing_row(cx_, method)) {
                    return (makes_new_string(cx_, method.args.back(), is_local_) ||
                            makes_new_vector(cx_, method.args.back(), is_local_) ||
                            copies_vector_block(cx_, method.args.back()) ||
                            stores_own_map(method.args.back()));
                }
                // An element `pop` or `remove` hands out of a vector the
                // function did not make (a parameter) may be kept anywhere.
                if (vector_row && vector_row->effect == sema::BuiltinEffect::Changes &&
                    vector_row->gives == sema::BuiltinGives::Part) {
                    const auto* vector = method.receiver->get_if<Expr::Ident>();
                    return (vector && vector_lets_.count(vector->name) != 0) ||
                           vector_field_holder(*method.receiver);
                }
                const sema::Builtin* row = recorded_method_row(cx_, method);
                return row && row->keeps_nothing();
            }
            case Slot::Argument: {
                const auto* call = parent.get_if<Expr::Call>();
                const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
                return callee && !is_local_(callee->name) &&
                       (is_print_call(cx_, callee->name) ||
                        builtin_only_reads(called_builtin(cx_, callee->name, is_local_)) ||
                        borrows_string_vector(*call, callee->name, child));
            }
            default:
                return false;
        }
    }

    // Whether a map pushed or inserted into a vector is stored as a map of
    // its own: a new one, or a copy of its tables taken from the storage
    // it is read from (a map read any other way, such as out of another
    // map's value box, is stored as it is and shared).
    bool stores_own_map(const Expr& value) const {
        return is_map_type(cx_, recorded_type(cx_, value)) &&
               (gives_own_map(cx_, value, is_local_) || shares_vec_storage(cx_, value));
    }

    // Whether `value`, a struct literal, gives each of its vector fields of
    // Strings a vector of new Strings.
    bool gives_own_field_elements(const Expr& value) const {
        const auto* literal = value.get_if<Expr::StructLit>();
        if (!literal) return false;
        const front::Type* type = recorded_type(cx_, value);
        if (!type) return false;
        bool any = false;
        for (const StructField& field : struct_released_fields(cx_, *type)) {
            if (field.part != StructPart::Vector || !is_vector_of_strings(field.type)) continue;
            const Expr* given = nullptr;
            for (const auto& [name, value_given] : literal->fields) {
                if (c_ident(name) == field.c_name) given = &value_given;
            }
            if (!given || !makes_vector_of_new_strings(cx_, *given, is_local_)) return false;
            any = true;
        }
        return any;
    }

    bool gives_own_elements(const Expr& value) const {
        return makes_vector_of_new_strings(cx_, value, is_local_) ||
               gives_own_map(cx_, value, is_local_) || copies_map_tables(cx_, value);
    }

    // Whether an Option or Result standing in `child` of `parent` has only
    // its payload read, so that no copy of the value (and of its payload
    // box) is kept: matched by patterns none of which binds the whole value,
    // or the receiver of a method that tests it or copies its payload out.
    bool reads_payload_only(const Expr& parent, const front::Child& child) const {
        if (in_lambda_) return false;
        // An enum parameter, or a name bound out of one, matched by patterns
        // none of which binds it whole: the names they bind are its aliases.
        if (matches_enum_root(*child.expr) && child.slot == Slot::Matched) {
            return !binds_whole_value(cx_, parent);
        }
        const front::Type* type = recorded_type(cx_, *child.expr);
        // A String matched by patterns that bind none of it is only compared.
        if (type && type->is<front::Type::String>()) {
            return child.slot == Slot::Matched && !binds_whole_value(cx_, parent);
        }
        if (!type || (!is_option_type(*type) && !is_result_type(*type))) return false;
        if (child.slot == Slot::Matched) return !binds_whole_value(cx_, parent);
        if (child.slot != Slot::Receiver) return false;
        const auto* method = parent.get_if<Expr::MethodCall>();
        return method &&
               reads_payload(sema::find_builtin(is_option_type(*type) ? sema::BuiltinReceiver::Option
                                                              : sema::BuiltinReceiver::Result,
                                        method->method));
    }

    void visit(const Expr& expr) {
        if (const auto* leaving = expr.get_if<Expr::Return>(); leaving && leaving->value) {
            if (!in_lambda_) note_leaving_elements(*leaving->value);
        }
        // The tree an arm of a match over `parse` gives as the match's value
        // leaves the match with its count (see hands_over_tree).
        if (const auto* match = expr.get_if<Expr::Match>(); match && !in_lambda_) {
            for (const front::MatchArm& arm : match->arms) {
                if (hands_over_tree(cx_, *match->scrutinee, arm)) handed_trees_.insert(&arm.body);
            }
        }
        if (const auto* assign = expr.get_if<Expr::Assign>()) {
            // A tuple local frees the boxes its `let` gave it; one assigned
            // another tuple frees none. A String local given a String it did
            // not make takes a copy of it (outside a closure), so it still
            // holds a text of its own.
            const front::Type* assigned = recorded_type(cx_, *assign->value);
            const bool copied_text =
                !in_lambda_ && assigned && assigned->is<front::Type::String>();
            if ((!fresh(*assign->value) && !copied_text) ||
                (assigned && assigned->is<front::Type::Tuple>())) {
                note(assign->name, Event::StaleAssign);
            }
            note(assign->name, Event::ElementsShared);
            // A closure runs only while the function that made it does (it
            // is never returned), so a new String it assigns to a local is
            // owned as one assigned outside; any other value assigned there
            // may be shared.
            if (in_lambda_ && !makes_new_string(cx_, *assign->value, is_local_)) {
                note(assign->name, Event::Retained);
            }
            // The String an assignment replaces is not freed.
            note(assign->name, Event::StringsKept);
        } else if (const auto* loop = expr.get_if<Expr::For>()) {
            for (const std::string& name : loop->vars) {
                note(name, Event::OtherBinding);
                pattern_names.insert(name);
            }
            if (const auto* vector = loop->iter->get_if<Expr::Ident>()) {
                for (const std::string& name : loop->vars) {
                    loop_aliases.emplace_back(&key(vector->name), &key(name));
                    loop_vars_.insert(name);
                }
            } else if (const std::string* holder = vector_field_holder(*loop->iter)) {
                // A variable walking a struct local's vector field stands
                // for its elements as one walking a vector local does.
                for (const std::string& name : loop->vars)
                    loop_aliases.emplace_back(&key(*holder), &key(name));
            }
            if (loop->vars.size() == 1 && makes_vector_of_new_enums(cx_, *loop->iter, is_local_)) {
                enum_roots_.emplace(key(loop->vars[0]), &key(loop->vars[0]));
                enum_holders.insert(loop->vars[0]);
            }
        } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            for (const front::Param& param : lambda->params) {
                note(param.name, Event::OtherBinding);
            }
            in_lambda_ = true;
        }
        const bool looks = only_looks(expr);
        note_box_aliases(expr);
        if (!in_lambda_) note_vector_field_read(expr);
        front::for_each_child(expr, [&](const front::Child& child) {
            if (child.pattern) {
                bind_pattern(*child.pattern);
            } else if (child.stmts) {
                stmts(*child.stmts);
            } else {
                const bool payload_only = reads_payload_only(expr, child);
                const bool retaining =
                    !payload_only && !is_map_key(expr, *child.expr) &&
                    !copied_into_holder(expr, child.slot, *child.expr) &&
                    (retains(expr, child.slot, looks) || keeps_tree(expr, *child.expr) ||
                     lent_to_function_value(expr, child));
                note_map_get(*child.expr, payload_only);
                const auto* call = expr.get_if<Expr::Call>();
                lent_to_program_ = child.slot == Slot::Argument && call &&
                                   borrows_arguments(cx_, *call, is_local_);
                // A struct local lent to a callee that may put a String it
                // does not own into a vector field, or keep one read out of
                // it, shares those elements.
                if (const std::string* lent = struct_local_named(*child.expr);
                    lent && !in_lambda_ && lent_to_program(expr, *child.expr) &&
                    !lent_to_program(expr, *child.expr, true)) {
                    note(*lent, Event::ElementsShared);
                }
                read_or_queue(*child.expr, retaining, elements_stay(expr, child.slot, *child.expr),
                              map_stays(expr, child.slot, *child.expr) ||
                                  lends_map(expr, child.slot, *child.expr) ||
                                  struct_stays(expr, child.slot, *child.expr) ||
                                  compared(expr, child.slot),
                              box_strings_stay(expr, child.slot), lent_whole(expr, child.slot));
                lent_to_program_ = false;
            }
        });
    }
};

std::unordered_map<std::string_view, NameFacts> facts_of(const Survey& survey) {
    std::unordered_map<std::string_view, NameFacts> facts;
    for (const auto& [name, event] : survey.events) {
        NameFacts& f = facts[*name];
        switch (event) {
            case Event::FreshLet:
                ++f.lets;
                break;
            case Event::StaleLet:
                ++f.lets;
                f.fresh_lets = false;
                break;
            case Event::OtherBinding:
                f.other_binding = true;
                break;
            case Event::Retained:
                f.retained = true;
                break;
            case Event::StaleAssign:
                f.stale_assign = true;
                break;
            case Event::ElementsShared:
                f.elements_shared = true;
                break;
            case Event::HoldsStrings:
                f.holds_strings = true;
                break;
            case Event::Returned:
                f.returned = true;
                break;
            case Event::StringsKept:
                f.strings_kept = true;
                break;
            case Event::TextRetained:
                f.text_retained = true;
                break;
            case Event::EnumRetained:
                f.enum_retained = true;
                break;
        }
    }
    return facts;
}

// Pairs of a holder and a name bound to a part of it (Survey::box_aliases,
// tuple_aliases).
using Aliases = std::vector<std::pair<const std::string*, const std::string*>>;

// Whether a name bound to a part of `holder` is read where a copy of a
// String, or with `enums` of a value of the program's enum holding one, may
// be kept.
bool alias_kept(const Aliases& aliases,
                const std::unordered_map<std::string_view, NameFacts>& facts,
                std::string_view holder, bool enums) {
    return std::any_of(aliases.begin(), aliases.end(), [&](const auto& alias) {
        const NameFacts& f = facts.at(*alias.second);
        return *alias.first == holder && (f.text_retained || (enums && f.enum_retained));
    });
}

}  // namespace

namespace {

bool makes_one_new_string(GenerationContext& cx, const Expr& value, const IsLocal& is_local);

// The value a statement list ends with, when its last statement is an
// expression.
const Expr* tail_of(const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return nullptr;
    const auto* last = stmts.back().get_if<Stmt::Expr>();
    return last ? &last->expr : nullptr;
}

// The values the breaks of a `loop` give it (null for a bare `break`);
// false for a loop none of whose breaks gives a value. The breaks of a loop
// inside it, and of a closure, are not its own; a break's value is not
// looked into.
bool loop_break_values(const Expr::Loop& loop, std::vector<const Expr*>& out) {
    bool any_value = false;
    std::vector<const Stmt*> stmts;
    std::vector<const Expr*> exprs;
    for (const Stmt& stmt : loop.body) stmts.push_back(&stmt);
    auto take = [&](const front::Child& child) {
        if (child.stmts) {
            for (const Stmt& stmt : *child.stmts) stmts.push_back(&stmt);
        } else if (child.expr) {
            exprs.push_back(child.expr);
        }
    };
    const std::size_t first = out.size();
    while (!stmts.empty() || !exprs.empty()) {
        if (!stmts.empty()) {
            const Stmt* stmt = stmts.back();
            stmts.pop_back();
            front::for_each_child(*stmt, take);
            continue;
        }
        const Expr* expr = exprs.back();
        exprs.pop_back();
        if (const auto* jump = expr->get_if<Expr::Break>()) {
            out.push_back(jump->value ? jump->value.get() : nullptr);
            any_value = any_value || jump->value;
            continue;
        }
        if (expr->is<Expr::Loop>() || expr->is<Expr::While>() || expr->is<Expr::WhileLet>() ||
            expr->is<Expr::For>() || expr->is<Expr::Lambda>()) {
            continue;
        }
        front::for_each_child(*expr, take);
    }
    if (!any_value) out.resize(first);
    return any_value;
}

// The values an if, if-let, match, block or `loop` may give (null for a
// branch that gives none); false for any other expression.
bool branch_values(const Expr& value, std::vector<const Expr*>& out) {
    if (const auto* loop = value.get_if<Expr::Loop>()) return loop_break_values(*loop, out);
    auto branches = [&out](const auto& branching) {
        if (!branching.else_body) return false;
        out.push_back(tail_of(branching.then_body));
        for (const front::ElseIfBranch& link : branching.else_ifs)
            out.push_back(tail_of(link.body));
        out.push_back(tail_of(*branching.else_body));
        return true;
    };
    if (const auto* branch = value.get_if<Expr::If>()) return branches(*branch);
    if (const auto* iflet = value.get_if<Expr::IfLet>()) return branches(*iflet);
    if (const auto* block = value.get_if<Expr::Block>()) {
        out.push_back(tail_of(block->stmts));
        return true;
    }
    if (const auto* match = value.get_if<Expr::Match>()) {
        for (const front::MatchArm& arm : match->arms) out.push_back(&arm.body);
        return !match->arms.empty();
    }
    return false;
}

// Whether every value an if, if-let (with an else), match or block may give,
// or `value` itself when it is none of these, passes `leaf`; they are walked
// with a work list, as they may nest deeply.
template <class Leaf>
bool every_value(const Expr& value, const Leaf& leaf) {
    std::vector<const Expr*> pending;
    if (!branch_values(value, pending)) return leaf(value);
    while (!pending.empty()) {
        const Expr* next = pending.back();
        pending.pop_back();
        if (!next) return false;
        if (!branch_values(*next, pending) && !leaf(*next)) return false;
    }
    return true;
}

// The last name of a plain or path callee ("Some" of `Option::Some`).
const std::string* named_callee(const Expr& callee) {
    if (const auto* ident = callee.get_if<Expr::Ident>()) return &ident->name;
    const auto* path = callee.get_if<Expr::Path>();
    return path && !path->segments.empty() ? &path->segments.back() : nullptr;
}

bool makes_one_new_box(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    if (const auto* ident = value.get_if<Expr::Ident>()) {
        return ident->name == "None" && !is_local(ident->name);
    }
    if (const auto* path = value.get_if<Expr::Path>()) {
        return !path->segments.empty() && path->segments.back() == "None";
    }
    if (box_owning_call(cx, value, is_local)) return true;
    const auto* call = value.get_if<Expr::Call>();
    if (!call) return false;
    const std::string* name = named_callee(*call->callee);
    return name && (*name == "Some" || *name == "Ok" || *name == "Err") && !is_local(*name);
}

// The C name (`Type_method`) of the program's own method a method call
// reaches: the receiver names a program struct or enum (a static call) or
// its recorded type is one, and that type defines the method.
std::optional<std::string> program_method_c_name(GenerationContext& cx,
                                                 const Expr::MethodCall& call,
                                                 const IsLocal& is_local) {
    std::string type;
    if (const auto* ident = call.receiver->get_if<Expr::Ident>();
        ident && !is_local(ident->name) && is_known_type_name(cx, ident->name)) {
        type = ident->name;
    } else if (const front::Type* recorded = recorded_type(cx, *call.receiver)) {
        if (const auto* ref = recorded->get_if<front::Type::Ref>()) recorded = ref->inner.get();
        if (!recorded->is<front::Type::Custom>()) return std::nullopt;
        type = std::string(c_type_name(cx, *recorded));
    } else if (ident && ident->name == "self") {
        type = current_self_type_get(cx).value_or("");
    }
    if (type.empty() || !is_known_type_name(cx, type)) return std::nullopt;
    std::string key = method_c_name(type, call.method);
    if (!fn_params_find(cx, key) || generic_fn_contains(cx, key) || extern_fn_contains(cx, key)) {
        return std::nullopt;
    }
    return key;
}

// The C name (`Type_method`) of the program's own method a call written
// `Type::method(..)` reaches, when that type defines the method.
std::optional<std::string> program_path_c_name(GenerationContext& cx, const Expr::Call& call) {
    const auto* path = call.callee->get_if<Expr::Path>();
    if (!path || path->segments.size() != 2 || !call.type_args.empty() ||
        !is_known_type_name(cx, path->segments[0])) {
        return std::nullopt;
    }
    std::string key = method_c_name(path->segments[0], path->segments[1]);
    if (!fn_params_find(cx, key) || generic_fn_contains(cx, key) || extern_fn_contains(cx, key)) {
        return std::nullopt;
    }
    return key;
}

// The declared Option or Result type the program's function or method
// `c_name` returns, when a side of it is boxed.
std::optional<front::Type> boxed_return_type(GenerationContext& cx, const std::string& c_name) {
    const KindOfValue kind = fn_return_kind(cx, c_name);
    if (!kind.by_value(ValueKind::Option) && !kind.by_value(ValueKind::Result)) return std::nullopt;
    auto type = fn_return_type_get(cx, c_name);
    if (!type || !boxed_sides(cx, *type)) return std::nullopt;
    return type;
}

// The checker's type of a call when it is an Option or Result with a boxed side.
std::optional<front::Type> recorded_boxed_type(GenerationContext& cx, const Expr& value) {
    const front::Type* type = recorded_type(cx, value);
    if (!type || type->is<front::Type::Ref>() || !boxed_sides(cx, *type)) return std::nullopt;
    return *type;
}

// `first`, `last` and `pop` of a vector give its element in a new box.
std::optional<front::Type> builtin_box_type(GenerationContext& cx, const Expr& value,
                                            const Expr::MethodCall& method) {
    const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::Vec, method.method);
    if (!row || row->gives != sema::BuiltinGives::Part || !is_option_type(row->ret) ||
        !method.args.empty()) {
        return std::nullopt;
    }
    const front::Type* receiver = recorded_type(cx, *method.receiver);
    if (receiver) {
        if (const auto* ref = receiver->get_if<front::Type::Ref>()) receiver = ref->inner.get();
    }
    if (!is_vector_type(receiver)) return std::nullopt;
    return recorded_boxed_type(cx, value);
}

}  // namespace

bool makes_new_string(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    return every_value(value,
                       [&](const Expr& leaf) { return makes_one_new_string(cx, leaf, is_local); });
}

std::optional<front::Type> box_owning_call(GenerationContext& cx, const Expr& value,
                                           const IsLocal& is_local) {
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        if (const auto c_name = program_method_c_name(cx, *method, is_local)) {
            return boxed_return_type(cx, *c_name);
        }
        // The runtime functions behind a builtin module's functions make a
        // new box for every Option or Result they give.
        if (called_module_builtin(cx, value, is_local) ||
            type_function_called(value, is_local) == "String.from_utf8") {
            return recorded_boxed_type(cx, value);
        }
        return builtin_box_type(cx, value, *method);
    }
    const auto* call = value.get_if<Expr::Call>();
    if (!call) return std::nullopt;
    const auto* callee = call->callee->get_if<Expr::Ident>();
    if (!callee || !call->type_args.empty() || is_local(callee->name)) return std::nullopt;
    if (extern_fn_contains(cx, callee->name)) {
        // A builtin's runtime function declared again does as the builtin.
        if (!called_builtin(cx, callee->name, is_local)) return std::nullopt;
        return recorded_boxed_type(cx, value);
    }
    if (fn_params_find(cx, callee->name) == nullptr) {
        // The runtime functions behind the builtins make a new box for
        // every Option or Result they give.
        if (!sema::find_builtin(sema::BuiltinReceiver::None, callee->name)) return std::nullopt;
        return recorded_boxed_type(cx, value);
    }
    if (!is_program_function(cx, callee->name, is_local)) return std::nullopt;
    return boxed_return_type(cx, callee->name);
}

std::optional<front::Type> box_owning_call(GenerationContext& cx, const Expr& value) {
    return box_owning_call(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool makes_new_payload_box(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    return every_value(value,
                       [&](const Expr& leaf) { return makes_one_new_box(cx, leaf, is_local); });
}

bool is_fresh_payload_box(GenerationContext& cx, const Expr& value) {
    return makes_new_payload_box(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

std::optional<front::Type> string_owning_call(GenerationContext& cx, const Expr& value,
                                              const IsLocal& is_local) {
    std::optional<front::Type> type;
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        if (const auto c_name = program_method_c_name(cx, *method, is_local)) {
            type = boxed_return_type(cx, *c_name);
        } else if (const sema::Builtin* row = called_module_builtin(cx, value, is_local);
                   (row && builtin_keeps_no_argument(*row)) ||
                   type_function_called(value, is_local) == "String.from_utf8") {
            type = recorded_boxed_type(cx, value);
        }
    } else if (const auto* call = value.get_if<Expr::Call>()) {
        const auto* callee = call->callee->get_if<Expr::Ident>();
        if (callee && call->type_args.empty() && is_program_function(cx, callee->name, is_local)) {
            type = boxed_return_type(cx, callee->name);
        } else if (callee && call->type_args.empty()) {
            // The runtime functions behind the builtins put a new String in
            // every Option or Result box they give.
            const sema::Builtin* row = called_builtin(cx, callee->name, is_local);
            if (row && builtin_keeps_no_argument(*row)) type = recorded_boxed_type(cx, value);
        }
    }
    if (!type || !payload_owned_sides(cx, *type).any()) return std::nullopt;
    return type;
}

std::optional<front::Type> string_owning_call(GenerationContext& cx, const Expr& value) {
    return string_owning_call(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool gives_own_payload_strings(GenerationContext& cx, const Expr& value) {
    return gives_own_payload_strings(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool gives_own_payload_strings(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    return every_value(value, [&](const Expr& leaf) {
        if (const auto* ident = leaf.get_if<Expr::Ident>()) {
            return ident->name == "None" && !is_local(ident->name);
        }
        if (const auto* path = leaf.get_if<Expr::Path>()) {
            return !path->segments.empty() && path->segments.back() == "None";
        }
        if (string_owning_call(cx, leaf, is_local)) return true;
        const auto* call = leaf.get_if<Expr::Call>();
        const std::string* name = call ? named_callee(*call->callee) : nullptr;
        if (!name || is_local(*name) || !(*name == "Some" || *name == "Ok" || *name == "Err")) {
            return false;
        }
        // The payload: a new String, a value of the program's enum made of
        // new Strings, or one holding nothing to free.
        return std::all_of(call->args.begin(), call->args.end(), [&](const Expr& arg) {
            const front::Type* type = recorded_type(cx, arg);
            if (type && is_releasing_enum(cx, *type)) {
                return makes_enum_of_new_strings(cx, arg, is_local);
            }
            return type &&
                   (!type->is<front::Type::String>() || makes_new_string(cx, arg, is_local));
        });
    });
}

namespace {

// The Result an `Ok(..)` or `Err(..)` made where it stands is, when nothing
// tells the checker the type of its other side (`match Err("bad") {..}`):
// that side is never set, so it is taken as one holding nothing to free.
std::optional<front::Type> made_result_type(GenerationContext& cx, const Expr& value) {
    const auto* call = value.get_if<Expr::Call>();
    const std::string* name = call ? named_callee(*call->callee) : nullptr;
    if (!name || (*name != "Ok" && *name != "Err") || local_c_type_contains(cx, *name)) {
        return std::nullopt;
    }
    // The record's type, spelled or not: the side it leaves unknown is the
    // one filled here.
    const front::Type* recorded = cx.record ? cx.record->find(value) : nullptr;
    if (!recorded || recorded->is<front::Type::Ref>() || !is_result_type(*recorded)) {
        return std::nullopt;
    }
    const bool ok = *name == "Ok";
    const auto made = ok ? result_ok_type(*recorded) : result_err_type(*recorded);
    const auto other = ok ? result_err_type(*recorded) : result_ok_type(*recorded);
    if (!made || made->is<front::Type::Unknown>() ||
        (other && !other->is<front::Type::Unknown>())) {
        return std::nullopt;
    }
    const front::Type unset = front::Type::Int{};
    front::Type type = sema::generic_type("Result", {ok ? *made : unset, ok ? unset : *made});
    if (!boxed_sides(cx, type)) return std::nullopt;
    return type;
}

}  // namespace

std::optional<front::Type> owned_box_type(GenerationContext& cx, const Expr& value) {
    if (auto type = box_owning_call(cx, value)) return type;
    if (!is_fresh_payload_box(cx, value)) return std::nullopt;
    if (auto type = recorded_boxed_type(cx, value)) return type;
    if (auto type = made_result_type(cx, value)) return type;
    auto type = lang_type_of(cx, value);
    if (!type || !boxed_sides(cx, *type)) return std::nullopt;
    return type;
}

namespace {

bool makes_one_new_string(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    if (const auto* literal = value.get_if<Expr::Literal>()) {
        return literal->value.kind() == front::LiteralKind::String;
    }
    // Given to a String, `+` is a concatenation, which makes a new string.
    if (const auto* binary = value.get_if<Expr::Binary>()) return binary->op == BinOp::Add;
    // The String an async function gives, awaited on the future its call
    // has just made, is the caller's as any function's result is.
    if (const auto* awaited = value.get_if<Expr::Await>()) {
        return makes_fresh_future(cx, *awaited->operand) &&
               is_string_type(recorded_type(cx, value));
    }
    if (const auto* slice = value.get_if<Expr::Slice>()) {
        return is_string_value(cx, *slice->object);
    }
    // A String field of the struct a call of the program's own function or
    // method gives: the caller owns it, and the rest of the struct is freed
    // where the field is read. A String element read from a new tuple of its
    // own Strings likewise: the read takes it over as the tuple's boxes are
    // freed.
    // The String `?` takes out of an Option or Result whose Strings are its
    // own: the box is freed as the String is read out.
    if (const auto* tried = value.get_if<Expr::Try>()) {
        return is_string_type(recorded_type(cx, value)) &&
               gives_own_payload_strings(cx, *tried->operand, is_local);
    }
    if (const auto* field = value.get_if<Expr::Field>()) {
        if (field->field.size() >= 2 && field->field[0] == '.') {
            return is_string_type(recorded_type(cx, value)) &&
                   makes_new_tuple(cx, *field->object, is_local) &&
                   gives_own_tuple_strings(cx, *field->object, is_local);
        }
        return is_string_type(recorded_type(cx, value)) &&
               struct_owning_call(cx, *field->object, is_local);
    }
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        // The program's own methods give their caller a text of their own,
        // as its functions do.
        if (const auto c_name = program_method_c_name(cx, *method, is_local)) {
            return fn_return_kind(cx, *c_name).by_value(ValueKind::String);
        }
        // A String method written as its receiver itself (`to_owned` and
        // the like) gives a new text where the receiver is one.
        if (const sema::Builtin* row = recorded_method_row(cx, *method);
            row && row->receiver == sema::BuiltinReceiver::String && row->lowered_inline() &&
            row->gives == sema::BuiltinGives::Whole && row->ret.is<front::Type::String>()) {
            return makes_new_string(cx, *method->receiver, is_local);
        }
        if (method->method == "to_string" || method->method == "to_str") {
            // A number, Bool, Char or a vector's elements written as text; a
            // String gives itself.
            const KindOfValue receiver = value_kind(cx, *method->receiver);
            if (receiver.is(ValueKind::Vector)) return true;
            return !receiver.pointer && (receiver.number() || receiver.is(ValueKind::Bool) ||
                                         receiver.is(ValueKind::Char));
        }
        // A vector's Strings joined make a new text.
        if (method->method == "join") return value_kind(cx, *method->receiver).is(ValueKind::Vector);
        // The String `unwrap` or `expect` takes out of an Option or Result
        // whose Strings are its own, as `?` does.
        if (method->method == "unwrap" || method->method == "expect") {
            return is_string_type(recorded_type(cx, value)) &&
                   gives_own_payload_strings(cx, *method->receiver, is_local);
        }
        if (const sema::Builtin* row = called_module_builtin(cx, value, is_local)) {
            return builtin_gives_new_string(*row);
        }
        if (type_function_called(value, is_local) == "String.from_char") return true;
        // `string.from(s)` gives back the String it is given.
        if (const auto* module = method->receiver->get_if<Expr::Ident>();
            module && module->name == "string" && method->method == "from" &&
            method->args.size() == 1 && !is_local(module->name) &&
            !imported_modules_contains(cx, module->name)) {
            return makes_new_string(cx, method->args.front(), is_local);
        }
        return makes_new_text(method->method) && is_string_value(cx, *method->receiver);
    }
    if (const auto* call = value.get_if<Expr::Call>()) {
        if (const auto c_name = program_path_c_name(cx, *call)) {
            return fn_return_kind(cx, *c_name).by_value(ValueKind::String);
        }
        const auto* callee = call->callee->get_if<Expr::Ident>();
        if (!callee || !call->type_args.empty()) return false;
        if (is_program_function(cx, callee->name, is_local)) {
            return fn_return_kind(cx, callee->name).by_value(ValueKind::String);
        }
        // A local or parameter holding a function holds a closure or one of
        // the program's functions, and both give their caller a text of
        // their own.
        if (is_local(callee->name)) {
            if (!is_string_type(recorded_type(cx, value))) return false;
            // The local's own type, once the generator has declared it.
            const auto type = local_type_get(cx, callee->name);
            const auto* func = type ? type->get_if<front::Type::Func>() : nullptr;
            return !type || (func && is_string_type(&*func->ret));
        }
        const sema::Builtin* row = called_builtin(cx, callee->name, is_local);
        return row && builtin_gives_new_string(*row);
    }
    return false;
}

}  // namespace

namespace {

// `Vec.new()`, which holds nothing yet.
bool is_empty_vector(const Expr& value, const IsLocal& is_local) {
    const auto* method = value.get_if<Expr::MethodCall>();
    const auto* ident = method ? method->receiver->get_if<Expr::Ident>() : nullptr;
    return ident && ident->name == "Vec" && !is_local("Vec") && method->method == "new" &&
           method->args.empty();
}

// Whether the program's own method a method call reaches returns a value of
// kind `kind`.
bool program_method_gives(GenerationContext& cx, const Expr::MethodCall& method,
                          const IsLocal& is_local, ValueKind kind) {
    const auto c_name = program_method_c_name(cx, method, is_local);
    return c_name && fn_return_kind(cx, *c_name).by_value(kind);
}

// Whether the Strings of a new vector that is not a literal (an empty one,
// or the result of a program function or method or of a builtin function)
// are its own. Inner vectors belong to a literal of new vectors alone: a
// function may give a vector sharing its inner vectors with another holder;
// tuples belong to a literal of new tuples of their own Strings alone.
bool owns_returned_elements(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    const front::Type* type = recorded_type(cx, value);
    const auto element = type ? sema::vector_element(*type) : std::nullopt;
    // A function may give a vector sharing its inner vectors or maps.
    const bool of_vectors = element && (is_vector_type(&*element) || is_map_type(cx, &*element));
    const bool of_tuples = element && element->is<front::Type::Tuple>();
    return !of_vectors && (!of_tuples || is_empty_vector(value, is_local));
}

}  // namespace

bool makes_new_vector(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    if (const auto* slice = value.get_if<Expr::Slice>()) {
        return is_vector_type(recorded_type(cx, *slice->object));
    }
    if (value.is<Expr::ArrayRepeat>()) return true;
    // A vector field of the struct a call of the program's own function or
    // method gives: the caller owns its block, and the rest of the struct
    // is freed where the field is read.
    if (const auto* field = value.get_if<Expr::Field>()) {
        return is_vector_type(recorded_type(cx, value)) &&
               struct_owning_call(cx, *field->object, is_local);
    }
    // A range used as a value is the new vector of the Ints it runs through.
    if (const auto* range = value.get_if<Expr::Range>()) return range->start && range->end;
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        if (const auto* ident = method->receiver->get_if<Expr::Ident>();
            ident && ident->name == "Vec" && !is_local("Vec")) {
            return (method->method == "new" && method->args.empty()) ||
                   type_function_called(value, is_local) == "Vec.from_slice";
        }
        if (program_method_gives(cx, *method, is_local, ValueKind::Vector)) return true;
        const front::Type* receiver = recorded_type(cx, *method->receiver);
        // A String's pieces, characters or bytes, and a vector's elements
        // mapped or filtered, land in a new block.
        if (is_string_type(receiver)) {
            return only_looks_at(method->method) &&
                   is_vector_type(&sema::find_builtin(sema::BuiltinReceiver::String, method->method)->ret);
        }
        const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::Vec, method->method);
        return is_vector_type(receiver) && row && row->effect == sema::BuiltinEffect::Reads &&
               row->gives == sema::BuiltinGives::Elements;
    }
    const auto* call = value.get_if<Expr::Call>();
    if (!call) return false;
    if (const auto* path = call->callee->get_if<Expr::Path>()) {
        if (const auto c_name = program_path_c_name(cx, *call)) {
            return fn_return_kind(cx, *c_name).by_value(ValueKind::Vector);
        }
        return call->args.empty() && path->segments.size() == 2 && path->segments[0] == "Vec" &&
               path->segments[1] == "new";
    }
    const auto* callee = call->callee->get_if<Expr::Ident>();
    if (!callee || !call->type_args.empty()) return false;
    if (callee->name == "vec" || callee->name == "vec_new") return !is_local(callee->name);
    if (is_program_function(cx, callee->name, is_local)) {
        return fn_return_kind(cx, callee->name).by_value(ValueKind::Vector);
    }
    // A builtin function giving a vector (digests, random bytes, the
    // program's arguments) makes it anew.
    const sema::Builtin* row = called_builtin(cx, callee->name, is_local);
    return row && !row->c_function().empty() && is_vector_type(&row->ret);
}

bool makes_vector_of_new_strings(GenerationContext& cx, const Expr& value,
                                 const IsLocal& is_local) {
    // The pieces and lines of a String are each a new text, and so is each
    // String a closure gives `map` (a closure gives its caller texts of its
    // own).
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        if (program_method_gives(cx, *method, is_local, ValueKind::Vector)) {
            return owns_returned_elements(cx, value, is_local);
        }
        const front::Type* receiver = recorded_type(cx, *method->receiver);
        if ((method->method == "split" || method->method == "lines") && is_string_type(receiver)) {
            return true;
        }
        if (method->method == "map" && is_vector_type(receiver) && method->args.size() == 1 &&
            method->args[0].is<Expr::Lambda>()) {
            const front::Type* type = recorded_type(cx, value);
            const auto element = type ? sema::vector_element(*type) : std::nullopt;
            return element && !is_vector_type(&*element);
        }
    }
    // A range holds Ints only.
    if (value.is<Expr::Range>()) return makes_new_vector(cx, value, is_local);
    // A slice, a clone and a repetition share their Strings with another
    // holder or among their own elements; a struct owns the block of a
    // vector field, not its elements.
    if (value.is<Expr::Slice>() || value.is<Expr::ArrayRepeat>() || value.is<Expr::MethodCall>()) {
        return is_empty_vector(value, is_local);
    }
    if (value.is<Expr::Field>()) return false;
    if (!makes_new_vector(cx, value, is_local)) return false;
    const auto& call = value.as<Expr::Call>();
    const auto* callee = call.callee->get_if<Expr::Ident>();
    // Empty, or the result of a program function or a builtin function.
    if (!callee || callee->name != "vec") return owns_returned_elements(cx, value, is_local);
    const front::Type* type = recorded_type(cx, value);
    const auto element = type ? sema::vector_element(*type) : std::nullopt;
    const bool of_vectors = element && is_vector_type(&*element);
    const bool of_tuples = element && element->is<front::Type::Tuple>();
    return std::all_of(call.args.begin(), call.args.end(), [&](const Expr& element) {
        if (of_tuples) {
            return makes_new_tuple(cx, element, is_local) &&
                   gives_own_tuple_strings(cx, element, is_local);
        }
        // A vector name in the literal is copied into it.
        return of_vectors ? makes_new_vector(cx, element, is_local) ||
                                copies_vector_block(cx, element)
                          : makes_new_string(cx, element, is_local);
    });
}

bool makes_vector_of_new_enums(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    const auto* call = value.get_if<Expr::Call>();
    const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
    if (!callee || callee->name != "vec" || !call->type_args.empty() || is_local(callee->name) ||
        call->args.empty()) {
        return false;
    }
    const front::Type* type = recorded_type(cx, value);
    const auto element = type ? sema::vector_element(*type) : std::nullopt;
    return element && is_releasing_enum(cx, *element) &&
           std::all_of(call->args.begin(), call->args.end(), [&](const Expr& item) {
               return makes_enum_of_new_strings(cx, item, is_local);
           });
}

bool makes_new_tuple(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    return every_value(value, [&](const Expr& leaf) {
        if (const auto* tuple = leaf.get_if<Expr::Tuple>()) return tuple->elements.size() >= 2;
        const auto* call = leaf.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        if (!callee || !call->type_args.empty() ||
            !is_program_function(cx, callee->name, is_local)) {
            return false;
        }
        return fn_return_kind(cx, callee->name).by_value(ValueKind::Tuple);
    });
}

bool every_chosen_value(const Expr& value, const std::function<bool(const Expr&)>& leaf) {
    return every_value(value, leaf);
}

bool is_fresh_tuple(GenerationContext& cx, const Expr& value) {
    return makes_new_tuple(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool is_fresh_vector(GenerationContext& cx, const Expr& value) {
    return makes_new_vector(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool makes_new_map(const Expr& value, const IsLocal& is_local) {
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        return ident && ident->name == "Map" && !is_local("Map") && method->method == "new" &&
               method->args.empty();
    }
    const auto* call = value.get_if<Expr::Call>();
    const auto* path = call ? call->callee->get_if<Expr::Path>() : nullptr;
    return path && call->args.empty() && path->segments.size() == 2 && path->segments[0] == "Map" &&
           path->segments[1] == "new";
}

bool gives_own_map(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    if (makes_new_map(value, is_local)) return true;
    const auto* call = value.get_if<Expr::Call>();
    const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
    if (!callee || !call->type_args.empty() || !is_program_function(cx, callee->name, is_local)) {
        return false;
    }
    // An async function's call gives a future.
    return fn_return_kind(cx, callee->name).by_value(ValueKind::Map);
}

bool gives_own_map(GenerationContext& cx, const Expr& value) {
    return gives_own_map(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool hands_over_tree(GenerationContext& cx, const Expr& scrutinee, const front::MatchArm& arm) {
    const auto* variant = arm.pattern.get_if<Pattern::TupleStruct>();
    const auto* body = arm.body.get_if<Expr::Ident>();
    if (arm.guard || !variant || !body || variant->variant != "Ok" ||
        (!variant->enum_name.empty() && variant->enum_name != "Result") ||
        variant->subpatterns.size() != 1 || !parses_json_tree(cx, scrutinee)) {
        return false;
    }
    const auto* bound = variant->subpatterns.front().get_if<Pattern::Ident>();
    return bound && bound->name == body->name;
}

bool makes_own_tree(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    std::vector<const Expr*> pending{&value};
    while (!pending.empty()) {
        const Expr* next = pending.back();
        pending.pop_back();
        if (!next) return false;
        // A match over `parse` gives the tree of an arm handing it over.
        if (const auto* match = next->get_if<Expr::Match>();
            match && !match->arms.empty() && parses_json_tree(cx, *match->scrutinee)) {
            for (const front::MatchArm& arm : match->arms) {
                if (!hands_over_tree(cx, *match->scrutinee, arm)) pending.push_back(&arm.body);
            }
            continue;
        }
        if (branch_values(*next, pending)) continue;
        const auto* call = next->get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        if (!callee || !call->type_args.empty() || !is_program_function(cx, callee->name, is_local) ||
            fn_is_async(cx, callee->name)) {
            return false;
        }
        const auto result = fn_return_type_get(cx, callee->name);
        if (!result || !takes_tree_by_value(cx, *result)) return false;
    }
    return true;
}

bool makes_own_tree(GenerationContext& cx, const Expr& value) {
    return makes_own_tree(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool is_sole_owner_tree(GenerationContext& cx, const std::string& name) {
    // The (usually empty) list of sole owners first: most locals need no
    // copy of their type then.
    if (!is_sole_owner_name(cx, name)) return false;
    const front::Type* type = local_type_find(cx, name);
    return type && takes_tree_by_value(cx, *type);
}

namespace {

// The fields of the struct a C type names that its release helper frees.
std::vector<StructField> released_fields_of(GenerationContext& cx, const std::string& c_type) {
    return struct_released_fields(cx, front::Type::custom(c_type));
}

}  // namespace

std::vector<StructField> returned_struct_released_fields(GenerationContext& cx) {
    const auto c_type = current_return_c_type_get(cx);
    return c_type ? released_fields_of(cx, *c_type) : std::vector<StructField>{};
}

namespace {

// The C type a call of the program's own function or method returns.
std::optional<std::string> program_call_c_type(GenerationContext& cx, const Expr& value,
                                               const IsLocal& is_local) {
    std::optional<std::string> key;
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        key = program_method_c_name(cx, *method, is_local);
    } else if (const auto* call = value.get_if<Expr::Call>()) {
        const auto* callee = call->callee->get_if<Expr::Ident>();
        if (callee && call->type_args.empty() && is_program_function(cx, callee->name, is_local)) {
            key = callee->name;
        }
    }
    return key ? fn_c_return_type_get(cx, *key) : std::nullopt;
}

}  // namespace

bool struct_owning_call(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    const auto c_type = program_call_c_type(cx, value, is_local);
    return c_type && !released_fields_of(cx, *c_type).empty();
}

std::optional<OwnedStructParts> struct_owning_call_parts(GenerationContext& cx,
                                                         const Expr& value) {
    auto c_type = program_call_c_type(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
    if (!c_type) return std::nullopt;
    std::vector<StructField> fields = released_fields_of(cx, *c_type);
    if (fields.empty()) return std::nullopt;
    return OwnedStructParts{std::move(*c_type), std::move(fields)};
}

bool struct_owning_call(GenerationContext& cx, const Expr& value) {
    return struct_owning_call(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool gives_own_struct_field(GenerationContext& cx, const StructField& field, const Expr& value,
                            const IsLocal& is_local) {
    switch (field.part) {
        case StructPart::String:
            return makes_new_string(cx, value, is_local);
        case StructPart::Vector:
            // A vector another holder still reaches is stored as a copy of
            // its block (see vec_copy.h).
            return makes_new_vector(cx, value, is_local) || copies_vector_block(cx, value) ||
                   shares_vec_storage(cx, value);
        case StructPart::Enum:
            return makes_enum_of_new_strings(cx, value, is_local);
        case StructPart::Struct:
            return makes_struct_of_new_strings(cx, value, is_local);
        case StructPart::Kept:
            break;
    }
    return true;
}

bool gives_own_struct_field(GenerationContext& cx, const StructField& field, const Expr& value) {
    return gives_own_struct_field(
        cx, field, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool makes_struct_of_new_strings(GenerationContext& cx, const Expr& value,
                                 const IsLocal& is_local) {
    if (struct_owning_call(cx, value, is_local)) return true;
    const auto* literal = value.get_if<Expr::StructLit>();
    const front::Type* type = literal ? recorded_type(cx, value) : nullptr;
    if (!type) return false;
    // Every field the struct's release helper frees is given a value of
    // its own, as that field's kind says.
    const std::vector<StructField> fields = struct_released_fields(cx, *type);
    for (const StructField& released : fields) {
        const Expr* given = nullptr;
        for (const auto& [name, field] : literal->fields) {
            if (c_ident(name) == released.c_name) given = &field;
        }
        if (!given || !gives_own_struct_field(cx, released, *given, is_local)) return false;
    }
    return !fields.empty();
}

namespace {

// The variant of a program enum a value makes where it stands
// (`Shape.Label("x", 2)`, `Shape::Label { text: t, size: 1.5 }`, `Shape.Dot`),
// and its payload values, each at its place among the variant's payloads;
// none for any other value.
struct MadeVariant {
    std::string enum_name, variant;
    std::vector<std::pair<std::size_t, const Expr*>> payloads;
};
std::optional<MadeVariant> made_variant(GenerationContext& cx, const Expr& value,
                                        const IsLocal& is_local) {
    const front::Type* type = recorded_type(cx, value);
    const auto* custom = type ? type->get_if<front::Type::Custom>() : nullptr;
    if (!custom || custom->args.size() != 0 || !enum_defs_contains(cx, custom->name)) {
        return std::nullopt;
    }
    MadeVariant made{custom->name, "", {}};
    const std::vector<Expr>* args = nullptr;
    if (const auto* call = value.get_if<Expr::Call>()) {
        const auto* field = call->callee->get_if<Expr::Field>();
        const std::string* name = field ? &field->field : named_callee(*call->callee);
        if (!name || (call->callee->is<Expr::Ident>() && is_local(*name))) return std::nullopt;
        made.variant = *name;
        args = &call->args;
    } else if (const auto* method = value.get_if<Expr::MethodCall>()) {
        const auto* receiver = method->receiver->get_if<Expr::Ident>();
        if (!receiver || is_local(receiver->name)) return std::nullopt;
        made.variant = method->method;
        args = &method->args;
    } else if (const auto* literal = value.get_if<Expr::StructLit>()) {
        const std::size_t dot = literal->name.find_last_of(".:");
        made.variant = dot == std::string::npos ? literal->name : literal->name.substr(dot + 1);
        const auto names = variant_fields_get(cx, made.enum_name, made.variant);
        if (!names) return std::nullopt;
        for (const auto& [name, field] : literal->fields) {
            const auto at = std::find(names->begin(), names->end(), name);
            if (at == names->end()) return std::nullopt;
            made.payloads.emplace_back(static_cast<std::size_t>(at - names->begin()), &field);
        }
    } else if (const auto* path = value.get_if<Expr::Path>()) {
        if (path->segments.empty()) return std::nullopt;
        made.variant = path->segments.back();
    } else if (const auto* field = value.get_if<Expr::Field>()) {
        const auto* object = field->object->get_if<Expr::Ident>();
        if (!object || is_local(object->name)) return std::nullopt;
        made.variant = field->field;
    } else {
        return std::nullopt;
    }
    if (!enum_has_variant(cx, made.enum_name, made.variant)) return std::nullopt;
    for (std::size_t i = 0; args && i < args->size(); ++i) made.payloads.emplace_back(i, &(*args)[i]);
    return made;
}

}  // namespace

bool is_releasing_enum(GenerationContext& cx, const front::Type& type) {
    return type.is<front::Type::Custom>() && enum_holds_released_parts(cx, type);
}

bool enum_owning_call(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    const front::Type* type = recorded_type(cx, value);
    const auto* custom = type ? type->get_if<front::Type::Custom>() : nullptr;
    if (!custom || custom->args.size() != 0 || !enum_holds_released_parts(cx, *type)) return false;
    // An async function's call gives its future, not the enum.
    const auto c_type = program_call_c_type(cx, value, is_local);
    return c_type && *c_type == c_type_name(cx, *type);
}

bool makes_enum_of_new_strings(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    if (enum_owning_call(cx, value, is_local)) return true;
    const auto made = made_variant(cx, value, is_local);
    if (!made) return false;
    const std::vector<front::Type> declared =
        enum_variant_payload_types(cx, made->enum_name, made->variant);
    return std::all_of(made->payloads.begin(), made->payloads.end(), [&](const auto& payload) {
        const auto& [at, arg] = payload;
        if (at >= declared.size()) return false;
        if (declared[at].template is<front::Type::String>()) {
            return makes_new_string(cx, *arg, is_local);
        }
        // An enum whose release frees nothing may come from anywhere.
        return !enum_holds_released_parts(cx, declared[at]) ||
               makes_enum_of_new_strings(cx, *arg, is_local);
    });
}

bool is_fresh_enum_of_new_strings(GenerationContext& cx, const Expr& value) {
    return makes_enum_of_new_strings(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool gives_own_tuple_strings(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    return every_value(value, [&](const Expr& leaf) {
        if (leaf.is<Expr::Call>()) return makes_new_tuple(cx, leaf, is_local);
        const auto* literal = leaf.get_if<Expr::Tuple>();
        if (!literal || literal->elements.size() < 2) return false;
        return std::all_of(literal->elements.begin(), literal->elements.end(),
                           [&](const Expr& element) {
                               const front::Type* type = recorded_type(cx, element);
                               return type && (!type->is<front::Type::String>() ||
                                               makes_new_string(cx, element, is_local));
                           });
    });
}

bool gives_own_tuple_strings(GenerationContext& cx, const Expr& value) {
    return gives_own_tuple_strings(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

bool makes_tuple_of_new_strings(GenerationContext& cx, const Expr& value, const IsLocal& is_local) {
    const auto* literal = value.get_if<Expr::Tuple>();
    if (!literal || literal->elements.size() < 2) return false;
    bool any_string = false;
    for (const Expr& element : literal->elements) {
        const front::Type* type = recorded_type(cx, element);
        if (!type) return false;
        if (!type->is<front::Type::String>()) continue;
        if (!makes_new_string(cx, element, is_local)) return false;
        any_string = true;
    }
    return any_string;
}

bool builtin_gives_new_string(const sema::Builtin& row) {
    return row.ret.is<front::Type::String>() && !row.c_function().empty() &&
           row.gives == sema::BuiltinGives::Nothing;
}

bool builtin_keeps_no_argument(const sema::Builtin& row) {
    return !row.c_function().empty() && row.gives != sema::BuiltinGives::Argument;
}

bool string_method_only_looks(const std::string& method) {
    return only_looks_at(method);
}

bool parses_json_tree(GenerationContext& cx, const Expr& value) {
    const auto* call = value.get_if<Expr::Call>();
    const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
    if (!callee || !call->type_args.empty()) return false;
    const sema::Builtin* row = called_builtin(
        cx, callee->name, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
    const front::Type* type = recorded_type(cx, value);
    const auto ok = type ? result_ok_type(*type) : std::nullopt;
    return row && row->c_function() == "rt_json_parse" && ok && is_json_tree(cx, &*ok);
}

bool is_fresh_string(GenerationContext& cx, const Expr& value) {
    return makes_new_string(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

std::vector<std::string> kept_closure_params(GenerationContext& cx, const Expr::Lambda& lambda) {
    Survey survey(cx, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
    for (const front::Param& param : lambda.params) survey.note(param.name, Event::OtherBinding);
    survey.run_closure(*lambda.body);
    const auto facts = facts_of(survey);
    std::vector<std::string> kept;
    for (const front::Param& param : lambda.params) {
        const auto found = facts.find(survey.key(param.name));
        if (found != facts.end() && found->second.retained) kept.push_back(param.name);
    }
    return kept;
}

bool borrows_arguments(GenerationContext& cx, const Expr::Call& call, const IsLocal& is_local) {
    const auto* callee = call.callee->get_if<Expr::Ident>();
    return callee && call.type_args.empty() && is_program_function(cx, callee->name, is_local);
}

namespace {

// Whether a `let` of this value may bind a new String, vector, map or
// struct of its own parts: only a String literal, a `+`, a slice, a struct
// literal with a field that is not a number, Bool, Char or function, a
// call or method call (or a field read straight off one), a repetition,
// or an if, if-let, match, block or `loop` can give one (see
// makes_new_string, makes_new_vector and makes_struct_of_new_strings).
bool may_be_new(GenerationContext& cx, const Expr& value) {
    switch (value.kind()) {
        case front::ExprKind::Literal:
            return value.as<Expr::Literal>().value.kind() == front::LiteralKind::String;
        case front::ExprKind::Binary:
            return value.as<Expr::Binary>().op == BinOp::Add;
        case front::ExprKind::Ident:
            return copies_vector_block(cx, value) || copies_map_tables(cx, value);
        case front::ExprKind::StructLit: {
            // Only a field that may hold a String, a vector, an enum or a
            // struct can make the struct one of its own parts.
            const auto& fields = value.as<Expr::StructLit>().fields;
            return std::any_of(fields.begin(), fields.end(), [&cx](const auto& field) {
                return !holds_no_string(cx, field.second);
            });
        }
        case front::ExprKind::Field: {
            const Expr& object = *value.as<Expr::Field>().object;
            return object.is<Expr::Call>() || object.is<Expr::MethodCall>();
        }
        case front::ExprKind::Slice:
        case front::ExprKind::Tuple:
        case front::ExprKind::MethodCall:
        case front::ExprKind::Call:
        case front::ExprKind::ArrayRepeat:
        case front::ExprKind::Range:
        case front::ExprKind::If:
        case front::ExprKind::IfLet:
        case front::ExprKind::Match:
        case front::ExprKind::Block:
        case front::ExprKind::Loop:
        case front::ExprKind::Try:
            return true;
        default:
            return false;
    }
}

// Whether some `let` of the body, at any depth (closures included), may
// bind a new value: without one no local can own its value alone.
// With `patterns`, a match, if-let or while-let counts too, as its
// patterns may bind Strings freed with what it matches.
bool may_bind_new_value(GenerationContext& cx, const std::vector<Stmt>& body, bool patterns) {
    // The statement lists and expressions still to look at, in one stack
    // (the answer does not depend on the order), with room for a common body.
    struct Pending {
        const std::vector<Stmt>* stmts;
        const Expr* expr;
    };
    std::vector<Pending> pending;
    pending.reserve(32);
    pending.push_back({&body, nullptr});
    auto take = [&](const front::Child& child) {
        if (child.stmts) {
            pending.push_back({child.stmts, nullptr});
        } else if (child.expr && !child.expr->is<Expr::Literal>() &&
                   !child.expr->is<Expr::Ident>()) {
            pending.push_back({nullptr, child.expr});  // a literal or a name holds no statement
        }
    };
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.stmts) {
            for (const Stmt& stmt : *next.stmts) {
                const auto* let = stmt.get_if<Stmt::Let>();
                if (let && may_be_new(cx, let->value)) return true;
                const auto* tuple = stmt.get_if<Stmt::LetTuple>();
                if (tuple && tuple->value.is<Expr::Tuple>()) return true;
                front::for_each_child(stmt, take);
            }
        } else {
            const Expr* expr = next.expr;
            if (patterns && (expr->is<Expr::Match>() || expr->is<Expr::IfLet>() ||
                             expr->is<Expr::WhileLet>() || expr->is<Expr::For>())) {
                return true;
            }
            front::for_each_child(*expr, take);
        }
    }
    return false;
}

}  // namespace

namespace {

// A loop variable stands for an element of the vector it walks while the
// loop runs; one read where a copy may be kept, or a String of a tuple it
// holds so read, shares the element.
template <class Facts>
bool loop_alias_kept(const Survey& survey, const Facts& facts, const std::string& vector) {
    return std::any_of(survey.loop_aliases.begin(), survey.loop_aliases.end(),
                       [&](const auto& alias) {
                           const NameFacts& f = facts.at(*alias.second);
                           return *alias.first == vector && (f.retained || f.strings_kept);
                       });
}

}  // namespace

bool is_vector_of_strings(const front::Type& type) {
    const auto element = sema::vector_element(type);
    return !type.is<front::Type::Ref>() && !type.is<front::Type::Ptr>() && element &&
           element->is<front::Type::String>();
}

namespace {

// Notes the parameters of the function surveyed; with `probed` the receiver
// and the struct parameters whose release frees anything are judged as
// struct locals of their own parts are, so that their facts tell whether
// the function may keep any part of them.
void prepare_survey(GenerationContext& cx, Survey& survey, const std::vector<front::Param>& params,
                    bool gives_struct_strings, bool probed) {
    survey.gives_struct_strings = gives_struct_strings;
    for (const front::Param& param : params) {
        survey.note_param(param);
        if (holds_boxed_strings(cx, param.ty)) survey.note_holder_param(param.name);
        if (is_releasing_enum(cx, param.ty)) survey.note_enum_param(param.name);
        if (probed && (param.name == "self" ||
                       !struct_released_fields(cx, sema::without_refs(param.ty)).empty())) {
            survey.note_struct_param(param.name);
        }
    }
}

// Runs the survey of a function's body and gives `use` the one whose
// answers hold. A first pass collects the names bound in the function, so
// that a call of a local holding a function is not taken for a program
// function's; the survey depends on the bound names only through the
// answers it was given, so when no name it asked about is bound a second
// pass would see exactly what the first saw. With `probed` the struct
// parameters are judged as struct locals (prepare_survey).
template <class Use>
auto with_survey(GenerationContext& cx, const std::vector<front::Param>& params,
                 const std::vector<Stmt>& body, bool gives_struct_strings, bool probed, Use use) {
    std::vector<std::string> asked;
    Survey first(cx, nullptr, &asked);
    prepare_survey(cx, first, params, gives_struct_strings, probed);
    first.run(body);
    std::unordered_set<std::string_view> bound;
    for (const auto& [name, event] : first.events) {
        if (event != Event::Retained && event != Event::TextRetained &&
            event != Event::EnumRetained && event != Event::StaleAssign && event != Event::ElementsShared) {
            bound.insert(*name);
            // A later binding's key is its name, '#' and a count: the name
            // is bound too.
            const std::string_view key = *name;
            if (const auto mark = key.find('#'); mark != std::string_view::npos)
                bound.insert(key.substr(0, mark));
        }
    }
    if (!std::any_of(asked.begin(), asked.end(),
                     [&](const std::string& name) { return bound.count(name) != 0; })) {
        return use(static_cast<const Survey&>(first));
    }
    Survey second(cx, &bound);
    prepare_survey(cx, second, params, gives_struct_strings, probed);
    second.run(body);
    return use(static_cast<const Survey&>(second));
}

std::vector<std::string> owners_of(GenerationContext& cx, const Survey& survey,
                                   const std::vector<front::Param>& params,
                                   std::vector<std::string>* kept_params,
                                   std::vector<std::string>* element_owners,
                                   std::vector<std::string>* released_params,
                                   std::vector<std::string>* unkept_bindings,
                                   std::vector<std::string>* handed_params) {
    if (element_owners) element_owners->clear();
    const bool bindings = unkept_bindings && !survey.pattern_names.empty();
    if (!survey.any_fresh_let && !kept_params && !bindings) return {};
    const auto facts = facts_of(survey);
    if (bindings) {
        for (const std::string& name : survey.pattern_names) {
            const NameFacts& f = facts.at(name);
            // A variable walking enum values keeps them when a name bound
            // out of one is kept, or it is assigned.
            const bool enum_kept = survey.enum_holders.count(name) != 0 &&
                                   (f.stale_assign || alias_kept(survey.box_aliases, facts, name, true));
            if (!f.retained && !f.returned && !enum_kept) unkept_bindings->push_back(name);
        }
        std::sort(unkept_bindings->begin(), unkept_bindings->end());
    }
    if (kept_params) {
        kept_params->clear();
        for (const front::Param& param : params) {
            const auto found = facts.find(param.name);
            // A holder parameter keeps its Strings too when one read out of
            // it may be kept: it then copies them on entry with its boxes.
            // An enum parameter keeps them when any name bound out of it
            // (a String, an enum in it) may be kept.
            const bool enum_param = is_releasing_enum(cx, param.ty);
            // An Option or Result whose box may hold such an enum likewise.
            const bool enum_parts = enum_param || payload_owned_sides(cx, param.ty).any();
            auto kept_alias = [&](const Aliases& aliases) {
                return alias_kept(aliases, facts, param.name, enum_parts);
            };
            const bool strings_kept =
                found != facts.end() && (holds_boxed_strings(cx, param.ty) || enum_param) &&
                (found->second.strings_kept || kept_alias(survey.box_aliases) ||
                 kept_alias(survey.tuple_aliases));
            // A vector of Strings keeps them when it or one of its elements
            // may be kept, or it is assigned: it then copies them on entry
            // with its block, so that a caller may free those it passed once
            // the call is done. Returned, it gives its caller copies of them
            // (see emit_returned_vector).
            const bool elements_kept =
                found != facts.end() && is_vector_of_strings(param.ty) &&
                (found->second.stale_assign || found->second.elements_shared ||
                 loop_alias_kept(survey, facts, param.name));
            if (found != facts.end() && (found->second.retained || strings_kept || elements_kept)) {
                kept_params->push_back(param.name);
            }
            const bool held =
                found != facts.end() &&
                (found->second.retained || found->second.returned || found->second.stale_assign);
            if (released_params && !held) released_params->push_back(param.name);
            const bool handed = found != facts.end() && found->second.returned &&
                                !found->second.retained && !found->second.stale_assign;
            if (handed_params && handed) handed_params->push_back(param.name);
        }
    }
    // An enum local keeps its Strings to itself while no name bound out of
    // it, at any depth, is kept.
    auto enum_part_kept = [&](std::string_view name) {
        return survey.enum_holders.count(std::string(name)) != 0 &&
               alias_kept(survey.box_aliases, facts, name, true);
    };
    std::vector<std::string> owners;
    for (const auto& [name, f] : facts) {
        // A tree local given back by the function stays counted for the
        // caller (its return counts one more holder): it is no owner.
        const bool tree_returned = f.returned && survey.tree_lets.count(std::string(name)) != 0;
        if (f.lets == 1 && f.fresh_lets && !f.other_binding && !f.retained && !f.stale_assign &&
            !enum_part_kept(name) && !tree_returned) {
            owners.emplace_back(name);
        }
    }
    std::sort(owners.begin(), owners.end());
    if (element_owners) {
        element_owners->clear();
        for (const std::string& name : owners) {
            const NameFacts& f = facts.at(name);
            if (f.elements_shared || !f.holds_strings) continue;
            const bool aliased = loop_alias_kept(survey, facts, name);
            // A name bound to a map's value where its `get` is matched.
            const bool bound = std::any_of(
                survey.map_aliases.begin(), survey.map_aliases.end(), [&](const auto& alias) {
                    if (*alias.first != name) return false;
                    const NameFacts& f = facts.at(*alias.second);
                    return f.retained || f.returned;
                });
            if (!aliased && !bound) element_owners->push_back(name);
        }
        // A struct local owns the Strings of its vector fields of Strings
        // while only new Strings enter them, none is read where a copy may
        // be kept, and it is not handed on whole (its copy would share them).
        for (const std::string& name : owners) {
            const NameFacts& f = facts.at(name);
            if (survey.struct_element_lets.count(name) == 0 || f.elements_shared || f.returned ||
                loop_alias_kept(survey, facts, name)) {
                continue;
            }
            element_owners->push_back(name);
        }
        // A tuple local owns the Strings of its literal while none of them
        // is read where a copy may be kept, by it or by a name taken from it.
        for (const std::string& name : owners) {
            if (survey.tuple_lets.count(name) == 0 || facts.at(name).strings_kept) continue;
            const bool aliased = std::any_of(
                survey.tuple_aliases.begin(), survey.tuple_aliases.end(), [&](const auto& alias) {
                    if (*alias.first != name) return false;
                    const NameFacts& f = facts.at(*alias.second);
                    return f.retained || f.returned;
                });
            if (!aliased) element_owners->push_back(name);
        }
        // An Option or Result local owns the Strings in its box likewise.
        for (const std::string& name : owners) {
            if (survey.box_string_lets.count(name) == 0 || facts.at(name).strings_kept) continue;
            const bool aliased = std::any_of(
                survey.box_aliases.begin(), survey.box_aliases.end(), [&](const auto& alias) {
                    if (*alias.first != name) return false;
                    const NameFacts& f = facts.at(*alias.second);
                    return f.retained || f.returned;
                });
            if (!aliased) element_owners->push_back(name);
        }
    }
    return owners;
}

}  // namespace

void note_lent_struct_params(GenerationContext& cx, const std::string& key,
                             const front::Item::Function& function) {
    auto& answers = cx.tables.lent_struct_params;
    answers.erase(key);
    const auto* body = function.body.get_if<Expr::Block>();
    if (function.is_async || !function.generics.empty() || generic_fn_contains(cx, key) ||
        !body) {
        return;
    }
    LentParams lent;
    lent.receiver = !function.params.empty() && function.params.front().name == "self";
    // A number, Bool or Char given to a function holds nothing to free: a
    // function taking only such values is not surveyed, and lends nothing.
    const auto holds_nothing = [&cx](const front::Param& param) {
        const KindOfValue kind = type_value_kind(cx, param.ty);
        return kind.is(ValueKind::Int) || kind.is(ValueKind::Float) || kind.is(ValueKind::Bool) ||
               kind.is(ValueKind::Char);
    };
    if (!lent.receiver &&
        std::all_of(function.params.begin(), function.params.end(), holds_nothing)) {
        return;
    }
    lent.lent.assign(function.params.size(), false);
    lent.deep.assign(function.params.size(), false);
    with_survey(cx, function.params, body->stmts, false, true, [&](const Survey& survey) {
        const auto facts = facts_of(survey);
        for (std::size_t i = 0; i < function.params.size(); ++i) {
            const auto found = facts.find(function.params[i].name);
            lent.lent[i] = found != facts.end() && !found->second.retained &&
                           !found->second.returned && !found->second.stale_assign;
            lent.deep[i] = lent.lent[i] && !found->second.elements_shared &&
                           !loop_alias_kept(survey, facts, function.params[i].name);
        }
        return 0;
    });
    answers.emplace(key, std::move(lent));
}

std::vector<std::string> sole_owner_strings(
    GenerationContext& cx, const std::vector<front::Param>& params, const std::vector<Stmt>& body,
    std::vector<std::string>* kept_params, std::vector<std::string>* element_owners,
    std::vector<std::string>* released_params, std::vector<std::string>* unkept_bindings,
    std::vector<std::string>* handed_params) {
    if (released_params) released_params->clear();
    if (handed_params) handed_params->clear();
    if (element_owners) element_owners->clear();
    if (unkept_bindings) unkept_bindings->clear();
    // No local can own its value alone then, no pattern binds a String that
    // may be freed, and no parameter's facts are asked for.
    if (!kept_params && !may_bind_new_value(cx, body, unkept_bindings != nullptr)) return {};
    return with_survey(cx, params, body, !returned_struct_released_fields(cx).empty(), false,
                       [&](const Survey& survey) {
                           return owners_of(cx, survey, params, kept_params, element_owners,
                                            released_params, unkept_bindings, handed_params);
                       });
}

}  // namespace vyr::codegen
