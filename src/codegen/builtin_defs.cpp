// The builtin definitions installed in every generated file.
#include "codegen/builtin_defs.h"

#include "codegen/c_types.h"
#include "codegen/tables.h"
#include "sema/builtin_table.h"

namespace vyr::codegen {

using front::Type;

void register_builtin_enums(GenerationContext& cx) {
    enum_defs_insert_if_absent(cx, "VyrOption", {{"Some", {Type::Unknown{}}}, {"None", {}}});
    enum_defs_insert_if_absent(cx, "VyrResult",
                               {{"Ok", {Type::Unknown{}}}, {"Err", {Type::Unknown{}}}});
}

// The C result type of every builtin function of the table whose result
// does not depend on its arguments, under its name; a module's function also
// under "module.name" and, for env, fs and io, "std.module.name".
void register_builtin_return_types(GenerationContext& cx) {
    for (const sema::Builtin& builtin : sema::builtins()) {
        if (builtin.ret.is<Type::Generic>()) continue;
        const std::string c_type(c_type_name(cx, builtin.ret));
        const std::string name(builtin.name);
        switch (builtin.receiver) {
            case sema::BuiltinReceiver::None:
                fn_c_return_type_insert_if_absent(cx, name, c_type);
                break;
            case sema::BuiltinReceiver::Env:
                fn_c_return_type_insert_if_absent(cx, "env." + name, c_type);
                fn_c_return_type_insert_if_absent(cx, "std.env." + name, c_type);
                break;
            default:
                break;
        }
    }
}

void register_builtin_elem_types(GenerationContext& cx) {
    for (const char* name : {"args", "env.args", "std.env.args", "read_dir_names"}) {
        fn_elem_type_insert_if_absent(cx, name, "rt_string_t");
    }
}

void collect_imported_modules(GenerationContext& cx, const std::vector<front::Item>& items) {
    for (const front::Item& item : items) {
        const auto* import = item.get_if<front::Item::Import>();
        if (!import || import->path.empty()) continue;
        const auto& path = import->path;
        if (path.back() == "*" && path.size() >= 2) {
            imported_modules_append(cx, path[path.size() - 2]);
        } else {
            imported_modules_append(cx, path.back());
        }
    }
}

}  // namespace vyr::codegen
