// The code-generation tables: everything the C generator knows about the
// program it is translating, held in the current generation run's context
// (context.h) and used only through the operations below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// ---- per-file and per-function resets
// A file starts with a fresh FunctionState, function element types, counter
// and value helpers; a function (or a constant's initialiser) with a fresh
// FunctionState.
void reset_file_tables(GenerationContext& cx);
void reset_function_locals(GenerationContext& cx);

// ---- local variables
std::optional<std::string> local_c_type_insert(GenerationContext& cx, const std::string& name,
                                               std::string c_type);
std::optional<std::string> local_c_type_get(GenerationContext& cx, const std::string& name);
// The recorded C type of a local where it is kept, without a copy; valid
// until the local tables next change.
const std::string* local_c_type_find(GenerationContext& cx, std::string_view name);
void local_c_type_erase(GenerationContext& cx, const std::string& name);
std::string local_c_type_get_or(GenerationContext& cx, const std::string& name,
                                const std::string& fallback);
bool local_c_type_contains(GenerationContext& cx, const std::string& name);
bool local_c_type_is_pointer(GenerationContext& cx,
                             const std::string& name);  // recorded text holds a '*'
bool local_c_type_is_string(GenerationContext& cx, const std::string& name);
// The language type of a local or parameter, where its declaration or value
// tells it; erased when a later binding of the name has no known type.
void local_type_insert(GenerationContext& cx, const std::string& name, front::Type type);
void local_type_erase(GenerationContext& cx, const std::string& name);
std::optional<front::Type> local_type_get(GenerationContext& cx, const std::string& name);
// The same type where it is kept, for a question asked at once (null when none).
const front::Type* local_type_find(GenerationContext& cx, const std::string& name);
// The declared return type of the function being emitted.
void current_return_type_set(GenerationContext& cx, std::optional<front::Type> type);
std::optional<front::Type> current_return_type_get(GenerationContext& cx);
// The same without a copy; null outside a function or for one returning
// nothing. Valid until the function's facts next change.
const front::Type* current_return_type_find(GenerationContext& cx);
// The C name under which a local is declared next: the name itself (kept
// apart from C's names) when no local of that name is visible, else a fresh
// name, so a second `let` of a name in one block is a new C variable.
std::string local_c_name_for_declaration(GenerationContext& cx, const std::string& name);
// Records a local with its C type under the C name given (by the function
// above); later uses of the name refer to that variable.
void local_declare(GenerationContext& cx, const std::string& name, std::string c_type,
                   const std::string& c_name);
// Maps the names of the function with `params` and `body` to their
// bindings (binding_keys.h): the lists of owners below hold bindings' keys,
// and a name asked about stands for the binding its text names, else the
// local of that name visible now.
void binding_keys_assign(GenerationContext& cx, const std::vector<front::Param>& params,
                         const std::vector<front::Stmt>& body);
// The String locals whose old text an assignment of a new one frees.
void sole_owner_strings_set(GenerationContext& cx, std::vector<std::string> names);
bool is_sole_owner_string(GenerationContext& cx, const std::string& name);
// The same for a vector local, which owns its element block alone.
bool is_sole_owner_vec(GenerationContext& cx, const std::string& name);
// The same for a map local, which owns its tables, keys and value boxes.
bool is_sole_owner_map(GenerationContext& cx, const std::string& name);
// The same for a struct local, which owns the Strings of its String fields.
bool is_sole_owner_string_struct(GenerationContext& cx, const std::string& name);
// A map local that alone holds its tables and its values' heap boxes, each
// holding a value of `c_type`; the box C type, or none for any other name.
void map_owns_boxes_set(GenerationContext& cx, const std::string& name, const std::string& c_type);
std::optional<std::string> map_owned_box_c_type(GenerationContext& cx, const std::string& name);
// Whether the local `name` is bound to a closure that uses locals of its
// function (or to a value that may choose one); a new binding sets it again.
void closure_local_captures_set(GenerationContext& cx, const std::string& name, bool captures);
bool closure_local_captures(GenerationContext& cx, const std::string& name);
// The same for an Option or Result local, which owns its payload box alone.
bool is_sole_owner_box(GenerationContext& cx, const std::string& name);
// A tuple local that alone holds the boxes of its elements.
bool is_sole_owner_tuple(GenerationContext& cx, const std::string& name);
// Whether a local is among the function's sole owners, whatever its type.
bool is_sole_owner_name(GenerationContext& cx, const std::string& name);
// The vector locals, among those, whose String elements belong to them too.
// The locals that alone hold a future (found by future_owner.h).
void sole_owner_futures_assign(GenerationContext& cx, std::vector<std::string> names);
bool is_sole_owner_future(GenerationContext& cx, const std::string& name);
void element_owner_vecs_set(GenerationContext& cx, std::vector<std::string> names);
// A vector local of Strings that frees its elements with its block.
bool owns_string_elements(GenerationContext& cx, const std::string& name);
// The names the current function's patterns bind that are never read where
// a copy may be kept (see sole_owner_strings).
void unkept_bindings_set(GenerationContext& cx, std::vector<std::string> names);
bool is_unkept_binding(GenerationContext& cx, const std::string& name);
// A tuple local that frees the Strings of its String elements with its boxes.
bool owns_tuple_strings(GenerationContext& cx, const std::string& name);
// An Option or Result local that frees the String in its box with the box.
bool owns_box_strings(GenerationContext& cx, const std::string& name);
// A map local that frees the Strings its values hold with their boxes.
bool owns_map_strings(GenerationContext& cx, const std::string& name);
// A struct local that frees the Strings its vector fields of Strings hold
// with their blocks.
bool owns_struct_element_strings(GenerationContext& cx, const std::string& name);
// The current function's parameters, as long as no `let` declares the name
// again.
void current_param_add(GenerationContext& cx, const std::string& name);
bool is_current_param(GenerationContext& cx, const std::string& name);
// A vector parameter whose copy taken on entry the function frees on the
// way out, unless a return hands it over (emptying the parameter).
void handed_param_add(GenerationContext& cx, const std::string& name);
bool is_handed_param(GenerationContext& cx, const std::string& name);
// A struct parameter whose vectors at `paths` were given blocks of their
// own on entry that it holds until the function returns: a return of the
// parameter hands those blocks to the caller as they are.
void entry_copied_vectors_add(GenerationContext& cx, const std::string& name,
                              std::vector<std::string> paths);
// Those paths, or null for any other name.
const std::vector<std::string>* entry_copied_vectors(GenerationContext& cx,
                                                     const std::string& name);
// The names of the locals recorded now, in the order they were first recorded.
std::vector<std::string> local_names(GenerationContext& cx);
// The C name that uses of a local write.
std::string local_c_name(GenerationContext& cx, const std::string& name);
// The fresh C name of a local declared under another name than its own
// (see local_c_name_for_declaration), else null.
const std::string* local_c_rename_find(GenerationContext& cx, std::string_view name);
// Keeps what a block declares to that block: the locals, their C names and
// element types are those of the block's start again when it ends. They are
// kept aside only when the tables first change inside the block (most blocks
// declare nothing), and put back only when they were kept.
class LocalScope {
  public:
    explicit LocalScope(GenerationContext& cx);
    ~LocalScope();
    LocalScope(const LocalScope&) = delete;
    LocalScope& operator=(const LocalScope&) = delete;

    // Keeps the locals as they are, which is as they were when the scope
    // opened: called before the first change of the tables inside it.
    void keep_start();

  private:
    GenerationContext& cx_;
    bool kept_ = false;
    support::OrderedMap<std::string> types_, names_, keys_, elems_;
    support::OrderedMap<front::Type> lang_types_;
    support::OrderedMap<bool> capturing_;
};

// ---- element types of vector-valued variables and functions
std::optional<std::string> var_elem_type_insert(GenerationContext& cx, const std::string& name,
                                                std::string c_type);
std::optional<std::string> var_elem_type_get(GenerationContext& cx, const std::string& name);
void fn_elem_type_insert(GenerationContext& cx, const std::string& name, std::string c_type);
bool fn_elem_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                   std::string c_type);
std::optional<std::string> fn_elem_type_get(GenerationContext& cx, const std::string& name);
std::optional<std::string> fn_elem_type_get_either(GenerationContext& cx, const std::string& first,
                                                   const std::string& second);

// ---- function signatures
// Noted when an async function is registered.
void any_async_function_set(GenerationContext& cx);
bool any_async_function(GenerationContext& cx);
// Whether a call of the function registered under `name` gives a future (an
// async function not written as a method), as its registration noted.
void fn_async_set(GenerationContext& cx, const std::string& name, bool gives_future);
bool fn_is_async(GenerationContext& cx, const std::string& name);
// Whether the method registered under `key` (Type_method) is declared async.
void async_method_set(GenerationContext& cx, const std::string& key, bool is_async);
bool is_async_method(GenerationContext& cx, const std::string& key);
void fn_c_return_type_insert(GenerationContext& cx, const std::string& name, std::string c_type);
bool fn_c_return_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                       std::string c_type);
std::optional<std::string> fn_c_return_type_get(GenerationContext& cx, const std::string& name);
std::optional<std::string> fn_c_return_type_get_either(GenerationContext& cx,
                                                       const std::string& first,
                                                       const std::string& second);
void fn_return_type_insert(GenerationContext& cx, const std::string& name, front::Type type);
bool fn_return_type_insert_if_absent(GenerationContext& cx, const std::string& name,
                                     front::Type type);
std::optional<front::Type> fn_return_type_get(GenerationContext& cx, const std::string& name);
void fn_params_insert(GenerationContext& cx, const std::string& name,
                      const std::vector<front::Param>& params);
// Tries the name, then the name with every '_' replaced by '.'.
std::optional<std::vector<front::Type>> fn_params_get(GenerationContext& cx,
                                                      const std::string& name);
// What fn_params_get gives, without a copy; null when it gives none.
const std::vector<front::Type>* fn_params_find(GenerationContext& cx, const std::string& name);
std::optional<std::vector<front::Type>> fn_params_get(GenerationContext& cx,
                                                      const std::string& first,
                                                      const std::string& second);

// ---- structs
void struct_defs_insert(GenerationContext& cx, const front::Item::Struct& item);
bool struct_defs_insert_if_absent(GenerationContext& cx, const std::string& name, FieldList fields);
bool struct_defs_contains(GenerationContext& cx, const std::string& name);
std::optional<FieldList> struct_defs_fields(GenerationContext& cx, const std::string& name);
// The fields of a struct where they are kept, without a copy; valid until
// the struct table next changes.
const FieldList* struct_defs_find(GenerationContext& cx, std::string_view name);
std::optional<std::string> struct_field_elem_c_type(GenerationContext& cx,
                                                    const std::string& struct_name,
                                                    const std::string& field);

// ---- enums
void enum_defs_insert(GenerationContext& cx, const front::Item::Enum& item);
bool enum_defs_insert_if_absent(GenerationContext& cx, const std::string& name,
                                VariantList variants);
bool enum_defs_contains(GenerationContext& cx, const std::string& name);
const VariantList* enum_defs_find(GenerationContext& cx, std::string_view name);
bool enum_defs_contains_base(GenerationContext& cx,
                             const std::string& type_text);  // trailing '*' ignored
bool enum_defs_contains_path(GenerationContext& cx, const std::string& name,
                             const std::vector<std::string>& path);
bool enum_defs_has_option(GenerationContext& cx);
bool enum_defs_has_result(GenerationContext& cx);
std::optional<VariantList> enum_variants(GenerationContext& cx, const std::string& name);
bool enum_has_variant(GenerationContext& cx, const std::string& name, const std::string& variant);
// The tag constant of variant `variant` of the enum whose C name is
// `enum_name`: "TAG_Shape_Circle", the text registration gave it
// (Tables::variant_tags); an enum not registered gets the joined text.
std::string variant_tag(GenerationContext& cx, const std::string& enum_name,
                        const std::string& variant);
std::vector<front::Type> enum_variant_payload_types(GenerationContext& cx, const std::string& name,
                                                    const std::string& variant);
std::optional<front::Type> enum_variant_payload_type_at(GenerationContext& cx,
                                                        const std::string& name,
                                                        const std::string& variant,
                                                        std::size_t position);
std::string enum_variant_payload_c_type(GenerationContext& cx, const std::string& name,
                                        const std::string& variant, std::size_t position);
// The first enum, in table order, that declares the variant.
std::optional<std::string> find_enum_of_variant(GenerationContext& cx, const std::string& variant);
// (name, variant) when that enum declares the variant; no other enum is tried.
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(GenerationContext& cx,
                                                                        const std::string& name,
                                                                        const std::string& variant);
// The hint enum when it declares either variant, else the first other enum
// (the option and result enums excepted) that does.
std::optional<std::pair<std::string, std::string>> find_enum_of_variant(
    GenerationContext& cx, const std::string& hint, const std::string& variant,
    const std::string& other_variant);
void variant_fields_insert(GenerationContext& cx, const front::Item::Enum& item);
std::optional<std::vector<std::string>> variant_fields_get(GenerationContext& cx,
                                                           const std::string& name,
                                                           const std::string& variant);

// ---- extern functions, type aliases and constants (whole run)
void extern_fn_insert(GenerationContext& cx, const std::string& name,
                      const std::vector<front::Type>& params);
// The parameter types an extern block declares for `name`.
std::optional<std::vector<front::Type>> extern_fn_params_get(GenerationContext& cx,
                                                             const std::string& name);
bool extern_fn_contains(GenerationContext& cx, const std::string& name);
// A top-level extern function of numbers, which a function value reaches through the
// wrapper extern_value_name gives (written after the extern prototypes).
void extern_value_fn_insert(GenerationContext& cx, const std::string& name);
bool extern_value_fn_contains(GenerationContext& cx, const std::string& name);
std::string extern_value_name(const std::string& name);
// Functions with generic parameters: only their instances are written as C.
void generic_fn_insert(GenerationContext& cx, const std::string& name);
bool generic_fn_contains(GenerationContext& cx, const std::string& name);
void type_alias_insert(GenerationContext& cx, const std::string& name, front::Type type);
std::optional<front::Type> type_alias_get(GenerationContext& cx, const std::string& name);
void constant_type_insert(GenerationContext& cx, const std::string& name, std::string c_type);
std::optional<std::string> constant_type_get(GenerationContext& cx, const std::string& name);
// The name a type has in the source, where it differs from the program-wide
// one (a module's struct Point is Point__geo in C and Point when printed).
void display_name_insert(GenerationContext& cx, const std::string& name, std::string source_name);
std::string display_name(GenerationContext& cx, const std::string& name);

// ---- imported modules, type-name pool, current function, counter
void imported_modules_append(GenerationContext& cx, std::string name);
bool imported_modules_contains(GenerationContext& cx, const std::string& name);
// Keeps the text for the rest of the run and returns a view of the kept copy.
std::string_view intern_c_type_name(GenerationContext& cx, std::string text);
void current_self_type_set(GenerationContext& cx, std::optional<std::string> text);
std::optional<std::string> current_self_type_get(GenerationContext& cx);
void current_return_c_type_set(GenerationContext& cx, std::optional<std::string> text);
std::optional<std::string> current_return_c_type_get(GenerationContext& cx);
void current_return_elem_type_set(GenerationContext& cx, std::optional<std::string> text);
std::optional<std::string> current_return_elem_type_get(GenerationContext& cx);
void current_return_elem_type_clear(GenerationContext& cx);
// Moves on at every change of the tables above (the temporary counter
// included), so an answer worked out from them while it stays the same
// still holds.
uint64_t table_version(GenerationContext& cx);
uint32_t temp_counter_current(GenerationContext& cx);
uint32_t temp_counter_next(GenerationContext& cx);  // post-increment
uint32_t temp_counter_bump(GenerationContext& cx);  // pre-increment: add one, return the new value

}  // namespace vyr::codegen
