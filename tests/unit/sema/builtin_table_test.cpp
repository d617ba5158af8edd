// The builtin table: rows found by name and alias on their receiver, their
// signatures read into types, and placeholders filled from the receiver.
#include "sema/builtin_table.h"

#include <gtest/gtest.h>

#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {
namespace {

using front::Type;

TEST(BuiltinTable, RowsAreFoundByNameOrAliasOnTheirReceiver) {
    const struct {
        BuiltinReceiver receiver;
        const char* name;
        const char* signature;  // parameters, then the result, as type texts
    } cases[] = {
        {BuiltinReceiver::None, "read_to_string", "String -> Custom(\"Result<String,String>\")"},
        {BuiltinReceiver::None, "base64_decode", "String -> Custom(\"Result<Vec<Int>,String>\")"},
        {BuiltinReceiver::None, "char_to_string", "Char -> String"},
        {BuiltinReceiver::Env, "var", "String -> Custom(\"Option<String>\")"},
        {BuiltinReceiver::Str, "substr", "String Int Int -> String"},
        {BuiltinReceiver::String, "to_uppercase", "-> String"},
        {BuiltinReceiver::String, "split", "String -> Array(String)"},
        {BuiltinReceiver::Int, "to_char", "-> Char"},
        {BuiltinReceiver::Vec, "last_mut", "-> Custom(\"Option<T>\")"},
    };
    for (const auto& c : cases) {
        const Builtin* row = find_builtin(c.receiver, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        std::string text;
        for (const Type& p : row->params) text += type_text(p) + " ";
        text += "-> " + type_text(row->ret);
        EXPECT_EQ(text, c.signature) << c.name;
    }
    EXPECT_EQ(find_builtin(BuiltinReceiver::Int, "split"), nullptr);
    EXPECT_EQ(find_builtin(BuiltinReceiver::None, "to_uppercase"), nullptr);
}

TEST(BuiltinTable, PlaceholdersTakeTheReceiversTypes) {
    const Type strings = Type::array(Type::String{});
    const Builtin* first = find_builtin(BuiltinReceiver::Vec, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(type_text(instantiate_builtin_type(first->ret, receiver_bindings(strings))),
              "Custom(\"Option<String>\")");
    const Type map = generic_type("Map", {Type::Int{}, Type::Float{}});
    const Builtin* get = find_builtin(BuiltinReceiver::Map, "get");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(type_text(instantiate_builtin_type(get->ret, receiver_bindings(map))),
              "Custom(\"Option<Float>\")");
    // Nothing known of the element: Unknown, never a guess.
    EXPECT_EQ(
        type_text(instantiate_builtin_type(first->ret, receiver_bindings(Type::custom("Vec")))),
        "Custom(\"Option<?>\")");
}

TEST(BuiltinTable, CFormsSayHowACallIsWritten) {
    const Builtin* sort = find_builtin(BuiltinReceiver::Vec, "sort");
    ASSERT_NE(sort, nullptr);
    EXPECT_TRUE(sort->by_address());
    EXPECT_TRUE(sort->mutates());
    EXPECT_EQ(sort->c_function(), "rt_vec_sort_#");
    const Builtin* refused = find_builtin(BuiltinReceiver::None, "assert_null");
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->refusal().has_value());
    EXPECT_TRUE(refused->c_function().empty());
    EXPECT_EQ(builtin_kind_suffix(Type::ref(Type::String{})), "string");
    EXPECT_FALSE(builtin_kind_suffix(Type::array(Type::Int{})).has_value());
}

// What a call does to its receiver and what its result shares with it:
// C generation frees or keeps values by these facts, so a wrong one frees a
// text twice or keeps a block another name changes.
TEST(BuiltinTable, RowsSayWhatTheResultShares) {
    const struct {
        BuiltinReceiver receiver;
        const char* name;
        BuiltinEffect effect;
        BuiltinGives gives;
        bool keeps_nothing;
    } cases[] = {
        // The runtime reverses the block in place and gives it back.
        {BuiltinReceiver::Vec, "reverse", BuiltinEffect::Changes, BuiltinGives::Whole, false},
        {BuiltinReceiver::Vec, "rev", BuiltinEffect::Changes, BuiltinGives::Whole, false},
        {BuiltinReceiver::Vec, "iter", BuiltinEffect::Reads, BuiltinGives::Whole, false},
        // A clone is a new block of the same elements.
        {BuiltinReceiver::Vec, "clone", BuiltinEffect::Reads, BuiltinGives::Elements, false},
        {BuiltinReceiver::Vec, "push", BuiltinEffect::Stores, BuiltinGives::Nothing, false},
        {BuiltinReceiver::Vec, "sort", BuiltinEffect::Changes, BuiltinGives::Nothing, true},
        {BuiltinReceiver::Vec, "pop", BuiltinEffect::Changes, BuiltinGives::Part, false},
        {BuiltinReceiver::Vec, "last_mut", BuiltinEffect::Reads, BuiltinGives::Part, false},
        {BuiltinReceiver::Vec, "join", BuiltinEffect::Reads, BuiltinGives::Nothing, true},
        {BuiltinReceiver::Vec, "from_slice", BuiltinEffect::Makes, BuiltinGives::Elements, false},
        // A String's to_string and its aliases give the same text.
        {BuiltinReceiver::String, "as_str", BuiltinEffect::Reads, BuiltinGives::Whole, false},
        {BuiltinReceiver::String, "clone", BuiltinEffect::Reads, BuiltinGives::Nothing, true},
        {BuiltinReceiver::String, "chars", BuiltinEffect::Reads, BuiltinGives::Nothing, true},
        {BuiltinReceiver::Map, "insert", BuiltinEffect::Stores, BuiltinGives::Nothing, false},
        {BuiltinReceiver::Map, "remove", BuiltinEffect::Changes, BuiltinGives::Nothing, true},
        {BuiltinReceiver::Map, "get", BuiltinEffect::Reads, BuiltinGives::Part, false},
        {BuiltinReceiver::Option, "unwrap_or", BuiltinEffect::Reads, BuiltinGives::Part, false},
        // The function argument is handed the payload.
        {BuiltinReceiver::Option, "map", BuiltinEffect::Reads, BuiltinGives::Elements, false},
        {BuiltinReceiver::None, "pretty", BuiltinEffect::Reads, BuiltinGives::Argument, false},
        {BuiltinReceiver::Str, "from", BuiltinEffect::Reads, BuiltinGives::Argument, false},
        {BuiltinReceiver::None, "len", BuiltinEffect::Reads, BuiltinGives::Nothing, true},
        // The thread's function is handed the argument.
        {BuiltinReceiver::None, "spawn_thread", BuiltinEffect::Reads, BuiltinGives::Nothing, false},
    };
    for (const auto& c : cases) {
        const Builtin* row = find_builtin(c.receiver, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->effect, c.effect) << c.name;
        EXPECT_EQ(row->gives, c.gives) << c.name;
        EXPECT_EQ(row->keeps_nothing(), c.keeps_nothing) << c.name;
    }
    EXPECT_EQ(builtin_type_receiver("Vec"), BuiltinReceiver::Vec);
    EXPECT_FALSE(builtin_type_receiver("Json").has_value());
}

}  // namespace
}  // namespace vyr::sema
