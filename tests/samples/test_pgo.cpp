// Profile counters: registration limits, the summary, the profile file and the
// one-time initialisation. Each test starts from an empty table of this unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rt_pgo.h"
#include "sample_files.h"

namespace {

// Drives the global table g_vyr_pgo through registration, summary, file output and initialisation.
// Tests often write counters straight into the records, then read the effect from a returned
// summary or from the file's bytes. Because the table outlives each test, reset_table must run
// first: it zeroes the records, the count and the initialised flag, then puts back the default
// path that the zeroing erased.
void reset_table() {
    memset(&g_vyr_pgo, 0, sizeof g_vyr_pgo);
    strcpy(g_vyr_pgo.path, "default.profdata");
}

TEST(Pgo, RegistrationCopiesNameAndLimitsCounters) {
    reset_table();
    const std::string long_name(200, 'n');
    // A null name becomes "unknown" but an empty one stays empty. Names keep 127 characters, and a
    // request for 100 counters is reduced to 64 rather than refused.
    const struct {
        const char* name;
        uint32_t counters;
        std::string stored_name;
        uint32_t stored_counters;
    } cases[] = {
        {"main", 3, "main", 3},
        {nullptr, 1, "unknown", 1},
        {long_name.c_str(), 100, std::string(127, 'n'), 64},
        {"", 0, "", 0},
        {"exact", 64, "exact", 64},
    };
    int32_t expected_index = 0;
    for (const auto& c : cases) {
        int32_t index = rt_pgo_register_function(c.name, c.counters);
        // The returned index is the record's slot, handed out in order from 0.
        ASSERT_EQ(index, expected_index++);
        const VyrPgoRecord& r = g_vyr_pgo.records[index];
        EXPECT_EQ(r.name, c.stored_name);
        EXPECT_EQ(r.num_counters, c.stored_counters);
        EXPECT_EQ(r.entry_count, 0u);
    }
}

TEST(Pgo, TableHolds256Records) {
    reset_table();
    for (int i = 0; i < 256; i++) ASSERT_EQ(rt_pgo_register_function("f", 1), i);
    EXPECT_EQ(rt_pgo_register_function("g", 1), -1);
    EXPECT_EQ(rt_pgo_register_function(nullptr, 1), -1);
    // A refused registration leaves the count and the last record as they were.
    EXPECT_EQ(g_vyr_pgo.count, 256u);
    EXPECT_STREQ(g_vyr_pgo.records[255].name, "f");
}

// Fills records of 64 counters with the values, in order.
void fill(const std::vector<uint64_t>& values) {
    for (size_t i = 0; i < values.size(); i++) {
        // Every 64th value opens a new record, so 65 values make two records, the second with 63
        // counters still zero.
        if (i % 64 == 0) rt_pgo_register_function("f", 64);
        g_vyr_pgo.records[g_vyr_pgo.count - 1].counters[i % 64] = values[i];
    }
}

TEST(Pgo, SummaryCountsHotCountersAndCapsTheEstimate) {
    // A counter is hot from 100 upward, and each hot one adds 0.15 to the estimate up to 32. 213
    // of them give 31.95; 214 would give 32.1 and are capped. The last row fills all 256 records.
    const struct {
        std::vector<uint64_t> values;
        uint64_t total;
        uint32_t hot;
        double estimate;
    } cases[] = {
        {{}, 0, 0, 0.0},
        {{99}, 99, 0, 0.0},
        {{100}, 100, 1, 0.15},
        {{0, 101, 5}, 106, 1, 0.15},
        {std::vector<uint64_t>(213, 100), 21300, 213, 31.95},
        {std::vector<uint64_t>(214, 100), 21400, 214, 32.0},
        {std::vector<uint64_t>(256 * 64, 1000), 16384000, 16384, 32.0},
    };
    for (const auto& c : cases) {
        reset_table();
        fill(c.values);
        VyrPgoSummary s = rt_pgo_compute_summary();
        // Rounds up to whole records, as fill() does: 213 values need (213 + 63) / 64 = 4, and no
        // values need 0.
        EXPECT_EQ(s.functions, (c.values.size() + 63) / 64);
        EXPECT_EQ(s.total_samples, c.total) << c.values.size();
        EXPECT_EQ(s.hot_counters, c.hot) << c.values.size();
        EXPECT_DOUBLE_EQ(s.estimate, c.estimate) << c.values.size();
    }
}

TEST(Pgo, SummaryReadsOnlyTheCountersInUse) {
    reset_table();
    int32_t i = rt_pgo_register_function("two", 2);
    g_vyr_pgo.records[i].counters[1] = 150;
    // Including this value would raise the total from 150 to 650 and the hot count to 2.
    g_vyr_pgo.records[i].counters[2] = 500;  // past num_counters
    VyrPgoSummary s = rt_pgo_compute_summary();
    EXPECT_EQ(s.total_samples, 150u);
    EXPECT_EQ(s.hot_counters, 1u);
}

TEST(Pgo, FileListsEveryRecord) {
    const std::string path = sample_temp_path("records.profdata");
    reset_table();
    // An empty table still produces a file, with the header alone.
    ASSERT_EQ(rt_pgo_write_profdata(path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), as_text_file("# Vyr PGO Profile Data v1\n# Functions: 0\n\n"));

    rt_pgo_register_function("none", 0);
    int32_t i = rt_pgo_register_function("three", 3);
    // The largest uint64_t shows that values are printed unsigned and in full, both here and in
    // the counter list. The record without counters must still get its "counters=" line.
    g_vyr_pgo.records[i].entry_count = 18446744073709551615u;
    g_vyr_pgo.records[i].counters[0] = 7;
    g_vyr_pgo.records[i].counters[2] = 18446744073709551615u;
    ASSERT_EQ(rt_pgo_write_profdata(path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), as_text_file("# Vyr PGO Profile Data v1\n# Functions: 2\n\n"
                                             "[function]\nname=none\nentry_count=0\n"
                                             "num_counters=0\ncounters=\n\n"
                                             "[function]\nname=three\n"
                                             "entry_count=18446744073709551615\nnum_counters=3\n"
                                             "counters=7,0,18446744073709551615\n\n"));
    std::remove(path.c_str());
}

TEST(Pgo, FileThatCannotBeOpenedGivesZero) {
    reset_table();
    // The parent directory does not exist, so the file cannot be created.
    const std::string path = sample_temp_path("no-such-dir") + "/x.profdata";
    EXPECT_EQ(rt_pgo_write_profdata(path.c_str()), 0);
    EXPECT_EQ(read_bytes(path), "<missing>");
}

TEST(Pgo, EmptyPathMeansTheTablePath) {
    reset_table();
    const std::string path = sample_temp_path("table.profdata");
    strcpy(g_vyr_pgo.path, path.c_str());
    for (const char* given : {static_cast<const char*>(nullptr), ""}) {
        // Removed before each pass, so the second cannot succeed by reading the file the first one
        // wrote.
        std::remove(path.c_str());
        ASSERT_EQ(rt_pgo_write_profdata(given), 1);
        EXPECT_EQ(read_bytes(path), as_text_file("# Vyr PGO Profile Data v1\n# Functions: 0\n\n"));
    }
    std::remove(path.c_str());
}

TEST(Pgo, InitTakesEffectOnce) {
    // Exit hooks are registered only by the child program (see test_pgo_exit.cpp):
    // here every call leaves write_at_exit 0.
    const std::string long_path(300, 'p');
    const struct {
        const char* first;
        const char* second;
        std::string path;
    } cases[] = {
        {"first.profdata", "second.profdata", "first.profdata"},
        {nullptr, "second.profdata", "default.profdata"},
        {"", "second.profdata", "default.profdata"},
        {long_path.c_str(), nullptr, std::string(255, 'p')},
    };
    for (const auto& c : cases) {
        reset_table();
        rt_pgo_init(c.first, 0);
        // The second call must change nothing, even when the first gave no path and the default is
        // still in place.
        rt_pgo_init(c.second, 0);
        EXPECT_EQ(g_vyr_pgo.initialised, 1);
        EXPECT_EQ(g_vyr_pgo.write_at_exit, 0);
        EXPECT_EQ(g_vyr_pgo.path, c.path);
    }
}

}  // namespace
