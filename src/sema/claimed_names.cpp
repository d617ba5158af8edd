// The names the generated C cannot give a program's own item as they stand.
#include "sema/claimed_names.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <string_view>
#include <vector>

#include "sema/builtin_table.h"

namespace vyr::sema {
namespace {

constexpr std::array<std::string_view, 46> c_keywords = {
    "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
    "volatile", "while",  "asm",    "typeof",   "_Bool",    "_Complex", "_Atomic",  "alignof",
    "_Alignas", "_Generic", "_Noreturn", "_Static_assert", "_Thread_local", "_Imaginary"};

// The functions and objects the prelude's headers (C library and runtime)
// declare or define as macros, and the C library and system functions a
// program's own definition would replace at link time (a user `write` would
// replace the one printf uses), in sorted order.
constexpr std::string_view library_names[] = {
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


// The types, struct tags, enum constants and macros the prelude's headers
// declare besides functions: the C library's (stdint.h, stddef.h, stdlib.h,
// string.h, stdio.h, math.h, stdbool.h, and the POSIX types stdlib.h brings
// with it), the runtime's, and the names GCC predefines in its GNU mode, in
// sorted order. A program's struct named `Arena` or `size_t` would define
// the type a second time. The runtime's names that begin with "rt_", "RT_",
// "Vyr" or "VYR_" are claimed by their prefix instead.
constexpr std::string_view header_names[] = {
    "ARENA_BLOCK_SIZE",
    "Arena",
    "ArenaBlock",
    "BUFSIZ",
    "CHAR_BIT",
    "DBL_EPSILON",
    "DBL_MAX",
    "DBL_MIN",
    "EOF",
    "EXIT_FAILURE",
    "EXIT_SUCCESS",
    "FILE",
    "FILENAME_MAX",
    "FLT_EPSILON",
    "FLT_MAX",
    "FLT_MIN",
    "FOPEN_MAX",
    "FP_INFINITE",
    "FP_NAN",
    "FP_NORMAL",
    "FP_SUBNORMAL",
    "FP_ZERO",
    "HUGE_VAL",
    "HUGE_VALF",
    "HUGE_VALL",
    "INFINITY",
    "INT16_MAX",
    "INT16_MIN",
    "INT32_MAX",
    "INT32_MIN",
    "INT64_C",
    "INT64_MAX",
    "INT64_MIN",
    "INT8_MAX",
    "INT8_MIN",
    "INTMAX_MAX",
    "INTMAX_MIN",
    "INTPTR_MAX",
    "INTPTR_MIN",
    "INT_MAX",
    "INT_MIN",
    "LLONG_MAX",
    "LLONG_MIN",
    "LONG_MAX",
    "LONG_MIN",
    "L_tmpnam",
    "MATH_ERREXCEPT",
    "MATH_ERRNO",
    "MB_CUR_MAX",
    "M_1_PI",
    "M_2_PI",
    "M_2_SQRTPI",
    "M_E",
    "M_LN10",
    "M_LN2",
    "M_LOG10E",
    "M_LOG2E",
    "M_PI",
    "M_PI_2",
    "M_PI_4",
    "M_SQRT1_2",
    "M_SQRT2",
    "NAN",
    "NULL",
    "OPTION_NONE",
    "OPTION_SOME",
    "PTRDIFF_MAX",
    "PTRDIFF_MIN",
    "RAND_MAX",
    "RESULT_ERR",
    "RESULT_OK",
    "SEEK_CUR",
    "SEEK_END",
    "SEEK_SET",
    "SIZE_MAX",
    "TMP_MAX",
    "UINT16_MAX",
    "UINT32_MAX",
    "UINT64_C",
    "UINT64_MAX",
    "UINT8_MAX",
    "UINTMAX_MAX",
    "UINTPTR_MAX",
    "UINT_MAX",
    "ULLONG_MAX",
    "ULONG_MAX",
    "WCHAR_MAX",
    "WCHAR_MIN",
    "blkcnt_t",
    "blksize_t",
    "bool",
    "caddr_t",
    "clock_t",
    "clockid_t",
    "daddr_t",
    "dev_t",
    "div_t",
    "double_t",
    "false",
    "fd_mask",
    "fd_set",
    "float_t",
    "fpos_t",
    "fsblkcnt_t",
    "fsfilcnt_t",
    "fsid_t",
    "gid_t",
    "id_t",
    "ino_t",
    "int16_t",
    "int32_t",
    "int64_t",
    "int8_t",
    "int_fast16_t",
    "int_fast32_t",
    "int_fast64_t",
    "int_fast8_t",
    "int_least16_t",
    "int_least32_t",
    "int_least64_t",
    "int_least8_t",
    "intmax_t",
    "intptr_t",
    "isfinite",
    "isgreater",
    "isgreaterequal",
    "isinf",
    "isless",
    "islessequal",
    "islessgreater",
    "isnan",
    "isnormal",
    "isunordered",
    "key_t",
    "ldiv_t",
    "linux",
    "lldiv_t",
    "locale_t",
    "loff_t",
    "max_align_t",
    "mode_t",
    "nlink_t",
    "off_t",
    "offsetof",
    "pid_t",
    "pthread_attr_t",
    "pthread_cond_t",
    "pthread_mutex_t",
    "pthread_t",
    "ptrdiff_t",
    "quad_t",
    "register_t",
    "sigset_t",
    "signbit",
    "size_t",
    "ssize_t",
    "suseconds_t",
    "time_t",
    "timer_t",
    "true",
    "u_char",
    "u_int",
    "u_long",
    "u_quad_t",
    "u_short",
    "uid_t",
    "uint",
    "uint16_t",
    "uint32_t",
    "uint64_t",
    "uint8_t",
    "uint_fast16_t",
    "uint_fast32_t",
    "uint_fast64_t",
    "uint_fast8_t",
    "uint_least16_t",
    "uint_least32_t",
    "uint_least64_t",
    "uint_least8_t",
    "uintmax_t",
    "uintptr_t",
    "ulong",
    "unix",
    "ushort",
    "va_list",
    "wchar_t",
};

// The C keywords and the library names, bucketed by first byte and length
// (63 standing for any longer one): a name is compared only with the few
// names of its bucket, and only when some reserved name has its first and
// last bytes.
struct NameSet {
    std::vector<std::vector<std::string_view>> buckets;
    std::bitset<16384> ends;  // the (first byte, last byte, length mod 4) of the names

    // Out of line, as is the bucket search: the test's common path then
    // needs no registers saved.
    [[gnu::noinline]] explicit NameSet(bool with_header_names) : buckets(std::size_t{256} * 64) {
        for (std::string_view name : c_keywords) add(name);
        for (std::string_view name : library_names) add(name);
        if (with_header_names) {
            for (std::string_view name : header_names) add(name);
        }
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

bool is_c_keyword(std::string_view name) {
    return std::find(c_keywords.begin(), c_keywords.end(), name) != c_keywords.end();
}

bool is_library_name(std::string_view name) {
    static const NameSet library(false);
    return library.contains(name) || name.starts_with(std::string_view("rt_")) ||
           name.starts_with(std::string_view("vyr_"));
}

// Asked for nearly every name the generator writes. Besides the listed
// names, the prefixes under which the runtime and the generated C name their
// own functions, types, macros and helpers are claimed ("Vyr_" is the prefix
// of renamed types); the first byte picks the one prefix worth comparing.
bool is_claimed_c_name(std::string_view name) {
    static const NameSet claimed(true);
    if (name.empty()) return false;
    switch (name.front()) {
        case 'r':
            if (name.starts_with(std::string_view("rt_"))) return true;
            break;
        case 'v':
            if (name.starts_with(std::string_view("vyr_"))) return true;
            break;
        case 'V':
            if (name.starts_with(std::string_view("Vyr")) || name.starts_with(std::string_view("VYR_")))
                return true;
            break;
        case 'R':
            if (name.starts_with(std::string_view("RT_"))) return true;
            break;
        case 'T':
            if (name.starts_with(std::string_view("TAG_"))) return true;
            break;
        default:
            break;
    }
    return claimed.contains(name);
}

std::string type_c_name(const std::string& name) {
    return is_claimed_c_name(name) ? "Vyr_" + name : name;
}

}  // namespace vyr::sema
