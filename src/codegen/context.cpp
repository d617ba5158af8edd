// The current generation run of each thread.
#include "codegen/context.h"

#include <stdexcept>

namespace vyr::codegen {
namespace detail {

thread_local constinit GenerationContext* current_run = nullptr;

void throw_outside_run() {
    throw std::logic_error("C generation used outside a generation run");
}

}  // namespace detail

GenerationRun::GenerationRun() : previous_(detail::current_run) {
    detail::current_run = &context_;
}

GenerationRun::~GenerationRun() {
    detail::current_run = previous_;
}

}  // namespace vyr::codegen
