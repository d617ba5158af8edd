// The code-generation tables of the current run and their operations.
#include "codegen/tables.h"

#include <algorithm>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/context.h"
#include "sema/type_shape.h"
#include "support/ordered_map.h"

namespace vyr::codegen {
namespace {

using support::OrderedMap;

// Readers come through here and through function_state: both give const access and leave the
// version and the waiting scopes alone. An operation that writes goes through changing_tables or
// changing_function instead. Writing through cx directly would leave answers drawn from the old
// version looking current and could let an open LocalScope miss its starting state.
const Tables& tables(GenerationContext& cx) {
    return cx.tables;
}

// Every change of the tables moves the version on, so an answer worked out
// from them can tell whether it still holds; the open scopes that have not
// kept their start keep it first.
GenerationContext& note_change(GenerationContext& cx) {
    GenerationContext& context = cx;
    // A LocalScope copies nothing when it opens; it only waits in this list. Scopes waiting
    // together opened with no noted change between them, so they copy the same state here.
    std::vector<LocalScope*>& unkept = context.function.unkept_scopes;
    if (!unkept.empty()) {
        // The copies must be taken before the caller receives a reference it can write through.
        // Emptying the list afterwards keeps the next change from overwriting a saved start with a
        // later state.
        for (LocalScope* scope : unkept) scope->keep_start();
        unkept.clear();
    }
    // The version moves before the caller's write and once per call, even if the operation then
    // writes nothing, as when an insert_if_absent finds its key taken. It lives in the context,
    // outside FunctionState and Tables, so resetting those does not take it back.
    ++context.table_version;
    return context;
}

// The tables for an operation that changes them.
Tables& changing_tables(GenerationContext& cx) {
    return note_change(cx).tables;
}

const FunctionState& function_state(GenerationContext& cx) {
    return cx.function;
}

// The current function's facts for an operation that changes them.
FunctionState& changing_function(GenerationContext& cx) {
    return note_change(cx).function;
}

// Whether `names` holds `name`. Most of a function's name lists are empty,
// and an empty one is answered without a search.
bool listed(const std::vector<std::string>& names, const std::string& name) {
    return !names.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// The key of the binding `name` stands for (binding_keys.h): the binding a
// text of the function's syntax tree names, else the local of that name
// visible now, else the name itself when the function binds it at most once
// or it is a parameter no `let` has declared again. Null when not known: no
// list of owners holds it then.
const std::string* binding_key(const FunctionState& t, const std::string& name) {
    // The tree's own record comes first, since it tells apart bindings that share a name; the
    // visible local is only the next best answer.
    if (t.binding_keys.knows(name)) return &t.binding_keys.key(name);
    // An empty key is what local_declare notes for a name bound more than once whose binding it
    // could not tell. It ends the search with null, so ownership is denied rather than taken from
    // another binding of that name.
    if (const std::string* key = t.local_keys.find(name)) return key->empty() ? nullptr : key;
    // The result points at the caller's own string here, so it must not be kept longer than the
    // argument lives.
    if (t.binding_keys.single(name) || listed(t.current_params, name)) return &name;
    return nullptr;
}
// Whether the binding `name` stands for is among `names` (keys).
bool listed_binding(const FunctionState& t, const std::vector<std::string>& names,
                    const std::string& name) {
    // With no owners listed the answer is no whatever the key is, so the key is not worked out.
    if (names.empty()) return false;
    const std::string* key = binding_key(t, name);
    return key && listed(names, *key);
}

// Gives a copy, which later table changes cannot touch, where the functions ending in _find give a
// pointer into the map itself.
template <class V>
std::optional<V> copy_of(const OrderedMap<V>& map, const std::string& key) {
    if (const V* found = map.find(key)) return *found;
    return std::nullopt;
}

// Returns the value that stood under the key, or nothing if the key is new. The copy has to be
// made before insert_or_assign overwrites the entry.
template <class V>
std::optional<std::string> replace(OrderedMap<V>& map, const std::string& key, V value) {
    std::optional<std::string> old = copy_of(map, key);
    map.insert_or_assign(key, std::move(value));
    return old;
}

std::string strip_pointer(std::string text) {
    // Only the length of c_without_pointer's result is used, so this counts on that result being
    // the front part of the text: "Shape*" cut to 5 characters leaves "Shape".
    text.resize(c_without_pointer(text).size());
    return text;
}

std::string variant_key(const std::string& name, const std::string& variant) {
    // A line break cannot occur in a name, so different pairs give different keys. Joined by "_",
    // enum "A_B" with variant "C" and enum "A" with variant "B_C" would both be "A_B_C".
    return name + '\n' + variant;
}

// Null means that the enum or the variant is unknown. A known variant without payloads gives a
// pointer to an empty list, and enum_has_variant relies on that difference. The pointer leads into
// enum_defs, so it must not be used after that table changes.
const std::vector<front::Type>* find_payloads(GenerationContext& cx, const std::string& name,
                                              const std::string& variant) {
    const VariantList* variants = tables(cx).enum_defs.find(name);
    if (!variants) return nullptr;
    for (const auto& [variant_name, payloads] : *variants) {
        if (variant_name == variant) return &payloads;
    }
    return nullptr;
}

}  // namespace

// Clears what belongs to one output file. Signatures, structs, enums, aliases and constants stay,
// and so does the pool of C type names, so views handed out by intern_c_type_name outlast the
// reset.
void reset_file_tables(GenerationContext& cx) {
    // Comes before the function state is replaced: the waiting scopes are listed in that state and
    // would otherwise lose both their place and the tables they have to copy.
    GenerationContext& context = note_change(cx);
    context.function = FunctionState{};
    Tables& t = context.tables;
    t.fn_elem_types = {};
    // Temporary numbers start from 0 again, so they are distinct within one file and not across
    // files.
    t.temp_counter = 0;
    t.value_helpers.clear();
    t.value_helper_names.clear();
    t.lent_struct_params.clear();
}

void reset_function_locals(GenerationContext& cx) {
    // Going through note_change lets open scopes copy the locals before clear empties them.
    note_change(cx).function.clear();
}

// Empties the state field by field, so a field added to FunctionState has to be added here too, or
// its value carries over from one function into the next. reset_file_tables assigns a whole new
// state and needs no such list.
void FunctionState::clear() {
    var_elem_types.clear();
    local_c_types.clear();
    local_types.clear();
    local_c_names.clear();
    binding_keys.clear();
    local_keys.clear();
    sole_owner_strings.clear();
    element_owner_vecs.clear();
    sole_owner_futures.clear();
    unkept_bindings.clear();
    box_owning_maps.clear();
    capturing_closure_locals.clear();
    current_params.clear();
    handed_params.clear();
    entry_copied_vectors.clear();
    current_return_type.reset();
    current_return_c_type.reset();
    current_return_elem_type.reset();
    loop_results.clear();
    unkept_scopes.clear();
    consumed_string = nullptr;
}

// ---------------------------------------------------------------- locals

void local_type_insert(GenerationContext& cx, const std::string& name, front::Type type) {
    // Where a local has both a language type and a C type, the checks built on sole_owner_of_kind
    // believe this one.
    changing_function(cx).local_types.insert_or_assign(name, std::move(type));
}
void local_type_erase(GenerationContext& cx, const std::string& name) {
    changing_function(cx).local_types.erase(name);
}
// Points into the table, so the result holds only until the locals change; local_type_get gives a
// copy for longer use.
const front::Type* local_type_find(GenerationContext& cx, const std::string& name) {
    return function_state(cx).local_types.find(name);
}
std::optional<front::Type> local_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(function_state(cx).local_types, name);
}
void current_return_type_set(GenerationContext& cx, std::optional<front::Type> type) {
    changing_function(cx).current_return_type = std::move(type);
}
std::optional<front::Type> current_return_type_get(GenerationContext& cx) {
    return function_state(cx).current_return_type;
}
// Null when no return type is set. The pointer leads into the function state and ends with the
// next change of that field.
const front::Type* current_return_type_find(GenerationContext& cx) {
    const auto& type = function_state(cx).current_return_type;
    return type ? &*type : nullptr;
}

// A local recorded this way is written under its own name.
std::optional<std::string> local_c_type_insert(GenerationContext& cx, const std::string& name,
                                               std::string c_type) {
    // Dropping an earlier rename makes local_c_name fall back to c_ident(name). The binding's key
    // and its place among the parameters are left as they are, unlike in local_declare.
    changing_function(cx).local_c_names.erase(name);
    // Hands back the C type that was recorded before, so a caller can put it back.
    return replace(changing_function(cx).local_c_types, name, std::move(c_type));
}
// Has to be asked before local_declare records the name, or the name would always look taken. If
// `x` is free it is written `x`; if an `x` is visible and the counter stands at 7, the new one is
// `x_s7` and the counter moves to 8.
std::string local_c_name_for_declaration(GenerationContext& cx, const std::string& name) {
    // local_c_types holds the names visible now, as LocalScope takes back what a closed scope
    // added. Two scopes side by side can therefore both use the plain name.
    if (!function_state(cx).local_c_types.contains(name)) return c_ident(name);
    return c_ident(name) + "_s" + std::to_string(temp_counter_next(cx));
}
// Makes `name` stand for a new binding and removes what was noted for an earlier one.
// binding_keys_assign must have run for this function, since the key noted here is taken from that
// record.
void local_declare(GenerationContext& cx, const std::string& name, std::string c_type,
                   const std::string& c_name) {
    FunctionState& t = changing_function(cx);
    // Removed first because the end of this function records a C name only when it differs from
    // c_ident(name); a rename left by an outer binding would otherwise apply to this one.
    t.local_c_names.erase(name);
    // A `let` that reuses a parameter's name hides the parameter, so is_current_param,
    // is_handed_param and entry_copied_vectors must stop answering for it.
    std::erase(t.current_params, name);
    // A new binding starts owning no map value boxes (map_owns_boxes_set).
    if (t.box_owning_maps.contains(name)) t.box_owning_maps.erase(name);
    // A name the function binds once is its own key (binding_key): only
    // names bound more than once are noted.
    const BindingKeys& keys = t.binding_keys;
    // A name bound more than once gets an entry even when its binding is not known. The empty key
    // replaces the entry of an outer binding, which binding_key would otherwise find and take for
    // this one.
    if (!keys.single(name)) {
        t.local_keys.insert_or_assign(name, keys.knows(name) ? keys.key(name) : std::string());
    }
    t.local_c_types.insert_or_assign(name, std::move(c_type));
    // c_ident(name) is the name itself, or "vyr_" and the name when reserved.
    const bool as_c_ident = c_name == name
                                ? !is_reserved_c_name(name)
                                : c_name.size() == name.size() + 4 && c_name.starts_with("vyr_") &&
                                      c_name.ends_with(name) && is_reserved_c_name(name);
    // Stores only names that local_c_name cannot rebuild. `x` written as `x` needs no entry, nor
    // does a reserved name written with "vyr_" before it, which is four characters longer; `x`
    // written as `x_s7` does.
    if (!as_c_ident) t.local_c_names.insert_or_assign(name, c_name);
}
// Must run before the function's locals are declared and before the owner lists are asked, as both
// look up their keys here.
void binding_keys_assign(GenerationContext& cx, const std::vector<front::Param>& params,
                         const std::vector<front::Stmt>& body) {
    changing_function(cx).binding_keys.assign(params, body);
}
// The list holds binding keys and not plain names, so it is to be searched with listed_binding.
void sole_owner_strings_set(GenerationContext& cx, std::vector<std::string> names) {
    changing_function(cx).sole_owner_strings = std::move(names);
}
// To be called after local_declare when both are used for a parameter, because local_declare takes
// the name off this list.
void current_param_add(GenerationContext& cx, const std::string& name) {
    changing_function(cx).current_params.push_back(name);
}
bool is_current_param(GenerationContext& cx, const std::string& name) {
    const auto& names = function_state(cx).current_params;
    return listed(names, name);
}
void handed_param_add(GenerationContext& cx, const std::string& name) {
    changing_function(cx).handed_params.push_back(name);
}
// The first test matters when a `let` reuses the name: local_declare takes it off current_params
// but leaves it in handed_params.
bool is_handed_param(GenerationContext& cx, const std::string& name) {
    return is_current_param(cx, name) && listed(function_state(cx).handed_params, name);
}
// Adds an entry without looking for an earlier one; entry_copied_vectors returns the first it
// finds for a parameter.
void entry_copied_vectors_add(GenerationContext& cx, const std::string& name,
                              std::vector<std::string> paths) {
    changing_function(cx).entry_copied_vectors.emplace_back(name, std::move(paths));
}
const std::vector<std::string>* entry_copied_vectors(GenerationContext& cx,
                                                     const std::string& name) {
    // Once a `let` has hidden the parameter the name means another value, so the paths noted for
    // the parameter no longer apply.
    if (!is_current_param(cx, name)) return nullptr;
    for (const auto& [param, paths] : function_state(cx).entry_copied_vectors) {
        if (param == name) return &paths;
    }
    return nullptr;
}
void sole_owner_futures_assign(GenerationContext& cx, std::vector<std::string> names) {
    changing_function(cx).sole_owner_futures = std::move(names);
}
// Futures are looked up by plain name, without the binding keys that the String and vector lists
// use.
bool is_sole_owner_future(GenerationContext& cx, const std::string& name) {
    const auto& names = function_state(cx).sole_owner_futures;
    return listed(names, name);
}
void element_owner_vecs_set(GenerationContext& cx, std::vector<std::string> names) {
    changing_function(cx).element_owner_vecs = std::move(names);
}
// element_owner_vecs is shared by vectors, boxes, maps, structs and tuples. The list tells only
// that the parts belong to the binding, so each of the owns_ functions first checks which kind of
// value the local holds.
bool owns_string_elements(GenerationContext& cx, const std::string& name) {
    return is_sole_owner_vec(cx, name) &&
           listed_binding(function_state(cx), function_state(cx).element_owner_vecs, name);
}
namespace {
// Whether `name` is a local that alone holds its value and whose type is of
// the kind `is_kind` asks for: its language type where the local's
// declaration or value told it, else its C type (`is_c_kind`).
template <typename IsKind, typename IsCKind>
bool sole_owner_of_kind(GenerationContext& cx, const std::string& name, IsKind is_kind,
                        IsCKind is_c_kind) {
    const FunctionState& t = function_state(cx);
    // Membership is tested first: it is cheap when the list is empty, and most of the work below
    // is needless for a name that owns nothing.
    if (!listed_binding(t, t.sole_owner_strings, name)) return false;
    const std::string* c_type = t.local_c_types.find(name);
    // A listed name that has no C type on record is not declared yet, or no longer visible, and so
    // owns nothing now.
    if (!c_type) return false;
    // When the language type is known it decides alone, even if the C type would have given
    // another answer.
    if (const front::Type* type = function_state(cx).local_types.find(name)) return is_kind(*type);
    return is_c_kind(*c_type);
}
std::string_view base_of(const front::Type& type) {
    return sema::generic_base(type);
}
}  // namespace
bool is_sole_owner_string(GenerationContext& cx, const std::string& name) {
    return sole_owner_of_kind(
        cx, name, [](const front::Type& t) { return t.is<front::Type::String>(); },
        [](const std::string& c) { return c_is_string(c); });
}
// Both a type written as an array and the generic Vec count as a vector here.
bool is_sole_owner_vec(GenerationContext& cx, const std::string& name) {
    return sole_owner_of_kind(
        cx, name,
        [](const front::Type& t) { return t.is<front::Type::Array>() || base_of(t) == "Vec"; },
        [](const std::string& c) { return c_is_vector(c); });
}
bool is_sole_owner_map(GenerationContext& cx, const std::string& name) {
    return sole_owner_of_kind(
        cx, name, [](const front::Type& t) { return base_of(t) == "Map"; },
        [](const std::string& c) { return c_is_map(c); });
}
// Has to follow local_declare for the same name, which removes this entry so that a new map does
// not inherit the boxes of one it hides.
void map_owns_boxes_set(GenerationContext& cx, const std::string& name, const std::string& c_type) {
    changing_function(cx).box_owning_maps.insert_or_assign(name, c_type);
}
// Gives a type only if the map is a sole owner and its boxes were noted as its own. Nothing comes
// back if either is missing, so a caller can use the result as the test as well.
std::optional<std::string> map_owned_box_c_type(GenerationContext& cx, const std::string& name) {
    if (!is_sole_owner_map(cx, name)) return std::nullopt;
    return copy_of(function_state(cx).box_owning_maps, name);
}
void closure_local_captures_set(GenerationContext& cx, const std::string& name, bool captures) {
    // Only capturing closures have an entry, so a missing one means no. The look-up before the
    // erase keeps a plain closure from moving the table version when there is nothing to remove.
    if (captures) {
        changing_function(cx).capturing_closure_locals.insert_or_assign(name, true);
    } else if (function_state(cx).capturing_closure_locals.contains(name)) {
        changing_function(cx).capturing_closure_locals.erase(name);
    }
}
bool closure_local_captures(GenerationContext& cx, const std::string& name) {
    return function_state(cx).capturing_closure_locals.contains(name);
}
bool is_sole_owner_string_struct(GenerationContext& cx, const std::string& name) {
    // The (usually empty) list of sole owners first: most locals need no
    // look-up of their C type then.
    const FunctionState& t = function_state(cx);
    if (!listed_binding(t, t.sole_owner_strings, name)) return false;
    const std::string* c_type = t.local_c_types.find(name);
    // The C type is looked up exactly as written, so it has to be the struct's own name; a pointer
    // such as "Point*" does not match the entry "Point".
    return c_type && struct_defs_contains(cx, *c_type);
}
// Tells only that the binding is listed. It asks neither for the kind of value nor whether the
// local is declared, unlike the checks for one kind.
bool is_sole_owner_name(GenerationContext& cx, const std::string& name) {
    return listed_binding(function_state(cx), function_state(cx).sole_owner_strings, name);
}
bool is_sole_owner_tuple(GenerationContext& cx, const std::string& name) {
    return sole_owner_of_kind(
        cx, name, [](const front::Type& t) { return t.is<front::Type::Tuple>(); },
        [](const std::string& c) { return c_is_tuple(c); });
}
void unkept_bindings_set(GenerationContext& cx, std::vector<std::string> names) {
    changing_function(cx).unkept_bindings = std::move(names);
}
bool is_unkept_binding(GenerationContext& cx, const std::string& name) {
    // Asked before the name is declared too (a pattern's, a loop's): by the
    // binding the text names, not by the local visible now.
    const FunctionState& t = function_state(cx);
    if (t.unkept_bindings.empty()) return false;
    // local_keys is passed over on purpose: before a pattern's name is declared, an outer local of
    // that name may be the visible one, and its key would answer for the wrong binding.
    if (t.binding_keys.knows(name)) return listed(t.unkept_bindings, t.binding_keys.key(name));
    // A name bound more than once that the record does not know gets no for an answer, since
    // nothing tells which of its bindings is meant.
    return t.binding_keys.single(name) && listed(t.unkept_bindings, name);
}
// A box here is an Option or Result local, and the Strings are those in its payload.
bool owns_box_strings(GenerationContext& cx, const std::string& name) {
    return is_sole_owner_box(cx, name) &&
           listed_binding(function_state(cx), function_state(cx).element_owner_vecs, name);
}
bool owns_map_strings(GenerationContext& cx, const std::string& name) {
    return is_sole_owner_map(cx, name) &&
           listed_binding(function_state(cx), function_state(cx).element_owner_vecs, name);
}
bool owns_struct_element_strings(GenerationContext& cx, const std::string& name) {
    return is_sole_owner_string_struct(cx, name) &&
           listed_binding(function_state(cx), function_state(cx).element_owner_vecs, name);
}
bool owns_tuple_strings(GenerationContext& cx, const std::string& name) {
    return is_sole_owner_tuple(cx, name) &&
           listed_binding(function_state(cx), function_state(cx).element_owner_vecs, name);
}
// Option written in its short form or by name, and Result, count as boxes; without a language type
// the C type decides.
bool is_sole_owner_box(GenerationContext& cx, const std::string& name) {
    return sole_owner_of_kind(
        cx, name,
        [](const front::Type& t) {
            return t.is<front::Type::Optional>() || base_of(t) == "Option" ||
                   base_of(t) == "Result";
        },
        [](const std::string& c) { return c_is_option(c) || c_is_result(c); });
}
// Copies the names out, so the caller may declare or erase locals while going through the result.
std::vector<std::string> local_names(GenerationContext& cx) {
    std::vector<std::string> names;
    for (const auto& entry : function_state(cx).local_c_types) names.push_back(entry.first);
    return names;
}
// The one place that turns a local's name into its C name: the recorded rename if there is one,
// else the rebuilt c_ident.
std::string local_c_name(GenerationContext& cx, const std::string& name) {
    if (const std::string* renamed = local_c_rename_find(cx, name)) return *renamed;
    return c_ident(name);
}
const std::string* local_c_rename_find(GenerationContext& cx, std::string_view name) {
    return function_state(cx).local_c_names.find(name);
}
LocalScope::LocalScope(GenerationContext& cx) : cx_(cx) {
    // Written to cx directly, since going through changing_function would move the version and
    // make the waiting scopes copy their maps merely because another scope opened. The list holds
    // this object's address, so the scope must stay where it is while it waits.
    cx.function.unkept_scopes.push_back(this);
}
// Called by note_change just before the first change after the scope opened. Sets such as
// current_params and box_owning_maps are not among the copies, so changes to them outlast the
// scope.
void LocalScope::keep_start() {
    // Must use the reading access: changing_function would call note_change again while it is
    // still going through the list of scopes.
    const FunctionState& t = function_state(cx_);
    types_ = t.local_c_types;
    names_ = t.local_c_names;
    keys_ = t.local_keys;
    elems_ = t.var_elem_types;
    capturing_ = t.capturing_closure_locals;
    lang_types_ = t.local_types;
    // Tells the destructor that there are copies to put back; without it the empty maps would
    // replace the function's locals.
    kept_ = true;
}
LocalScope::~LocalScope() {
    if (!kept_) {
        // Nothing changed since the scope opened: it is still waiting.
        auto& unkept = cx_.function.unkept_scopes;
        // Searched from the back because scopes normally close in the reverse of the order they
        // opened, so the first entry looked at is usually this one. It must leave the list, or the
        // next change would call keep_start on a destroyed scope.
        for (auto it = unkept.end(); it != unkept.begin();) {
            if (*--it == this) {
                unkept.erase(it);
                break;
            }
        }
        return;
    }
    // Putting the old state back is a change too: answers worked out inside the scope may not hold
    // outside it, so the version moves.
    FunctionState& t = changing_function(cx_);
    // Whole maps are put back, so a hidden outer local regains its type, key and C name. If an
    // outer `x` was written `x` and an inner one `x_s3`, then `x` means the outer one again;
    // entries changed for outer locals inside the scope go back as well.
    t.local_c_types = std::move(types_);
    t.local_types = std::move(lang_types_);
    t.local_c_names = std::move(names_);
    t.local_keys = std::move(keys_);
    t.var_elem_types = std::move(elems_);
    t.capturing_closure_locals = std::move(capturing_);
}
// Removes the C type alone; the language type, rename and key of the name stay.
void local_c_type_erase(GenerationContext& cx, const std::string& name) {
    changing_function(cx).local_c_types.erase(name);
}
std::optional<std::string> local_c_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(function_state(cx).local_c_types, name);
}
// Points into the table and holds only until the locals change; local_c_type_get gives a copy.
const std::string* local_c_type_find(GenerationContext& cx, std::string_view name) {
    return function_state(cx).local_c_types.find(name);
}
std::string local_c_type_get_or(GenerationContext& cx, const std::string& name,
                                const std::string& fallback) {
    return local_c_type_get(cx, name).value_or(fallback);
}
bool local_c_type_contains(GenerationContext& cx, const std::string& name) {
    return function_state(cx).local_c_types.contains(name);
}
bool local_c_type_is_pointer(GenerationContext& cx, const std::string& name) {
    const std::string* found = function_state(cx).local_c_types.find(name);
    // A star anywhere in the C type counts, not only one at its end. An unknown name gives false.
    return found && found->find('*') != std::string::npos;
}
bool local_c_type_is_string(GenerationContext& cx, const std::string& name) {
    const std::string* found = function_state(cx).local_c_types.find(name);
    return found && c_is_string(*found);
}

// ---------------------------------------------------------- element types

std::optional<std::string> var_elem_type_insert(GenerationContext& cx, const std::string& name,
                                                std::string c_type) {
    // Gives back the element type that was recorded before, or nothing if there was none.
    return replace(changing_function(cx).var_elem_types, name, std::move(c_type));
}
std::optional<std::string> var_elem_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(function_state(cx).var_elem_types, name);
}
void fn_elem_type_insert(GenerationContext& cx, const std::string& name, std::string c_type) {
    // Kept in Tables, so these entries outlast the function being written and go only when
    // reset_file_tables runs.
    changing_tables(cx).fn_elem_types.insert_or_assign(name, std::move(c_type));
}
bool fn_elem_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                   std::string c_type) {
    // An entry already there wins; the result tells whether this one was added.
    return changing_tables(cx).fn_elem_types.insert_if_absent(name, std::move(c_type));
}
std::optional<std::string> fn_elem_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).fn_elem_types, name);
}
// The second name is asked only when the first has no entry, so the first wins if both are known.
std::optional<std::string> fn_elem_type_get_either(GenerationContext& cx, const std::string& first,
                                                   const std::string& second) {
    if (auto found = fn_elem_type_get(cx, first)) return found;
    return fn_elem_type_get(cx, second);
}

// ------------------------------------------------------------ signatures

void any_async_function_set(GenerationContext& cx) {
    // Only ever set to true here, and reset_file_tables leaves it, so it keeps its value from one
    // file to the next.
    changing_tables(cx).any_async_function = true;
}
bool any_async_function(GenerationContext& cx) {
    return tables(cx).any_async_function;
}
void fn_async_set(GenerationContext& cx, const std::string& name, bool gives_future) {
    auto& async = changing_tables(cx).fn_async;
    if (gives_future) {
        async.insert(name);
    } else if (!async.empty()) {
        // A name noted again as a plain function must lose its earlier mark, or calls of it would
        // still be taken to give a future.
        async.erase(name);
    }
}
bool fn_is_async(GenerationContext& cx, const std::string& name) {
    const auto& async = tables(cx).fn_async;
    return !async.empty() && async.count(name) != 0;
}
void async_method_set(GenerationContext& cx, const std::string& key, bool is_async) {
    // Most programs have no async method: noting a plain one changes nothing.
    if (!is_async && tables(cx).async_methods.empty()) return;
    auto& methods = changing_tables(cx).async_methods;
    if (is_async) {
        methods.insert(key);
    } else {
        // Reached only when some method is marked, since the early return above covers the empty
        // set. It removes the mark of a method noted again as a plain one.
        methods.erase(key);
    }
}
bool is_async_method(GenerationContext& cx, const std::string& key) {
    const auto& methods = tables(cx).async_methods;
    return !methods.empty() && methods.count(key) != 0;
}
void fn_c_return_type_insert(GenerationContext& cx, const std::string& name, std::string c_type) {
    // A later entry replaces the earlier one, while the _if_absent form below keeps the first.
    changing_tables(cx).fn_c_return_types.insert_or_assign(name, std::move(c_type));
}
bool fn_c_return_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                       std::string c_type) {
    return changing_tables(cx).fn_c_return_types.insert_if_absent(name, std::move(c_type));
}
std::optional<std::string> fn_c_return_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).fn_c_return_types, name);
}
std::optional<std::string> fn_c_return_type_get_either(GenerationContext& cx,
                                                       const std::string& first,
                                                       const std::string& second) {
    if (auto found = fn_c_return_type_get(cx, first)) return found;
    return fn_c_return_type_get(cx, second);
}
void fn_return_type_insert(GenerationContext& cx, const std::string& name, front::Type type) {
    changing_tables(cx).fn_return_types.insert_or_assign(name, std::move(type));
}
bool fn_return_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                     front::Type type) {
    return changing_tables(cx).fn_return_types.insert_if_absent(name, std::move(type));
}
std::optional<front::Type> fn_return_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).fn_return_types, name);
}
void fn_params_insert(GenerationContext& cx, const std::string& name,
                      const std::vector<front::Param>& params) {
    std::vector<front::Type> types;
    types.reserve(params.size());
    // Only the types are kept, in the order of the parameters, so callers match arguments by
    // position.
    for (const front::Param& param : params) types.push_back(param.ty);
    changing_tables(cx).fn_params.insert_or_assign(name, std::move(types));
}
// Null means an unknown function; a known one without parameters gives a pointer to an empty list.
const std::vector<front::Type>* fn_params_find(GenerationContext& cx, const std::string& name) {
    return tables(cx).fn_params.find(name);
}
std::optional<std::vector<front::Type>> fn_params_get(GenerationContext& cx,
                                                      const std::string& name) {
    if (const auto* found = fn_params_find(cx, name)) return *found;
    return std::nullopt;
}
std::optional<std::vector<front::Type>> fn_params_get(GenerationContext& cx,
                                                      const std::string& first,
                                                      const std::string& second) {
    // An empty parameter list under the first name counts as found, so the second name is not
    // tried then.
    if (auto found = copy_of(tables(cx).fn_params, first)) return found;
    return copy_of(tables(cx).fn_params, second);
}

// --------------------------------------------------------------- structs

void struct_defs_insert(GenerationContext& cx, const front::Item::Struct& item) {
    FieldList fields;
    // The fields keep their declared order, and a struct inserted again under the same name
    // replaces the earlier fields.
    for (const front::Param& field : item.fields) fields.emplace_back(field.name, field.ty);
    changing_tables(cx).struct_defs.insert_or_assign(item.name, std::move(fields));
}
bool struct_defs_insert_if_absent(GenerationContext& cx, const std::string& name,
                                  FieldList fields) {
    return changing_tables(cx).struct_defs.insert_if_absent(name, std::move(fields));
}
bool struct_defs_contains(GenerationContext& cx, const std::string& name) {
    return tables(cx).struct_defs.contains(name);
}
std::optional<FieldList> struct_defs_fields(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).struct_defs, name);
}
// Avoids copying the field list, but the pointer must not be used once struct_defs has changed;
// struct_defs_fields gives a copy.
const FieldList* struct_defs_find(GenerationContext& cx, std::string_view name) {
    return tables(cx).struct_defs.find(name);
}
// For a field `items: Vec<Int>` this gives the C type of `Int`. An unknown struct, an unknown
// field and a field that is not a vector all give nothing, so the result does not tell them apart.
std::optional<std::string> struct_field_elem_c_type(GenerationContext& cx,
                                                    const std::string& struct_name,
                                                    const std::string& field) {
    const FieldList* fields = tables(cx).struct_defs.find(struct_name);
    if (!fields) return std::nullopt;
    for (const auto& [field_name, type] : *fields) {
        if (field_name != field) continue;
        const std::optional<front::Type> element = sema::vector_element(type);
        if (!element) return std::nullopt;
        return std::string(c_type_name(cx, *element));
    }
    return std::nullopt;
}

// ----------------------------------------------------------------- enums

namespace {

// Notes the enum `name` under its variants' names (see Tables::enum_order).
void index_enum_variants(Tables& t, const std::string& name, const VariantList& variants) {
    // The number is how many enums were known before this one: 0 for the first, 1 for the second.
    // try_emplace leaves an existing number alone, so an enum declared again keeps its first
    // place.
    t.enum_order.try_emplace(name, t.enum_order.size());
    for (const auto& entry : variants) {
        std::vector<std::string>& owners = t.variant_enums[entry.first];
        // Declaring an enum again must not list it twice. Names are not taken out when a new
        // declaration drops a variant, which is why first_enum_declaring checks enum_defs again.
        if (std::find(owners.begin(), owners.end(), name) == owners.end()) owners.push_back(name);
        const auto [slot, fresh] = t.variant_tags.try_emplace(name + "\n" + entry.first);
        // A variant that already has a tag keeps it, so a tag handed out earlier stays right when
        // the enum is declared again.
        if (!fresh) continue;
        const std::string joined = "TAG_" + name + "_" + entry.first;
        std::string tag = joined;
        // Different pairs can join to the same text: enum "A" with variant "B_C" and enum "A_B"
        // with variant "C" both give "TAG_A_B_C". The first indexed gets that tag, the next
        // "TAG_A_B_C_v2", and a third would get "_v3".
        for (std::size_t n = 2; t.taken_variant_tags.contains(tag); ++n) {
            tag = joined + "_v" + std::to_string(n);
        }
        t.taken_variant_tags.insert(tag);
        slot->second = std::move(tag);
    }
}

// The first enum in declaration order that declares `variant` or
// `other_variant` and passes `accept`, with the variant it declares first.
template <class Accept>
std::optional<std::pair<std::string, std::string>> first_enum_declaring(
    GenerationContext& cx, const std::string& variant, const std::string& other_variant,
    Accept accept) {
    const Tables& t = tables(cx);
    // Points into the lists of variant_enums, so `accept` must not change the tables while the
    // search runs.
    const std::string* best = nullptr;
    std::string best_variant;
    std::size_t best_order = 0;
    // Both names are searched before choosing, since an enum found by the second may have been
    // declared earlier. If both names are the same, the second round finds nothing of lower order
    // and changes nothing.
    for (const std::string* wanted : {&variant, &other_variant}) {
        const auto owners = t.variant_enums.find(*wanted);
        if (owners == t.variant_enums.end()) continue;
        for (const std::string& name : owners->second) {
            // The entry exists because index_enum_variants numbers an enum before it lists it
            // under a variant.
            const std::size_t order = t.enum_order.at(name);
            // With a best of order 1, an enum of order 4 is passed over without asking `accept`.
            // best_order means nothing until `best` is set, hence the test of both.
            if ((best && order >= best_order) || !accept(name)) continue;
            // The enum may have been declared again since with other variants.
            const VariantList* variants = t.enum_defs.find(name);
            if (!variants) continue;
            for (const auto& entry : *variants) {
                // Goes by the enum's own order of variants: asked for `Done` or `Fail`, an enum
                // declared as `Fail, Done` gives `Fail`.
                if (entry.first == variant || entry.first == other_variant) {
                    best = &name;
                    best_order = order;
                    best_variant = entry.first;
                    break;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return std::make_pair(*best, best_variant);
}

}  // namespace

void enum_defs_insert(GenerationContext& cx, const front::Item::Enum& item) {
    Tables& t = changing_tables(cx);
    t.enum_defs.insert_or_assign(item.name, item.variants);
    // Runs on each declaration, also a repeated one, so that new variants get their owners and
    // tags.
    index_enum_variants(t, item.name, item.variants);
}
bool enum_defs_insert_if_absent(GenerationContext& cx, const std::string& name,
                                VariantList variants) {
    Tables& t = changing_tables(cx);
    // Checked before indexing, so that a list which is not taken leaves no owners or tags behind.
    if (t.enum_defs.contains(name)) return false;
    // The index has to be made first, since the next line moves the variants away.
    index_enum_variants(t, name, variants);
    return t.enum_defs.insert_if_absent(name, std::move(variants));
}
bool enum_defs_contains(GenerationContext& cx, const std::string& name) {
    return tables(cx).enum_defs.contains(name);
}
const VariantList* enum_defs_find(GenerationContext& cx, std::string_view name) {
    return tables(cx).enum_defs.find(name);
}
// Lets a C type text be asked directly: "Shape*" is looked up as "Shape".
bool enum_defs_contains_base(GenerationContext& cx, const std::string& type_text) {
    return enum_defs_contains(cx, strip_pointer(type_text));
}
bool enum_defs_contains_path(GenerationContext& cx, const std::string& name,
                             const std::vector<std::string>& path) {
    if (enum_defs_contains(cx, name)) return true;
    // The path is tried in both spellings: the parts "geo" and "Shape" are looked up as
    // "geo.Shape" and as "geo::Shape".
    std::string dotted, coloned;
    for (std::size_t i = 0; i < path.size(); ++i) {
        dotted += (i ? "." : "") + path[i];
        coloned += (i ? "::" : "") + path[i];
    }
    return enum_defs_contains(cx, dotted) || enum_defs_contains(cx, coloned);
}
bool enum_defs_has_option(GenerationContext& cx) {
    return enum_defs_contains(cx, "Option");
}
bool enum_defs_has_result(GenerationContext& cx) {
    return enum_defs_contains(cx, "Result");
}
std::optional<VariantList> enum_variants(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).enum_defs, name);
}
// Code that needs a tag has to ask here and not join the names itself, since the tag may carry a
// "_v2" ending that keeps it apart from another enum's. The plain joined form is the answer only
// for a pair that was never indexed.
std::string variant_tag(GenerationContext& cx, const std::string& enum_name,
                        const std::string& variant) {
    const Tables& t = tables(cx);
    if (const auto found = t.variant_tags.find(enum_name + "\n" + variant);
        found != t.variant_tags.end()) {
        return found->second;
    }
    return "TAG_" + enum_name + "_" + variant;
}
bool enum_has_variant(GenerationContext& cx, const std::string& name, const std::string& variant) {
    return find_payloads(cx, name, variant) != nullptr;
}
// An unknown variant and one without payloads both give an empty list; enum_has_variant tells them
// apart.
std::vector<front::Type> enum_variant_payload_types(GenerationContext& cx, const std::string& name,
                                                    const std::string& variant) {
    const auto* payloads = find_payloads(cx, name, variant);
    return payloads ? *payloads : std::vector<front::Type>{};
}
std::optional<front::Type> enum_variant_payload_type_at(GenerationContext& cx,
                                                        const std::string& name,
                                                        const std::string& variant,
                                                        std::size_t position) {
    const auto* payloads = find_payloads(cx, name, variant);
    // Positions count from 0, so a variant with two payloads answers for 0 and 1 and gives nothing
    // from 2 on.
    if (!payloads || position >= payloads->size()) return std::nullopt;
    return (*payloads)[position];
}
std::string enum_variant_payload_c_type(GenerationContext& cx, const std::string& name,
                                        const std::string& variant, std::size_t position) {
    auto type = enum_variant_payload_type_at(cx, name, variant, position);
    // The runtime's string type is the answer whenever the payload is not known, that is for an
    // unknown enum or variant, a position past the end, or a type with no C text. A caller that
    // must notice these cases has to check first.
    if (!type) return "rt_string_t";
    std::string text = c_type_text(cx, *type);
    return text.empty() ? "rt_string_t" : text;
}
// If several enums declare the variant, the one declared first wins.
std::optional<std::string> find_enum_of_variant(GenerationContext& cx, const std::string& variant) {
    auto found =
        first_enum_declaring(cx, variant, variant, [](const std::string&) { return true; });
    if (!found) return std::nullopt;
    return found->first;
}
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(
    GenerationContext& cx, const std::string& name, const std::string& variant) {
    // Here the enum is given and only confirmed: no other enum is tried when it lacks the variant.
    if (enum_has_variant(cx, name, variant)) return std::make_pair(name, variant);
    return std::nullopt;
}
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(
    GenerationContext& cx, const std::string& hint, const std::string& variant,
    const std::string& other_variant) {
    auto declares = [&](const VariantList& variants) -> std::optional<std::string> {
        for (const auto& entry : variants) {
            if (entry.first == variant || entry.first == other_variant) return entry.first;
        }
        return std::nullopt;
    };
    // The hinted enum wins over any declared earlier, even when it is an Option or Result.
    if (const VariantList* variants = tables(cx).enum_defs.find(hint)) {
        if (auto found = declares(*variants)) return std::make_pair(hint, *found);
    }
    return first_enum_declaring(cx, variant, other_variant, [&hint](const std::string& name) {
        // The hint has already failed by now. Option and Result are left out so that they are
        // chosen only when the hint names them.
        return name != hint && !names_option(name) && !names_result(name);
    });
}
void variant_fields_insert(GenerationContext& cx, const front::Item::Enum& item) {
    for (const auto& [variant, fields] : item.variant_fields) {
        // The access is taken inside the loop, so an enum with no named fields leaves the version
        // alone. Variants missing from a later declaration keep the fields noted before.
        changing_tables(cx).variant_fields.insert_or_assign(variant_key(item.name, variant),
                                                            fields);
    }
}
std::optional<std::vector<std::string>> variant_fields_get(GenerationContext& cx,
                                                           const std::string& name,
                                                           const std::string& variant) {
    return copy_of(tables(cx).variant_fields, variant_key(name, variant));
}

// ------------------------------------- externs, aliases and constants

void extern_fn_insert(GenerationContext& cx, const std::string& name,
                      const std::vector<front::Type>& params) {
    changing_tables(cx).extern_fns.insert_or_assign(name, params);
}
// Nothing means that no such extern is declared; an extern without parameters gives an empty list.
std::optional<std::vector<front::Type>> extern_fn_params_get(GenerationContext& cx,
                                                             const std::string& name) {
    return copy_of(tables(cx).extern_fns, name);
}
bool extern_fn_contains(GenerationContext& cx, const std::string& name) {
    return tables(cx).extern_fns.contains(name);
}

void extern_value_fn_insert(GenerationContext& cx, const std::string& name) {
    // The map serves as a set: only the presence of the key is read, never the value.
    changing_tables(cx).extern_value_fns.insert_or_assign(name, true);
}
bool extern_value_fn_contains(GenerationContext& cx, const std::string& name) {
    return tables(cx).extern_value_fns.contains(name);
}
std::string extern_value_name(const std::string& name) {
    // Only builds the name; whether such a function was noted is for extern_value_fn_contains to
    // say.
    return "__vyr_extern_value_" + name;
}

void generic_fn_insert(GenerationContext& cx, const std::string& name) {
    changing_tables(cx).generic_fns.insert_or_assign(name, true);
}

bool generic_fn_contains(GenerationContext& cx, const std::string& name) {
    return tables(cx).generic_fns.contains(name);
}
void type_alias_insert(GenerationContext& cx, const std::string& name, front::Type type) {
    changing_tables(cx).type_aliases.insert_or_assign(name, std::move(type));
}
std::optional<front::Type> type_alias_get(GenerationContext& cx, const std::string& name) {
    // Gives the type as it was inserted, one step only: an alias of another alias is not followed
    // further.
    return copy_of(tables(cx).type_aliases, name);
}
void constant_type_insert(GenerationContext& cx, const std::string& name, std::string c_type) {
    changing_tables(cx).constant_types.insert_or_assign(name, std::move(c_type));
}
std::optional<std::string> constant_type_get(GenerationContext& cx, const std::string& name) {
    return copy_of(tables(cx).constant_types, name);
}

void display_name_insert(GenerationContext& cx, const std::string& name, std::string source_name) {
    changing_tables(cx).display_names.insert_or_assign(name, std::move(source_name));
}
// A generic type's instance is named by its type and its arguments joined by
// "_" ("Vyr_Arena_Int", "Pair_Item__geo"): each run of its '_'-separated
// parts that is a renamed name, the longest first, is shown by its source
// name ("Arena_Int", "Pair_Item").
std::string display_name(GenerationContext& cx, const std::string& name) {
    const support::OrderedMap<std::string>& names = tables(cx).display_names;
    // A name recorded whole is answered at once, before it is taken apart.
    if (const std::string* found = names.find(name)) return *found;
    if (names.empty()) return name;
    const std::string_view text = name;
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        // Searching from at + 1 makes each part at least one character long, even where `at`
        // stands on an underscore, so the loop always moves forward.
        std::size_t next = text.find('_', at + 1);
        std::size_t taken = next == std::string_view::npos ? text.size() : next;
        std::string_view part = text.substr(at, taken - at);
        const std::string* source = nullptr;
        // Tries longer and longer runs from `at`, and the last match wins. With "Item__geo"
        // renamed from "Item", "Pair_Item__geo" copies "Pair", then at 5 tries "Item", "Item_" and
        // "Item__geo", takes the last and gives "Pair_Item".
        for (std::size_t end = next;; end = text.find('_', end + 1)) {
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            if (const std::string* found = names.find(text.substr(at, stop - at))) {
                source = found;
                taken = stop;
            }
            // Must leave before the loop's step: adding 1 to npos wraps to 0, and the search would
            // start again from the front.
            if (end == std::string_view::npos) break;
        }
        // Without a match only the one part is copied, as `taken` still marks its end; longer runs
        // are then tried from the next part.
        shown += source ? std::string_view(*source) : part;
        at = taken;
        // Copies the underscore between two runs, which belongs to neither.
        if (at < text.size()) shown += text[at++];
    }
    return shown;
}

// ---------------------------------------- modules, pool, current, counter

void imported_modules_append(GenerationContext& cx, std::string name) {
    changing_tables(cx).imported_modules.push_back(std::move(name));
}
bool imported_modules_contains(GenerationContext& cx, const std::string& name) {
    // Compares whole names in the order they were added; a name appended twice does no harm to the
    // answer.
    for (const std::string& module : tables(cx).imported_modules) {
        if (module == name) return true;
    }
    return false;
}
std::string_view intern_c_type_name(GenerationContext& cx, std::string text) {
    // A text added to the pool changes no answer, so the version stays.
    // Each text is kept once, however often it is asked for.
    Tables& t = cx.tables;
    // A text seen before gives the view stored then, so the pool does not grow.
    if (const auto found = t.c_type_names_pooled.find(text); found != t.c_type_names_pooled.end())
        return *found;
    // The text moves into the pool before it is noted in the set, so the view returned refers to
    // stored text and not to the argument, which ends with this call.
    return *t.c_type_names_pooled.insert(t.c_type_name_pool.emplace_back(std::move(text))).first;
}
// Meant to be compared for equality with a version noted earlier; the same number means that no
// change went through note_change since.
uint64_t table_version(GenerationContext& cx) {
    return cx.table_version;
}
void current_self_type_set(GenerationContext& cx, std::optional<std::string> text) {
    // Kept in Tables and not in the function state, so reset_function_locals leaves it in place
    // and it has to be set or emptied explicitly.
    changing_tables(cx).current_self_type = std::move(text);
}
std::optional<std::string> current_self_type_get(GenerationContext& cx) {
    return tables(cx).current_self_type;
}
void current_return_c_type_set(GenerationContext& cx, std::optional<std::string> text) {
    // Part of the function state, so reset_function_locals empties it between functions.
    changing_function(cx).current_return_c_type = std::move(text);
}
std::optional<std::string> current_return_c_type_get(GenerationContext& cx) {
    return function_state(cx).current_return_c_type;
}
void current_return_elem_type_set(GenerationContext& cx, std::optional<std::string> text) {
    changing_function(cx).current_return_elem_type = std::move(text);
}
std::optional<std::string> current_return_elem_type_get(GenerationContext& cx) {
    return function_state(cx).current_return_elem_type;
}
void current_return_elem_type_clear(GenerationContext& cx) {
    // Has the same effect as setting it to nothing.
    changing_function(cx).current_return_elem_type.reset();
}
uint32_t temp_counter_current(GenerationContext& cx) {
    // Looks without taking: this is the number temp_counter_next would give next.
    return tables(cx).temp_counter;
}
uint32_t temp_counter_next(GenerationContext& cx) {
    // Gives the old value and then moves on: with the counter at 5 it returns 5 and leaves 6.
    return changing_tables(cx).temp_counter++;
}
uint32_t temp_counter_bump(GenerationContext& cx) {
    // Moves on first and gives the new value: with the counter at 5 it returns 6 and leaves 6, so
    // temp_counter_current then gives the same number.
    return ++changing_tables(cx).temp_counter;
}

}  // namespace vyr::codegen
