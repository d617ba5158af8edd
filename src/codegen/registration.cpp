// Per-item signature registration, the driver's pre-pass over every module,
// and the import of the program-wide declaration table.
#include "codegen/registration.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "codegen/c_generator.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/tables.h"
#include "sema/declaration_table.h"

namespace vyr::codegen {
namespace {

using front::Item;


void register_elem_type(GenerationContext& cx, const std::string& key,
                        const Item::Function& function) {
    if (auto elem = returned_vec_elem_type(cx, function.return_type))
        fn_elem_type_insert(cx, key, *elem);
}

// Enters a function's or method's signature under `key`. An async method is
// written as a plain function, run when called; its call is given a future
// completed with its value (see completed_future_of).
void register_signature(GenerationContext& cx, const std::string& key,
                        const Item::Function& function, bool method) {
    const bool gives_future = function.is_async && !method;
    fn_c_return_type_insert(cx, key,
                            gives_future ? std::string("VyrFuture")
                                         : std::string(c_type_name(cx, function.return_type)));
    fn_async_set(cx, key, gives_future);
    if (method) async_method_set(cx, key, function.is_async);
    fn_return_type_insert(cx, key, function.return_type);
    fn_params_insert(cx, key, function.params);
}

void register_callable(GenerationContext& cx, const std::string& key,
                       const Item::Function& function, bool method) {
    if (function.is_async) any_async_function_set(cx);
    register_signature(cx, key, function, method);
    register_elem_type(cx, key, function);
}

template <class Visit>
void for_each_method(const Item::Impl& impl, Visit visit) {
    for (const Item& member : impl.methods) {
        if (const auto* method = member.get_if<Item::Function>()) {
            visit(method_c_name(impl.type_name, method->name), *method);
        }
    }
}

// The text after the last '.', or the whole key.
std::string short_key(const std::string& key) {
    const std::size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

// Enters `value` under the key and its short key, each only when absent.
template <class Map, class Insert>
void import_each(const Map& map, Insert insert) {
    for (const auto& [key, declaration] : map) {
        insert(key, declaration);
        const std::string short_name = short_key(key);
        if (short_name != key) insert(short_name, declaration);
    }
}

}  // namespace

std::optional<std::string> returned_vec_elem_type(GenerationContext& cx,
                                                  const front::Type& return_type) {
    return vec_elem_c_type_of(cx, return_type);
}

std::vector<sema::NameClash> method_name_clashes(const std::vector<Item>& items) {
    // The C name of every function and method seen so far; a clash's
    // message is written only when there is one.
    std::unordered_set<std::string> defined;
    struct Method {
        std::string c_name;
        const Item::Impl* impl;
        const Item* member;
    };
    std::vector<Method> methods;
    for (const Item& item : items) {
        if (const auto* function = item.get_if<Item::Function>()) {
            defined.insert(function->name == "main" ? "vyr_main" : c_ident(function->name));
        } else if (const auto* impl = item.get_if<Item::Impl>()) {
            for (const Item& member : impl->methods) {
                const auto* method = member.get_if<Item::Function>();
                if (!method) continue;
                methods.push_back({method_c_name(impl->type_name, method->name), impl, &member});
            }
        }
    }
    std::vector<sema::NameClash> clashes;
    for (const Method& method : methods) {
        if (defined.insert(method.c_name).second) continue;
        const std::string what = "Method " + method.member->as<Item::Function>().name +
                                 " of impl " + method.impl->type_name;
        clashes.push_back(
            {what + " clashes with a declared name " + method.c_name, method.member->pos});
    }
    return clashes;
}

void refuse_method_name_clashes(const std::vector<Item>& items) {
    const std::vector<sema::NameClash> clashes = method_name_clashes(items);
    if (clashes.empty()) return;
    GenerationError error(clashes.front().message);
    error.place(clashes.front().pos);
    throw error;
}

namespace {

// Whether an extern function takes and gives only numbers (or nothing), which
// C converts between its own types and the language's in a direct call: the
// ones a function value can reach through a wrapper.
bool numbers_only(GenerationContext& cx, const front::ExternFn& function) {
    const auto number = [&cx](const front::Type& type) {
        return is_c_number(extern_c_type_name(cx, type)) && is_c_number(c_type_name(cx, type));
    };
    return number(function.return_type) &&
           std::all_of(function.param_types.begin(), function.param_types.end(), number);
}

}  // namespace

void register_names(GenerationContext& cx, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (const auto* alias = item.get_if<Item::TypeAlias>()) {
            type_alias_insert(cx, alias->name, alias->ty);
        } else if (const auto* function = item.get_if<Item::Function>()) {
            if (!function->generics.empty()) generic_fn_insert(cx, function->name);
        } else if (const auto* block = item.get_if<Item::Extern>()) {
            for (const front::ExternFn& function : block->functions) {
                extern_fn_insert(cx, function.name, function.param_types);
                if (numbers_only(cx, function)) extern_value_fn_insert(cx, function.name);
            }
        }
    }
}

void register_item_signatures(GenerationContext& cx, const Item& item) {
    if (const auto* constant = item.get_if<Item::Const>()) {
        std::string c_type(c_type_name(cx, constant->ty));
        if (constant->ty.is<front::Type::Unknown>())
            c_type = infer_c_type(cx, constant->value, "int64_t");
        constant_type_insert(cx, constant->name, std::move(c_type));
    } else if (const auto* function = item.get_if<Item::Function>()) {
        register_callable(cx, function->name, *function, false);
    } else if (const auto* structure = item.get_if<Item::Struct>()) {
        struct_defs_insert(cx, *structure);
    } else if (const auto* enumeration = item.get_if<Item::Enum>()) {
        enum_defs_insert(cx, *enumeration);
        variant_fields_insert(cx, *enumeration);
    } else if (const auto* block = item.get_if<Item::Extern>()) {
        // A value taken from an extern call is declared with the C type its
        // block gives, not guessed: a C scalar as written, and a capitalised
        // name the program does not declare (a C module's struct) as it is.
        for (const front::ExternFn& function : block->functions) {
            std::string c_type(extern_c_type_name(cx, function.return_type));
            if (c_is_unknown(c_type)) c_type = c_type_of_type_expr(cx, function.return_type);
            fn_c_return_type_insert(cx, function.name, std::move(c_type));
            fn_async_set(cx, function.name, false);
            fn_return_type_insert(cx, function.name, function.return_type);
        }
    } else if (const auto* impl = item.get_if<Item::Impl>()) {
        for_each_method(*impl, [&cx](const std::string& key, const Item::Function& method) {
            register_callable(cx, key, method, true);
        });
    }
}

void restore_registered_item(GenerationContext& cx, const Item& item) {
    if (const auto* function = item.get_if<Item::Function>()) {
        register_elem_type(cx, function->name, *function);
    } else if (const auto* impl = item.get_if<Item::Impl>()) {
        for_each_method(*impl, [&cx](const std::string& key, const Item::Function& method) {
            register_elem_type(cx, key, method);
        });
    } else {
        register_item_signatures(cx, item);
    }
}

bool has_extern_block(const std::vector<Item>& items) {
    return std::any_of(items.begin(), items.end(),
                       [](const Item& item) { return item.is<Item::Extern>(); });
}

void register_signatures(GenerationContext& cx, const std::vector<Item>& items) {
    refuse_method_name_clashes(items);
    register_names(cx, items);
    for (const Item& item : items) register_item_signatures(cx, item);
    // A function or method gets back the entries an extern function of the
    // same name replaced; without extern blocks nothing was replaced.
    if (!has_extern_block(items)) return;
    for (const Item& item : items) {
        if (const auto* function = item.get_if<Item::Function>()) {
            register_signature(cx, function->name, *function, false);
        } else if (const auto* impl = item.get_if<Item::Impl>()) {
            for_each_method(*impl, [&cx](const std::string& key, const Item::Function& method) {
                register_signature(cx, key, method, true);
            });
        }
    }
}

void import_fn_c_return_types(GenerationContext& cx, const sema::DeclarationTable& table) {
    import_each(table.functions, [&cx](const std::string& key, const auto& signature) {
        fn_c_return_type_insert_if_absent(cx, key,
                                          std::string(c_type_name(cx, signature.return_type)));
    });
}

void import_fn_return_types(GenerationContext& cx, const sema::DeclarationTable& table) {
    import_each(table.functions, [&cx](const std::string& key, const auto& signature) {
        fn_return_type_insert_if_absent(cx, key, signature.return_type);
    });
}

void import_struct_defs(GenerationContext& cx, const sema::DeclarationTable& table) {
    import_each(table.structs, [&cx](const std::string& key, const auto& declaration) {
        struct_defs_insert_if_absent(cx, key, declaration.fields);
    });
}

void import_enum_defs(GenerationContext& cx, const sema::DeclarationTable& table) {
    import_each(table.enums, [&cx](const std::string& key, const auto& declaration) {
        enum_defs_insert_if_absent(cx, key, declaration.variants);
    });
}

}  // namespace vyr::codegen
