// The single-file pipeline's phases, in order.
#include "driver/pipeline.h"

#include <iostream>

#include "codegen/c_generator.h"
#include "codegen/recorded_types.h"
#include "driver/generated_files.h"
#include "front/parser.h"
#include "sema/closure_analysis.h"
#include "sema/declaration_table.h"
#include "sema/match_lint.h"
#include "sema/module_names.h"
#include "sema/monomorphiser.h"
#include "sema/region_pass.h"
#include "sema/type_checker.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace {

// ---- Progress lines, written only with `verbose`.
constexpr const char* parsed_line = "  Parsing completed successfully";
constexpr const char* check_line = "Phase 2: Type checking...";
constexpr const char* checked_line = "  Type checking completed successfully";
constexpr const char* mono_line = "Phase 3: Monomorphising generics...";
constexpr const char* no_generics_line = "  No generic functions found, skipping";
constexpr const char* mono_done_line = "  Monomorphisation completed";
constexpr const char* region_line = "Phase 4: Region analysis...";
constexpr const char* region_done_line = "  Region analysis completed";
constexpr const char* optimize_line = "Phase 5: Optimizing...";
constexpr const char* optimized_line = "  Optimization completed";
constexpr const char* codegen_line = "Phase 6: Code generation...";
constexpr const char* codegen_done_line = "  Code generation completed";

// Diagnostics of the pipeline are placed at the start of the file.
support::SourceLocation file_start(const std::string& file_name) {
    return {file_name, 1, 1, 1};
}

}  // namespace

CompilerPipeline::CompilerPipeline(std::string file_name, std::string source, std::string c_path)
    : file_name(std::move(file_name)),
      source(std::move(source)),
      c_path(std::move(c_path)),
      bag(this->file_name, this->source),
      err(&std::cerr) {}

support::SourceLocation CompilerPipeline::located(front::SourcePos pos) const {
    return support::location_in(file_name, source, pos.offset, pos.length);
}

void CompilerPipeline::progress(const char* line, bool green) {
    if (!verbose) return;
    if (green) {
        *err << "\x1b[32m" << line << "\x1b[0m\n";
    } else {
        *err << line << "\n";
    }
}

PipelineResult CompilerPipeline::run() {
    if (!parse() || !check()) return fail();
    rename_claimed_types();
    monomorphise();
    report_method_name_clashes();
    if (bag.error_count != 0) return fail();
    place_regions();
    if (verbose && optimize) {
        progress(optimize_line);
        progress(optimized_line, true);
    }
    if (guard_c_path && !written_by_toolchain(c_path)) return refuse();
    std::string c_text = generate();
    if (bag.error_count != 0) return fail();
    if (bag.warning_count != 0) bag.print(*err);
    PipelineResult result;
    result.success = true;
    result.c_text = std::move(c_text);
    result.has_main = codegen::has_main_function(*items);
    return result;
}

PipelineResult CompilerPipeline::fail() {
    bag.print(*err);
    PipelineResult result;
    result.type_error = std::move(type_error_);
    return result;
}

// The program is fine, but writing its C file would replace another's file:
// the warnings found so far, then the reason, and nothing written.
PipelineResult CompilerPipeline::refuse() {
    if (bag.warning_count != 0) bag.print(*err);
    may_replace(c_path, GeneratedFile::OutputC, *err);
    PipelineResult result;
    result.refused = true;
    return result;
}

// Phase 1. The parser prints each error at once; the bag only records that
// parsing failed.
bool CompilerPipeline::parse() {
    front::ParseDiagnostics diagnostics;
    diagnostics.set_output(err);
    diagnostics.set_quiet(parse_reported);
    diagnostics.add_file(file_name, source);
    front::Parser parser(source, diagnostics);
    std::vector<front::Item> parsed = parser.parse_program();
    if (parser.had_error) {
        bag.error(file_start(file_name), support::codes::ParseErrors,
                  "Parse errors prevent further compilation");
        return false;
    }
    items = std::move(parsed);
    progress(parsed_line, true);
    return true;
}

// Phase 2: the checker may extend its own table; nothing of this phase
// changes `items`, so it reads them in place.
bool CompilerPipeline::check() {
    progress(check_line);
    const std::vector<front::Item>& checked = *items;
    sema::DeclarationTable table;
    sema::register_program_declarations(table, checked);
    sema::TypeChecker checker(table);
    if (std::optional<std::string> message = checker.check_program(checked)) {
        bag.error(located(checker.error_pos()), support::codes::TypeError, *message);
        type_error_ = std::move(message);
        return false;
    }
    for (const front::Item& item : checked) sema::check_match_arms(bag, item);
    sema::ClosureAnalyzer analyzer;
    for (const front::Item& item : checked) sema::collect_closures(analyzer, item);
    if (bag.error_count != 0) return false;
    progress(checked_line, true);
    std::size_t heap_closures = 0;
    for (const sema::ClosureRecord& record : analyzer.records) heap_closures += record.needs_heap;
    if (verbose && heap_closures != 0) {
        *err << "  " << heap_closures << " closures require heap allocation (ARC)\n";
    }
    return true;
}

// A struct, enum or alias whose name C or the prelude claims gets its C
// name (sema/module_names.h) once the checker has spoken of it by the
// source's name; later findings are told with that name again.
void CompilerPipeline::rename_claimed_types() {
    std::vector<sema::ModuleNames> no_modules;
    renamed_ = sema::qualify_module_names(*items, no_modules);
}

// Phase 3: an instance of a generic function for every list of type
// arguments its calls are made with, appended after the source's items, and
// every such call pointed at its instance.
void CompilerPipeline::monomorphise() {
    progress(mono_line);
    std::size_t generic_count = 0, generic_types = 0;
    for (const front::Item& item : *items) {
        const auto* function = item.get_if<front::Item::Function>();
        if (function && !function->generics.empty()) ++generic_count;
        const auto* structure = item.get_if<front::Item::Struct>();
        const auto* enumeration = item.get_if<front::Item::Enum>();
        if ((structure && !structure->generics.empty()) ||
            (enumeration && !enumeration->generics.empty()))
            ++generic_types;
    }
    if (generic_count == 0 && generic_types == 0) {
        progress(no_generics_line);
        return;
    }
    sema::DeclarationTable table;
    sema::register_program_declarations(table, *items);
    sema::Monomorphizer monomorphizer;
    const sema::MonomorphiseErrors errors =
        sema::monomorphise_program(table, *items, monomorphizer);
    for (const sema::NameClash& error : errors.no_instance)
        bag.error(located(error.pos), support::codes::NoInstance,
                  sema::with_source_names(error.message, renamed_));
    for (const sema::NameClash& clash : errors.clashes)
        bag.error(located(clash.pos), support::codes::InstanceClash,
                  sema::with_source_names(clash.message, renamed_));
    if (verbose) {
        *err << "  " << generic_count << " generic functions found, "
             << monomorphizer.instances.size() << " instantiations\n";
    }
    progress(mono_done_line, true);
}

// A method whose C name a function or another method also has would give
// two C definitions of one name.
void CompilerPipeline::report_method_name_clashes() {
    for (const sema::NameClash& clash : codegen::method_name_clashes(*items)) {
        bag.error(located(clash.pos), support::codes::InstanceClash,
                  sema::with_source_names(clash.message, renamed_));
    }
}

// Phase 4: every top-level function gets its arena.
void CompilerPipeline::place_regions() {
    progress(region_line);
    items = sema::analyze_regions(*items);
    progress(region_done_line, true);
}

// Phase 6: the C file at `c_path`, read back as the result text. A file that
// was written but cannot be read back gives an empty text.
std::string CompilerPipeline::generate() {
    progress(codegen_line);
    codegen::GenerationRun run;
    codegen::GenerationContext& cx = run.context();
    for (const sema::RenamedItem& item : renamed_) {
        codegen::register_source_name(cx, item.program_name, item.source_name);
    }
    // The C generator reads the types of the items as they now stand
    // (instances and arenas included) from a record of their own.
    sema::DeclarationTable table;
    sema::register_program_declarations(table, *items);
    sema::TypeRecord record;
    sema::record_types(table, *items, record);
    codegen::use_type_record(cx, &record);
    try {
        codegen::generate_c_file(cx, *items, c_path, std::string());
    } catch (const codegen::GenerationError& error) {
        bag.error(located(error.pos), support::codes::CodegenError,
                  "cannot generate C: " + sema::with_source_names(error.what(), renamed_));
        return std::string();
    }
    std::string c_text, reason;
    if (!support::read_file(c_path, c_text, reason)) c_text.clear();
    progress(codegen_done_line, true);
    return c_text;
}

PipelineResult compile_single_file(const std::string& source, const std::string& file_name,
                                   const std::string& c_path, bool guard_c_path,
                                   bool parse_reported) {
    CompilerPipeline pipeline(file_name, source, c_path);
    pipeline.guard_c_path = guard_c_path;
    pipeline.parse_reported = parse_reported;
    return pipeline.run();
}

}  // namespace vyr::driver
