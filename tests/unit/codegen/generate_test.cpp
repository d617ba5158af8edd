// The layout of a generated C file: prelude, tuple block, enum order, the
// place of the extra declarations, the main wrapper, and the failure path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ast_builders.h"
#include "codegen/c_generator.h"

namespace vyr::codegen {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Reads bytes without translation. A file that cannot be opened gives an empty string and no
// error, so callers that need the file must check for that.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Generates `items` into a scratch file and returns the text.
std::string generate(const std::vector<Item>& items, const std::string& extra = "") {
    // The random number and the test's name keep test processes running side by side from sharing
    // a file. The name comes from the running test, so this function can only be called inside
    // one.
    const fs::path path = fs::temp_directory_path() /
                          ("vyr-codegen-test-" + std::to_string(std::random_device{}()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".c");
    // A new run for each call, so nothing registered for one program is visible to the next.
    GenerationRun run;
    GenerationContext& cx = run.context();
    // The file is read back as soon as this returns, so all buffered text must have reached it by
    // then.
    generate_c_file(cx, items, path.string(), extra);
    std::string text = read_text(path);
    fs::remove(path);
    return text;
}

// A missing needle records a failure but does not stop the test; npos is returned, which as the
// largest offset can make later order checks fail too. The function returns a value, so an ASSERT,
// which returns without one, cannot be used here.
std::size_t position(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << "missing: " << needle;
    return at;
}

TEST(GenerateCFile, EmptyMainMatchesTheCommittedFile) {
    const std::string expected =
        read_text(fs::path(VYR_SOURCE_DIR) / "tests/unit/codegen/empty_main.c.expected");
    // An unreadable expected file reads as empty; stopping here reports that directly instead of
    // as a difference in the whole text.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(generate({function("main", {}, Type::Void{}, {})}), expected);
}

// The prelude is pinned by size: 454 bytes in 17 lines, followed at once by the tuple block. Any
// change to the prelude text has to update both numbers.
TEST(GenerateCFile, ProgramWithoutItemsIsPreludeAndTupleBlock) {
    const std::string text = generate({});
    const std::string prelude = text.substr(0, 454);
    EXPECT_EQ(std::count(prelude.begin(), prelude.end(), '\n'), 17);
    // 36 is the length of this last include line with its newline.
    EXPECT_EQ(prelude.substr(prelude.size() - 36), "#include \"runtime/rt_concurrency.h\"\n");
    const std::string rest = text.substr(454);
    // rfind with start 0 can match only at the very beginning, so this tests for a prefix.
    EXPECT_EQ(rest.rfind("#ifndef VYR_TUPLE_DEFS\n#define VYR_TUPLE_DEFS\n", 0), 0u);
    EXPECT_NE(rest.find("typedef struct { void* f0; void* f1; } VyrTuple2;\n"), std::string::npos);
    EXPECT_TRUE(rest.ends_with(
        "typedef struct { void* f0; void* f1; void* f2; void* f3; void* f4; void* f5; void* f6; "
        "void* f7; } VyrTuple8;\n#endif\n\n"));
}

// Struct and enum names in the order the file defines their bodies.
std::vector<std::string> type_order_of(const std::vector<Item>& items) {
    // Finds the order from the text alone: each body is located by "struct NAME {", whose brace
    // keeps the forward typedef from matching, and the names are then sorted by offset.
    const std::string text = generate(items);
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const Item& item : items) {
        // Items other than enums are taken to be structs, so callers pass only these two kinds.
        const std::string& name =
            item.is<Item::Enum>() ? item.as<Item::Enum>().name : item.as<Item::Struct>().name;
        found.emplace_back(position(text, "struct " + name + " {"), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& entry : found) names.push_back(entry.second);
    return names;
}

// C needs a complete type for a member held by value, so the body of a held type must come first.
// With EoC carrying EoB twice and EoB carrying EoA, the order is EoA, EoB, EoC. References and
// arrays are stored as pointers or VyrVec and force no order, so those types stay as declared.
TEST(GenerateCFile, TypesFollowTheTypesTheyHoldByValue) {
    const Type b = Type::custom("EoB"), a = Type::custom("EoA"), s = Type::custom("EoS");
    const std::vector<std::pair<std::vector<Item>, std::vector<std::string>>> cases = {
        // B declared after A, carried by A.
        {{enum_item("EoA", {{"V", {b}}}), enum_item("EoB", {{"W", {}}})}, {"EoB", "EoA"}},
        // C carries B twice, B carries A.
        {{enum_item("EoC", {{"X", {b, b}}}), enum_item("EoB", {{"Y", {a}}}),
          enum_item("EoA", {{"Z", {}}})},
         {"EoA", "EoB", "EoC"}},
        // Own type, references and arrays are no dependencies.
        {{enum_item("EoA", {{"S", {a, Type::ref(b), Type::array(b)}}}),
          enum_item("EoB", {{"T", {}}})},
         {"EoA", "EoB"}},
        // Structs and enums are ordered together: an enum carrying a struct
        // that holds another enum.
        {{enum_item("EoA", {{"P", {s}}}), struct_item("EoS", {{"kind", b}, {"next", Type::ref(s)}}),
          enum_item("EoB", {{"Q", {}}})},
         {"EoB", "EoS", "EoA"}},
        // A struct holding itself only by reference or in a vector needs nothing.
        {{struct_item("EoS", {{"next", Type::ref(s)}, {"kids", Type::custom("Vec<EoS>")}})},
         {"EoS"}},
    };
    for (const auto& [items, order] : cases) EXPECT_EQ(type_order_of(items), order);
}

// A and B holding each other, or a struct holding itself, would have infinite size, and no order
// of bodies can help. An enum carrying itself directly is not refused, as the ordering cases above
// show. Only the exception matters, so the output goes to /dev/null.
TEST(GenerateCFile, TypesHoldingThemselvesByValueAreRefused) {
    const Type b = Type::custom("EoB"), a = Type::custom("EoA");
    GenerationRun run;
    GenerationContext& cx = run.context();
    EXPECT_THROW(
        generate_c_file(cx, {enum_item("EoA", {{"P", {b}}}), enum_item("EoB", {{"Q", {a}}})},
                        "/dev/null", ""),
        GenerationError);
    EXPECT_THROW(
        generate_c_file(cx, {struct_item("EoS", {{"me", Type::custom("EoS")}})}, "/dev/null", ""),
        GenerationError);
}

TEST(GenerateCFile, ExtraTextStandsBetweenStructsAndFunctions) {
    // The function is listed first and the types after it, so the order checked below is made by
    // the generator and does not follow the input.
    const std::string text =
        generate({function("helper", {}, Type::Int{}, {ret(int_lit(1))}),
                  struct_item("XsPoint", {{"x", Type::Int{}}}), enum_item("XsKind", {{"K", {}}})},
                 "int64_t helper(void);\n");
    const std::size_t extra = position(text, "int64_t helper(void);\n");
    EXPECT_LT(position(text, "typedef struct XsPoint XsPoint;"),
              position(text, "#define TAG_XsKind_K 0"));
    EXPECT_LT(position(text, "struct XsPoint {"), position(text, "#define TAG_XsKind_K 0"));
    EXPECT_LT(position(text, "struct XsKind {"), extra);
    // The needle ends in an opening brace, so it finds the definition and not the prototype in the
    // extra text, which ends in a semicolon.
    EXPECT_LT(extra, position(text, "int64_t helper(void) {"));
    EXPECT_EQ(text.find("int main("), std::string::npos);
    EXPECT_TRUE(text.ends_with("}\n\n"));
}

// The last part of a name split at "." or "::" decides. A method called main inside an impl does
// not count, nor does domain, which ends in the same letters without a separator.
TEST(GenerateCFile, MainWrapperForQualifiedMainOnly) {
    const std::string wrapper = "int main(int argc, char** argv) {\n    vyr_main();\n";
    EXPECT_NE(generate({function("app.main", {}, Type::Void{}, {})}).find(wrapper),
              std::string::npos);
    EXPECT_NE(generate({function("app::main", {}, Type::Void{}, {})}).find(wrapper),
              std::string::npos);
    Item::Impl impl{"App", std::nullopt, {}, {function("main", {}, Type::Void{}, {})}};
    EXPECT_EQ(generate({impl}).find(wrapper), std::string::npos);
    EXPECT_EQ(generate({function("domain", {}, Type::Void{}, {})}).find(wrapper),
              std::string::npos);
}

// A counter or table that outlived its run would change names or numbers in the second text.
TEST(GenerateCFile, TwoRunsInOneProcessWriteTheSameText) {
    const std::vector<Item> items = {struct_item("TrPoint", {{"x", Type::Int{}}}),
                                     enum_item("TrKind", {{"K", {Type::Int{}}}}),
                                     function("main", {}, Type::Void{}, {let("p", int_lit(3))})};
    const std::string first = generate(items);
    EXPECT_EQ(generate(items), first);
}

// This failure ends the process instead of throwing. EXPECT_EXIT runs the call in a child process,
// so the test program survives, and checks the exit code and the message on standard error.
TEST(GenerateCFile, UncreatableFileEndsWith101) {
    GenerationRun run;
    GenerationContext& cx = run.context();
    EXPECT_EXIT(generate_c_file(cx, {}, "/nonexistent-dir-of-vyr/out.c", ""),
                ::testing::ExitedWithCode(101), "failed to create C output file");
}

TEST(GenerateCFile, LargeOutputIsWrittenWhole) {
    // More text than the 8192-byte buffer, in pieces both small and large.
    std::vector<Stmt> body;
    for (int i = 0; i < 2000; ++i) body.push_back(let("v" + std::to_string(i), int_lit(i)));
    // The 2000 statements arrive as many small writes, while the comment of 20000 characters is a
    // single write larger than the whole buffer.
    const std::string text = generate({function("main", {}, Type::Void{}, body)},
                                      "/*" + std::string(20000, 'x') + "*/\n");
    EXPECT_NE(text.find("int64_t v1999 = 1999LL;\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(20000, 'x')), std::string::npos);
    // The end of the text shows that what was left in the buffer after the last write was flushed
    // too.
    EXPECT_TRUE(text.ends_with("    return 0;\n}\n"));
}

}  // namespace
}  // namespace vyr::codegen
