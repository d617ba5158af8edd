// The generated C file: prelude, tuple types, enums in dependency order,
// structs, the caller's extra declarations, every other item, and the
// `int main` wrapper.
#include "codegen/c_generator.h"

#include "codegen/builtin_defs.h"
#include "codegen/c_sink.h"
#include "codegen/emit_item.h"
#include "codegen/enum_order.h"
#include "codegen/registration.h"
#include "codegen/tables.h"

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

bool has_main_function(const std::vector<Item>& items) {
    for (const Item& item : items) {
        const auto* function = item.get_if<Item::Function>();
        if (!function) continue;
        const std::string& name = function->name;
        if (name == "main" || ends_with(name, ".main") || ends_with(name, "::main")) return true;
    }
    return false;
}

void register_file(const std::vector<Item>& items) {
    for (const Item& item : items) register_item_signatures(item);
    register_builtin_enums();
    register_builtin_structs();
    register_builtin_return_types();
    register_builtin_elem_types();
}

}  // namespace

void generate_c_file(const std::vector<Item>& items, const std::string& path,
                     const std::string& extra) {
    reset_file_tables();
    FileSink out(path);
    out << include_prelude;
    collect_imported_modules(items);
    emit_tuple_block(out);
    register_file(items);
    for (const Item* item : enums_in_dependency_order(items)) emit_item(out, *item);
    for (const Item& item : items) {
        if (item.is<Item::Struct>()) emit_item(out, item);
    }
    out << extra;
    for (const Item& item : items) {
        if (!item.is<Item::Struct>() && !item.is<Item::Enum>()) emit_item(out, item);
    }
    if (has_main_function(items)) out << main_wrapper;
    out.close();
}

}  // namespace vyr::codegen
