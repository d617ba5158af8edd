// C type inference: the rules that decide between locals, types, modules and
// builtins.
#include "codegen/infer.h"

#include <gtest/gtest.h>

#include "ast_builders.h"
#include "codegen/registration.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using namespace test;

Expr path_call(std::vector<std::string> segments, std::vector<Expr> args = {}) {
    return Expr::Call{make_box(Expr(Expr::Path{std::move(segments)})), {}, std::move(args)};
}

TEST(Infer, LocalsComeFirstAndQualifiedCallsResolveAsDotted) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    register_item_signatures(cx, struct_item("IfDb", {{"n", Type::Int{}}}));
    register_item_signatures(
        cx, Item::Impl{"IfDb",
                       std::nullopt,
                       {},
                       {function("size", {{"self", Type::custom("&self")}}, Type::Int{}, {})}});
    imported_modules_append(cx, "db");
    fn_c_return_type_insert(cx, "db.open_file", "IfDb");
    local_c_type_insert(cx, "db", "IfDb");
    local_c_type_insert(cx, "IfDb", "double");
    local_c_type_insert(cx, "d", "double");
    constant_type_insert(cx, "IF_LIMIT", "int64_t");
    const std::vector<std::pair<Expr, std::string>> cases = {
        // A local named like a struct or a module is the local.
        {ident("IfDb"), "double"},
        {method_call(ident("db"), "size"), "int64_t"},
        {ident("IF_LIMIT"), "int64_t"},
        // Q::f() answers as Q.f() does.
        {path_call({"Vec", "new"}), "VyrVec"},
        {path_call({"Map", "new"}), "VyrMap"},
        {path_call({"IfDb", "size"}), "int64_t"},
        {path_call({"db", "open_file"}), "IfDb"},
        // abs keeps its argument's type.
        {call("abs", {ident("d")}), "double"},
        {call("abs", {int_lit(-3)}), "int64_t"},
    };
    for (const auto& [expr, c_type] : cases) EXPECT_EQ(infer_c_type(cx, expr, "?"), c_type);
}

}  // namespace
}  // namespace vyr::codegen
