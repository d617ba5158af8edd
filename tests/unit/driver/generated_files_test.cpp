// The toolchain's mark on the C files it writes beside the user's files: a
// file is replaced only when it is absent or begins with the generated C
// prelude, and the merged file carries the same mark as its inputs.
#include "driver/generated_files.h"

#include <gtest/gtest.h>

#include <sstream>

#include "codegen/c_generator.h"
#include "codegen/context.h"
#include "driver/native_build.h"
#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;

namespace {

// Takes its sample from the real generator instead of a copy kept here, so the tests follow any
// change to the prelude. The generator writes to a path, hence the read back from the tree.
std::string generated_text(const TempTree& tree) {
    vyr::codegen::GenerationRun run;
    vyr::codegen::GenerationContext& cx = run.context();
    vyr::codegen::generate_c_file(cx, {}, (tree / "generated.c").string(), "");
    return tree.read("generated.c");
}

TEST(WrittenByToolchain, OnlyAbsentFilesAndFilesWithThePrelude) {
    TempTree tree;
    const std::string generated = generated_text(tree);
    const std::string prelude(vyr::codegen::generated_c_prelude());
    // The "generated" and "merged" rows rest on this; if it fails, their results would say nothing
    // about the check under test.
    ASSERT_TRUE(generated.starts_with(prelude));
    struct Case {
        const char* name;
        std::string text;
        bool ours;
    };
    // The prelude must be complete and start at the first byte: one byte less at its end or one
    // line feed before it makes the file the user's. An empty file counts as the user's too,
    // unlike an absent one.
    const Case cases[] = {
        {"generated", generated, true},
        {"merged", merge_c_texts({generated, generated}), true},
        {"prelude alone", prelude, true},
        {"hand-written", "#include <stdio.h>\nint main(void) { return 0; }\n", false},
        {"empty", "", false},
        {"prelude cut short", prelude.substr(0, prelude.size() - 1), false},
        {"prelude after a blank line", "\n" + generated, false},
    };
    // Every row reuses the name hello.c, so the verdict can only come from the text.
    for (const Case& c : cases) {
        tree.write("hello.c", c.text);
        EXPECT_EQ(written_by_toolchain((tree / "hello.c").string()), c.ours) << c.name;
    }
    // With no file there, nothing of the user's can be lost.
    EXPECT_TRUE(written_by_toolchain((tree / "absent.c").string()));
    // A directory exists but has no prelude to show, so its name ending in ".c" does not help it.
    std::filesystem::create_directories(tree / "folder.c");
    EXPECT_FALSE(written_by_toolchain((tree / "folder.c").string()));
}

TEST(MayReplace, NamesTheFileAndHowToGoOn) {
    TempTree tree;
    tree.write("hello.c", "int main(void) { return 0; }\n");
    const std::string path = (tree / "hello.c").string();
    struct Case {
        GeneratedFile kind;
        std::string advice;
    };
    const Case cases[] = {
        {GeneratedFile::MainC, "move or rename it, or build from another directory"},
        {GeneratedFile::MergedC, "move or rename it"},
        {GeneratedFile::OutputC, "move or rename it, or name another output file with -o"},
    };
    // The kind changes only the advice in brackets, not the refusal. Each row has its own stream,
    // so the message can be compared whole.
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_FALSE(may_replace(path, c.kind, err));
        EXPECT_EQ(err.str(), "Will not overwrite " + path + ": it was not written by vyr (" +
                                 c.advice + ")\n");
    }
    std::ostringstream err;
    // Permission is silent: nothing may reach the stream when the file can be written.
    EXPECT_TRUE(may_replace((tree / "absent.c").string(), GeneratedFile::MainC, err));
    EXPECT_EQ(err.str(), "");
}

}  // namespace
