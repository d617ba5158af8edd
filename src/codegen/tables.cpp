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

const Tables& tables() {
    return current_context().tables;
}

// Every change of the tables moves the version on, so an answer worked out
// from them can tell whether it still holds; the open scopes that have not
// kept their start keep it first.
GenerationContext& note_change() {
    GenerationContext& context = current_context();
    std::vector<LocalScope*>& unkept = context.function.unkept_scopes;
    if (!unkept.empty()) {
        for (LocalScope* scope : unkept) scope->keep_start();
        unkept.clear();
    }
    ++context.table_version;
    return context;
}

// The tables for an operation that changes them.
Tables& changing_tables() {
    return note_change().tables;
}

const FunctionState& function_state() {
    return current_context().function;
}

// The current function's facts for an operation that changes them.
FunctionState& changing_function() {
    return note_change().function;
}

template <class V>
std::optional<V> copy_of(const OrderedMap<V>& map, const std::string& key) {
    if (const V* found = map.find(key)) return *found;
    return std::nullopt;
}

template <class V>
std::optional<std::string> replace(OrderedMap<V>& map, const std::string& key, V value) {
    std::optional<std::string> old = copy_of(map, key);
    map.insert_or_assign(key, std::move(value));
    return old;
}

std::string strip_pointer(std::string text) {
    while (!text.empty() && text.back() == '*') text.pop_back();
    return text;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string variant_key(const std::string& name, const std::string& variant) {
    return name + '\n' + variant;
}

const std::vector<front::Type>* find_payloads(const std::string& name, const std::string& variant) {
    const VariantList* variants = tables().enum_defs.find(name);
    if (!variants) return nullptr;
    for (const auto& [variant_name, payloads] : *variants) {
        if (variant_name == variant) return &payloads;
    }
    return nullptr;
}

}  // namespace

void reset_file_tables() {
    GenerationContext& context = note_change();
    context.function = FunctionState{};
    Tables& t = context.tables;
    t.fn_elem_types = {};
    t.temp_counter = 0;
    t.value_helpers.clear();
    t.value_helper_names.clear();
}

void reset_function_locals() {
    note_change().function = FunctionState{};
}

// ---------------------------------------------------------------- locals

void local_type_insert(const std::string& name, front::Type type) {
    changing_function().local_types.insert_or_assign(name, std::move(type));
}
void local_type_erase(const std::string& name) {
    changing_function().local_types.erase(name);
}
std::optional<front::Type> local_type_get(const std::string& name) {
    return copy_of(function_state().local_types, name);
}
void current_return_type_set(std::optional<front::Type> type) {
    changing_function().current_return_type = std::move(type);
}
std::optional<front::Type> current_return_type_get() {
    return function_state().current_return_type;
}

// A local recorded this way is written under its own name.
std::optional<std::string> local_c_type_insert(const std::string& name, std::string c_type) {
    changing_function().local_c_names.erase(name);
    return replace(changing_function().local_c_types, name, std::move(c_type));
}
std::string local_c_name_for_declaration(const std::string& name) {
    if (!function_state().local_c_types.contains(name)) return c_ident(name);
    return c_ident(name) + "_s" + std::to_string(temp_counter_next());
}
void local_declare(const std::string& name, std::string c_type, const std::string& c_name) {
    FunctionState& t = changing_function();
    t.local_c_names.erase(name);
    std::erase(t.current_params, name);
    t.local_c_types.insert_or_assign(name, std::move(c_type));
    // c_ident(name) is the name itself, or "vyr_" and the name when reserved.
    const bool as_c_ident = c_name == name
                                ? !is_reserved_c_name(name)
                                : c_name.size() == name.size() + 4 && c_name.starts_with("vyr_") &&
                                      c_name.ends_with(name) && is_reserved_c_name(name);
    if (!as_c_ident) t.local_c_names.insert_or_assign(name, c_name);
}
void sole_owner_strings_set(std::vector<std::string> names) {
    changing_function().sole_owner_strings = std::move(names);
}
void current_param_add(const std::string& name) {
    changing_function().current_params.push_back(name);
}
bool is_current_param(const std::string& name) {
    const auto& names = function_state().current_params;
    return std::find(names.begin(), names.end(), name) != names.end();
}
void sole_owner_futures_assign(std::vector<std::string> names) {
    changing_function().sole_owner_futures = std::move(names);
}
bool is_sole_owner_future(const std::string& name) {
    const auto& names = function_state().sole_owner_futures;
    return std::find(names.begin(), names.end(), name) != names.end();
}
void element_owner_vecs_set(std::vector<std::string> names) {
    changing_function().element_owner_vecs = std::move(names);
}
bool owns_string_elements(const std::string& name) {
    const auto& names = function_state().element_owner_vecs;
    return is_sole_owner_vec(name) && std::find(names.begin(), names.end(), name) != names.end();
}
namespace {
// Whether `name` is a local that alone holds its value and whose type is of
// the kind `is_kind` asks for: its language type where the local's
// declaration or value told it, else its C type (`is_c_kind`).
template <typename IsKind, typename IsCKind>
bool sole_owner_of_kind(const std::string& name, IsKind is_kind, IsCKind is_c_kind) {
    const auto& names = function_state().sole_owner_strings;
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    const std::string* c_type = function_state().local_c_types.find(name);
    if (!c_type) return false;
    if (const front::Type* type = function_state().local_types.find(name)) return is_kind(*type);
    return is_c_kind(*c_type);
}
std::string_view base_of(const front::Type& type) {
    return sema::generic_base(type);
}
}  // namespace
bool is_sole_owner_string(const std::string& name) {
    return sole_owner_of_kind(
        name, [](const front::Type& t) { return t.is<front::Type::String>(); },
        [](const std::string& c) { return c == "rt_string_t"; });
}
bool is_sole_owner_vec(const std::string& name) {
    return sole_owner_of_kind(
        name,
        [](const front::Type& t) { return t.is<front::Type::Array>() || base_of(t) == "Vec"; },
        [](const std::string& c) { return c == "VyrVec"; });
}
bool is_sole_owner_map(const std::string& name) {
    return sole_owner_of_kind(
        name, [](const front::Type& t) { return base_of(t) == "Map"; },
        [](const std::string& c) { return c == "VyrMap"; });
}
void map_owns_boxes_set(const std::string& name, const std::string& c_type) {
    changing_function().box_owning_maps.insert_or_assign(name, c_type);
}
std::optional<std::string> map_owned_box_c_type(const std::string& name) {
    if (!is_sole_owner_map(name)) return std::nullopt;
    return copy_of(function_state().box_owning_maps, name);
}
void closure_local_captures_set(const std::string& name, bool captures) {
    if (captures) {
        changing_function().capturing_closure_locals.insert_or_assign(name, true);
    } else if (function_state().capturing_closure_locals.contains(name)) {
        changing_function().capturing_closure_locals.erase(name);
    }
}
bool closure_local_captures(const std::string& name) {
    return function_state().capturing_closure_locals.contains(name);
}
bool is_sole_owner_string_struct(const std::string& name) {
    // The (usually empty) list of sole owners first: most locals need no
    // look-up of their C type then.
    const auto& names = function_state().sole_owner_strings;
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    const std::string* c_type = function_state().local_c_types.find(name);
    return c_type && struct_defs_contains(*c_type);
}
bool is_sole_owner_tuple(const std::string& name) {
    return sole_owner_of_kind(
        name, [](const front::Type& t) { return t.is<front::Type::Tuple>(); },
        [](const std::string& c) { return c.rfind("VyrTuple", 0) == 0; });
}
void unkept_bindings_set(std::vector<std::string> names) {
    changing_function().unkept_bindings = std::move(names);
}
bool is_unkept_binding(const std::string& name) {
    const auto& names = function_state().unkept_bindings;
    return std::find(names.begin(), names.end(), name) != names.end();
}
bool owns_box_strings(const std::string& name) {
    const auto& names = function_state().element_owner_vecs;
    return is_sole_owner_box(name) && std::find(names.begin(), names.end(), name) != names.end();
}
bool owns_tuple_strings(const std::string& name) {
    const auto& names = function_state().element_owner_vecs;
    return is_sole_owner_tuple(name) && std::find(names.begin(), names.end(), name) != names.end();
}
bool is_sole_owner_box(const std::string& name) {
    return sole_owner_of_kind(
        name,
        [](const front::Type& t) {
            return t.is<front::Type::Optional>() || base_of(t) == "Option" ||
                   base_of(t) == "Result";
        },
        [](const std::string& c) { return c == "VyrOption" || c == "VyrResult"; });
}
std::vector<std::string> local_names() {
    std::vector<std::string> names;
    for (const auto& entry : function_state().local_c_types) names.push_back(entry.first);
    return names;
}
std::string local_c_name(const std::string& name) {
    if (const std::string* renamed = local_c_rename_find(name)) return *renamed;
    return c_ident(name);
}
const std::string* local_c_rename_find(std::string_view name) {
    return function_state().local_c_names.find(name);
}
LocalScope::LocalScope() {
    current_context().function.unkept_scopes.push_back(this);
}
void LocalScope::keep_start() {
    const FunctionState& t = function_state();
    types_ = t.local_c_types;
    names_ = t.local_c_names;
    elems_ = t.var_elem_types;
    capturing_ = t.capturing_closure_locals;
    lang_types_ = t.local_types;
    kept_ = true;
}
LocalScope::~LocalScope() {
    if (!kept_) {
        // Nothing changed since the scope opened: it is still waiting.
        auto& unkept = current_context().function.unkept_scopes;
        for (auto it = unkept.end(); it != unkept.begin();) {
            if (*--it == this) {
                unkept.erase(it);
                break;
            }
        }
        return;
    }
    FunctionState& t = changing_function();
    t.local_c_types = std::move(types_);
    t.local_types = std::move(lang_types_);
    t.local_c_names = std::move(names_);
    t.var_elem_types = std::move(elems_);
    t.capturing_closure_locals = std::move(capturing_);
}
void local_c_type_erase(const std::string& name) {
    changing_function().local_c_types.erase(name);
}
std::optional<std::string> local_c_type_get(const std::string& name) {
    return copy_of(function_state().local_c_types, name);
}
const std::string* local_c_type_find(std::string_view name) {
    return function_state().local_c_types.find(name);
}
std::string local_c_type_get_or(const std::string& name, const std::string& fallback) {
    return local_c_type_get(name).value_or(fallback);
}
bool local_c_type_contains(const std::string& name) {
    return function_state().local_c_types.contains(name);
}
bool local_c_type_is_pointer(const std::string& name) {
    const std::string* found = function_state().local_c_types.find(name);
    return found && found->find('*') != std::string::npos;
}
bool local_c_type_is_string(const std::string& name) {
    const std::string* found = function_state().local_c_types.find(name);
    return found && *found == "rt_string_t";
}

// ---------------------------------------------------------- element types

std::optional<std::string> var_elem_type_insert(const std::string& name, std::string c_type) {
    return replace(changing_function().var_elem_types, name, std::move(c_type));
}
std::optional<std::string> var_elem_type_get(const std::string& name) {
    return copy_of(function_state().var_elem_types, name);
}
void fn_elem_type_insert(const std::string& name, std::string c_type) {
    changing_tables().fn_elem_types.insert_or_assign(name, std::move(c_type));
}
bool fn_elem_type_insert_if_absent(const std::string& name, std::string c_type) {
    return changing_tables().fn_elem_types.insert_if_absent(name, std::move(c_type));
}
std::optional<std::string> fn_elem_type_get(const std::string& name) {
    return copy_of(tables().fn_elem_types, name);
}
std::optional<std::string> fn_elem_type_get_either(const std::string& first,
                                                   const std::string& second) {
    if (auto found = fn_elem_type_get(first)) return found;
    return fn_elem_type_get(second);
}

// ------------------------------------------------------------ signatures

void any_async_function_set() {
    changing_tables().any_async_function = true;
}
bool any_async_function() {
    return tables().any_async_function;
}
void fn_c_return_type_insert(const std::string& name, std::string c_type) {
    changing_tables().fn_c_return_types.insert_or_assign(name, std::move(c_type));
}
bool fn_c_return_type_insert_if_absent(const std::string& name, std::string c_type) {
    return changing_tables().fn_c_return_types.insert_if_absent(name, std::move(c_type));
}
std::optional<std::string> fn_c_return_type_get(const std::string& name) {
    return copy_of(tables().fn_c_return_types, name);
}
bool fn_c_return_type_is(const std::string& name, std::string_view c_type) {
    const std::string* found = tables().fn_c_return_types.find(name);
    return found && *found == c_type;
}
std::optional<std::string> fn_c_return_type_get_either(const std::string& first,
                                                       const std::string& second) {
    if (auto found = fn_c_return_type_get(first)) return found;
    return fn_c_return_type_get(second);
}
void fn_return_type_insert(const std::string& name, front::Type type) {
    changing_tables().fn_return_types.insert_or_assign(name, std::move(type));
}
bool fn_return_type_insert_if_absent(const std::string& name, front::Type type) {
    return changing_tables().fn_return_types.insert_if_absent(name, std::move(type));
}
std::optional<front::Type> fn_return_type_get(const std::string& name) {
    return copy_of(tables().fn_return_types, name);
}
std::optional<front::Type> fn_return_type_get_fallback(const std::string& name) {
    if (auto found = fn_return_type_get(name)) return found;
    const std::string suffix = "_" + name;
    for (const auto& [key, type] : tables().fn_return_types) {
        if (ends_with(key, suffix)) return type;
    }
    return std::nullopt;
}
void fn_params_insert(const std::string& name, const std::vector<front::Param>& params) {
    std::vector<front::Type> types;
    types.reserve(params.size());
    for (const front::Param& param : params) types.push_back(param.ty);
    changing_tables().fn_params.insert_or_assign(name, std::move(types));
}
const std::vector<front::Type>* fn_params_find(const std::string& name) {
    const auto& params = tables().fn_params;
    if (const auto* found = params.find(name)) return found;
    // Without a '_' the dotted name is the name itself.
    if (name.find('_') == std::string::npos) return nullptr;
    std::string dotted = name;
    for (char& c : dotted) {
        if (c == '_') c = '.';
    }
    return params.find(dotted);
}
std::optional<std::vector<front::Type>> fn_params_get(const std::string& name) {
    if (const auto* found = fn_params_find(name)) return *found;
    return std::nullopt;
}
std::optional<std::vector<front::Type>> fn_params_get(const std::string& first,
                                                      const std::string& second) {
    if (auto found = copy_of(tables().fn_params, first)) return found;
    return copy_of(tables().fn_params, second);
}

// --------------------------------------------------------------- structs

void struct_defs_insert(const front::Item::Struct& item) {
    FieldList fields;
    for (const front::Param& field : item.fields) fields.emplace_back(field.name, field.ty);
    changing_tables().struct_defs.insert_or_assign(item.name, std::move(fields));
}
bool struct_defs_insert_if_absent(const std::string& name, FieldList fields) {
    return changing_tables().struct_defs.insert_if_absent(name, std::move(fields));
}
bool struct_defs_contains(const std::string& name) {
    return tables().struct_defs.contains(name);
}
bool struct_defs_contains_path(const std::string& name) {
    const std::string base = strip_pointer(name);
    if (struct_defs_contains(base)) return true;
    for (const auto& [key, fields] : tables().struct_defs) {
        if (ends_with(key, "." + base) || ends_with(key, "::" + base)) return true;
    }
    return false;
}
std::optional<FieldList> struct_defs_fields(const std::string& name) {
    return copy_of(tables().struct_defs, name);
}
const FieldList* struct_defs_find(std::string_view name) {
    return tables().struct_defs.find(name);
}
std::optional<std::string> struct_field_c_type(const std::string& field) {
    for (const auto& [name, fields] : tables().struct_defs) {
        for (const auto& [field_name, type] : fields) {
            if (field_name == field) return std::string(c_type_name(type));
        }
    }
    return std::nullopt;
}
std::optional<std::string> struct_field_elem_c_type(const std::string& struct_name,
                                                    const std::string& field) {
    const FieldList* fields = tables().struct_defs.find(struct_name);
    if (!fields) return std::nullopt;
    for (const auto& [field_name, type] : *fields) {
        if (field_name != field) continue;
        const auto* custom = type.get_if<front::Type::Custom>();
        if (!custom || custom->name.rfind("Vec<", 0) != 0) return std::nullopt;
        return vec_element_c_type(custom->name);
    }
    return std::nullopt;
}

// ----------------------------------------------------------------- enums

namespace {

// Notes the enum `name` under its variants' names (see Tables::enum_order).
void index_enum_variants(Tables& t, const std::string& name, const VariantList& variants) {
    t.enum_order.try_emplace(name, t.enum_order.size());
    for (const auto& entry : variants) {
        std::vector<std::string>& owners = t.variant_enums[entry.first];
        if (std::find(owners.begin(), owners.end(), name) == owners.end()) owners.push_back(name);
    }
}

// The first enum in declaration order that declares `variant` or
// `other_variant` and passes `accept`, with the variant it declares first.
template <class Accept>
std::optional<std::pair<std::string, std::string>> first_enum_declaring(
    const std::string& variant, const std::string& other_variant, Accept accept) {
    const Tables& t = tables();
    const std::string* best = nullptr;
    std::string best_variant;
    std::size_t best_order = 0;
    for (const std::string* wanted : {&variant, &other_variant}) {
        const auto owners = t.variant_enums.find(*wanted);
        if (owners == t.variant_enums.end()) continue;
        for (const std::string& name : owners->second) {
            const std::size_t order = t.enum_order.at(name);
            if ((best && order >= best_order) || !accept(name)) continue;
            // The enum may have been declared again since with other variants.
            const VariantList* variants = t.enum_defs.find(name);
            if (!variants) continue;
            for (const auto& entry : *variants) {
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

void enum_defs_insert(const front::Item::Enum& item) {
    Tables& t = changing_tables();
    t.enum_defs.insert_or_assign(item.name, item.variants);
    index_enum_variants(t, item.name, item.variants);
}
bool enum_defs_insert_if_absent(const std::string& name, VariantList variants) {
    Tables& t = changing_tables();
    if (t.enum_defs.contains(name)) return false;
    index_enum_variants(t, name, variants);
    return t.enum_defs.insert_if_absent(name, std::move(variants));
}
bool enum_defs_contains(const std::string& name) {
    return tables().enum_defs.contains(name);
}
bool enum_defs_contains_base(const std::string& type_text) {
    return enum_defs_contains(strip_pointer(type_text));
}
bool enum_defs_contains_path(const std::string& name, const std::vector<std::string>& path) {
    if (enum_defs_contains(name)) return true;
    std::string dotted, coloned;
    for (std::size_t i = 0; i < path.size(); ++i) {
        dotted += (i ? "." : "") + path[i];
        coloned += (i ? "::" : "") + path[i];
    }
    return enum_defs_contains(dotted) || enum_defs_contains(coloned);
}
bool enum_defs_has_option() {
    return enum_defs_contains("Option");
}
bool enum_defs_has_result() {
    return enum_defs_contains("Result");
}
std::optional<VariantList> enum_variants(const std::string& name) {
    return copy_of(tables().enum_defs, name);
}
bool enum_has_variant(const std::string& name, const std::string& variant) {
    return find_payloads(name, variant) != nullptr;
}
std::vector<front::Type> enum_variant_payload_types(const std::string& name,
                                                    const std::string& variant) {
    const auto* payloads = find_payloads(name, variant);
    return payloads ? *payloads : std::vector<front::Type>{};
}
std::optional<front::Type> enum_variant_payload_type_at(const std::string& name,
                                                        const std::string& variant,
                                                        std::size_t position) {
    const auto* payloads = find_payloads(name, variant);
    if (!payloads || position >= payloads->size()) return std::nullopt;
    return (*payloads)[position];
}
std::string enum_variant_payload_c_type(const std::string& name, const std::string& variant,
                                        std::size_t position) {
    auto type = enum_variant_payload_type_at(name, variant, position);
    if (!type) return "rt_string_t";
    std::string text = c_type_text(*type);
    return text.empty() ? "rt_string_t" : text;
}
std::optional<std::string> find_enum_of_variant(const std::string& variant) {
    auto found = first_enum_declaring(variant, variant, [](const std::string&) { return true; });
    if (!found) return std::nullopt;
    return found->first;
}
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(
    const std::string& name, const std::string& variant) {
    if (enum_has_variant(name, variant)) return std::make_pair(name, variant);
    return std::nullopt;
}
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(
    const std::string& hint, const std::string& variant, const std::string& other_variant) {
    auto declares = [&](const VariantList& variants) -> std::optional<std::string> {
        for (const auto& entry : variants) {
            if (entry.first == variant || entry.first == other_variant) return entry.first;
        }
        return std::nullopt;
    };
    if (const VariantList* variants = tables().enum_defs.find(hint)) {
        if (auto found = declares(*variants)) return std::make_pair(hint, *found);
    }
    return first_enum_declaring(variant, other_variant, [&hint](const std::string& name) {
        return name != hint && name != "Option" && name != "Result" && name != "VyrOption" &&
               name != "VyrResult";
    });
}
void variant_fields_insert(const front::Item::Enum& item) {
    for (const auto& [variant, fields] : item.variant_fields) {
        changing_tables().variant_fields.insert_or_assign(variant_key(item.name, variant), fields);
    }
}
std::optional<std::vector<std::string>> variant_fields_get(const std::string& name,
                                                           const std::string& variant) {
    return copy_of(tables().variant_fields, variant_key(name, variant));
}

// ------------------------------------- externs, aliases and constants

void extern_fn_insert(const std::string& name, const std::vector<front::Type>& params) {
    changing_tables().extern_fns.insert_or_assign(name, params);
}
std::optional<std::vector<front::Type>> extern_fn_params_get(const std::string& name) {
    return copy_of(tables().extern_fns, name);
}
bool extern_fn_contains(const std::string& name) {
    return tables().extern_fns.contains(name);
}

void extern_value_fn_insert(const std::string& name) {
    changing_tables().extern_value_fns.insert_or_assign(name, true);
}
bool extern_value_fn_contains(const std::string& name) {
    return tables().extern_value_fns.contains(name);
}
std::string extern_value_name(const std::string& name) {
    return "__vyr_extern_value_" + name;
}

void generic_fn_insert(const std::string& name) {
    changing_tables().generic_fns.insert_or_assign(name, true);
}

bool generic_fn_contains(const std::string& name) {
    return tables().generic_fns.contains(name);
}
void type_alias_insert(const std::string& name, front::Type type) {
    changing_tables().type_aliases.insert_or_assign(name, std::move(type));
}
std::optional<front::Type> type_alias_get(const std::string& name) {
    return copy_of(tables().type_aliases, name);
}
void constant_type_insert(const std::string& name, std::string c_type) {
    changing_tables().constant_types.insert_or_assign(name, std::move(c_type));
}
std::optional<std::string> constant_type_get(const std::string& name) {
    return copy_of(tables().constant_types, name);
}

void display_name_insert(const std::string& name, std::string source_name) {
    changing_tables().display_names.insert_or_assign(name, std::move(source_name));
}
std::string display_name(const std::string& name) {
    return copy_of(tables().display_names, name).value_or(name);
}

// ---------------------------------------- modules, pool, current, counter

void imported_modules_append(std::string name) {
    changing_tables().imported_modules.push_back(std::move(name));
}
bool imported_modules_contains(const std::string& name) {
    for (const std::string& module : tables().imported_modules) {
        if (module == name) return true;
    }
    return false;
}
std::string_view intern_c_type_name(std::string text) {
    // A text added to the pool changes no answer, so the version stays.
    // Each text is kept once, however often it is asked for.
    Tables& t = current_context().tables;
    if (const auto found = t.c_type_names_pooled.find(text); found != t.c_type_names_pooled.end())
        return *found;
    return *t.c_type_names_pooled.insert(t.c_type_name_pool.emplace_back(std::move(text))).first;
}
uint64_t table_version() {
    return current_context().table_version;
}
void current_self_type_set(std::optional<std::string> text) {
    changing_tables().current_self_type = std::move(text);
}
std::optional<std::string> current_self_type_get() {
    return tables().current_self_type;
}
void current_return_c_type_set(std::optional<std::string> text) {
    changing_function().current_return_c_type = std::move(text);
}
std::optional<std::string> current_return_c_type_get() {
    return function_state().current_return_c_type;
}
void current_return_elem_type_set(std::optional<std::string> text) {
    changing_function().current_return_elem_type = std::move(text);
}
std::optional<std::string> current_return_elem_type_get() {
    return function_state().current_return_elem_type;
}
void current_return_elem_type_clear() {
    changing_function().current_return_elem_type.reset();
}
uint32_t temp_counter_current() {
    return tables().temp_counter;
}
uint32_t temp_counter_next() {
    return changing_tables().temp_counter++;
}
uint32_t temp_counter_bump() {
    return ++changing_tables().temp_counter;
}

}  // namespace vyr::codegen
