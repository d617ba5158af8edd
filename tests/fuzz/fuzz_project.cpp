// Runs the project build, the road `vyr build` takes, over arbitrary bytes:
// the input is written as the main source of a scratch directory of this
// process, built (streamed one function body at a time where the program
// allows, else over the whole tree), and the directory is emptied again, so
// no build can reuse another's cache. Each input runs on a thread of its own,
// so the generator's per-thread tables start empty every time and a finding
// reproduces from its input alone.
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/project_build.h"
#include "null_stream.h"

namespace {

namespace fs = std::filesystem;

struct Job {
    const fs::path* directory;
};

void remove_scratch_directory();

const fs::path& scratch_directory() {
    // Never destroyed, so the exit handler below can still read it.
    static const fs::path* const directory = [] {
        const char* dir = std::getenv("TMPDIR");
        auto* path = new fs::path(fs::path(dir != nullptr && *dir != '\0' ? dir : "/tmp") /
                                  ("vyr-fuzz-project-" + std::to_string(getpid())));
        fs::remove_all(*path);
        fs::create_directories(*path);
        std::atexit(remove_scratch_directory);
        return path;
    }();
    return *directory;
}

void remove_scratch_directory() {
    std::error_code ignored;
    fs::remove_all(scratch_directory(), ignored);
}

void* run_build(void* arg) {
    const auto* job = static_cast<Job*>(arg);
    vyr::fuzz::NullStream discard;
    vyr::driver::ProjectBuildSettings settings;
    settings.working_directory = *job->directory;
    settings.roots = std::vector<fs::path>{*job->directory};
    settings.toolchain_identity = "fuzz";
    settings.out = &discard;
    settings.err = &discard;
    vyr::driver::build_project("main.vyr", settings);
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& directory = scratch_directory();
    {
        std::ofstream source(directory / "main.vyr", std::ios::binary | std::ios::trunc);
        source.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!source) abort();
    }
    Job job{&directory};
    // The parser follows nesting 1000 levels deep; sanitized frames are large.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, run_build, &job) != 0) abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    return 0;
}
