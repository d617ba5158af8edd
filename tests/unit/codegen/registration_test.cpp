// Signature registration, the driver's pre-pass and the import of the
// declaration table: which definition of a name wins.
#include "codegen/registration.h"

#include <gtest/gtest.h>

#include "ast_builders.h"
#include "codegen/builtin_defs.h"
#include "codegen/c_generator.h"
#include "codegen/tables.h"
#include "sema/declaration_table.h"

namespace vyr::codegen {
namespace {

using namespace test;

// The impl stands before the struct it belongs to in the list, so a method's record must not
// depend on RgPoint being registered first. A method is found under its type and name joined by
// '_', here RgPoint_norm.
TEST(Registration, FunctionsMethodsStructsAndEnums) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    Item::Function async_fn = function("rg_fetch", {}, Type::Int{}, {}).as<Item::Function>();
    // The flag changes the recorded C type: rg_fetch is declared to return Int, yet its entry
    // reads VyrFuture and not int64_t.
    async_fn.is_async = true;
    Item::Impl impl{"RgPoint",
                    std::nullopt,
                    {},
                    {function("norm", {{"self", Type::custom("&self")}}, Type::Float{}, {})}};
    register_signatures(
        cx, {async_fn, impl,
             function("rg_list", {{"n", Type::Int{}}}, Type::custom("Vec<Vec<Int>>"), {}),
             struct_item("RgPoint", {{"x", Type::Float{}}}),
             enum_item("RgShape", {{"Circle", {Type::Float{}}}})});
    EXPECT_EQ(fn_c_return_type_get(cx, "rg_fetch"), "VyrFuture");
    EXPECT_EQ(fn_c_return_type_get(cx, "RgPoint_norm"), "double");
    EXPECT_EQ(fn_return_type_get(cx, "RgPoint_norm"), Type(Type::Float{}));
    // The self parameter counts, so a method that takes nothing else still has one entry.
    EXPECT_EQ(fn_params_get(cx, "RgPoint_norm")->size(), 1u);
    // For Vec<Vec<Int>> the recorded element is the innermost one, int64_t, not the VyrVec one
    // level down. Struct fields answer differently: struct_field_elem_c_type gives VyrVec for a
    // nested vector.
    EXPECT_EQ(fn_elem_type_get(cx, "rg_list"), "int64_t");
    EXPECT_EQ(fn_c_return_type_get(cx, "rg_list"), "VyrVec");
    EXPECT_TRUE(struct_defs_contains(cx, "RgPoint"));
    EXPECT_TRUE(enum_has_variant(cx, "RgShape", "Circle"));
    // Payload values have no names in the source, so the field name is made from the position: the
    // first is f0.
    EXPECT_EQ(variant_fields_get(cx, "RgShape", "Circle"), (std::vector<std::string>{"f0"}));
}

TEST(Registration, ImportsKeepEarlierRecordsAndAddShortNames) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    // This has to run before the imports, because the record entered first is the one that stays.
    // The Int here against the Float in the table shows which of the two won.
    register_signatures(cx, {function("rg_area", {}, Type::Int{}, {})});
    sema::DeclarationTable table;
    table.functions.insert_or_assign("geo.rg_area", {"rg_area", {}, {}, Type::Float{}});
    table.functions.insert_or_assign("rg_area", {"rg_area", {}, {}, Type::Float{}});
    table.functions.insert_or_assign("geo.rg_dist", {"rg_dist", {}, {}, Type::Float{}});
    // Only a dotted name gets a short form: geo.rg_dist is also found as rg_dist, while a name
    // joined by '::' is found in full only.
    table.functions.insert_or_assign("RgPoint::rg_norm", {"rg_norm", {}, {}, Type::Float{}});
    table.structs.insert_or_assign("geo.RgCity", {{}, {{"name", Type::String{}}}});
    import_fn_c_return_types(cx, table);
    import_fn_return_types(cx, table);
    import_struct_defs(cx, table);
    import_enum_defs(cx, table);
    EXPECT_EQ(fn_c_return_type_get(cx, "rg_area"), "int64_t");  // the program's own record wins
    EXPECT_EQ(fn_c_return_type_get(cx, "geo.rg_area"), "double");
    EXPECT_EQ(fn_c_return_type_get(cx, "rg_dist"), "double");
    EXPECT_EQ(fn_return_type_get(cx, "rg_dist"), Type(Type::Float{}));
    EXPECT_EQ(fn_c_return_type_get(cx, "RgPoint::rg_norm"), "double");
    EXPECT_FALSE(fn_c_return_type_get(cx, "rg_norm"));
    EXPECT_TRUE(struct_defs_contains(cx, "RgCity"));
    EXPECT_TRUE(struct_defs_contains(cx, "Option"));  // the table's own built-ins come along
    EXPECT_TRUE(enum_has_variant(cx, "Result", "Err"));
}

TEST(Registration, BuiltinsOnlyFillAbsentNames) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    // Entered ahead of the built-ins so that their registration meets a name already taken and has
    // to leave it alone.
    fn_c_return_type_insert(cx, "sqrt", "int64_t");
    register_builtin_return_types(cx);
    EXPECT_EQ(fn_c_return_type_get(cx, "sqrt"), "int64_t");
    EXPECT_EQ(fn_c_return_type_get(cx, "channel_recv"), "VyrOption");
    EXPECT_EQ(fn_c_return_type_get(cx, "assert_eq"), "void");
    register_builtin_enums(cx);
    // The built-in enum is entered under its C name, VyrOption.
    EXPECT_TRUE(enum_has_variant(cx, "VyrOption", "None"));
}

TEST(Registration, ImportedModulesComeFromImportItems) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    // The recorded name is the last segment, with a trailing '*' skipped when something stands
    // before it: geo, rg_shapes, * gives rg_shapes. A lone '*' has nothing before it and is
    // recorded itself.
    collect_imported_modules(cx, {Item::Import{{"std", "rg_io"}},
                                  Item::Import{{"geo", "rg_shapes", "*"}}, Item::Import{{"*"}}});
    EXPECT_TRUE(imported_modules_contains(cx, "rg_io"));
    EXPECT_TRUE(imported_modules_contains(cx, "rg_shapes"));
    EXPECT_TRUE(imported_modules_contains(cx, "*"));
    EXPECT_FALSE(imported_modules_contains(cx, "geo"));
}

}  // namespace
}  // namespace vyr::codegen
