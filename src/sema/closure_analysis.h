// Closure capture analysis: finds every closure of the main file's
// functions, the variables of the enclosing function it captures, and whether
// it needs heap allocation. Runs in phase 2 of the single-file pipeline; the
// pipeline only counts the records that need the heap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// Whether a captured variable's first use inside the closure read it or
// assigned it.
enum class CaptureKind : std::uint8_t { Read, Assigned };

struct Capture {
    std::string name;
    CaptureKind kind = CaptureKind::Read;
    bool escapes = false;
};

// One closure, named after its enclosing function and its number in the run.
struct ClosureRecord {
    std::string lambda_name;  // lambda_{function}_{number}
    std::vector<front::Param> params;
    std::vector<Capture> captures;  // in order of discovery
    std::string env_name;           // Env_{function}_{number}
    std::string closure_fn_name;    // closure_fn_{function}_{number}
    front::Type ty = front::Type::Unknown{};
    bool needs_heap = false;
};

// The state of one analysis run: records in the order the closures are met,
// and the closure count shared by all items of the run.
struct ClosureAnalyzer {
    std::vector<ClosureRecord> records;
    std::uint64_t counter = 0;
};

// Records the closures of a Function item, or of each Function method of an
// Impl item; other items are ignored.
void collect_closures(ClosureAnalyzer& analyzer, const front::Item& item);

// True when the expression mentions the name.
bool mentions_name(const front::Expr& expr, const std::string& name);

// True when the captured variable escapes through the closure body.
bool capture_escapes(const std::string& name, const front::Expr& body);

}  // namespace vyr::sema
