// The declaration table: built-ins, registration (last wins), merging (first
// wins, qualified and plain names), and what modules do not contribute.
#include "sema/declaration_table.h"

#include <gtest/gtest.h>

using namespace vyr::sema;
using namespace vyr::front;

namespace {

// Only the name, parameters and return type are set and the rest keeps its defaults, so these
// items suit tests of signatures, not of bodies.
Item function(const std::string& name, std::vector<Param> params = {}, Type ret = Type::Void{}) {
    Item::Function fn;
    fn.name = name;
    fn.params = std::move(params);
    fn.return_type = std::move(ret);
    return fn;
}

// The empty list in the middle is the generics, so a struct built here is registered without any.
Item structure(const std::string& name, std::vector<Param> fields) {
    return Item::Struct{name, {}, std::move(fields)};
}

}  // namespace

// The counts here are the baseline for the other tests: one function, two structs and two enums. A
// test that adds one struct entry to a fresh table therefore expects 3.
TEST(DeclarationTable, FreshTableHoldsOnlyTheBuiltIns) {
    DeclarationTable table;
    EXPECT_EQ(table.module_name, "main");
    ASSERT_EQ(table.functions.size(), 1u);
    EXPECT_EQ(table.functions.find("println")->param_types, std::vector<Type>{Type::String{}});
    EXPECT_EQ(table.structs.size(), 2u);
    EXPECT_EQ(table.structs.find("Result")->generics, (std::vector<std::string>{"T", "E"}));
    ASSERT_EQ(table.enums.size(), 2u);
    const auto& option = table.enums.find("Option")->variants;
    ASSERT_EQ(option.size(), 2u);
    EXPECT_EQ(option[0].first, "Some");
    EXPECT_EQ(option[0].second, std::vector<Type>{Type::custom("T")});
    EXPECT_TRUE(table.traits.empty());
    EXPECT_TRUE(table.impls.empty());
}

// Items are registered in order, so the second f, which takes a String, replaces the first, which
// takes an Int. The written struct Option ends up with its one field and no generics, while the
// enum Option stays, because structs and enums are kept in separate maps.
TEST(DeclarationTable, RegistrationKeepsTheLastDeclaration) {
    DeclarationTable table;
    std::vector<Item> items;
    items.push_back(structure("Option", {{"x", Type::Int{}}}));
    items.push_back(function("f", {{"a", Type::Int{}}}));
    items.push_back(function("f", {{"a", Type::String{}}}, Type::Int{}));
    // An import enters the last part of its path as a struct without fields: point for the first
    // one, and a literal * for the second.
    items.push_back(Item::Import{{"geo", "point"}});
    items.push_back(Item::Import{{"geo", "*"}});
    items.push_back(Item::Module{"shapes"});
    register_program_declarations(table, items);

    const StructDeclaration* option = table.structs.find("Option");
    ASSERT_EQ(option->fields.size(), 1u);
    EXPECT_TRUE(option->generics.empty());
    EXPECT_TRUE(table.enums.contains("Option"));
    EXPECT_EQ(table.functions.find("f")->param_types, std::vector<Type>{Type::String{}});
    EXPECT_TRUE(table.structs.find("point")->fields.empty());
    EXPECT_TRUE(table.structs.contains("*"));
    EXPECT_EQ(table.module_name, "shapes");
}

// The same block is registered twice. Its method has one entry, keyed by type and method name,
// while the entry in impls is a list that grows with each block, hence 2.
TEST(DeclarationTable, ImplMethodsAreQualifiedAndEveryBlockIsKept) {
    DeclarationTable table;
    Item::Impl impl;
    impl.type_name = "Point";
    impl.methods.push_back(function("len", {{"self", Type::custom("Self")}}, Type::Float{}));
    std::vector<Item> items;
    items.push_back(impl);
    items.push_back(impl);
    register_program_declarations(table, items);
    const FunctionSignature* len = table.functions.find("Point::len");
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(len->name, "Point::len");
    EXPECT_EQ(table.impls.find("Point")->size(), 2u);
}

// The order matters: main's area is in the table before the merge, so the module's Float version
// cannot take the plain name and is found only as util.area. P has no rival and is entered under
// both names.
TEST(DeclarationTable, MergingKeepsExistingEntries) {
    DeclarationTable table;
    std::vector<Item> main_items;
    main_items.push_back(function("area", {}, Type::Int{}));
    register_program_declarations(table, main_items);

    std::vector<Item> module_items;
    module_items.push_back(function("area", {}, Type::Float{}));
    module_items.push_back(structure("P", {{"x", Type::Int{}}}));
    Item::Impl impl;
    impl.type_name = "P";
    impl.methods.push_back(function("norm"));
    module_items.push_back(impl);
    merge_module_declarations(table, "util", collect_module_declarations(module_items));

    EXPECT_TRUE(table.structs.contains("util"));
    EXPECT_TRUE(table.structs.contains("util.P"));
    EXPECT_TRUE(table.structs.contains("P"));
    EXPECT_EQ(table.functions.find("area")->return_type, Type::Int{});
    EXPECT_EQ(table.functions.find("util.area")->return_type, Type::Float{});
    // Only the key carries the module's name; the signature stored under it keeps the plain one.
    EXPECT_EQ(table.functions.find("util.area")->name, "area");
    EXPECT_FALSE(table.functions.contains("P::norm"));
    EXPECT_FALSE(table.impls.contains("P"));
}

TEST(DeclarationTable, ModuleOfImportsAndConstantsGivesOnlyItsName) {
    DeclarationTable table;
    std::vector<Item> items;
    items.push_back(Item::Import{{"std", "io"}});
    items.push_back(Item::Const{"N", Type::Int{}, Expr::Literal{Literal::Int{3}}});
    auto declarations = collect_module_declarations(items);
    EXPECT_TRUE(declarations.empty());
    merge_module_declarations(table, "consts", declarations);
    // The two built-in structs plus consts, which the merge enters for the module itself even when
    // its declaration list is empty.
    EXPECT_EQ(table.structs.size(), 3u);
    EXPECT_TRUE(table.structs.contains("consts"));
}
