// The builtin definitions installed in every generated file.
#include "codegen/builtin_defs.h"

#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Type;

// The C result types of the builtin functions and methods, by type. Names
// are distinct within the whole table, so the order of insertion does not
// change the result.
struct ReturnTypeGroup {
    const char* c_type;
    std::vector<const char*> names;
};

const std::vector<ReturnTypeGroup>& builtin_return_type_groups() {
    static const std::vector<ReturnTypeGroup> groups = {
        {"VyrResult",
         {"read_to_string", "write_string", "remove_file", "remove_dir",     "create_dir",
          "create_dir_all", "read_bytes",   "write_bytes", "append",         "rename_file",
          "copy",           "copy_dir",     "read_dir",    "read_dir_names", "file_size",
          "stat",           "parse",        "exec",        "set_var",        "unset_var",
          "open",           "prepare",      "bind_string", "execute",        "step",
          "current_row",    "query",        "new_router",  "channel_new",    "mutex_new",
          "spawn_thread"}},
        {"double",
         {"sqrt", "sin", "cos", "tan", "log", "exp", "pow", "floor", "ceil", "round", "fabs",
          "fmod", "atan2", "lerp", "abs", "max", "min", "clamp", "sign"}},
        {"void",
         {"sleep", "close", "serve", "channel_send", "mutex_lock", "mutex_unlock", "sort",
          "assert_eq", "assert_true", "assert_false", "assert_near", "assert_null", "assert_some",
          "assert_ok", "assert_err", "assert_contains", "assert_len"}},
        {"rt_string_t",
         {"sha256_hex", "md5_hex", "hash_password", "bytes_to_hex", "pretty", "stringify", "clone",
          "name", "message", "base64_encode", "hex_encode", "trim", "to_upper", "to_lower",
          "reverse"}},
        {"VyrVec",
         {"sha256", "sha512", "md5", "hmac_sha256", "random_bytes", "base64_decode", "hex_decode",
          "map", "filter", "args", "env.args", "std.env.args"}},
        {"int64_t",
         {"random_int", "abs_int", "max_int", "min_int", "clamp_int", "sign_int", "epoch_ms"}},
        {"VyrOption", {"get_var", "get_int", "get_string", "channel_recv"}},
        {"int", {"is_close", "contains", "matches"}},
    };
    return groups;
}

std::vector<std::pair<std::string, Type>> one_field(const char* name, Type type) {
    return {{name, std::move(type)}};
}

}  // namespace

void register_builtin_enums() {
    enum_defs_insert_if_absent("VyrOption", {{"Some", {Type::Unknown{}}}, {"None", {}}});
    enum_defs_insert_if_absent("VyrResult",
                               {{"Ok", {Type::Unknown{}}}, {"Err", {Type::Unknown{}}}});
}

void register_builtin_structs() {
    for (const char* name : {"Database", "db.Database"}) {
        struct_defs_insert_if_absent(name, one_field("handle", Type::ptr(Type::Int{})));
    }
    for (const char* name : {"Router", "http.Router"}) struct_defs_insert_if_absent(name, {});
    for (const char* name : {"Channel", "concurrency.Channel"}) {
        struct_defs_insert_if_absent(name, one_field("id", Type::Int{}));
    }
    for (const char* name : {"Mutex", "concurrency.Mutex"}) {
        struct_defs_insert_if_absent(name, one_field("locked", Type::Int{}));
    }
}

void register_builtin_return_types() {
    for (const ReturnTypeGroup& group : builtin_return_type_groups()) {
        for (const char* name : group.names) fn_c_return_type_insert_if_absent(name, group.c_type);
    }
}

void register_builtin_elem_types() {
    for (const char* name : {"args", "env.args", "std.env.args", "read_dir_names"}) {
        fn_elem_type_insert_if_absent(name, "rt_string_t");
    }
}

void collect_imported_modules(const std::vector<front::Item>& items) {
    for (const front::Item& item : items) {
        const auto* import = item.get_if<front::Item::Import>();
        if (!import || import->path.empty()) continue;
        const auto& path = import->path;
        if (path.back() == "*" && path.size() >= 2) {
            imported_modules_append(path[path.size() - 2]);
        } else {
            imported_modules_append(path.back());
        }
    }
}

}  // namespace vyr::codegen
