// The code-generation tables' lookups with their fallbacks.
#include "codegen/tables.h"

#include <gtest/gtest.h>

#include "ast_builders.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using namespace test;

// Locals and the temp counter share one lifetime: reset_file_tables drops the names and puts the
// counter back to 0, so numbering starts again with each file.
TEST(Tables, LocalsAndCounterArePerFile) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    reset_file_tables(cx);
    local_c_type_insert(cx, "tb_p", "TbPoint*");
    local_c_type_insert(cx, "tb_v", "void*");
    local_c_type_insert(cx, "tb_n", "int64_t");
    EXPECT_TRUE(local_c_type_is_pointer(cx, "tb_p"));
    EXPECT_TRUE(local_c_type_is_pointer(cx, "tb_v"));
    EXPECT_FALSE(local_c_type_is_pointer(cx, "tb_n"));
    // An unknown local counts as no pointer, so a false answer does not prove that the name was
    // declared.
    EXPECT_FALSE(local_c_type_is_pointer(cx, "tb_absent"));
    // Inserting over an existing name replaces its type and hands back the old one, which lets a
    // caller restore it.
    EXPECT_EQ(local_c_type_insert(cx, "tb_n", "double"), "int64_t");
    EXPECT_EQ(temp_counter_next(cx), 0u);
    EXPECT_EQ(temp_counter_next(cx), 1u);
    // The two calls differ in which side of the step they return. After next has given 0 and 1 the
    // counter stands at 2; bump moves it to 3 and returns that new value, where next would have
    // returned 2.
    EXPECT_EQ(temp_counter_bump(cx), 3u);
    reset_file_tables(cx);
    EXPECT_FALSE(local_c_type_contains(cx, "tb_p"));
    EXPECT_EQ(temp_counter_current(cx), 0u);
}

// A module's function is entered under its dotted name: a function whose
// name has the same words joined by '_' is another function.
TEST(Tables, ParametersAreFoundByTheirOwnNameOnly) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    fn_params_insert(cx, "tb.point.new", {{"x", Type::Int{}}});
    EXPECT_FALSE(fn_params_get(cx, "tb_point_new"));
    ASSERT_TRUE(fn_params_get(cx, "tb.point.new"));
    EXPECT_EQ(fn_params_get(cx, "tb.point.new")->size(), 1u);
    // An empty parameter list is still an entry: the lookup gives a list of size 0, while a name
    // never entered gives no list at all. Callers must keep the two apart.
    fn_params_insert(cx, "tb_point_new", {});
    EXPECT_TRUE(fn_params_get(cx, "tb_point_new")->empty());
    EXPECT_EQ(fn_params_get(cx, "tb.point.new")->size(), 1u);
    EXPECT_FALSE(fn_params_get(cx, "tb_point_gone"));
}

TEST(Tables, StructAndEnumLookups) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    struct_defs_insert(
        cx, Item::Struct{"TbBag",
                         {},
                         {{"items", sema::generic_type("Vec", {Type::custom("TbBag")})},
                          {"nested", sema::generic_type(
                                         "Vec", {sema::generic_type("Vec", {Type::custom("TbBag")})})},
                          {"count", Type::Int{}}}});
    // The element by the field type's arguments: a vector of vectors holds vectors.
    EXPECT_EQ(struct_field_elem_c_type(cx, "TbBag", "items"), "TbBag");
    EXPECT_EQ(struct_field_elem_c_type(cx, "TbBag", "nested"), "VyrVec");
    // A field that is not a vector has no element type, and the lookup says so with an empty
    // result, not a default type.
    EXPECT_FALSE(struct_field_elem_c_type(cx, "TbBag", "count"));

    enum_defs_insert(
        cx, enum_item("TbShape", {{"Circle", {Type::Float{}}}, {"Empty", {}}}).as<Item::Enum>());
    // Both enums now have a variant called Empty, so the variant name alone no longer settles
    // which enum is meant.
    enum_defs_insert(cx, enum_item("TbSlot", {{"Empty", {}}}).as<Item::Enum>());
    // Pointer stars are stripped before the lookup, however many there are.
    EXPECT_TRUE(enum_defs_contains_base(cx, "TbShape**"));
    EXPECT_EQ(enum_variant_payload_c_type(cx, "TbShape", "Circle", 0), "double");
    // Circle carries one value, so index 1 is past its end. The lookup falls back to rt_string_t
    // here and does not report the miss, so a wrong index goes unnoticed by the caller.
    EXPECT_EQ(enum_variant_payload_c_type(cx, "TbShape", "Circle", 1), "rt_string_t");
    auto hinted = find_enum_of_variant(cx, "TbSlot", "Empty", "Empty");
    ASSERT_TRUE(hinted);
    EXPECT_EQ(hinted->first, "TbSlot");
    EXPECT_FALSE(find_enum_of_variant(cx, "TbShape", "Missing"));
    // The option enum answers the hinted form only as the hint.
    enum_defs_insert_if_absent(cx, "Option", {{"TbOnlyInOption", {}}});
    // TbNone names no enum entered here, and Option is the only one holding the variant, yet the
    // search comes back empty.
    EXPECT_FALSE(find_enum_of_variant(cx, "TbNone", "TbOnlyInOption", "TbOnlyInOption"));
}

TEST(Tables, InterningKeepsEachTextOnceAndInPlace) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    const std::string_view first = intern_c_type_name(cx, "TbTuple*");
    const std::string_view second = intern_c_type_name(cx, "TbTuple*");
    // The addresses are compared, not the characters: equal text alone would also hold if each
    // call stored its own copy.
    EXPECT_EQ(first.data(), second.data());
    // Ten thousand further texts make the store grow. The views handed out earlier point into it,
    // so they stay readable only if growth never moves a text already stored.
    for (int i = 0; i < 10000; ++i) intern_c_type_name(cx, "TbFiller" + std::to_string(i));
    EXPECT_EQ(first, "TbTuple*");
    EXPECT_EQ(second, "TbTuple*");
}

TEST(Tables, EachRunStartsEmptyAndRunsKeepTheirOwnTables) {
    GenerationRun outer;
    struct_defs_insert_if_absent(outer.context(), "TbPoint", {});
    {
        // The inner run opens while the outer one is alive, so tables shared between runs would
        // show TbPoint here. Its end must not clear or alter the outer run's entries either.
        GenerationRun inner;
        EXPECT_FALSE(struct_defs_contains(inner.context(), "TbPoint"));
        struct_defs_insert_if_absent(inner.context(), "TbOther", {});
        EXPECT_TRUE(struct_defs_contains(inner.context(), "TbOther"));
    }
    EXPECT_TRUE(struct_defs_contains(outer.context(), "TbPoint"));
    EXPECT_FALSE(struct_defs_contains(outer.context(), "TbOther"));
    GenerationRun next;
    EXPECT_FALSE(struct_defs_contains(next.context(), "TbPoint"));
}

// Scopes keep the locals aside only when the tables first change inside
// them; whichever scope a change happens in, every scope ends with the
// locals it started with.
TEST(Tables, NestedScopesRestoreWhereverTheChangeHappens) {
    // The three flags say where a local is declared: in the outer scope before the inner opens, in
    // the inner scope, or in the outer scope after the inner has closed.
    struct Case {
        const char* name;
        bool change_outer_before, change_inner, change_outer_after;
    };
    const Case cases[] = {
        {"no change", false, false, false},
        {"inner only", false, true, false},
        {"outer before the inner opens", true, false, false},
        {"outer after the inner closes", false, false, true},
        {"inner, then outer after the inner closes", false, true, true},
        {"everywhere", true, true, true},
    };
    for (const Case& c : cases) {
        GenerationRun run;
        GenerationContext& cx = run.context();
        // Declared before either scope opens, this is the one local that must be left at the end
        // of every case.
        local_declare(cx, "tb_a", "int64_t", "tb_a");
        {
            LocalScope outer(cx);
            if (c.change_outer_before) local_declare(cx, "tb_b", "double", "tb_b");
            {
                LocalScope inner(cx);
                if (c.change_inner) {
                    // The inner scope redeclares tb_a with another type and another C name, so the
                    // restore has to bring back both; tb_c is new and has to disappear.
                    local_declare(cx, "tb_a", "rt_string_t", "tb_a_s0");
                    local_declare(cx, "tb_c", "int", "tb_c");
                }
                EXPECT_EQ(local_c_type_get(cx, "tb_a"), c.change_inner ? "rt_string_t" : "int64_t")
                    << c.name;
            }
            EXPECT_EQ(local_c_type_get(cx, "tb_a"), "int64_t") << c.name;
            EXPECT_EQ(local_c_name(cx, "tb_a"), "tb_a") << c.name;
            EXPECT_FALSE(local_c_type_contains(cx, "tb_c")) << c.name;
            EXPECT_EQ(local_c_type_contains(cx, "tb_b"), c.change_outer_before) << c.name;
            // A change made this late must still be undone by the outer scope, whether or not the
            // inner scope has already kept and restored its own locals.
            if (c.change_outer_after) local_declare(cx, "tb_d", "int", "tb_d");
        }
        // Comparing the whole list catches a leftover tb_b, tb_c or tb_d in one check.
        EXPECT_EQ(local_names(cx), std::vector<std::string>{"tb_a"}) << c.name;
        EXPECT_EQ(local_c_type_get(cx, "tb_a"), "int64_t") << c.name;
    }
}

// The version moves at every change, reads leave it, and a scope that
// changed nothing puts nothing back.
TEST(Tables, VersionMovesOnlyWithChanges) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    const uint64_t start = table_version(cx);
    EXPECT_FALSE(local_c_type_contains(cx, "tb_x"));
    { LocalScope untouched(cx); }
    EXPECT_EQ(table_version(cx), start);
    local_declare(cx, "tb_x", "int64_t", "tb_x");
    EXPECT_GT(table_version(cx), start);
    // A fresh mark is taken so that the next comparison sees the counter's step alone, not the
    // declaration before it.
    const uint64_t declared = table_version(cx);
    // Drawing a temp number counts as a change although no local is touched, so an unchanged
    // version also means that no number was used up.
    temp_counter_next(cx);
    EXPECT_GT(table_version(cx), declared);
}

}  // namespace
}  // namespace vyr::codegen
