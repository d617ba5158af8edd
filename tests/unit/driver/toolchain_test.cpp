// The entry's small decisions: which sources are modules without an entry
// function, and how paths are kept from looking like options to children.
#include "driver/toolchain.h"

#include <gtest/gtest.h>

using namespace vyr::driver;

TEST(ModuleTest, NeedsModuleWordFirstAndNoFnMainAnywhere) {
    struct Case {
        const char* source;
        bool module;
    };
    const Case cases[] = {
        {"module geo\nfn f() {}\n", true},
        {"  \n\t module geo\n", true},
        {"module geo\n// fn main is only mentioned\n", false},
        {"module geo\nfn main() {}\n", false},
        {"modulegeo\n", false},
        {"module\tgeo\n", false},
        {"fn f() {}\nmodule geo\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_module_without_main(c.source), c.module) << c.source;
    }
}

TEST(ChildSafePath, PrefixesOnlyPathsThatLookLikeOptions) {
    EXPECT_EQ(child_safe_path("-o.c"), "./-o.c");
    EXPECT_EQ(child_safe_path("hello.c"), "hello.c");
    EXPECT_EQ(child_safe_path("dir/-x.c"), "dir/-x.c");
    EXPECT_EQ(child_safe_path("/abs/x.c"), "/abs/x.c");
}
