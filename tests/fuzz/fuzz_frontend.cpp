// Runs the whole single-file pipeline (parse, check, monomorphise, regions,
// C generation) over arbitrary bytes, writing the C file into a temporary
// directory of this process. Each input runs on a thread of its own, so the
// generator's per-thread tables start empty every time and a finding
// reproduces from its input alone.
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/pipeline.h"
#include "null_stream.h"

namespace {

struct Job {
    const std::uint8_t* data;
    std::size_t size;
    std::string c_path;
};

std::string temp_c_path() {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/vyr-fuzz-frontend-" + std::to_string(getpid()) + ".c";
    return path;
}

void* run_pipeline(void* arg) {
    auto* job = static_cast<Job*>(arg);
    vyr::fuzz::NullStream discard;
    vyr::driver::CompilerPipeline pipeline(
        "fuzz.vyr", std::string(reinterpret_cast<const char*>(job->data), job->size), job->c_path);
    pipeline.err = &discard;
    pipeline.run();
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string c_path = temp_c_path();
    Job job{data, size, c_path};
    // The parser follows nesting 1000 levels deep; sanitized frames are large.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, run_pipeline, &job) != 0) abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    std::remove(c_path.c_str());
    return 0;
}
