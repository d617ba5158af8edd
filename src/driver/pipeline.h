// The single-file pipeline: every phase of the compiler over one source file
// and its items alone, with the findings collected in a DiagnosticBag.
//
// Phases: 1 parsing, 2 type checking with the match lint and the closure
// analysis, 3 monomorphisation, 4 regions, 5 optimisation (nothing but its
// progress lines), 6 code generation. Imported modules are never loaded: an
// import only makes its last segment known as an opaque name. The entry runs
// this road when the project build fails.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "front/ast.h"
#include "sema/module_names.h"
#include "support/diagnostics.h"

namespace vyr::driver {

// The result: success and the C translation unit; the text is empty on
// failure.
struct PipelineResult {
    bool success = false;
    std::string c_text;
    bool refused = false;  // a file at the C path stopped the run; already reported
    std::optional<std::string> type_error;  // the type checker's message, when it failed
    bool has_main = false;                  // the program holds a main function to start from
};

// The state of one run.
struct CompilerPipeline {
    // `c_path` is where phase 6 writes the C file: the invocation's output
    // path, so that the pipeline writes no file the user did not name.
    CompilerPipeline(std::string file_name, std::string source, std::string c_path);

    // Runs the phases; prints the parse errors, the bag (when it has
    // findings) and, with `verbose`, the progress lines to `err`.
    PipelineResult run();

    std::string file_name;
    std::string source;
    std::string c_path;
    support::DiagnosticBag bag;
    std::optional<std::vector<front::Item>> items;  // set once parsing succeeded
    bool optimize = true;                           // allows phase 5's lines
    bool verbose = false;                           // nothing in the toolchain sets it
    // When set, a file already at `c_path` that the toolchain did not write
    // stops the run before phase 6 writes anything: the entry sets it for the
    // default output path beside the source, never for one the user named.
    bool guard_c_path = false;
    // Set when the parse errors of this very text were printed already (by
    // the project build): the parse then reports only through the bag.
    bool parse_reported = false;
    std::ostream* err;  // standard error unless redirected

  private:
    bool parse();
    bool check();
    void rename_claimed_types();
    void monomorphise();
    void report_method_name_clashes();
    void place_regions();
    std::string generate();
    PipelineResult fail();
    std::optional<std::string> type_error_;
    std::vector<sema::RenamedItem> renamed_;  // the types whose names C claims
    PipelineResult refuse();
    void progress(const char* line, bool green = false);
    // The location of a node's position in this file (line 1 when unknown).
    support::SourceLocation located(front::SourcePos pos) const;
};

// Runs the pipeline over `source`, named `file_name`, writing its C file at
// `c_path` (with `guard_c_path` and `parse_reported` as above).
PipelineResult compile_single_file(const std::string& source, const std::string& file_name,
                                   const std::string& c_path, bool guard_c_path = false,
                                   bool parse_reported = false);

}  // namespace vyr::driver
