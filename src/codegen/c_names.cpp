// Renaming of names that C or the prelude already claims.
#include "codegen/c_names.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <string_view>
#include <vector>

#include "codegen/tables.h"
#include "sema/builtin_table.h"

namespace vyr::codegen {
namespace {

constexpr std::array<std::string_view, 40> c_keywords = {
    "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
    "volatile", "while",  "asm",    "typeof",   "_Bool",    "_Complex", "_Atomic",  "alignof"};

// Names the prelude's headers (C library and runtime) declare or define as
// macros, and the C library and system functions a program's own definition
// would replace at link time (a user `write` would replace the one printf
// uses), in sorted order.
constexpr std::string_view reserved_names[] = {
    "abort",
    "abs",
    "access",
    "acos",
    "acosh",
    "alarm",
    "aligned_alloc",
    "arena_alloc",
    "arena_create",
    "arena_destroy",
    "asin",
    "asinh",
    "assert",
    "atan",
    "atan2",
    "atanh",
    "atexit",
    "atof",
    "atoi",
    "atol",
    "atoll",
    "bind",
    "bind_float",
    "bind_int",
    "bind_string",
    "bsearch",
    "calloc",
    "cbrt",
    "ceil",
    "channel_new",
    "channel_recv",
    "channel_send",
    "chdir",
    "clearerr",
    "clock",
    "close",
    "close_db",
    "close_stmt",
    "connect",
    "copysign",
    "cos",
    "cosh",
    "creat",
    "current_row",
    "current_row_ptr",
    "div",
    "dup",
    "dup2",
    "environ",
    "erf",
    "errno",
    "exec",
    "execute",
    "execute_stmt",
    "execv",
    "execve",
    "execvp",
    "exit",
    "exp",
    "exp2",
    "expm1",
    "fabs",
    "fclose",
    "fcntl",
    "fdim",
    "feof",
    "ferror",
    "fflush",
    "fgetc",
    "fgets",
    "floor",
    "fma",
    "fmax",
    "fmin",
    "fmod",
    "fopen",
    "fork",
    "fprintf",
    "fputc",
    "fputs",
    "fread",
    "free",
    "freopen",
    "frexp",
    "fscanf",
    "fseek",
    "ftell",
    "fwrite",
    "get_int",
    "get_string",
    "getc",
    "getchar",
    "getenv",
    "getpid",
    "gets",
    "http_response_html",
    "http_response_json",
    "http_response_text",
    "hypot",
    "index",
    "isalnum",
    "isalpha",
    "isdigit",
    "isspace",
    "json_free",
    "kill",
    "labs",
    "ldexp",
    "lgamma",
    "link",
    "listen",
    "llabs",
    "llround",
    "log",
    "log10",
    "log1p",
    "log2",
    "longjmp",
    "lround",
    "lseek",
    "main",
    "malloc",
    "md5_hex",
    "memchr",
    "memcmp",
    "memcpy",
    "memmove",
    "memset",
    "mkdir",
    "modf",
    "mutex_lock",
    "mutex_new",
    "mutex_unlock",
    "nan",
    "nanosleep",
    "new_router",
    "open",
    "open_db",
    "open_db_mssql",
    "open_db_mysql",
    "open_db_sqlite",
    "parse",
    "pause",
    "perror",
    "pipe",
    "poll",
    "pow",
    "prepare",
    "pretty",
    "printf",
    "putc",
    "putchar",
    "puts",
    "qsort",
    "query",
    "raise",
    "rand",
    "random",
    "read",
    "read_to_string",
    "realloc",
    "recv",
    "remainder",
    "remove",
    "remove_file",
    "rename",
    "rewind",
    "rindex",
    "rint",
    "rmdir",
    "round",
    "router_delete",
    "router_dispatch",
    "router_enable_cors",
    "router_get",
    "router_post",
    "router_put",
    "router_set_static_dir",
    "row_get_float",
    "row_get_int",
    "row_get_string",
    "scanf",
    "select",
    "send",
    "serve",
    "serve_single_request",
    "setenv",
    "setjmp",
    "sha256_hex",
    "signal",
    "sin",
    "sinh",
    "sleep",
    "snprintf",
    "socket",
    "spawn_thread",
    "sprintf",
    "sqrt",
    "srand",
    "srandom",
    "sscanf",
    "stat",
    "stderr",
    "stdin",
    "stdout",
    "step",
    "strcat",
    "strchr",
    "strcmp",
    "strcpy",
    "strdup",
    "stringify",
    "strlen",
    "strncat",
    "strncmp",
    "strncpy",
    "strrchr",
    "strstr",
    "strtod",
    "strtok",
    "strtol",
    "strtoll",
    "strtoul",
    "symlink",
    "sync",
    "system",
    "tan",
    "tanh",
    "tgamma",
    "time",
    "tmpfile",
    "tolower",
    "toupper",
    "trunc",
    "ungetc",
    "unlink",
    "unsetenv",
    "usleep",
    "wait",
    "write",
    "write_string",
};

}  // namespace

bool is_c_keyword(const std::string& name) {
    return std::find(c_keywords.begin(), c_keywords.end(), name) != c_keywords.end();
}

namespace {

// The C keywords and the reserved names, bucketed by first byte and length
// (63 standing for any longer one): a name is compared only with the few
// names of its bucket, and only when some reserved name has its first and
// last bytes.
struct ReservedNames {
    std::vector<std::vector<std::string_view>> buckets;
    std::bitset<16384> ends;  // the (first byte, last byte, length mod 4) of the names

    // Out of line, as is the bucket search: the test's common path then
    // needs no registers saved.
    [[gnu::noinline]] ReservedNames() : buckets(std::size_t{256} * 64) {
        for (std::string_view name : c_keywords) add(name);
        for (std::string_view name : reserved_names) add(name);
        // The C functions the builtin table names, each kind of a "f_%" or
        // "f_#" form spelled out.
        for (const sema::Builtin& builtin : sema::builtins()) {
            const std::string_view function = builtin.c_function();
            if (function.empty()) continue;
            const std::size_t at = function.find_first_of("%#");
            if (at == std::string_view::npos) {
                add(function);
                continue;
            }
            for (const char* kind : {"int", "float", "bool", "char", "string"}) {
                spelled.push_back(std::string(function.substr(0, at)) + kind);
                add(spelled.back());
            }
        }
    }
    std::deque<std::string> spelled;  // the spelled-out names the buckets view
    static std::size_t bucket_of(std::string_view name) {
        const std::size_t length = name.size() < 63 ? name.size() : 63;
        return static_cast<std::size_t>(static_cast<unsigned char>(name.front())) * 64 + length;
    }
    static std::size_t ends_bit(std::string_view name) {
        return (static_cast<unsigned char>(name.front()) & 63u) << 8 |
               (static_cast<unsigned char>(name.back()) & 63u) << 2 | (name.size() & 3u);
    }
    void add(std::string_view name) {
        ends.set(ends_bit(name));
        auto& bucket = buckets[bucket_of(name)];
        if (std::find(bucket.begin(), bucket.end(), name) == bucket.end()) bucket.push_back(name);
    }
    bool contains(std::string_view name) const {
        // The first and last bytes and the length turn away most names
        // before any bucket is searched (f1 .. f9999 against fabs, free, floor).
        return !name.empty() && ends[ends_bit(name)] && bucket_contains(name);
    }
    [[gnu::noinline]] bool bucket_contains(std::string_view name) const {
        for (std::string_view candidate : buckets[bucket_of(name)]) {
            if (candidate.back() == name.back() && candidate == name) return true;
        }
        return false;
    }
};

}  // namespace

// Asked for nearly every name the generator writes.
bool is_reserved_c_name(const std::string& name) {
    static const ReservedNames reserved;
    const std::string_view n = name;
    return reserved.contains(n) || n.starts_with(std::string_view("rt_")) ||
           n.starts_with(std::string_view("vyr_"));
}

bool is_prelude_declared(const std::string& name) {
    static constexpr std::string_view window_layer_prefixes[] = {
        "vyr_skia_",       "vyr_window_",     "vyr_hit_",         "vyr_ui_",
        "vyr_clip_",       "vyr_frame_",      "vyr_font_",        "vyr_measure_",
        "vyr_time_millis", "vyr_create_font", "vyr_weight_to_fw", "rt_ui_init"};
    for (std::string_view prefix : window_layer_prefixes) {
        if (name.starts_with(prefix)) return false;
    }
    return is_reserved_c_name(name);
}

std::string c_ident(const std::string& name) {
    return is_reserved_c_name(name) ? "vyr_" + name : name;
}

std::string function_c_name(GenerationContext& cx, const std::string& name) {
    if (name == "main") return "vyr_main";
    if (extern_fn_contains(cx, name)) return name;
    return c_ident(name);
}

std::string method_c_name(const std::string& type_name, const std::string& method) {
    return type_name + "_" + method;
}

}  // namespace vyr::codegen
