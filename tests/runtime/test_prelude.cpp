// Every generated C file starts with the same include prelude; it must compile against the
// staged headers, and so must the call forms the generator writes against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_path.h"

namespace {

// The generated file of `fn main() {}`, the C generator's own expected output:
// its include prelude and tuple block are what every generated file starts with.
std::string generated_empty_main() {
    std::ifstream in(VYR_SOURCE_DIR "/tests/unit/codegen/empty_main.c.expected", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The prelude: everything before the tuple block.
std::string prelude() {
    std::string file = generated_empty_main();
    return file.substr(0, file.find("#ifndef VYR_TUPLE_DEFS"));
}

// The prelude followed by the tuple block, up to its closing blank line.
std::string prelude_and_tuples() {
    std::string file = generated_empty_main();
    std::size_t end = file.find("#endif\n\n");
    return end == std::string::npos ? std::string() : file.substr(0, end + 8);
}

// Call forms as the generator writes them: vector literals, push, indexing by value, first
// and last through a pointer, the named methods, maps, strings, results and the wrapper.
const char* const kGeneratedBody =
    "void vyr_main() {\n"
    "    Arena* __arena = arena_create();\n"
    "    VyrVec v = ({ VyrVec _v = rt_vec_new(sizeof(int64_t)); int64_t _ve0_0 = 1LL; "
    "rt_vec_push(&_v, &_ve0_0); _v; });\n"
    "    rt_vec_push(&v, ({ int64_t _tmp_0 = 3LL; &_tmp_0; }));\n"
    "    int64_t a = (*(int64_t*)rt_vec_get(v, 0));\n"
    "    VyrOption f = ({ VyrVec _v = (v); (_v.len > 0) ? rt_option_some_int((int64_t)"
    "rt_vec_get(&_v, 0)) : rt_option_none(); });\n"
    "    VyrOption l = ({ void* _ptr = (&v); (_ptr && ((VyrVec*)_ptr)->len > 0) ? "
    "rt_option_some_int((int64_t)rt_vec_get((VyrVec*)_ptr, ((VyrVec*)_ptr)->len - 1)) : "
    "rt_option_none(); });\n"
    "    int64_t g = rt_vec_get_at(v, (size_t)(0));\n"
    "    int64_t gp = rt_vec_get_at(*((VyrVec*)(&v)), (size_t)(0));\n"
    "    VyrOption p = rt_vec_pop(&(v));\n"
    "    VyrVec c = rt_vec_clone(v);\n"
    "    VyrVec e = rt_vec_filter(c, );\n"
    "    VyrVec k = rt_vec_filter(c, ({ int64_t __lambda_1(int64_t x) { return x > 1; } "
    "__lambda_1; }));\n"
    "    VyrVec rv = rt_vec_reverse(v);\n"
    "    rt_vec_clear(&(v));\n"
    "    VyrMap m = rt_map_new();\n"
    "    rt_map_insert(&(m), rt_string_from(\"k\"), (int64_t)(2));\n"
    "    VyrOption mg = rt_map_get(&(m), rt_string_from(\"k\"));\n"
    "    int64_t n = m.len + v.len;\n"
    "    rt_string_t s = rt_string_from(\"hi\");\n"
    "    if (rt_string_eq(s, rt_string_from(\"hi\"))) { rt_println(s); }\n"
    "    int64_t sl = rt_string_len(s) + rt_string_parse_int(s) + rt_string_contains(s, s);\n"
    "    rt_string_t sub = rt_string_substr(s, 0, 1);\n"
    "    VyrResult r = read_to_string(rt_string_from(\"x\"));\n"
    "    VyrResult r2 = rt_fs_read_to_string(rt_string_from(\"x\"));\n"
    "    VyrOption ev = rt_env_var(rt_string_from(\"HOME\"));\n"
    "    VyrVec args = rt_env_args();\n"
    "    int64_t code = rt_process_run(rt_string_from(\"true\"));\n"
    "    rt_string_t h = sha256_hex(s);\n"
    "    rt_sleep(0);\n"
    "    (void)a; (void)f; (void)l; (void)g; (void)gp; (void)p; (void)e; (void)k; (void)mg;\n"
    "    (void)n; (void)sl; (void)sub; (void)r; (void)r2; (void)ev; (void)args; (void)code;\n"
    "    (void)h; (void)rv;\n"
    "    arena_destroy(__arena);\n"
    "    if (code > 99) rt_process_exit(code);\n"
    "}\n\n"
    "#include \"runtime/rt_async.h\"\n\n"
    "int main(int argc, char** argv) {\n"
    "    vyr_main();\n"
    "    return 0;\n"
    "}\n";

// Compiles text as C with gcc -Wall -Werror against the staged headers; returns gcc's status.
int compile_c(const std::string& name, const std::string& text) {
    std::string path = temp_path(name + ".c");
    std::ofstream(path, std::ios::binary) << text;
    std::string cmd =
        "gcc -std=gnu17 -Wall -Werror -fsyntax-only -I\"" VYR_BINARY_DIR "\" \"" + path + "\"";
    int status = std::system(cmd.c_str());
    std::remove(path.c_str());
    return status;
}

#ifdef _WIN32
#define SKIP_WITHOUT_HOST_GCC() GTEST_SKIP() << "needs the host gcc and the source tree's paths"
#else
#define SKIP_WITHOUT_HOST_GCC() (void)0
#endif

TEST(RtPrelude, IsExactlySeventeenLinesOf454Bytes) {
    SKIP_WITHOUT_HOST_GCC();
    std::string text = prelude();
    EXPECT_EQ(text.size(), 454u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17);
}

TEST(RtPrelude, CompilesAlone) {
    SKIP_WITHOUT_HOST_GCC();
    EXPECT_EQ(compile_c("prelude", prelude()), 0);
}

TEST(RtPrelude, GeneratedCallFormsCompile) {
    SKIP_WITHOUT_HOST_GCC();
    std::string head = prelude_and_tuples();
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(compile_c("generated", head + kGeneratedBody), 0);
}

}  // namespace
