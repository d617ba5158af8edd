// The C spelling of language types under both mappings and as declarators.
#include "codegen/c_types.h"

#include <gtest/gtest.h>

#include "ast_builders.h"
#include "codegen/c_generator.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using namespace test;

// One row of the mapping table. The same type goes through both functions, so a row with two
// different texts records where the two rules part; the label names the row when a check fails.
struct TypeCase {
    const char* label;
    Type type;
    const char* resolved;  // c_type_name
    const char* written;   // c_type_of_type_expr
};

// GoogleTest constructs the fixture anew for each test, so each one works on its own GenerationRun
// holding just the declarations made in SetUp.
class CTypesTest : public ::testing::Test {
  protected:
    // Must stay declared before cx: members are initialised in declaration order, and cx refers to
    // the context this object hands out.
    GenerationRun run_;
    GenerationContext& cx = run_.context();
    void SetUp() override {
        struct_defs_insert(cx, Item::Struct{"CtPoint", {}, {{"x", Type::Int{}}}});
        // The program's own Mutex hides the builtin handle of that name.
        struct_defs_insert(cx, Item::Struct{"Mutex", {}, {{"held", Type::Int{}}}});
        // enum_item returns an Item, while the table takes the enum itself, hence the
        // as<Item::Enum>() on the result.
        enum_defs_insert(cx, enum_item("CtShape", {{"Circle", {Type::Float{}}}}).as<Item::Enum>());
        type_alias_insert(cx, "CtMeters", Type::Float{});
        type_alias_insert(cx, "CtPlace", Type::custom("CtPoint"));
        // Two steps from its target: CtSpot stands for CtPlace, which stands for CtPoint.
        // Resolving a single step would leave the name of an alias in the C text.
        type_alias_insert(cx, "CtSpot", Type::custom("CtPlace"));
        // These two aliases stand for each other and never reach a real type. Following them has
        // to stop by itself; the table expects void* under both rules.
        type_alias_insert(cx, "CtLoopA", Type::custom("CtLoopB"));
        type_alias_insert(cx, "CtLoopB", Type::custom("CtLoopA"));
    }
};

// The rules differ for names that are not declared: c_type_name falls back to void*, while
// c_type_of_type_expr keeps the name as written. Widget gives void* and Widget, and a reference to
// it void* and Widget*. A single capital letter is treated as a type parameter and is void* under
// both. The names Int and Float, given as custom types, are likewise resolved by the first
// function and kept by the second.
TEST_F(CTypesTest, MapsEveryKindUnderBothRules) {
    const std::vector<TypeCase> cases = {
        {"Int", Type::Int{}, "int64_t", "int64_t"},
        {"Float", Type::Float{}, "double", "double"},
        {"Bool", Type::Bool{}, "int", "int"},
        {"String", Type::String{}, "rt_string_t", "rt_string_t"},
        {"Char", Type::Char{}, "char", "char"},
        {"Void", Type::Void{}, "void", "void"},
        {"Generic", Type::generic("T"), "void*", "void*"},
        {"Unknown", Type::Unknown{}, "void*", "void*"},
        {"Func", Type::func({}, Type::Int{}), "void*", "void*"},
        {"Array", Type::array(Type::Int{}), "VyrVec", "VyrVec"},
        {"Optional", Type::optional(Type::Int{}), "VyrOption", "VyrOption"},
        {"Tuple3", Type::tuple({Type::Int{}, Type::Int{}, Type::Int{}}), "VyrTuple3", "VyrTuple3"},
        {"i64", Type::custom("i64"), "int64_t", "int64_t"},
        {"Int name", Type::custom("Int"), "int64_t", "Int"},
        {"Float name", Type::custom("Float"), "double", "Float"},
        {"bool name", Type::custom("bool"), "int", "int"},
        {"Vec<Point>", Type::custom("Vec<CtPoint>"), "VyrVec", "VyrVec"},
        {"Map", Type::custom("Map<String,Int>"), "VyrMap", "VyrMap"},
        {"Option", Type::custom("Option<Int>"), "VyrOption", "VyrOption"},
        {"Result", Type::custom("Result<Int,String>"), "VyrResult", "VyrResult"},
        {"known struct", Type::custom("CtPoint"), "CtPoint", "CtPoint"},
        {"dotted struct", Type::custom("geo.CtPoint"), "CtPoint", "CtPoint"},
        {"known enum", Type::custom("CtShape"), "CtShape", "CtShape"},
        {"unknown capital", Type::custom("Widget"), "void*", "Widget"},
        {"one letter", Type::custom("T"), "void*", "void*"},
        {"tuple text", Type::custom("(Int, String)"), "VyrTuple2", "VyrTuple2"},
        // Tuple names without a C tuple type never name an undefined one.
        {"unit text", Type::custom("()"), "void*", "void*"},
        {"nine text", Type::custom("(A,B,C,D,E,F,G,H,I)"), "void*", "void*"},
        {"unit tuple", Type::tuple({}), "void", "void"},
        {"one tuple", Type::tuple({Type::Float{}}), "double", "double"},
        // A reference to a string is the string under both rules.
        {"ref String", Type::ref(Type::String{}), "rt_string_t", "rt_string_t"},
        {"ref str", Type::ref(Type::custom("str")), "rt_string_t", "rt_string_t"},
        {"ref struct", Type::ref(Type::custom("CtPoint")), "CtPoint*", "CtPoint*"},
        {"ref unknown", Type::ref(Type::custom("Widget")), "void*", "Widget*"},
        {"ref Int", Type::ref(Type::Int{}), "int64_t*", "int64_t*"},
        // Byte pointers are writable unless written const.
        {"ptr u8", Type::ptr(Type::custom("u8")), "char*", "char*"},
        {"ptr mut u8", Type::ptr(Type::custom("mut u8")), "char*", "char*"},
        {"ptr const u8", Type::ptr(Type::custom("const u8")), "const char*", "const char*"},
        {"ptr Char", Type::ptr(Type::Char{}), "char*", "char*"},
        // Aliases map as what they stand for, also behind references.
        {"alias", Type::custom("CtMeters"), "double", "double"},
        {"alias of alias", Type::custom("CtSpot"), "CtPoint", "CtPoint"},
        {"ref alias", Type::ref(Type::custom("CtSpot")), "CtPoint*", "CtPoint*"},
        {"alias cycle", Type::custom("CtLoopA"), "void*", "void*"},
        // Non-ASCII capitals are type names as the type checker judges them.
        {"non-ASCII capital",
         Type::custom("\xc3\x89"
                      "cole"),
         "void*",
         "\xc3\x89"
         "cole"},
        {"one non-ASCII capital", Type::custom("\xc3\x89"), "void*", "void*"},
        {"ptr Int", Type::ptr(Type::Int{}), "int64_t*", "int64_t*"},
        // Builtin handles are the runtime's records, unless the program names its own.
        {"handle", Type::custom("Database"), "VyrDbConnection*", "VyrDbConnection*"},
        {"json handle", Type::custom("Json"), "VyrJsonValue*", "VyrJsonValue*"},
        {"channel handle", Type::custom("Channel"), "VyrChannel*", "VyrChannel*"},
        {"hidden handle", Type::custom("Mutex"), "Mutex", "Mutex"},
        {"ptr Void", Type::ptr(Type::Void{}), "void*", "void*"},
    };
    // The checks do not stop the loop, so one run reports every row that fails.
    for (const TypeCase& c : cases) {
        EXPECT_EQ(c_type_name(cx, c.type), c.resolved) << c.label;
        EXPECT_EQ(c_type_of_type_expr(cx, c.type), c.written) << c.label;
    }
}

// In C the name of a function pointer stands inside the type, as in int (*cb)(int64_t,
// rt_string_t), so a declaration cannot be made by putting a name after a type text. An empty name
// gives the bare type, as a cast or a parameter without a name needs it.
TEST_F(CTypesTest, DeclaratorsWriteFunctionPointers) {
    EXPECT_EQ(c_declarator(cx, Type::Int{}, "n"), "int64_t n");
    EXPECT_EQ(c_declarator(cx, Type::String{}, ""), "rt_string_t");
    EXPECT_EQ(c_declarator(cx, Type::func({Type::Int{}, Type::String{}}, Type::Bool{}), "cb"),
              "int (*cb)(int64_t, rt_string_t)");
    // An empty parameter list is written as (void), since empty parentheses in C before C23 leave
    // the parameters unspecified.
    EXPECT_EQ(c_declarator(cx, Type::func({}, Type::Void{}), "cb"), "void (*cb)(void)");
    EXPECT_EQ(c_declarator(cx, Type::func({Type::Int{}}, Type::Int{}), ""), "int64_t (*)(int64_t)");
}

// c_type_text keeps T and Foo as written, where c_type_name gives void* for a one-letter or
// undeclared name. A reference to a reference still gets a single star. c_type_of_name sees only a
// name and no context, so it cannot look up declarations and answers Point with Point.
TEST_F(CTypesTest, TypeTextKeepsGenericAndUnknownNames) {
    EXPECT_EQ(c_type_text(cx, Type::custom("T")), "T");
    EXPECT_EQ(c_type_text(cx, Type::custom("Foo")), "Foo");
    EXPECT_EQ(c_type_text(cx, Type::ref(Type::ref(Type::Int{}))), "int64_t*");
    EXPECT_EQ(c_type_of_name("Bool"), "int64_t");
    EXPECT_EQ(c_type_of_name("void"), "void*");
    EXPECT_EQ(c_type_of_name("Point"), "Point");
}

// Eight is the widest tuple with a C type, VyrTuple8. A tuple type of nine elements throws,
// whereas the same width written as the text of a custom type maps to void* in the table above.
TEST_F(CTypesTest, TuplesBeyondEightElementsAreRefused) {
    EXPECT_THROW(c_type_name(cx, Type::tuple(std::vector<Type>(9, Type::Int{}))), GenerationError);
    EXPECT_EQ(c_type_name(cx, Type::tuple(std::vector<Type>(8, Type::Int{}))), "VyrTuple8");
}

// The returned view does not own its characters. The storage behind it must neither move nor be
// reused while later calls compose more names, or the final comparison would read other text. The
// thousand calls in between give such a move the chance to happen.
TEST_F(CTypesTest, ComposedNamesStayValidWhileThePoolGrows) {
    const std::string_view first = c_type_name(cx, Type::ref(Type::custom("CtPoint")));
    for (int i = 0; i < 1000; ++i) c_type_name(cx, Type::tuple({Type::Int{}, Type::Int{}}));
    EXPECT_EQ(first, "CtPoint*");
}

}  // namespace
}  // namespace vyr::codegen
