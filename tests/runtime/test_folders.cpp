// Files and folders: creating, listing, copying, renaming and removing, and the system's
// reason carried by every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "boxed_text.h"
#include "rt_fs.h"
#include "temp_path.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Keeps an embedded NUL, which the invalid paths in the failure table depend on.
rt_string_t str(const std::string& s) {
    return rt_string_from_bytes(s.data(), s.size());
}

// Calls f with a runtime string made from s and releases the string afterwards.
template <typename F>
auto with_path(const std::string& s, F f) {
    rt_string_t p = str(s);
    // The path is released before the result is returned, so the result must not point into p's
    // text.
    auto r = f(p);
    rt_string_release(&p);
    return r;
}

// The two-string form of with_path. The second string need not be a path: for append it is the
// text to add.
template <typename F>
auto with_paths(const std::string& a, const std::string& b, F f) {
    rt_string_t pa = str(a), pb = str(b);
    auto r = f(pa, pb);
    rt_string_release(&pa);
    rt_string_release(&pb);
    return r;
}

// Turns a result into text that can be compared: "<ok>" for a success without a payload, the
// message for a failure. The payload is used up, so r must not be read afterwards.
std::string reason(VyrResult r) {
    return take_reason(r);
}

// The strings of an Ok payload that holds a heap vector of strings; frees it.
std::vector<std::string> take_strings(VyrResult r) {
    EXPECT_EQ(r.tag, RESULT_OK);
    std::vector<std::string> out;
    // EXPECT_EQ does not leave the function, so this return keeps an error's message string from
    // being read as a vector.
    if (r.tag != RESULT_OK) return out;
    VyrVec* v = (VyrVec*)r.data.ptr_val;
    for (uint64_t i = 0; i < v->len; i++) {
        // The vector's buffer holds the string structs themselves. Each string is released first,
        // then the buffer, then the vector, since each step needs memory that the next one frees.
        rt_string_t* s = (rt_string_t*)rt_vec_get(v, (int64_t)i);
        out.emplace_back(s->data, (size_t)s->length);
        rt_string_release(s);
    }
    free(v->data);
    free(v);
    return out;
}

std::string read_text(const std::string& path) {
    VyrResult r = with_path(path, read_to_string);
    // A failure comes back in angle brackets, for example "<Cannot open file>", so a comparison
    // with the expected content fails and shows why.
    if (r.tag != RESULT_OK) return "<" + reason(r) + ">";
    return take_boxed_text(r.data.ptr_val);
}

void write_text(const std::string& path, const std::string& text) {
    rt_string_t p = str(path), t = str(text);
    // A failed write is recorded but does not stop the test; the checks that follow then run
    // against a missing or old file.
    EXPECT_EQ(reason(write_string(p, t)), "<ok>") << path;
    rt_string_release(&p);
    rt_string_release(&t);
}

// The same as reason, named for calls that should succeed. Comparing with "<ok>" instead of
// checking the tag makes a failed test print the system's message.
std::string ok(VyrResult r) {
    return reason(r);
}

// A fresh folder for one test, removed with everything in it by the test's end.
class RtFolders : public ::testing::Test {
  protected:
    std::string root;
    std::vector<std::string> made;  // files and folders to remove, deepest last

    void SetUp() override {
        // The test's name goes into the path, so tests in this class do not share a folder.
        root = temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // create_dir refuses a folder that already exists, so passing this check means the test
        // starts with an empty one. A failed assertion here keeps the test body from running.
        ASSERT_EQ(ok(with_path(root, create_dir)), "<ok>");
    }
    void TearDown() override {
        // Walks backwards so that the contents go before the folder that holds them, as remove_dir
        // refuses a folder that is not empty. Each entry is tried as a file and then as a folder;
        // the attempt that does not fit, or finds nothing, fails and its message is dropped. The
        // root goes last.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            (void)reason(with_path(*it, remove_file));
            (void)reason(with_path(*it, remove_dir));
        }
        (void)reason(with_path(root, remove_dir));
    }
    // Records the path before anything is created there, so cleanup also covers a test that stops
    // halfway. A parent must be registered before its children.
    std::string at(const std::string& name) {
        made.push_back(root + "/" + name);
        return made.back();
    }
};

TEST_F(RtFolders, CreateListMeasureRemove) {
    // Only "a" is registered by this line; the two levels below it are added by hand, parent
    // first, to keep the order that TearDown needs.
    std::string deep = at("a") + "/b/c";
    made.push_back(root + "/a/b");
    made.push_back(deep);
    EXPECT_EQ(ok(with_path(deep, create_dir_all)), "<ok>");
    EXPECT_EQ(ok(with_path(deep, create_dir_all)), "<ok>") << "an existing folder is fine";
    EXPECT_EQ(ok(with_path(deep + "/", create_dir_all)), "<ok>") << "a trailing separator too";
    // Names written out of order come back sorted by byte order.
    for (const char* name : {"zeta.txt", "Alpha.txt", "beta.txt"}) write_text(at(name), name);
    std::vector<std::string> names = take_strings(with_path(root, read_dir_names));
    // Upper case sorts before lower case in byte order ('A' is 65, 'a' is 97), so "Alpha.txt"
    // comes before "a". The folder is listed next to the files, and its own contents are not.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.txt", "a", "beta.txt", "zeta.txt"}));
    // The folder is given with a trailing separator, and the joined paths must still have just
    // one.
    std::vector<std::string> paths = take_strings(with_path(root + "/", read_dir));
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], root + "/Alpha.txt");
    EXPECT_EQ(paths[3], root + "/zeta.txt");
    // An empty folder gives an empty list, so the system's "." and ".." entries must be left out.
    EXPECT_TRUE(take_strings(with_path(deep, read_dir_names)).empty());

    VyrResult size = with_path(root + "/beta.txt", file_size);
    ASSERT_EQ(size.tag, RESULT_OK);
    // Each file was filled with its own name, and "beta.txt" is 8 bytes long.
    EXPECT_EQ(size.data.int_val, 8);

    struct Case {
        std::string path;
        int64_t size;
        const char* kind;
    } cases[] = {{root + "/zeta.txt", 8, "file"}, {deep, 0, "folder"}};
    for (const Case& c : cases) {
        VyrResult r = with_path(c.path, rt_fs_stat);
        ASSERT_EQ(r.tag, RESULT_OK) << c.path;
        // The payload is a heap struct that owns its kind string, so the string is released before
        // the struct is freed.
        VyrFileStat* st = (VyrFileStat*)r.data.ptr_val;
        EXPECT_EQ(st->size, c.size) << c.path;
        EXPECT_EQ(std::string(st->kind.data), c.kind) << c.path;
        // time() counts seconds and modified_ms milliseconds. The 600000 allowed below is ten
        // minutes, wide enough for coarse file times and a slow run.
        int64_t now_ms = (int64_t)time(nullptr) * 1000;
        EXPECT_LT(std::llabs(st->modified_ms - now_ms), 600000) << "modified within minutes";
        rt_string_release(&st->kind);
        free(st);
    }
    // Both paths stay in the cleanup list; TearDown's second attempt on them fails and is ignored.
    EXPECT_EQ(ok(with_path(deep, remove_dir)), "<ok>");
    EXPECT_EQ(ok(with_path(root + "/zeta.txt", remove_file)), "<ok>");
}

TEST_F(RtFolders, FailuresCarryTheSystemsReason) {
    std::string file = at("file.txt");
    write_text(file, "x");
    std::string full = at("full");
    made.push_back(full + "/inside");
    ASSERT_EQ(ok(with_path(full + "/inside", create_dir_all)), "<ok>");
    std::string missing = root + "/missing";
    // Four bytes: '/', 'a', a NUL and 'b'. Cut at the NUL, the path would name root + "/a", and
    // create_dir would make that folder instead of failing.
    std::string bad = root + std::string("/a\0b", 4);
    // The table keeps pointers into this string, so it has to outlive the table.
    const std::string enoent = "No such file or directory";
    // A null reason stands for "any reason": the text differs between systems there.
    struct Case {
        const char* what;
        // Every call runs while the table is being built, in the order of the rows and before the
        // first check. A row that did create or remove something would therefore affect the rows
        // after it.
        VyrResult r;
        const char* reason;
    } cases[] = {
        {"remove_dir missing", with_path(missing, remove_dir), enoent.c_str()},
        {"remove_dir not empty", with_path(full, remove_dir), "Directory not empty"},
        {"remove_dir of a file", with_path(file, remove_dir), nullptr},
        {"create_dir existing", with_path(full, create_dir), "File exists"},
        {"create_dir no parent", with_path(missing + "/x", create_dir), enoent.c_str()},
        {"create_dir_all through a file", with_path(file + "/x/y", create_dir_all), nullptr},
        {"create_dir_all onto a file", with_path(file, create_dir_all), "File exists"},
        {"read_bytes missing", with_path(missing, read_bytes), enoent.c_str()},
        {"append no folder", with_paths(missing + "/f", "t", append), enoent.c_str()},
        {"rename missing", with_paths(missing, root + "/y", rename_file), enoent.c_str()},
        {"copy missing", with_paths(missing, root + "/y", copy), enoent.c_str()},
        {"copy into no folder", with_paths(file, missing + "/y", copy), enoent.c_str()},
        {"copy_dir missing", with_paths(missing, root + "/y", copy_dir), enoent.c_str()},
        {"copy_dir of a file", with_paths(file, root + "/y", copy_dir), nullptr},
        {"read_dir missing", with_path(missing, read_dir), enoent.c_str()},
        {"read_dir_names of a file", with_path(file, read_dir_names), nullptr},
        {"file_size missing", with_path(missing, file_size), enoent.c_str()},
        {"file_size of a folder", with_path(full, file_size), "Is a directory"},
        {"stat missing", with_path(missing, rt_fs_stat), enoent.c_str()},
        {"remove_file missing", with_path(missing, remove_file), enoent.c_str()},
        {"create_dir invalid", with_path(bad, create_dir), "Invalid file path"},
        {"create_dir_all invalid", with_path(bad, create_dir_all), "Invalid file path"},
        {"remove_dir invalid", with_path(bad, remove_dir), "Invalid file path"},
        {"read_bytes invalid", with_path(bad, read_bytes), "Invalid file path"},
        {"read_dir invalid", with_path(bad, read_dir), "Invalid file path"},
        {"file_size invalid", with_path(bad, file_size), "Invalid file path"},
        {"stat invalid", with_path(bad, rt_fs_stat), "Invalid file path"},
        {"rename invalid", with_paths(file, bad, rename_file), "Invalid file path"},
        {"copy invalid", with_paths(bad, file, copy), "Invalid file path"},
        {"copy_dir invalid", with_paths(full, bad, copy_dir), "Invalid file path"},
    };
    for (Case& c : cases) {
        // Stops at the first call that succeeds unexpectedly, because its payload would not be an
        // error message.
        ASSERT_EQ(c.r.tag, RESULT_ERR) << c.what;
        std::string why = reason(c.r);
        if (c.reason != nullptr) {
            EXPECT_EQ(why, c.reason) << c.what;
        } else {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
    // Nothing was left behind by the failed calls.
    EXPECT_EQ(take_strings(with_path(root, read_dir_names)),
              (std::vector<std::string>{"file.txt", "full"}));
}

TEST_F(RtFolders, UnreadableFolderIsAnError) {
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions are POSIX modes here";
#else
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
    std::string locked = at("locked");
    ASSERT_EQ(ok(with_path(locked, create_dir)), "<ok>");
    // Mode 0 takes away the owner's right to list the folder as well.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    EXPECT_EQ(reason(with_path(locked, read_dir_names)), "Permission denied");
    EXPECT_EQ(reason(with_paths(locked, root + "/copy", copy_dir)), "Permission denied");
    // The checks above are EXPECT, not ASSERT, so the owner gets access back even after a
    // mismatch.
    chmod(locked.c_str(), 0700);
#endif
}

TEST_F(RtFolders, BytesRoundTripAndRefuseNonBytes) {
    std::string path = at("bytes.bin");
    // Elements of eight bytes, each holding one byte value. The loop covers all 256 values, among
    // them NUL, carriage return and those above 127, which text handling could change.
    VyrVec all = rt_vec_new(sizeof(int64_t));
    for (int64_t b = 0; b < 256; b++) rt_vec_push(&all, &b);
    // The lambda fits the two-argument write_bytes to with_path, which passes only the path.
    EXPECT_EQ(ok(with_path(path, [&](rt_string_t p) { return write_bytes(p, all); })), "<ok>");
    VyrResult r = with_path(path, read_bytes);
    ASSERT_EQ(r.tag, RESULT_OK);
    VyrVec* back = (VyrVec*)r.data.ptr_val;
    ASSERT_EQ(back->len, 256u);
    for (int64_t i = 0; i < 256; i++) EXPECT_EQ(*(int64_t*)rt_vec_get(back, i), i);
    free(back->data);
    free(back);
    // One byte is written per element: 256 in total, not 256 * 8 = 2048.
    EXPECT_EQ(read_text(path).size(), 256u);

    // Single-byte elements are bytes as they are.
    VyrVec small = rt_vec_new(1);
    for (char c : std::string("hi")) rt_vec_push(&small, &c);
    EXPECT_EQ(ok(with_path(path, [&](rt_string_t p) { return write_bytes(p, small); })), "<ok>");
    EXPECT_EQ(read_text(path), "hi");

    // A value outside 0..255 is refused before the file is touched.
    std::string other = root + "/never.bin";
    int64_t wide = 300;
    // The vector already holds indexes 0 to 255, so the bad value lands at index 256, the one
    // named in the message. All the values before it are valid, so they must be checked before any
    // of them is written.
    rt_vec_push(&all, &wide);
    EXPECT_EQ(reason(with_path(other, [&](rt_string_t p) { return write_bytes(p, all); })),
              "value 300 at index 256 is not a byte (0 to 255)");
    // The file must not exist at all; an empty one would mean it had been opened first. That is
    // also why the path is not registered for cleanup.
    EXPECT_EQ(reason(with_path(other, file_size)), "No such file or directory");
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    // An empty vector is a valid write: it empties the file, which held "hi" until now.
    EXPECT_EQ(ok(with_path(path, [&](rt_string_t p) { return write_bytes(p, empty); })), "<ok>");
    EXPECT_EQ(read_text(path), "");
    // These vectors are local structs, so only their buffers are on the heap. The one from
    // read_bytes above was itself on the heap and needed two frees.
    free(all.data);
    free(small.data);
}

TEST_F(RtFolders, AppendRenameCopy) {
    std::string log = at("log.txt");
    // The first append creates the file and the second adds to its end.
    for (const char* line : {"one\n", "two\n"}) {
        EXPECT_EQ(ok(with_paths(log, line, append)), "<ok>");
    }
    EXPECT_EQ(read_text(log), "one\ntwo\n");

    // Renaming replaces a file at the target.
    std::string moved = at("moved.txt");
    write_text(moved, "old");
    EXPECT_EQ(ok(with_paths(log, moved, rename_file)), "<ok>");
    EXPECT_EQ(read_text(moved), "one\ntwo\n");
    EXPECT_EQ(reason(with_path(log, file_size)), "No such file or directory");

    std::string copied = at("copied.txt");
    // At 14 bytes the old text is longer than the 8 bytes copied over it, so a target that was not
    // emptied first would show leftovers.
    write_text(copied, "to be replaced");
    VyrResult r = with_paths(moved, copied, copy);
    ASSERT_EQ(r.tag, RESULT_OK);
    // The payload of a copy is the number of bytes copied: "one\ntwo\n" is 8.
    EXPECT_EQ(r.data.int_val, 8);
    EXPECT_EQ(read_text(copied), "one\ntwo\n");
    // A file copied onto itself keeps its content.
    r = with_paths(copied, copied, copy);
    ASSERT_EQ(r.tag, RESULT_OK);
    EXPECT_EQ(read_text(copied), "one\ntwo\n");
    EXPECT_EQ(take_strings(with_path(root, read_dir_names)),
              (std::vector<std::string>{"copied.txt", "moved.txt"}));
}

TEST_F(RtFolders, CopyDirCopiesTheWholeTree) {
    std::string src = at("src");
    made.push_back(src + "/sub");
    made.push_back(src + "/sub/deeper");
    ASSERT_EQ(ok(with_path(src + "/sub/deeper", create_dir_all)), "<ok>");
    write_text(at("src/top.txt"), "top");
    write_text(at("src/sub/mid.txt"), "mid");
    write_text(at("src/sub/deeper/low.txt"), "low");
    // Only the path is registered here. "out" does not exist yet, so copy_dir has to create the
    // missing parent as well as the target.
    std::string dst = at("out") + "/copy";
    made.push_back(dst);
    for (const char* rel :
         {"/sub", "/sub/deeper", "/top.txt", "/sub/mid.txt", "/sub/deeper/low.txt"}) {
        made.push_back(dst + rel);
    }
    VyrResult r = with_paths(src, dst, copy_dir);
    ASSERT_EQ(r.tag, RESULT_OK) << reason(r);
    // Files are counted and folders are not: top.txt, mid.txt and low.txt make 3, though two
    // subfolders were copied too.
    EXPECT_EQ(r.data.int_val, 3);
    EXPECT_EQ(read_text(dst + "/top.txt"), "top");
    EXPECT_EQ(read_text(dst + "/sub/deeper/low.txt"), "low");
    // Copying again replaces the files.
    write_text(src + "/top.txt", "new top");
    // Files that replace existing ones count again, and the existing target folder is no error.
    EXPECT_EQ(with_paths(src, dst, copy_dir).data.int_val, 3);
    EXPECT_EQ(read_text(dst + "/top.txt"), "new top");

    // A copy into a folder inside the source copies what was there before, once.
    std::string inner = src + "/sub/deeper/again";
    for (const char* rel : {"", "/deeper", "/mid.txt", "/deeper/low.txt"})
        made.push_back(inner + rel);
    r = with_paths(src + "/sub", inner, copy_dir);
    ASSERT_EQ(r.tag, RESULT_OK) << reason(r);
    // The two files are mid.txt and deeper/low.txt, the ones that were there before the call.
    EXPECT_EQ(r.data.int_val, 2);
    EXPECT_EQ(read_text(inner + "/deeper/low.txt"), "low");
    // No "again" in the copied folder: the target did not become part of its own copy.
    EXPECT_EQ(take_strings(with_path(inner + "/deeper", read_dir_names)),
              (std::vector<std::string>{"low.txt"}));
}

}  // namespace
