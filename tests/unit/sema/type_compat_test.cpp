// Type compatibility (both argument orders), leniency, generic helpers and
// the text of types in messages.
#include "sema/type_compat.h"

#include <gtest/gtest.h>

namespace vyr::sema {
namespace {

using front::Type;

// The name is a C string, so it ends at the first zero byte; names holding one must go through
// Type::custom directly.
Type C(const char* name) {
    return Type::custom(name);
}
// A generic is a different kind from a custom type of the same name: G("T") and C("T") are
// expected to be incompatible.
Type G(const char* name) {
    return Type::generic(name);
}
const Type Int = Type::Int{};
const Type Float = Type::Float{};
const Type Bool = Type::Bool{};
const Type String = Type::String{};
const Type Char = Type::Char{};
const Type Void = Type::Void{};
const Type Unknown = Type::Unknown{};

struct CompatCase {
    Type a;
    Type b;
    bool compatible;
};

// Each case is checked in both orders: the relation is symmetric.
TEST(TypesCompatible, TableInBothOrders) {
    // Custom names meet builtins through particular spellings: usize and i64 go with Int, but i128
    // and even the name Int do not. Between two custom names the path and the type arguments drop
    // out, so geo.Point matches Point and Vec<Int> matches Vec<Float>; a path inside the arguments
    // does count, and Vec<geo.Point> fails against Vec<Int>. Arrays, tuples and references compare
    // their parts by the same relation. For an instance, the arguments are joined to the base with
    // underscores: Pair<Int,String> with {Int, String} matches Pair_Int_String.
    const CompatCase cases[] = {
        {Int, Int, true},
        {Int, Unknown, true},
        {Char, Unknown, true},
        {G("T"), Unknown, true},
        {Int, Float, true},
        {Int, Bool, false},
        {Int, String, false},
        {Char, String, false},
        {Int, C("usize"), true},
        {Int, C("i64"), true},
        {Int, C("i128"), false},
        {Int, C("Int"), false},
        {C("string"), String, true},
        {C("str"), String, true},
        {C("char"), Char, false},
        {C("i64"), Float, false},
        {C("f64"), Float, true},
        {C("bool"), Bool, true},
        {Type::ptr(Bool), Int, true},
        {Type::ptr(Bool), String, false},
        {Type::ptr(Int), String, true},
        {Type::array(Int), C("Vec<String>"), true},
        {Type::array(Int), C("Vec"), true},
        {Type::array(Int), C("Ve"), false},
        {Type::array(Int), C("Vec<"), true},
        {Type::array(Int), Type::array(Float), true},
        {Type::array(Int), Type::array(String), false},
        {C("geo.Point"), C("Point"), true},
        {C("a::Point"), C("b::Point"), true},
        {C("Point"), C("Pt"), false},
        {C("Vec<Int>"), C("Vec<Float>"), true},
        {C("Vec<geo.Point>"), C("Vec<Int>"), false},
        {C("<A>"), C("<B>"), false},  // empty bases do not match
        {C("Option<Int>"), C("None"), true},
        {C("Option"), C("Option::None"), true},
        {C("Option"), C("Option.None"), true},
        {Type::optional(Int), C("None"), false},
        {Type::optional(Int), C("Option<Int>"), false},
        {Type::optional(Int), Type::optional(Float), true},
        {Void, C("T"), true},
        {Void, C("R"), true},
        {C("io.File"), Void, true},
        {Void, C("U"), false},
        {Void, Int, false},
        {G("T"), C("T"), false},
        {G("T"), G("T"), true},
        {G("T"), G("U"), false},
        {Type::tuple({Int, Float}), Type::tuple({Float, Int}), true},
        {Type::tuple({Int}), Type::tuple({Int, Int}), false},
        {Type::tuple({}), Type::tuple({}), true},
        {Type::ref(Int), Type::ptr(Float), true},
        {Type::ref(Int), Type::ref(String), false},
        {Type::ref(Int), Int, false},
        {Type::func({Int}, Int), Type::func({Float}, Unknown), true},
        {Type::func({Int}, Int), Type::func({Int, Int}, Int), false},
        {Type::func({Int}, Int), Type::func({Int}, String), false},
        // A generic type and the instance made of it, by the instance's name.
        {Type::custom("Pair<Float>", {Float}), C("Pair_Float"), true},
        {Type::custom("Pair<Float>", {Float}), C("Pair_Int"), false},
        {Type::custom("Pair<Int,String>", {Int, String}), C("Pair_Int_String"), true},
        {Type::custom("Pair<Int>", {Int}), C("Pair"), true},
        {Type::custom("Pair<Int>", {Int}), C("PairInt"), false},
        {Type::custom("Pair<Int>", {Int}), C("Pair_Int_Int"), false},
        {Type::custom("Pair<Int>", {Int}), Type::custom("Pair_Int", {Int}), false},
    };
    for (const CompatCase& c : cases) {
        // EXPECT rather than ASSERT lets the loop go on after a failing row, and the two type
        // texts identify it, since rows have no names.
        EXPECT_EQ(types_compatible(c.a, c.b), c.compatible)
            << type_text(c.a) << " with " << type_text(c.b);
        EXPECT_EQ(types_compatible(c.b, c.a), c.compatible)
            << type_text(c.b) << " with " << type_text(c.a);
    }
}

// Int lies between the other two: i64 matches Int and Int matches Float, yet i64 does not match
// Float. Two true answers therefore cannot be chained into a third.
TEST(TypesCompatible, IsNotTransitive) {
    EXPECT_TRUE(types_compatible(C("i64"), Int));
    EXPECT_TRUE(types_compatible(Int, Float));
    EXPECT_FALSE(types_compatible(C("i64"), Float));
}

TEST(IsLenientType, Table) {
    sema::DeclarationTable decls;
    // This entry is what makes C("ABC") lenient; C("XYZ") has the same shape, is not declared and
    // is expected to be false. Option needs no entry here.
    decls.enums.insert_or_assign("ABC", {});
    // For undeclared plain names the rows turn on length and letters: T, K_ and __ pass, while T1
    // has a digit, Tx a lower-case letter and XYZ a third character. ÄÖ passes with four UTF-8
    // bytes, so a limit of two has to count characters. References are looked through, but
    // pointers, arrays and optionals are not, even around Void or Unknown.
    const std::pair<Type, bool> cases[] = {
        {C("T"), true},
        {C("K_"), true},
        {C("__"), true},
        {C(""), true},
        {C("ÄÖ"), true},  // Unicode upper-case letters count
        {Type::ref(Type::ref(G("X"))), true},
        {Type::ref(C("T")), true},
        {C("std::io"), true},
        {C("geo.Point"), true},
        {C("ABC"), true},     // a declared enum
        {C("Option"), true},  // pre-declared enum
        {Void, true},
        {Unknown, true},
        {G("Anything"), true},
        {C("T1"), false},
        {C("Tx"), false},
        {C("XYZ"), false},
        {C("Point"), false},
        {Type::ptr(Void), false},
        {Int, false},
        {String, false},
        {Type::array(Unknown), false},
        {Type::optional(Unknown), false},
    };
    for (const auto& [type, lenient] : cases)
        EXPECT_EQ(is_lenient_type(decls, type), lenient) << type_text(type);
}

TEST(TypeMentionsGeneric, Table) {
    const std::vector<std::string> names{"T"};
    EXPECT_TRUE(type_mentions_generic(C("T"), names));
    EXPECT_FALSE(type_mentions_generic(C("U"), names));
    // A generic counts although its name is not in the list; the list matters for custom types,
    // where T is found and U is not.
    EXPECT_TRUE(type_mentions_generic(G("Other"), names));
    EXPECT_TRUE(type_mentions_generic(Type::array(C("T")), names));
    EXPECT_TRUE(type_mentions_generic(Type::ref(C("T")), names));
    EXPECT_TRUE(type_mentions_generic(Type::tuple({Int, C("T")}), names));
    EXPECT_TRUE(type_mentions_generic(Type::func({Int}, C("T")), names));
    // The search does not enter optionals or pointers, so a T inside them goes unreported.
    // substitute_generic differs here: it does enter optionals.
    EXPECT_FALSE(type_mentions_generic(Type::optional(C("T")), names));
    EXPECT_FALSE(type_mentions_generic(Type::ptr(C("T")), names));
    EXPECT_FALSE(type_mentions_generic(Int, names));
}

TEST(SubstituteGeneric, ReplacesGenericsOnlyThroughStructure) {
    // A custom type named T is no generic, so it comes back unchanged even though
    // type_mentions_generic would report it.
    EXPECT_EQ(substitute_generic(C("T"), "T", Int), C("T"));
    EXPECT_EQ(substitute_generic(Type::func({G("T")}, G("T")), "T", Int), Type::func({Int}, Int));
    EXPECT_EQ(substitute_generic(Type::ref(Type::array(G("T"))), "T", Float),
              Type::ref(Type::array(Float)));
    // A pointer stops the substitution and keeps its generic, whereas functions, references,
    // arrays, tuples and optionals are rebuilt around the replacement.
    EXPECT_EQ(substitute_generic(Type::ptr(G("T")), "T", Int), Type::ptr(G("T")));
    EXPECT_EQ(substitute_generic(G("U"), "T", Int), G("U"));
    EXPECT_EQ(substitute_generic(Type::tuple({G("T"), Type::optional(G("T"))}), "T", Bool),
              Type::tuple({Bool, Type::optional(Bool)}));
}

TEST(StartsUppercase, Table) {
    EXPECT_FALSE(starts_uppercase(""));
    EXPECT_TRUE(starts_uppercase("Point"));
    EXPECT_FALSE(starts_uppercase("point"));
    EXPECT_FALSE(starts_uppercase("_Point"));
    // É takes two bytes in UTF-8, so an ASCII test of the first byte alone would miss it.
    EXPECT_TRUE(starts_uppercase("Éclair"));
    EXPECT_TRUE(starts_uppercase("Ωmega"));
    EXPECT_FALSE(starts_uppercase("ωmega"));
    EXPECT_FALSE(starts_uppercase("\xff"));  // malformed UTF-8 is not a letter
}

TEST(NormalizePath, ReplacesEveryDot) {
    EXPECT_EQ(normalize_path("a.b.c"), "a::b::c");
    EXPECT_EQ(normalize_path("plain"), "plain");
}

TEST(TypeText, StructuralForms) {
    EXPECT_EQ(type_text(Int), "Int");
    EXPECT_EQ(type_text(Unknown), "Unknown");
    EXPECT_EQ(type_text(C("Point")), "Custom(\"Point\")");
    EXPECT_EQ(type_text(G("T")), "Generic(\"T\")");
    EXPECT_EQ(type_text(Type::array(Int)), "Array(Int)");
    EXPECT_EQ(type_text(Type::ref(C("Point"))), "Ref(Custom(\"Point\"))");
    EXPECT_EQ(type_text(Type::tuple({Int, String})), "Tuple([Int, String])");
    EXPECT_EQ(type_text(Type::tuple({})), "Tuple([])");
    EXPECT_EQ(type_text(Type::func({Int}, Int)), "Func { params: [Int], ret: Int }");
    EXPECT_EQ(type_text(Type::func({Type::ref(C("P")), Type::tuple({})}, Type::optional(Int))),
              "Func { params: [Ref(Custom(\"P\")), Tuple([])], ret: Optional(Int) }");
    EXPECT_EQ(type_text(Type::func({}, Void)), "Func { params: [], ret: Void }");
}

TEST(TypeText, QuotesNamesWithEscapes) {
    EXPECT_EQ(type_text(C("a\"b\\c")), "Custom(\"a\\\"b\\\\c\")");
    EXPECT_EQ(type_text(C("t\tn\nr\r0")), "Custom(\"t\\tn\\nr\\r0\")");
    EXPECT_EQ(type_text(C(std::string("z\0", 2).c_str())), "Custom(\"z\")");
    // Passed as a std::string, the name keeps its zero byte, which is written as an escape; the
    // line above loses it because c_str() ends there.
    EXPECT_EQ(type_text(Type::custom(std::string("z\0", 2))), "Custom(\"z\\0\")");
    // Control characters without a short escape are written in hexadecimal without leading zeros:
    // 0x01 gives u{1} and 0x7f gives u{7f}.
    EXPECT_EQ(type_text(C("\x01\x7f")), "Custom(\"\\u{1}\\u{7f}\")");
    EXPECT_EQ(type_text(C("Größe")), "Custom(\"Größe\")");
}

}  // namespace
}  // namespace vyr::sema
