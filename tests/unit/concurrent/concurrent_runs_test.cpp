// Two compilations in one process at the same time: each pipeline run keeps
// its tables, record and counters to itself, so programs compiled on several
// threads at once get exactly the C they get one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/pipeline.h"

namespace fs = std::filesystem;
using namespace vyr::driver;

namespace {

// Programs that reach most of C generation: generic instances, closures,
// tuples, maps, released Strings and converted numbers.
const char* const programs[] = {
    "generic_type_args_written_on_methods_and_fixed_by_context",
    "closures_typed_by_the_parameter_they_are_given_to",
    "struct_map_release",
    "temporaries_release",
    "declared_number_kinds",
    "function_values_from_calls",
    "generic_instances_of_tuple_arguments",
    "nested_branch_values_cut_by_their_own_type",
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The C of one program, compiled into `dir`.
std::string compile(const std::string& name, const fs::path& dir) {
    const std::string source = slurp(fs::path(VYR_SOURCE_DIR) / "tests/e2e" / (name + ".vyr"));
    std::ostringstream err;
    CompilerPipeline pipeline(name + ".vyr", source, (dir / (name + ".c")).string());
    pipeline.err = &err;
    const PipelineResult result = pipeline.run();
    EXPECT_TRUE(result.success) << name << ": " << err.str();
    return result.c_text;
}

TEST(ConcurrentRuns, ProgramsCompiledOnSeveralThreadsGetTheCOfOneAtATime) {
    const fs::path root = fs::path(VYR_BINARY_DIR) / "test-scratch" / "concurrent_runs";
    fs::remove_all(root);
    fs::create_directories(root / "alone");
    std::vector<std::string> alone;
    for (const char* name : programs) {
        alone.push_back(compile(name, root / "alone"));
        ASSERT_FALSE(alone.back().empty()) << name;
    }

    constexpr int threads = 4;
    constexpr std::size_t rounds = 5;
    std::vector<std::vector<std::string>> texts(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const fs::path dir = root / ("thread" + std::to_string(t));
        fs::create_directories(dir);
        workers.emplace_back([&texts, t, dir, rounds] {
            // Each thread starts at another program, so different programs
            // are generated at the same moment; a few rounds make the runs
            // overlap however the threads are started.
            for (std::size_t i = 0; i < rounds * std::size(programs); ++i) {
                const std::size_t at = (i + static_cast<std::size_t>(t)) % std::size(programs);
                texts[t].push_back(compile(programs[at], dir));
            }
        });
    }
    for (std::thread& worker : workers) worker.join();

    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(texts[t].size(), rounds * std::size(programs));
        for (std::size_t i = 0; i < texts[t].size(); ++i) {
            const std::size_t at = (i + static_cast<std::size_t>(t)) % std::size(programs);
            EXPECT_EQ(texts[t][i], alone[at]) << programs[at] << " on thread " << t;
        }
    }
    fs::remove_all(root);
}

}  // namespace
