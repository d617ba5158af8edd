// The native build's pure steps: names, runtime root search, C file order,
// merge, GCC command line and environment.
#include "driver/native_build.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "driver/native_text.h"

namespace vyr::driver {
namespace {
namespace fs = std::filesystem;

// A fresh directory tree under the system's temporary directory.
class TempTree : public ::testing::Test {
  protected:
    // The directory name joins suite, test name and a random number, so that tests running at the
    // same time, even in separate processes, do not work in one tree.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                (std::string("vyr-native-") + info->test_suite_name() + "-" + info->name() + "-" +
                 std::to_string(std::random_device{}()));
        // A random number can come up twice, so a tree left by a run that was cut short is cleared
        // first. remove_all does not fail when the path is missing.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // GoogleTest calls this after a failed assertion in the test body too, so the tree is also
    // removed when a test stops early.
    void TearDown() override { fs::remove_all(root_); }
    // Creates an empty file together with its missing parent directories. The temporary stream
    // closes at the end of its statement, so the file exists on return. The path uses the
    // platform's separators, because callers turn it into text and compare it with generated
    // arguments.
    fs::path touch(const fs::path& relative) {
        fs::path path = (root_ / relative).make_preferred();
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "";
        return path;
    }
    fs::path root_;
};

using RuntimeRootTest = TempTree;

TEST_F(RuntimeRootTest, CandidatesWalkUpFromTheExecutableThenTheCurrentDirectory) {
    // The walk covers three directories: for x/bin/vyr these are x/bin, x and the tree itself. The
    // tree has parents of its own, so the exact list also shows that the walk goes no higher. The
    // current directory then adds two entries, itself and its vyr-bootstrap.
    fs::path exe = root_ / "x" / "bin" / "vyr";
    std::vector<fs::path> expected = {root_ / "x" / "bin", root_ / "x", root_, root_ / "cwd",
                                      root_ / "cwd" / "vyr-bootstrap"};
    EXPECT_EQ(runtime_root_candidates(exe, root_ / "cwd"), expected);
    // Without a current directory only the executable's directories remain.
    EXPECT_EQ(runtime_root_candidates(exe, std::nullopt).size(), 3u);
    EXPECT_TRUE(runtime_root_candidates(std::nullopt, std::nullopt).empty());
}

TEST_F(RuntimeRootTest, CandidatesStopAtTheTopOfTheFileSystem) {
    // The parent of a root directory is that same directory, so a walk that blindly took three
    // steps would list it three times. One entry is expected.
    fs::path top = root_.root_path();
    std::vector<fs::path> candidates = runtime_root_candidates(top / "vyr", std::nullopt);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0], top);
}

TEST_F(RuntimeRootTest, FirstCandidateWithAMarkerDecides) {
    struct Case {
        std::vector<std::string> files;  // created under the tree
        std::string expected_root;       // relative to the tree, "-" for none
    };
    // Candidates: x/bin, x, (tree), cwd, cwd/vyr-bootstrap.
    const std::vector<Case> cases = {
        {{"x/lib/libvyrrt.a"}, "x"},
        {{"x/bin/runtime/rt_arena.h", "x/lib/libvyrrt.a"}, "x/bin"},
        {{"x/include/rt_arena.h"}, "x"},
        {{"x/runtime/rt_arena.c"}, "x"},
        {{"x/vyr-bootstrap/lib/libvyrrt.a"}, "x/vyr-bootstrap"},
        {{"cwd/vyr-bootstrap/runtime/rt_arena.h"}, "cwd/vyr-bootstrap"},
        {{"cwd/runtime/rt_arena.c", "cwd/vyr-bootstrap/runtime/rt_arena.h"}, "cwd"},
        {{"cwd/vyr-bootstrap/runtime/rt_arena.c"}, "cwd/vyr-bootstrap"},
        {{"cwd/lib/other.a", "x/bin/rt_arena.h"}, "-"},
    };
    for (const Case& c : cases) {
        // Markers of the previous case must go, or an earlier candidate would still match. cwd is
        // made again because some cases put no file in it.
        fs::remove_all(root_ / "x");
        fs::remove_all(root_ / "cwd");
        fs::create_directories(root_ / "cwd");
        for (const std::string& file : c.files) touch(file);
        // No case creates x/bin/vyr: the search works from the executable's path, not from the
        // file.
        auto root = find_runtime_root(runtime_root_candidates(root_ / "x/bin/vyr", root_ / "cwd"));
        if (c.expected_root == "-") {
            EXPECT_FALSE(root.has_value()) << c.files[0];
        } else {
            // ASSERT leaves the test before the empty optional would be dereferenced below; the
            // remaining cases are then not run.
            ASSERT_TRUE(root.has_value()) << c.files[0];
            EXPECT_EQ(root->lexically_normal(), (root_ / c.expected_root).lexically_normal())
                << c.files[0];
        }
    }
}

// Positions matter, since the order of this table is also the order of the sources on the GCC
// command line. Comparing as fs::path accepts either separator on Windows.
TEST(RuntimeSourcePaths, FourteenSourcesInTableOrder) {
    std::vector<std::string> paths = runtime_source_paths("R");
    ASSERT_EQ(paths.size(), 14u);
    EXPECT_EQ(fs::path(paths.front()), fs::path("R") / "runtime/rt_arena.c");
    EXPECT_EQ(fs::path(paths[10]), fs::path("R") / "runtime/rt_process.c");
    EXPECT_EQ(fs::path(paths.back()), fs::path("R") / "runtime/rt_ui.c");
}

TEST(CFileOrder, ModulesByNameThenTheMainFileLast) {
    struct Case {
        std::string main_c;
        std::vector<std::string> input, expected;
    };
    // The main file is recognised by its path and not by its place in the input or by a partial
    // match: "./hello.c" counts as hello.c, while .vyr_cache/hello_util.c is sorted among the
    // modules.
    const std::vector<Case> cases = {
        {"hello.c", {"hello.c", ".vyr_cache/geo_point.c"}, {".vyr_cache/geo_point.c", "hello.c"}},
        // A module whose name contains the program key is still a module.
        {"hello.c",
         {".vyr_cache/hello_util.c", "hello.c", ".vyr_cache/a.c"},
         {".vyr_cache/a.c", ".vyr_cache/hello_util.c", "hello.c"}},
        // A one-letter key matches every path as a substring; order stays by name.
        {"a.c",
         {"a.c", ".vyr_cache/main.c", ".vyr_cache/b.c"},
         {".vyr_cache/b.c", ".vyr_cache/main.c", "a.c"}},
        {"hello.c", {"./hello.c", ".vyr_cache/z.c"}, {".vyr_cache/z.c", "./hello.c"}},
        {"out.c", {"out.c"}, {"out.c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(order_c_files(c.input, c.main_c), c.expected) << c.input[0];
    }
    // A sort needs a comparison in which no element comes before itself, and that has to hold for
    // the main file as well.
    EXPECT_FALSE(c_file_order_less("a.c", "a.c", "a.c"));
}

TEST(MergeCTexts, IncludeLinesOnceAndFirst) {
    struct Case {
        std::vector<std::string> texts;
        std::string expected;
    };
    // In the first case the second text's includes have both been seen, so only its int y; is
    // added. Carriage returns are dropped before lines are compared, so "#include <a.h>" with and
    // without one is a single include. A last line without a line feed gets one, an empty text
    // adds nothing, and a text of one line feed adds one blank line.
    const std::vector<Case> cases = {
        {{"#include <a.h>\n#include <b.h>\nint x;\n", "#include <b.h>\n#include <a.h>\nint y;\n"},
         "#include <a.h>\n#include <b.h>\nint x;\nint y;\n"},
        // A blank before #include keeps the line in the body.
        {{" #include <a.h>\nint x;\n#include <a.h>\n"},
         "#include <a.h>\n #include <a.h>\nint x;\n"},
        {{"#ifndef X\n#define X\n#endif"}, "#ifndef X\n#define X\n#endif\n"},
        {{"#include <a.h>\r\nint x;\r\n\r\n"}, "#include <a.h>\nint x;\n\n"},
        {{"#include <a.h>", "#include <a.h>\r\n"}, "#include <a.h>\n"},
        {{"", "\n"}, "\n"},
        // Lines around an include, a CR line and a last line without a line
        // feed keep their order and each text's end.
        {{"a\nb\r\nc\n#include <x.h>\nd\ne", "f\r\ng\n#include <x.h>\r\nh\n"},
         "#include <x.h>\na\nb\nc\nd\ne\nf\ng\nh\n"},
        {{"a\nb\n#include <x.h>\nc", "#include <x.h>\nd\nx #include <z.h>\n#include <y.h>"},
         "#include <x.h>\n#include <y.h>\na\nb\nc\nd\nx #include <z.h>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(merge_c_texts(c.texts), c.expected) << c.texts[0];
}

TEST(NativeNames, DerivedFromTheBasePath) {
    struct Case {
        const NativePlatform* platform;
        std::string base, input;
        NativeNames expected;
    };
    const NativePlatform* win = &windows_native_platform();
    const NativePlatform* lin = &linux_native_platform();
    // Windows appends .exe to the executable but hands GCC the bare base, and drops an .exe ending
    // from the merged file's name: a.exe gives a.merged.c, where Linux keeps a.exe.merged.c. The
    // merged file stays in the base's directory, while the main C file has no directory: src/app
    // gives src/app.merged.c and app.c.
    const std::vector<Case> cases = {
        {win, "hello", "hello.vyr", {"hello.exe", "hello", "hello.merged.c", "hello.c"}},
        {win, "hello", "hello", {"hello.exe", "hello", "hello.merged.c", "hello.c"}},
        {win, "a.exe", "a.exe.vyr", {"a.exe.exe", "a.exe", "a.merged.c", "a.exe.c"}},
        {lin, "hello", "hello.vyr", {"hello", "hello", "hello.merged.c", "hello.c"}},
        {lin, "src/app", "src/app.vyr", {"src/app", "src/app", "src/app.merged.c", "app.c"}},
        // The source itself would be overwritten: the executable gets ".out".
        {lin, "prog", "prog", {"prog.out", "prog.out", "prog.merged.c", "prog.c"}},
        {lin, "a.exe", "a.exe.vyr", {"a.exe", "a.exe", "a.exe.merged.c", "a.exe.c"}},
        // The main C file is named as the project build names it: by the
        // source's stem, not by the base path.
        {lin, "x", "x.vyr.vyr", {"x", "x", "x.merged.c", "x.vyr.c"}},
        {lin,
         "+app.txt",
         "+app.txt",
         {"+app.txt.out", "+app.txt.out", "+app.txt.merged.c", "+app.c"}},
    };
    for (const Case& c : cases) {
        NativeNames names = native_names(*c.platform, c.base, c.input);
        EXPECT_EQ(names.executable, c.expected.executable) << c.input;
        EXPECT_EQ(names.gcc_output, c.expected.gcc_output) << c.input;
        EXPECT_EQ(names.merged_c, c.expected.merged_c) << c.input;
        EXPECT_EQ(names.main_c, c.expected.main_c) << c.input;
    }
}

// A change is returned only when GCC is given by one of the fixed full paths; its bin and lib
// directories then go before the old PATH, so that they are searched first.
TEST(GccEnvironment, FixedLocationsGetTheirBinAndLibFirst) {
    const NativePlatform& win = windows_native_platform();
    auto change = gcc_environment(win, R"(C:\msys64\mingw64\bin\gcc.exe)", "P");
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->name, "PATH");
    EXPECT_EQ(change->value, R"(C:\msys64\mingw64\bin;C:\msys64\mingw64\lib;P)");
    // With no PATH set, the value still ends in the separator, with nothing after it.
    change = gcc_environment(win, R"(C:\mingw64\bin\gcc.exe)", std::nullopt);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->value, R"(C:\mingw64\bin;C:\mingw64\lib;)");
    // A bare "gcc" is found through the existing PATH, so there is no directory to put in front.
    // The Linux platform asks for no change either.
    EXPECT_FALSE(gcc_environment(win, "gcc", "P").has_value());
    EXPECT_FALSE(gcc_environment(linux_native_platform(), "gcc", "P").has_value());
}

using GccArgumentsTest = TempTree;

TEST_F(GccArgumentsTest, ArchiveWhenPresentElseTheSourcesThatExist) {
    const NativePlatform& win = windows_native_platform();
    std::string root = text_from_path(root_);
    std::vector<std::string> head = {
        "-I.", "-I" + root, "-I" + root + "/runtime", "-I" + root + "/include",
        "-o",  "hello",     "hello.merged.c"};
    const std::vector<std::string> flags = {"-mconsole", "-lws2_32",  "-lgdi32",
                                            "-luser32",  "-lmsimg32", "-lbcrypt"};
    // Runtime inputs stand between the program's C file and the -l flags, because the GNU linker
    // resolves symbols from left to right and a library has to follow the code that uses it.
    auto expect = [&](std::vector<std::string> runtime) {
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), runtime.begin(), runtime.end());
        expected.insert(expected.end(), flags.begin(), flags.end());
        EXPECT_EQ(gcc_arguments(win, root, "hello", "hello.merged.c"), expected);
    };
    // With neither archive nor sources on disk the command is still built, just without runtime
    // inputs.
    expect({});
    std::string arena = text_from_path(touch("runtime/rt_arena.c"));
    std::string json = text_from_path(touch("runtime/rt_json.c"));
    std::vector<std::string> sources = runtime_source_paths(root);
    // Of the fourteen table entries only the two whose files now exist are passed; the other
    // twelve are skipped without an error.
    expect({sources[0], sources[6]});
    // The runtime's further sources follow the table: the rest of runtime/*.c
    // and only this platform's files under runtime/platform/.
    std::string panic = text_from_path(touch("runtime/rt_panic.c"));
    std::string vec = text_from_path(touch("runtime/rt_vec.c"));
    std::string win_time = text_from_path(touch("runtime/platform/win32_time.c"));
    // This file and the header below exist but must stay out of the expected list: one belongs to
    // the other platform, the other is not a C source.
    touch("runtime/platform/posix_time.c");
    touch("runtime/rt_arena.h");
    expect({sources[0], sources[6], panic, vec, win_time});
    std::string archive = text_from_path(touch("runtime/libvyrrt.a"));
    // As soon as an archive exists it replaces all the sources, although they are still on disk.
    expect({archive});
    // Both archives are now present, and the one under lib/ is chosen over the one under runtime/.
    archive = text_from_path(touch("lib/libvyrrt.a"));
    expect({archive});
}

TEST(NativeText, TrimEndRemovesUnicodeWhiteSpace) {
    EXPECT_EQ(trim_end_whitespace("Hello\n\n\n"), "Hello");
    // Blanks of several bytes are removed as whole characters, and the leading blank stays because
    // only the end is trimmed.
    EXPECT_EQ(trim_end_whitespace(" a \t\r\n\xC2\xA0\xE3\x80\x80"), " a");
    EXPECT_EQ(trim_end_whitespace("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(trim_end_whitespace("  "), "");
    // Each byte that cannot be decoded becomes one replacement character: one for FF, two for the
    // cut-off pair E2 82. The literals are split before b because b is a hex digit and would
    // otherwise be read as part of the \xFF escape.
    EXPECT_EQ(lossy_utf8("a\xFF"
                         "b\xE2\x82"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The C text is scanned for runtime function names, not parsed. Every row that needs windows needs
// text as well. In vyr_vyr_window_set_title the search has to go on inside a name that failed to
// match at its start, and a name cut short, such as vyr_window_creat, must not match.
TEST(WindowText, ProgramsThatDrawTextOrOpenWindowsLinkTheirLibraries) {
    struct Case {
        const char* c_text;
        bool text, windows;
    } cases[] = {
        {"int main(void) { return 0; }", false, false},
        {"vyr_skia_draw_rect(c, 0, 0, 1, 1, 0);", false, false},
        {"vyr_skia_draw_text(c, \"hi\", 0, 0, 12, 0);", true, false},
        {"vyr_skia_draw_text_centered(c, s, 0, 0, 9, 9, 12, 0);", true, false},
        {"float w = vyr_measure_text_width(c, s, 12);", true, false},
        {"vyr_skia_draw_icon(c, 0xE700, 0, 0, 16, 0);", true, false},
        {"vyr_ui_draw_toast(c, \"Saved\", 1, 1.0f);", true, false},
        // Reading a window record's fields needs no window system.
        {"int d = vyr_window_mouse_down(w); vyr_window_update_click(w);", false, false},
        {"VyrWindow* w = vyr_window_create(800, 600, \"Hi\");", true, true},
        {"vyr_window_poll_events(w);", true, true},
        {"vyr_window_swap_buffers(w);", true, true},
        // A name found after other runtime names, inside a longer name, or
        // cut off by the end of the text.
        {"vyr_window_mouse_down(w); vyr_print(s); vyr_font_destroy(f);", true, false},
        {"vyr_vyr_window_set_title(w, t);", true, true},
        {"int x = 0; vyr_window_creat", false, false},
        {"vyr_", false, false},
    };
    for (const Case& c : cases) {
        WindowLayerUse use = window_layer_use(c.c_text);
        EXPECT_EQ(use.text, c.text) << c.c_text;
        EXPECT_EQ(use.windows, c.windows) << c.c_text;
    }
}

using WindowLayerLinkTest = TempTree;

TEST_F(WindowLayerLinkTest, LibrariesComeLastAndSourceBuildsCompileThePartsForReal) {
    const NativePlatform& lin = linux_native_platform();
    std::string root = text_from_path(root_);
    const std::vector<std::string> head = {
        "-I.", "-I" + root, "-I" + root + "/runtime", "-I" + root + "/include", "-o",
        "p",   "p.merged.c"};
    const std::vector<std::string> text_cc = {"-DVYR_HAVE_FREETYPE=1", "-I/usr/include/freetype2"};
    const std::vector<std::string> text_ld = {"-lfreetype", "-lfontconfig"};
    // Opening windows adds to what text needs: the last row has the text flags first, then the X11
    // define for compiling and -lX11 for linking.
    struct Case {
        WindowLayerUse use;
        std::vector<std::string> compile, link;
    } cases[] = {
        {{false, false}, {}, {}},
        {{true, false}, text_cc, text_ld},
        {{true, true},
         {text_cc[0], text_cc[1], "-DVYR_HAVE_X11=1"},
         {text_ld[0], text_ld[1], "-lX11"}},
    };
    // Flattens the groups in the order given. An empty group adds nothing, so the row without text
    // or windows gives the plain command.
    auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> lib = {"-lm", "-lpthread"};
    // No archive: the runtime's sources (none here) build with the compile flags.
    for (const Case& c : cases) {
        // The link flags come after even -lm and -lpthread, so that they follow all the code that
        // refers to them.
        EXPECT_EQ(gcc_arguments(lin, root, "p", "p.merged.c", c.use),
                  joined({head, c.compile, lib, c.link}));
    }
    // The archive was built with the libraries in mind: only the links are added.
    std::string archive = text_from_path(touch("lib/libvyrrt.a"));
    // The archive takes the place of the compile flags: the defines matter only while runtime
    // sources are being compiled, but the program must still link the libraries the archive's code
    // calls.
    for (const Case& c : cases) {
        EXPECT_EQ(gcc_arguments(lin, root, "p", "p.merged.c", c.use),
                  joined({head, {archive}, lib, c.link}));
    }
    // All four lists are empty on Windows, so a program that draws text or opens windows gets
    // nothing from them there.
    const NativePlatform& win = windows_native_platform();
    for (const auto* flags : {&win.text_link_flags, &win.window_link_flags, &win.text_source_flags,
                              &win.window_source_flags}) {
        EXPECT_TRUE(flags->empty());
    }
}

}  // namespace
}  // namespace vyr::driver
