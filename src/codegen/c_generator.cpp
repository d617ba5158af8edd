// The generated C file: prelude, tuple types, enums in dependency order,
// structs, the caller's extra declarations, every other item, and the
// `int main` wrapper.
#include "codegen/c_generator.h"

#include "codegen/builtin_defs.h"
#include "codegen/c_sink.h"
#include "codegen/emit_item.h"
#include "codegen/registration.h"
#include "codegen/tables.h"
#include "codegen/type_order.h"
#include "codegen/value_helpers.h"

namespace vyr::codegen {
namespace {

using front::Item;

constexpr const char* include_prelude =
    "#include <stdint.h>\n"
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "#include <stdio.h>\n"
    "#include <math.h>\n"
    "#include \"runtime/rt_arena.h\"\n"
    "#include \"runtime/rt_string.h\"\n"
    "#include \"runtime/rt_io.h\"\n"
    "#include \"runtime/rt_vec.h\"\n"
    "#include \"runtime/rt_option.h\"\n"
    "#include \"runtime/rt_map.h\"\n"
    "#include \"runtime/rt_stdlib.h\"\n"
    "#include \"runtime/rt_async.h\"\n"
    "#include \"runtime/rt_json.h\"\n"
    "#include \"runtime/rt_db.h\"\n"
    "#include \"runtime/rt_http.h\"\n"
    "#include \"runtime/rt_concurrency.h\"\n";

constexpr const char* main_wrapper =
    "#include \"runtime/rt_async.h\"\n\n"
    "int main(int argc, char** argv) {\n"
    "    vyr_main();\n"
    "    return 0;\n"
    "}\n";

// VyrTuple2 .. VyrTuple8, fields of untyped pointers.
void emit_tuple_block(CSink& out) {
    out << "#ifndef VYR_TUPLE_DEFS\n#define VYR_TUPLE_DEFS\n";
    for (int n = 2; n <= 8; ++n) {
        out << "typedef struct { ";
        for (int i = 0; i < n; ++i) {
            out << (i ? "; " : "") << "void* f" << std::to_string(i);
        }
        out << "; } VyrTuple" << std::to_string(n) << ";\n";
    }
    out << "#endif\n\n";
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// `registered`: register_signatures recorded the items in this run, so
// their names were checked and only what the file's reset dropped is put
// back (see restore_registered_item).
void register_file(GenerationContext& cx, const std::vector<Item>& items, bool registered) {
    if (!registered) refuse_method_name_clashes(items);
    register_names(cx, items);
    for (const Item& item : items) {
        if (registered) {
            restore_registered_item(cx, item);
        } else {
            register_item_signatures(cx, item);
        }
    }
    register_builtin_enums(cx);
    register_builtin_return_types(cx);
    register_builtin_elem_types(cx);
}

bool is_declaration(const Item& item) {
    return item.is<Item::Struct>() || item.is<Item::Enum>() || item.is<Item::TypeAlias>();
}

// A declaration that another file of the same program may also write comes
// once into the merged translation unit: it stands behind a guard of its name.
void emit_guarded(GenerationContext& cx, CSink& out, const Item& item, const std::string& name,
                  bool guarded) {
    if (!guarded) return emit_item(cx, out, item);
    out << "#ifndef VYR_DECL_" << name << "\n#define VYR_DECL_" << name << "\n";
    emit_item(cx, out, item);
    out << "#endif\n";
}

std::string declared_type_name(const Item& item) {
    if (const auto* structure = item.get_if<Item::Struct>()) return structure->name;
    if (const auto* enumeration = item.get_if<Item::Enum>()) return enumeration->name;
    if (const auto* alias = item.get_if<Item::TypeAlias>()) return alias->name;
    return {};
}

// Every struct and enum name first, so any type may point to any other;
// then the aliases; then the bodies, each after the types it holds by value.
// The other files' declarations (`shared`) join the file's own in one order,
// so a type may hold another module's type by value.
void emit_declarations(GenerationContext& cx, CSink& out, const std::vector<Item>& items,
                       const std::vector<const Item*>* shared) {
    std::vector<const Item*> all;
    for (const Item& item : items) all.push_back(&item);
    if (shared) all.insert(all.end(), shared->begin(), shared->end());
    const bool guarded = shared != nullptr;
    const std::vector<const Item*> order = types_in_dependency_order(cx, all);
    for (const Item* item : all) emit_forward_typedef(out, *item);
    if (!order.empty()) out << "\n";
    bool aliases = false;
    for (const Item* item : all) {
        if (!item->is<Item::TypeAlias>()) continue;
        emit_guarded(cx, out, *item, declared_type_name(*item), guarded);
        aliases = true;
    }
    if (aliases) out << "\n";
    for (const Item* item : order) emit_guarded(cx, out, *item, declared_type_name(*item), guarded);
}

// Everything before the first definition: prelude, tuple types,
// declarations, `extra` and the prototypes, the other files' included.
// Reads no function body. Without `extra` the file's own prototypes stand in
// its place as well, built once for both.
void write_c_file_head(GenerationContext& cx, CSink& out, const std::vector<Item>& items,
                       const std::string* extra, const std::vector<const Item*>* shared,
                       bool registered = false) {
    out << include_prelude;
    collect_imported_modules(cx, items);
    emit_tuple_block(out);
    register_file(cx, items, registered);
    emit_declarations(cx, out, items, shared);
    StringSink own, others;
    for (const Item& item : items) emit_prototypes(cx, own, item);
    if (shared) {
        for (const Item* item : *shared) emit_prototypes(cx, others, *item);
    }
    out << (extra ? *extra : own.text()) << own.text() << others.text();
    if (!own.text().empty() || !others.text().empty()) out << "\n";
    emit_extern_value_wrappers(cx, out, items);
}

void write_c_file(GenerationContext& cx, FileSink& out, const std::vector<Item>& items,
                  const std::string& extra, const std::vector<const Item*>* shared) {
    write_c_file_head(cx, out, items, &extra, shared);
    for (const Item& item : items) {
        if (!is_declaration(item)) emit_item(cx, out, item);
    }
    emit_value_helpers(cx, out);
    if (has_main_function(items)) out << main_wrapper;
    out.close();
}

void generate_file(GenerationContext& cx, const std::vector<Item>& items, const std::string& path,
                   const std::string& extra, const std::vector<const Item*>* shared) {
    reset_file_tables(cx);
    FileSink out(path);
    try {
        write_c_file(cx, out, items, extra, shared);
    } catch (const GenerationError&) {
        // The build reports the construct; the file keeps only the prelude,
        // so a later build still recognises it as its own.
        out.replace_and_close(include_prelude);
        throw;
    }
}

}  // namespace

void register_source_name(GenerationContext& cx, const std::string& program_name,
                          const std::string& source_name) {
    display_name_insert(cx, program_name, source_name);
}

std::string_view generated_c_prelude() {
    return include_prelude;
}

bool has_main_function(const std::vector<Item>& items) {
    for (const Item& item : items) {
        const auto* function = item.get_if<Item::Function>();
        if (!function) continue;
        const std::string& name = function->name;
        if (name == "main" || ends_with(name, ".main") || ends_with(name, "::main")) return true;
    }
    return false;
}

void generate_c_file(GenerationContext& cx, const std::vector<Item>& items, const std::string& path,
                     const std::string& extra) {
    generate_file(cx, items, path, extra, nullptr);
}

void generate_c_file(GenerationContext& cx, const std::vector<Item>& items, const std::string& path,
                     const std::string& extra, const std::vector<const Item*>& shared) {
    generate_file(cx, items, path, extra, &shared);
}

CFileWriter::CFileWriter(GenerationContext& cx, CSink& out, const std::vector<Item>& outline,
                         bool registered)
    : cx_(cx), out_(out), has_main_(has_main_function(outline)) {
    reset_file_tables(cx);
    // An extern function may have replaced a program function's entries,
    // which registering the outline again restores.
    write_c_file_head(cx, out_, outline, nullptr, nullptr,
                      registered && !has_extern_block(outline));
}

void CFileWriter::emit(const Item& item) {
    if (!is_declaration(item)) emit_item(cx_, out_, item);
}

void CFileWriter::finish() {
    emit_value_helpers(cx_, out_);
    if (has_main_) out_ << main_wrapper;
}

}  // namespace vyr::codegen
