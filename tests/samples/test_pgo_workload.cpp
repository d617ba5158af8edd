// The workload record of the profile counters. It has a unit of its own: the
// record's index is kept inside rt_pgo_record_profile, once per unit, so the
// steps below run in order in one test.
#include <gtest/gtest.h>

#include <string>

#include "rt_pgo.h"
#include "sample_files.h"

namespace {

TEST(PgoWorkload, RecordsTheWorkloadOnceThereIsRoom) {
    // A full table: nothing is registered, and the next call tries again.
    for (int i = 0; i < 256; i++) rt_pgo_register_function("filler", 0);
    VyrPgoSummary s = rt_pgo_record_profile(1000);
    EXPECT_EQ(s.functions, 256u);
    EXPECT_EQ(s.total_samples, 0u);
    memset(&g_vyr_pgo, 0, sizeof g_vyr_pgo);

    s = rt_pgo_record_profile(1000);
    EXPECT_EQ(s.functions, 1u);
    EXPECT_EQ(s.total_samples, 113500u);
    EXPECT_EQ(s.hot_counters, 7u);
    EXPECT_DOUBLE_EQ(s.estimate, 1.05);
    const VyrPgoRecord& r = g_vyr_pgo.records[0];
    EXPECT_STREQ(r.name, "vyr_benchmark_workload");
    EXPECT_EQ(r.entry_count, 1000u);
    const uint64_t expected[8] = {1000, 920, 80, 850, 108800, 650, 200, 1000};
    ASSERT_EQ(r.num_counters, 8u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(r.counters[i], expected[i]) << i;

    const std::string path = sample_temp_path("workload.profdata");
    ASSERT_EQ(rt_pgo_write_profdata(path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), as_text_file("# Vyr PGO Profile Data v1\n# Functions: 1\n\n"
                                             "[function]\nname=vyr_benchmark_workload\n"
                                             "entry_count=1000\nnum_counters=8\n"
                                             "counters=1000,920,80,850,108800,650,200,1000\n\n"));
    std::remove(path.c_str());

    // Later calls refill the same record; products truncate toward zero.
    s = rt_pgo_record_profile(7);
    EXPECT_EQ(s.functions, 1u);
    const uint64_t seven[8] = {7, 6, 0, 5, 640, 4, 1, 7};
    for (int i = 0; i < 8; i++) EXPECT_EQ(r.counters[i], seven[i]) << i;
    s = rt_pgo_record_profile(4294967295u);
    EXPECT_EQ(r.counters[0], 4294967295u);
    EXPECT_EQ(r.counters[4], static_cast<uint64_t>(4294967295u * 0.85) * 128);
    EXPECT_EQ(s.hot_counters, 8u);
}

}  // namespace
