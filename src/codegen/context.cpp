// The current generation run of each thread.
#include "codegen/context.h"

#include <stdexcept>

namespace vyr::codegen {
namespace {

// The innermost open run; each build thread has its own.
thread_local GenerationContext* current = nullptr;

}  // namespace

GenerationContext& current_context() {
    if (!current) throw std::logic_error("C generation used outside a generation run");
    return *current;
}

GenerationRun::GenerationRun() : previous_(current) {
    current = &context_;
}

GenerationRun::~GenerationRun() {
    current = previous_;
}

}  // namespace vyr::codegen
