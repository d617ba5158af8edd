// JSON parsing and printing: round trips, the error table, escapes, depth
// limits, exact number round trips and the memory a freed tree gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rt_json.h"

// Bytes of heap the program holds, measured the way the allocator in use
// allows: the sanitizer's own allocator, glibc's mallinfo2, or a walk over
// the Windows C runtime's heap.
#if defined(__SANITIZE_ADDRESS__)
#define VYR_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_HEAP_ASAN 1
#endif
#endif
#if defined(VYR_HEAP_ASAN)
// The sanitizer runtime's count of the bytes its allocator has handed out and
// not yet taken back (GCC ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#elif defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace {

bool heap_in_use(size_t* bytes) {
#if defined(VYR_HEAP_ASAN)
    *bytes = __sanitizer_get_current_allocated_bytes();
    return true;
#elif defined(__GLIBC__)
    struct mallinfo2 info = mallinfo2();
    *bytes = info.uordblks + info.hblkhd;
    return true;
#elif defined(_WIN32)
    _HEAPINFO entry;
    entry._pentry = nullptr;
    size_t used = 0;
    int status;
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    *bytes = used;
    return status == _HEAPEND;
#else
    *bytes = 0;
    return false;
#endif
}

rt_string_t view(const std::string& s) {
    rt_string_t v;
    v.data = const_cast<char*>(s.data());
    v.length = static_cast<int64_t>(s.size());
    v.ref_count = 1;
    return v;
}

// The error text of a failed parse, or "ok" (the tree is freed either way).
std::string parse_status(const std::string& text) {
    VyrResult r = parse(view(text));
    if (r.tag == RESULT_OK) {
        json_free(static_cast<VyrJsonValue*>(r.data.ptr_val));
        return "ok";
    }
    std::string msg = static_cast<char*>(r.data.ptr_val);
    free(r.data.ptr_val);
    return msg;
}

VyrJsonValue* parse_ok(const std::string& text) {
    VyrResult r = parse(view(text));
    if (r.tag != RESULT_OK) {
        ADD_FAILURE() << "parse failed on " << text << ": " << static_cast<char*>(r.data.ptr_val);
        free(r.data.ptr_val);
        return nullptr;
    }
    return static_cast<VyrJsonValue*>(r.data.ptr_val);
}

std::string print(VyrJsonValue* root) {
    rt_string_t s = stringify(VyrJsonDoc{root});
    std::string out(s.data, static_cast<size_t>(s.length));
    rt_string_release(&s);
    return out;
}

std::string reprint(const std::string& text) {
    VyrJsonValue* root = parse_ok(text);
    std::string out = print(root);
    json_free(root);
    return out;
}

std::string string_value(const std::string& text) {
    VyrJsonValue* root = parse_ok(text);
    if (root == nullptr) return "<parse failed>";
    EXPECT_EQ(root->kind, VYR_JSON_STRING);
    std::string out(root->as.string.data, static_cast<size_t>(root->as.string.length));
    json_free(root);
    return out;
}

TEST(Json, RoundTripsDocuments) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" [1, 2.5, -3e2, true, null] ", "[1,2.5,-300,true,null]"},
        {"{\"a\": {\"b\": []}, \"c\": \"x\", \"d\": {}}",
         "{\"a\":{\"b\":[]},\"c\":\"x\",\"d\":{}}"},
        {"{\"k\":1,\"k\":2}", "{\"k\":1,\"k\":2}"},
        {"\"\"", "\"\""},
        {"false", "false"},
        {"\"say \\\"hi\\\"\\n\\\\ \\/\"", "\"say \\\"hi\\\"\\n\\\\ /\""},
        {"\"\\u0001\\t\\b\\f\\r\"", "\"\\u0001\\t\\b\\f\\r\""},
        {"{\"caf\xC3\xA9\":\"\xE2\x82\xAC\"}", "{\"caf\xC3\xA9\":\"\xE2\x82\xAC\"}"},
        {"\t\r\n[ [ ] , { } ]\n", "[[],{}]"},
        {"-", "0"},
        {"1.", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reprint(c.in), c.out) << c.in;
        EXPECT_EQ(reprint(c.out), c.out) << "second trip of " << c.out;
    }
}

TEST(Json, ParsedTreeHasTheDocumentsShape) {
    VyrJsonValue* root = parse_ok("{\"n\": [1, \"two\", {\"t\": true}]}");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->kind, VYR_JSON_OBJECT);
    ASSERT_EQ(root->as.object.count, 1);
    EXPECT_STREQ(root->as.object.keys[0].data, "n");
    VyrJsonValue* arr = root->as.object.values[0];
    ASSERT_EQ(arr->kind, VYR_JSON_ARRAY);
    ASSERT_EQ(arr->as.array.count, 3);
    EXPECT_EQ(arr->as.array.items[0]->as.number, 1.0);
    EXPECT_STREQ(arr->as.array.items[1]->as.string.data, "two");
    EXPECT_EQ(arr->as.array.items[2]->as.object.values[0]->as.boolean, 1);
    json_free(root);
    json_free(nullptr);
}

TEST(Json, ErrorTable) {
    const struct {
        const char* in;
        const char* err;
    } cases[] = {
        {"[1,]", "Parse error"},      {"{\"a\":1,}", "Parse error"},
        {"{a:1}", "Parse error"},     {"{'a':1}", "Parse error"},
        {"\"\\x\"", "Parse error"},   {"\"\\u12G4\"", "Parse error"},
        {"\"\\u12\"", "Parse error"}, {"\"\\", "Parse error"},
        {"\"abc", "Parse error"},     {"", "Parse error"},
        {" \t\n ", "Parse error"},    {"nul", "Parse error"},
        {"[1 2]", "Parse error"},     {"{\"a\" 1}", "Parse error"},
        {"{\"a\":}", "Parse error"},  {"[", "Parse error"},
        {"\xFF", "Parse error"},      {"[\"\xC3\xA9\", \x80]", "Parse error"},
        {"1 2", "Trailing content"},  {"truex", "Trailing content"},
        {"[1]]", "Trailing content"}, {"{} \x01", "Trailing content"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_status(c.in), c.err) << c.in;
}

TEST(Json, ReadsOnlyTheGivenLength) {
    std::string text = "[1]garbage";
    rt_string_t s = view(text);
    s.length = 3;
    VyrResult r = parse(s);
    ASSERT_EQ(r.tag, RESULT_OK);
    json_free(static_cast<VyrJsonValue*>(r.data.ptr_val));
}

TEST(Json, UnicodeEscapesBecomeUtf8) {
    const struct {
        const char* in;
        const char* bytes;
    } cases[] = {
        {"\"\\u0041\"", "A"},
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u20AC\"", "\xE2\x82\xAC"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},  // surrogate pair
        {"\"\\uDBFF\\uDFFF\"", "\xF4\x8F\xBF\xBF"},  // highest code point
        {"\"\\ud800\"", "\xEF\xBF\xBD"},             // lone high surrogate
        {"\"\\udc00x\"", "\xEF\xBF\xBDx"},           // lone low surrogate
        {"\"\\ud800\\u0041\"",
         "\xEF\xBF\xBD"
         "A"},  // high then no low
        {"\"\\ud800\\ud800\\udc00\"", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(string_value(c.in), c.bytes) << c.in;
}

TEST(Json, EmbeddedNulSurvivesBothWays) {
    EXPECT_EQ(string_value("\"a\\u0000b\""), std::string("a\0b", 3));
    EXPECT_EQ(reprint("[\"a\\u0000b\"]"), "[\"a\\u0000b\"]");
}

TEST(Json, DeepNestingIsAnErrorNotACrash) {
    EXPECT_EQ(parse_status(std::string(100000, '[')), "Parse error");
    EXPECT_EQ(parse_status(std::string(100000, '[') + std::string(100000, ']')), "Parse error");
    std::string objects;
    for (int i = 0; i < 100000; i++) objects += "{\"a\":";
    EXPECT_EQ(parse_status(objects), "Parse error");

    int limit = VYR_JSON_MAX_DEPTH;
    EXPECT_EQ(parse_status(std::string(limit, '[') + std::string(limit, ']')), "ok");
    EXPECT_EQ(parse_status(std::string(limit + 1, '[') + std::string(limit + 1, ']')),
              "Parse error");
}

TEST(Json, NumbersAreWrittenShortestAndReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3, "3"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {3.14159265, "3.14159265"},
        {1e18, "1000000000000000000"},
        {1e19, "1e+19"},
        {-0.0, "-0"},
        {0.30000000000000004, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9223372036854775808.0, "9.223372036854776e+18"},
    };
    for (const auto& c : cases) {
        VyrJsonValue node;
        memset(&node, 0, sizeof node);
        node.kind = VYR_JSON_NUMBER;
        node.as.number = c.value;
        std::string text = print(&node);
        EXPECT_EQ(text, c.text);
        VyrJsonValue* back = parse_ok(text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(memcmp(&back->as.number, &c.value, sizeof(double)), 0) << text;
        json_free(back);
    }
}

// Short decimals take a fast path; every form must read as strtod reads it.
TEST(Json, NumbersReadExactlyAsStrtodReadsThem) {
    uint32_t x = 7;
    for (int i = 0; i < 20000; i++) {
        x = x * 1103515245u + 12345u;
        int digits = 1 + static_cast<int>(x % 17);  // 16 and 17 leave the fast path
        std::string text = (x & 0x100) ? "-" : "";
        uint32_t y = x;
        for (int d = 0; d < digits; d++) {
            y = y * 1664525u + 1013904223u;
            text += static_cast<char>('0' + (y >> 24) % 10);
        }
        int point = static_cast<int>((x >> 12) % (digits + 1));
        if (point < digits) text.insert(text.size() - point, ".");
        if ((x >> 20) % 7 == 0) text += "e" + std::to_string(static_cast<int>((x >> 8) % 40) - 20);
        VyrJsonValue* v = parse_ok(text);
        ASSERT_NE(v, nullptr);
        double expected = strtod(text.c_str(), nullptr);
        ASSERT_EQ(memcmp(&v->as.number, &expected, sizeof(double)), 0) << text;
        json_free(v);
    }
}

// The printer's fast paths must write what the general rule writes: "%.0f"
// for whole numbers in the 64-bit range, else the first of "%.15g" to
// "%.17g" that reads back to the same double.
std::string reference_number_text(double v) {
    char tmp[40];
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 &&
        v == static_cast<double>(static_cast<int64_t>(v))) {
        snprintf(tmp, sizeof tmp, "%.0f", v);
        return tmp;
    }
    for (int prec = std::fabs(v) < 2.2250738585072014e-308 ? 1 : 15; prec <= 17; prec++) {
        snprintf(tmp, sizeof tmp, "%.*g", prec, v);
        if (strtod(tmp, nullptr) == v) break;
    }
    return tmp;
}

TEST(Json, NumbersAreWrittenAsTheGeneralRuleWritesThem) {
    VyrJsonValue node;
    memset(&node, 0, sizeof node);
    node.kind = VYR_JSON_NUMBER;
    std::vector<double> values = {0.0001,
                                  0.00009999999999999999,
                                  1e-4 * 3,
                                  99999999999999.9,
                                  1e14 - 0.5,
                                  0.1 + 0.2,
                                  123456.7890123,
                                  -0.5,
                                  1e15 + 0.5,
                                  4503599627370495.5,
                                  0.30000000000000004};
    uint64_t x = 12345;
    for (int i = 0; i < 30000; i++) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        int digits = 1 + static_cast<int>((x >> 33) % 17);
        int scale = static_cast<int>((x >> 40) % 24) - 8;
        double mantissa = static_cast<double>((x >> 3) % 100000000000000000u);
        double v = mantissa / std::pow(10.0, digits) * std::pow(10.0, scale);
        values.push_back((x & 1) ? -v : v);
        uint64_t bits = x;  // any bit pattern, NaN and infinities left out
        double raw;
        memcpy(&raw, &bits, sizeof raw);
        if (std::isfinite(raw)) values.push_back(raw);
    }
    for (double v : values) {
        node.as.number = v;
        ASSERT_EQ(print(&node), reference_number_text(v)) << std::hexfloat << v;
    }
}

// Nodes inside a parsed tree belong to its root: freeing one first must not
// free it twice. A tree made by C code node by node is freed node by node.
TEST(Json, FreeingInnerNodesAndHandMadeTrees) {
    VyrJsonValue* root = parse_ok("{\"a\": [1, \"x\", {\"b\": null}]}");
    ASSERT_NE(root, nullptr);
    json_free(root->as.object.values[0]);
    json_free(root);

    auto* arr = static_cast<VyrJsonValue*>(calloc(1, sizeof(VyrJsonValue)));
    arr->kind = VYR_JSON_ARRAY;
    arr->as.array.count = 2;
    arr->as.array.items = static_cast<VyrJsonValue**>(calloc(2, sizeof(VyrJsonValue*)));
    for (int i = 0; i < 2; i++) {
        auto* s = static_cast<VyrJsonValue*>(calloc(1, sizeof(VyrJsonValue)));
        s->kind = VYR_JSON_STRING;
        s->as.string = rt_string_from(i == 0 ? "one" : "two");
        arr->as.array.items[i] = s;
    }
    EXPECT_EQ(print(arr), "[\"one\",\"two\"]");
    json_free(arr);  // the sanitizer build reports anything left behind
}

// A parsed tree shared by several holders stays whole until the last lets
// go: while one holds it, the next parse cannot take its blocks, and once the
// last has let go (json_free and rt_json_release alike), the next parse opens
// the very block the tree opened. Nodes the count does not cover (NULL, an
// inner node, a tree made by C code) are left alone by retain and release.
TEST(Json, SharedTreeGoesWithItsLastHolder) {
    const std::string doc = "{\"a\":[1,\"x\",{\"b\":null}]}";
    for (int extra : {0, 1, 3}) {
        SCOPED_TRACE(extra);
        VyrJsonValue* root = parse_ok(doc);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < extra; i++) EXPECT_EQ(rt_json_retain(root), root);
        // An inner node neither adds a holder nor takes one away.
        rt_json_retain(root->as.object.values[0]);
        rt_json_release(root->as.object.values[0]);
        for (int i = 0; i < extra; i++) {
            if (i % 2 == 0) {
                rt_json_release(root);
            } else {
                json_free(root);
            }
            VyrJsonValue* other = parse_ok("[2]");
            ASSERT_NE(other, nullptr);
            EXPECT_NE(other, root);
            EXPECT_EQ(print(root), doc);
            json_free(other);
        }
        rt_json_release(root);
        VyrJsonValue* next = parse_ok("[3]");
        EXPECT_EQ(next, root);
        json_free(next);
    }
    EXPECT_EQ(rt_json_retain(nullptr), nullptr);
    rt_json_release(nullptr);

    auto* made = static_cast<VyrJsonValue*>(calloc(1, sizeof(VyrJsonValue)));
    made->kind = VYR_JSON_STRING;
    made->as.string = rt_string_from("kept");
    EXPECT_EQ(rt_json_retain(made), made);
    rt_json_release(made);
    rt_json_release(made);
    EXPECT_EQ(print(made), "\"kept\"");
    json_free(made);  // the sanitizer build reports a second free or a leak
}

// A tree shared by threads: each lets go of it on its own thread, and the
// last of them frees it, whichever it is.
TEST(Json, ThreadsLetGoOfASharedTree) {
    VyrJsonValue* root = parse_ok("[1,2,3]");
    ASSERT_NE(root, nullptr);
    constexpr int kThreads = 8;
    for (int i = 1; i < kThreads; i++) rt_json_retain(root);
    std::vector<std::thread> threads;
    std::vector<std::string> seen(kThreads);
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([root, i, &seen] {
            seen[static_cast<size_t>(i)] = print(root);
            rt_json_release(root);
        });
    }
    for (auto& t : threads) t.join();
    for (const std::string& text : seen) EXPECT_EQ(text, "[1,2,3]");
    VyrJsonValue* next = parse_ok("[4]");
    EXPECT_EQ(next, root);
    json_free(next);
}

// Texts and arrays larger than the parser's blocks, and many documents in a
// row reusing the blocks of freed trees.
TEST(Json, LargeTextsAndArraysAndRepeatedParses) {
    std::string big(200000, 'x');
    big[100] = '\n';
    std::string escaped = big;
    escaped.replace(100, 1, "\\n");
    std::string items;
    for (int i = 0; i < 30000; i++) items += (i ? "," : "") + std::to_string(i);
    std::string doc = "[\"" + escaped + "\",[" + items + "],\"" + escaped + "\"]";
    for (int round = 0; round < 3; round++) {
        VyrJsonValue* root = parse_ok(doc);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->as.array.count, 3);
        EXPECT_EQ(std::string(root->as.array.items[0]->as.string.data,
                              static_cast<size_t>(root->as.array.items[0]->as.string.length)),
                  big);
        VyrJsonValue* numbers = root->as.array.items[1];
        ASSERT_EQ(numbers->as.array.count, 30000);
        EXPECT_EQ(numbers->as.array.items[29999]->as.number, 29999.0);
        EXPECT_EQ(print(root), doc);
        json_free(root);
        EXPECT_EQ(parse_status(doc.substr(0, doc.size() - 1)), "Parse error");
    }
}

// A program that parses one large document and frees it gets the memory back:
// only a small cache of the tree's blocks outlives the tree.
TEST(Json, FreeingALargeTreeGivesItsMemoryBack) {
    std::string doc = "[";
    for (int i = 0; doc.size() < 19u * 1000 * 1000; i++) {
        if (i > 0) doc += ',';
        doc += "{\"id\":" + std::to_string(i) + ",\"name\":\"node " + std::to_string(i * 7) +
               "\",\"ok\":true,\"tags\":[\"a\",\"bc\"],\"load\":0.25}";
    }
    doc += ']';
    size_t before = 0, during = 0, after = 0;
    if (!heap_in_use(&before)) GTEST_SKIP() << "no way to measure the heap in use here";
    VyrJsonValue* root = parse_ok(doc);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(heap_in_use(&during));
    json_free(root);
    ASSERT_TRUE(heap_in_use(&after));
    // The measure sees the tree (far larger than the text)...
    EXPECT_GT(during, before + doc.size()) << "before " << before << " during " << during;
    // ...and sees it go, all but the cache and the allocator's slack.
    EXPECT_LT(after, before + (size_t{4} << 20)) << "before " << before << " after " << after;
}

TEST(Json, NonFiniteNumbersAreWrittenAsNull) {
    VyrJsonValue node;
    memset(&node, 0, sizeof node);
    node.kind = VYR_JSON_NUMBER;
    node.as.number = INFINITY;
    EXPECT_EQ(print(&node), "null");
    node.as.number = NAN;
    EXPECT_EQ(print(&node), "null");
}

TEST(Json, LongNumbersAreConvertedWhole) {
    // More than 255 bytes of number text: cutting it would read 0.
    VyrJsonValue* v = parse_ok("0." + std::string(300, '0') + "1");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->as.number, 1e-301);
    json_free(v);
}

TEST(Json, ParsesOnSeveralThreadsAtOnce) {
    const std::vector<std::string> docs = {"[1,2,3]", "{\"a\":\"b\"}", "[[true],[false,null]]",
                                           "{\"x\":{\"y\":[0.5,\"z\"]}}"};
    std::vector<int> mismatches(docs.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < docs.size(); t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; i++) {
                VyrResult r = parse(view(docs[t]));
                if (r.tag != RESULT_OK) {
                    mismatches[t]++;
                    free(r.data.ptr_val);
                    continue;
                }
                auto* root = static_cast<VyrJsonValue*>(r.data.ptr_val);
                rt_string_t s = stringify(VyrJsonDoc{root});
                if (std::string(s.data, static_cast<size_t>(s.length)) != docs[t]) mismatches[t]++;
                rt_string_release(&s);
                json_free(root);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (size_t t = 0; t < docs.size(); t++) EXPECT_EQ(mismatches[t], 0) << docs[t];
}

TEST(Json, StringifyOfNothingIsEmptyAndPrettyIsIdentity) {
    rt_string_t s = stringify(VyrJsonDoc{nullptr});
    EXPECT_EQ(s.length, 0);
    ASSERT_NE(s.data, nullptr);
    rt_string_release(&s);

    rt_string_t t = rt_string_from("{\"a\":1}");
    rt_string_t p = pretty(t);
    EXPECT_EQ(p.data, t.data);
    EXPECT_EQ(p.length, t.length);
    EXPECT_EQ(p.ref_count, t.ref_count);
    rt_string_release(&t);
}

}  // namespace
