// The memory-event ring: totals, the full ring, the timeline, the clock
// conversion, and trace JSON that the runtime's own parser reads back whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "rt_json.h"
#include "rt_profiler.h"

namespace {

struct RingDeleter {
    void operator()(VyrMemRing* r) const { free(r); }
};
using Ring = std::unique_ptr<VyrMemRing, RingDeleter>;

Ring new_ring() {
    // malloc leaves the bytes undefined, so rt_profiler_init must run before any other use. The
    // deleter uses free to match.
    Ring ring(static_cast<VyrMemRing*>(malloc(sizeof(VyrMemRing))));
    rt_profiler_init(ring.get());
    return ring;
}

// The parsed JSON document, freed with the holder.
struct Json {
    // Stays null when parsing fails; error then holds the message, and tests check it before
    // walking the tree.
    VyrJsonValue* root = nullptr;
    std::string error;
    explicit Json(const std::string& text) {
        rt_string_t s = rt_string_from_bytes(text.data(), text.size());
        VyrResult r = parse(s);
        // Released while the tree lives on, so the tree must not depend on this string's bytes.
        rt_string_release(&s);
        if (r.tag == RESULT_OK) {
            root = static_cast<VyrJsonValue*>(r.data.ptr_val);
        } else {
            // The message arrives in ptr_val as an allocation the caller owns, so it is copied
            // before being freed.
            error = static_cast<char*>(r.data.ptr_val);
            free(r.data.ptr_val);
        }
    }
    ~Json() { json_free(root); }
};

// Returns null for a null argument, a value that is not an object, or an absent key; the first
// match wins. The result still belongs to the document and is valid only as long as its Json
// holder.
const VyrJsonValue* member(const VyrJsonValue* object, const char* key) {
    if (object == nullptr || object->kind != VYR_JSON_OBJECT) return nullptr;
    for (int64_t i = 0; i < object->as.object.count; i++) {
        if (std::string(object->as.object.keys[i].data) == key) return object->as.object.values[i];
    }
    return nullptr;
}

const VyrJsonValue* events_of(const Json& doc) {
    const VyrJsonValue* events = member(doc.root, "traceEvents");
    return events != nullptr && events->kind == VYR_JSON_ARRAY ? events : nullptr;
}

// -1 marks an absent or non-numeric argument; the sizes and totals compared here are never
// negative.
double arg(const VyrJsonValue* event, const char* key) {
    const VyrJsonValue* v = member(member(event, "args"), key);
    return v != nullptr && v->kind == VYR_JSON_NUMBER ? v->as.number : -1;
}

// Built from the stored length, so a zero byte inside the text would not shorten it.
std::string text_of(const VyrJsonValue* v) {
    return v != nullptr && v->kind == VYR_JSON_STRING
               ? std::string(v->as.string.data, v->as.string.length)
               : "<none>";
}

std::string json_of(const VyrMemRing* ring) {
    // The ring states how much room its trace needs, so nothing has to be left out. The returned
    // length excludes the terminator, and its agreement with strlen shows that the terminator is
    // there and no zero byte precedes it.
    std::string buf(rt_profiler_json_capacity(ring), '\0');
    size_t n = rt_profiler_sprint_json(ring, &buf[0], buf.size());
    EXPECT_EQ(n, strlen(buf.c_str()));
    return buf.substr(0, n);
}

const char kEmptyTrace[] =
    "{\"traceEvents\":[],\"displayTimeUnit\":\"us\",\"metadata\":{\"total_allocated\":0,"
    "\"peak_bytes\":0}}";

TEST(Profiler, FreshRingIsEmpty) {
    Ring ring = new_ring();
    for (uint64_t t : {uint64_t{0}, uint64_t{1500000}, UINT64_MAX})
        EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), t), 0);
    EXPECT_EQ(json_of(ring.get()), kEmptyTrace);
    EXPECT_EQ(rt_profiler_scrub_timeline(nullptr, 5), 0);
}

TEST(Profiler, TotalsFollowAllocationsAndDrops) {
    Ring ring = new_ring();
    rt_profiler_record_alloc(ring.get(), 1, 1048576, "region_r0_matrix_buffer");
    rt_profiler_record_alloc(ring.get(), 2, 2097152, "region_r1_lidar_pointcloud");
    // The drop names 4000000 bytes while only 3145728 are live, so the current total stops at 0
    // instead of wrapping. One drop takes one off the live count, and neither the peak nor the
    // total allocated goes down.
    rt_profiler_record_region_drop(ring.get(), 1, 4000000);
    EXPECT_EQ(ring->current_bytes, 0u);
    EXPECT_EQ(ring->peak_bytes, 3145728u);
    EXPECT_EQ(ring->total_allocated, 3145728u);
    EXPECT_EQ(ring->live_allocations, 1u);
    EXPECT_EQ(ring->events_recorded, 3u);
    // Each event stores the live total after it: 1048576, then 1048576 + 2097152 = 3145728, then
    // 0.
    const int64_t cumulative[] = {1048576, 3145728, 0};
    const char* tags[] = {"region_r0_matrix_buffer", "region_r1_lidar_pointcloud", "region_drop"};
    const uint32_t kinds[] = {VYR_MEM_ALLOC, VYR_MEM_ALLOC, VYR_MEM_REGION_DROP};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(ring->events[i].cumulative, cumulative[i]);
        EXPECT_STREQ(ring->events[i].tag, tags[i]);
        EXPECT_EQ(ring->events[i].kind, kinds[i]);
    }
    // More drops than allocations never take the live count below 0.
    rt_profiler_record_region_drop(ring.get(), 2, 1);
    rt_profiler_record_region_drop(ring.get(), 2, 1);
    EXPECT_EQ(ring->live_allocations, 0u);
    // Drops are recorded even when no allocation is left to take off the count.
    EXPECT_EQ(ring->events_recorded, 5u);
    // A NULL ring is ignored.
    rt_profiler_record_alloc(nullptr, 1, 1, "x");
    rt_profiler_record_region_drop(nullptr, 1, 1);
}

TEST(Profiler, FullRingDropsOldestAndWritesEveryEvent) {
    Ring ring = new_ring();
    // One event more than the ring holds. Sizes equal to the push number make every event
    // identifiable, and they add up to 4097 x 4098 / 2.
    for (uint32_t i = 1; i <= 4097; i++) rt_profiler_record_alloc(ring.get(), i, i, "tag");
    EXPECT_EQ(ring->count, 4096u);
    // head counts pushes and is not reduced to a slot number, while count stops at the capacity.
    EXPECT_EQ(ring->head, 4097u);
    EXPECT_EQ(ring->events_recorded, 4097u);
    EXPECT_EQ(ring->total_allocated, 4097u * 4098u / 2);

    Json doc(json_of(ring.get()));
    ASSERT_EQ(doc.error, "");
    const VyrJsonValue* events = events_of(doc);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->as.array.count, 4096);
    // The oldest held event is the second one pushed; the newest is last.
    EXPECT_EQ(arg(events->as.array.items[0], "bytes"), 2);
    EXPECT_EQ(arg(events->as.array.items[4095], "bytes"), 4097);
    // The total still includes the overwritten first event, because it is kept in the event and
    // not summed from those held.
    EXPECT_EQ(arg(events->as.array.items[4095], "cumulative"), 4097.0 * 4098 / 2);
    uint64_t last_ts = 0;
    for (int64_t i = 0; i < 4096; i++) {
        const VyrJsonValue* e = events->as.array.items[i];
        ASSERT_EQ(text_of(member(e, "name")), "arena_alloc");
        // The output runs from oldest to newest without a gap, so item i has size i + 2.
        ASSERT_EQ(arg(e, "bytes"), i + 2);
        double ts = member(e, "ts")->as.number;
        // Neighbouring events can share a microsecond, so equal times are allowed.
        ASSERT_GE(ts, last_ts) << i;
        last_ts = static_cast<uint64_t>(ts);
    }
    const VyrJsonValue* meta = member(doc.root, "metadata");
    EXPECT_EQ(member(meta, "total_allocated")->as.number, 4097.0 * 4098 / 2);
    EXPECT_EQ(text_of(member(doc.root, "displayTimeUnit")), "us");
}

// Every buffer size gives either a refusal that leaves the buffer alone, or
// complete JSON that fits; the events kept are the oldest ones.
TEST(Profiler, JsonIsCompleteInEveryBufferSize) {
    Ring ring = new_ring();
    rt_profiler_record_alloc(ring.get(), 1, 10, "a");
    rt_profiler_record_alloc(ring.get(), 2, 20, "b\"c");
    rt_profiler_record_region_drop(ring.get(), 1, 10);
    const std::string full = json_of(ring.get());
    size_t refused = 0;
    for (size_t size = 0; size <= full.size() + 1; size++) {
        // The buffer is one byte longer than the size passed on, and the '#' at buf[size] reveals
        // a write past the end.
        std::string buf(size + 1, '#');
        size_t n = rt_profiler_sprint_json(ring.get(), &buf[0], size);
        if (n == 0) {
            // A refusal must not store even a terminator.
            EXPECT_EQ(buf, std::string(size + 1, '#')) << size;
            refused++;
            continue;
        }
        ASSERT_LT(n, size);
        ASSERT_EQ(buf[n], '\0');
        EXPECT_EQ(buf[size], '#') << size;
        Json doc(buf.substr(0, n));
        ASSERT_EQ(doc.error, "") << buf.substr(0, n);
        const VyrJsonValue* events = events_of(doc);
        ASSERT_NE(events, nullptr);
        // When space runs short the newest events are left out first, so any list that is not
        // empty still begins with the 10-byte event.
        if (events->as.array.count > 0) {
            EXPECT_EQ(arg(events->as.array.items[0], "bytes"), 10);
        }
    }
    // The smallest buffer that is not refused holds the trace without events.
    const std::string no_events =
        "{\"traceEvents\":[],\"displayTimeUnit\":\"us\",\"metadata\":{\"total_allocated\":30,"
        "\"peak_bytes\":30}}";
    // A text of length L needs L + 1 bytes, so exactly the sizes 0 to L are refused, which makes L
    // + 1 refusals.
    EXPECT_EQ(refused, no_events.size() + 1);
    std::string exact(no_events.size() + 1, '#');
    ASSERT_EQ(rt_profiler_sprint_json(ring.get(), &exact[0], exact.size()), no_events.size());
    EXPECT_EQ(exact.c_str(), no_events);
    EXPECT_EQ(rt_profiler_sprint_json(nullptr, nullptr, 100), 0u);
    char small[4] = "abc";
    EXPECT_EQ(rt_profiler_sprint_json(nullptr, small, sizeof small), 0u);
    EXPECT_EQ(rt_profiler_sprint_json(ring.get(), nullptr, 4096), 0u);
}

TEST(Profiler, TagsAreCutWholeAndEscaped) {
    const std::string hundred(100, 't');
    const std::string accent_at_cut = std::string(62, 'a') + "\xC3\xA9";    // é at bytes 62-63
    const std::string euro_at_cut = std::string(61, 'a') + "\xE2\x82\xAC";  // € at bytes 61-63
    const std::string bad_tail = std::string(63, 'a') + "\x80\x80";
    // The stored tag has at most 63 bytes, and a character that crosses the cut is removed whole:
    // the two-byte one leaves 62 bytes, the three-byte one 61. The stray continuation bytes in
    // bad_tail have no lead byte, so cutting them must not take any of the 63 letters.
    const struct {
        const char* tag;
        std::string stored;
        std::string decoded;  // the tag as the JSON reader gives it back
    } cases[] = {
        {hundred.c_str(), std::string(63, 't'), std::string(63, 't')},
        {accent_at_cut.c_str(), std::string(62, 'a'), std::string(62, 'a')},
        {euro_at_cut.c_str(), std::string(61, 'a'), std::string(61, 'a')},
        {bad_tail.c_str(), std::string(63, 'a'), std::string(63, 'a')},
        {nullptr, "", ""},
        {"quote\" back\\slash", "quote\" back\\slash", "quote\" back\\slash"},
        {"line\nfeed\ttab\x01", "line\nfeed\ttab\x01", "line\nfeed\ttab\x01"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
        {"bad\xFF byte", "bad\xFF byte", "bad\xEF\xBF\xBD byte"},
        {"lone\xC3", "lone\xC3", "lone\xEF\xBF\xBD"},
        {"surrogate\xED\xA0\x80", "surrogate\xED\xA0\x80",
         "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        Ring ring = new_ring();
        rt_profiler_record_alloc(ring.get(), 1, 1, c.tag);
        // The ring keeps invalid bytes as given; only the JSON replaces them. Each bad byte
        // becomes one U+FFFD, so the three-byte surrogate yields three.
        EXPECT_EQ(std::string(ring->events[0].tag), c.stored);
        Json doc(json_of(ring.get()));
        ASSERT_EQ(doc.error, "") << c.stored;
        const VyrJsonValue* events = events_of(doc);
        ASSERT_NE(events, nullptr);
        ASSERT_EQ(events->as.array.count, 1);
        EXPECT_EQ(text_of(member(member(events->as.array.items[0], "args"), "tag")), c.decoded);
    }
}

TEST(Profiler, KindNamesCoverUnrecordedKinds) {
    Ring ring = new_ring();
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{0, "region_create"}, {1, "arena_alloc"},   {2, "region_destroy"},
                 {3, "heap_escape"},   {4, "region_create"}, {UINT32_MAX, "region_create"}};
    // Pushes directly because this call takes any kind number. Numbers above 3 are written with
    // the same name as 0.
    for (const auto& c : cases) rt_profiler__push(ring.get(), c.kind, 0, 0, 0, "k");
    Json doc(json_of(ring.get()));
    const VyrJsonValue* events = events_of(doc);
    ASSERT_NE(events, nullptr);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(text_of(member(events->as.array.items[i], "name")), cases[i].name);
}

TEST(Profiler, ScrubGivesLiveBytesAtATime) {
    Ring ring = new_ring();
    rt_profiler_record_alloc(ring.get(), 1, 100, "a");
    rt_profiler_record_alloc(ring.get(), 2, 50, "b");
    rt_profiler_record_region_drop(ring.get(), 1, 150);
    // Fixed times in place of the clock's.
    ring->events[0].ts_us = 10;
    ring->events[1].ts_us = 20;
    ring->events[2].ts_us = 30;
    // An event counts from its own timestamp onward: at 9 nothing is live, at 10 the first 100
    // bytes are. The drop at 30 removes all 150.
    const struct {
        uint64_t t;
        int64_t live;
    } cases[] = {{0, 0},    {9, 0},    {10, 100}, {19, 100},
                 {20, 150}, {29, 150}, {30, 0},   {UINT64_MAX, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), c.t), c.live) << c.t;
}

TEST(Profiler, ScrubStartsAtTheOldestHeldEvent) {
    Ring ring = new_ring();
    // 4106 one-byte allocations overwrite slots 0 to 9, so the oldest held event sits in slot 10.
    for (uint32_t i = 0; i < 4096 + 10; i++) rt_profiler_record_alloc(ring.get(), 0, 1, "");
    // Slot i holds the event pushed as number 4096 + i (i < 10) or i.
    for (uint32_t slot = 0; slot < 4096; slot++) {
        // Times rise in push order but not in slot order: slots 10 to 4095 get their own number,
        // then slots 0 to 9 get 5000 to 5009. A scan starting at slot 0 would meet the newest
        // events first.
        ring->events[slot].ts_us = slot < 10 ? 5000 + slot : slot;
    }
    EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), 9), 0);  // older than the oldest held
    // Slot 10 holds the eleventh allocation, whose stored total of 11 includes the ten already
    // overwritten.
    EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), 10), 11);
    EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), 4095), 4096);
    EXPECT_EQ(rt_profiler_scrub_timeline(ring.get(), 5009), 4106);
}

TEST(Profiler, ClockConversionCannotOverflow) {
    // The result is rounded down: 1999 ticks at 1 GHz are 1.999 microseconds and give 1. At 1 MHz
    // a tick is a microsecond, so the largest count passes through unchanged, while any lower
    // frequency would push it past the range.
    const struct {
        uint64_t ticks, freq, us;
    } cases[] = {
        {0, 1000000000, 0},
        {1999, 1000000000, 1},
        {1000000000, 1000000000, 1000000},
        // A year of a 10 MHz counter, and ten years of a nanosecond clock: the
        // plain product ticks x 1000000 would wrap around.
        {315360000000000, 10000000, 31536000000000},
        {315360000000000000, 1000000000, 315360000000000},
        {UINT64_MAX, 1000000000, 18446744073709551},
        {UINT64_MAX, 1000000, UINT64_MAX},
        {UINT64_MAX, 1, UINT64_MAX},  // saturates
        {12345, 0, 0},                // a clock without frequency
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt_profiler__ticks_to_us(c.ticks, c.freq), c.us) << c.ticks;

    uint64_t a = rt_profiler_now_us(), b = rt_profiler_now_us();
    // Both readings may fall within the same microsecond.
    EXPECT_LE(a, b);
}

TEST(Profiler, LanguageInterface) {
    rt_string_t tag = rt_string_from("region_r0_matrix_buffer");
    // Handle 0 stands for no ring: the calls return 0, and the JSON is a short document without
    // metadata that must still be released.
    EXPECT_EQ(vyr_profiler_ring_alloc(0, 1, 1048576, tag), 0);
    EXPECT_EQ(vyr_profiler_ring_drop(0, 1, 10), 0);
    EXPECT_EQ(vyr_profiler_ring_scrub(0, 1500000), 0);
    rt_string_t none = vyr_profiler_ring_json(0);
    EXPECT_EQ(std::string(none.data, none.length), "{\"traceEvents\":[]}");
    rt_string_release(&none);

    // The handle is the ring's address as an integer. The caller owns the ring and releases it
    // with free once the last call is done.
    int64_t handle = vyr_profiler_ring_init();
    ASSERT_NE(handle, 0);
    rt_string_t empty = vyr_profiler_ring_json(handle);
    EXPECT_EQ(std::string(empty.data, empty.length), kEmptyTrace);
    rt_string_release(&empty);
    EXPECT_EQ(vyr_profiler_ring_alloc(handle, 1, 1048576, tag), 0);
    rt_string_t tag2 = rt_string_from("region_r1_lidar_pointcloud");
    EXPECT_EQ(vyr_profiler_ring_alloc(handle, 2, 2097152, tag2), 0);
    // Expects both allocations at or before 1500000 microseconds on the ring's own time scale,
    // hence the sum of the two sizes.
    EXPECT_EQ(vyr_profiler_ring_scrub(handle, 1500000), 3145728);

    rt_string_t json = vyr_profiler_ring_json(handle);
    // The caller receives the only reference, so one release is enough.
    EXPECT_EQ(json.ref_count, 1);
    EXPECT_EQ(static_cast<size_t>(json.length), strlen(json.data));
    Json doc(std::string(json.data, json.length));
    ASSERT_EQ(doc.error, "");
    const VyrJsonValue* events = events_of(doc);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->as.array.count, 2);
    EXPECT_EQ(arg(events->as.array.items[1], "cumulative"), 3145728);
    EXPECT_EQ(text_of(member(member(events->as.array.items[1], "args"), "tag")),
              "region_r1_lidar_pointcloud");
    EXPECT_EQ(member(member(doc.root, "metadata"), "peak_bytes")->as.number, 3145728);
    rt_string_release(&json);

    // A full ring through the handle still gives complete JSON of 4096 events.
    for (int i = 0; i < 5000; i++) vyr_profiler_ring_alloc(handle, 3, 1, tag2);
    json = vyr_profiler_ring_json(handle);
    Json full(std::string(json.data, json.length));
    ASSERT_EQ(full.error, "");
    ASSERT_NE(events_of(full), nullptr);
    EXPECT_EQ(events_of(full)->as.array.count, 4096);
    rt_string_release(&json);
    rt_string_release(&tag);
    rt_string_release(&tag2);
    free(reinterpret_cast<VyrMemRing*>(static_cast<intptr_t>(handle)));
}

}  // namespace
