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

void register_file(const std::vector<Item>& items) {
    refuse_method_name_clashes(items);
    register_names(items);
    for (const Item& item : items) register_item_signatures(item);
    register_builtin_enums();
    register_builtin_structs();
    register_builtin_return_types();
    register_builtin_elem_types();
}

bool is_declaration(const Item& item) {
    return item.is<Item::Struct>() || item.is<Item::Enum>() || item.is<Item::TypeAlias>();
}

// Every struct and enum name first, so any type may point to any other;
// then the aliases; then the bodies, each after the types it holds by value.
void emit_declarations(CSink& out, const std::vector<Item>& items) {
    const std::vector<const Item*> order = types_in_dependency_order(items);
    for (const Item& item : items) emit_forward_typedef(out, item);
    if (!order.empty()) out << "\n";
    bool aliases = false;
    for (const Item& item : items) {
        if (!item.is<Item::TypeAlias>()) continue;
        emit_item(out, item);
        aliases = true;
    }
    if (aliases) out << "\n";
    for (const Item* item : order) emit_item(out, *item);
}

// Everything before the first definition: prelude, tuple types,
// declarations, `extra` and the prototypes. Reads no function body.
void write_c_file_head(CSink& out, const std::vector<Item>& items, const std::string& extra) {
    out << include_prelude;
    collect_imported_modules(items);
    emit_tuple_block(out);
    register_file(items);
    emit_declarations(out, items);
    out << extra;
    bool prototypes = false;
    for (const Item& item : items) {
        StringSink lines;
        emit_prototypes(lines, item);
        out << lines.text();
        prototypes = prototypes || !lines.text().empty();
    }
    if (prototypes) out << "\n";
}

void write_c_file(FileSink& out, const std::vector<Item>& items, const std::string& extra) {
    write_c_file_head(out, items, extra);
    for (const Item& item : items) {
        if (!is_declaration(item)) emit_item(out, item);
    }
    emit_value_helpers(out);
    if (has_main_function(items)) out << main_wrapper;
    out.close();
}

}  // namespace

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

void generate_c_file(const std::vector<Item>& items, const std::string& path,
                     const std::string& extra) {
    reset_file_tables();
    FileSink out(path);
    try {
        write_c_file(out, items, extra);
    } catch (const GenerationError&) {
        // The build reports the construct; the file keeps only the prelude,
        // so a later build still recognises it as its own.
        out.replace_and_close(include_prelude);
        throw;
    }
}

CFileWriter::CFileWriter(CSink& out, const std::vector<Item>& outline, const std::string& extra)
    : out_(out), has_main_(has_main_function(outline)) {
    reset_file_tables();
    write_c_file_head(out_, outline, extra);
}

void CFileWriter::emit(const Item& item) {
    if (!is_declaration(item)) emit_item(out_, item);
}

void CFileWriter::finish() {
    emit_value_helpers(out_);
    if (has_main_) out_ << main_wrapper;
}

}  // namespace vyr::codegen
