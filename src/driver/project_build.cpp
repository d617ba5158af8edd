// The project build's steps: read and parse the main file, load its imports,
// fill the declaration table, type-check, then hit or miss the build cache.
//
// Every order that reaches a file is fixed: modules merge, register and get
// their C files in name order; the fingerprint's parts follow load order.
#include "driver/project_build.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <system_error>

#include "codegen/c_generator.h"
#include "codegen/c_sink.h"
#include "codegen/recorded_types.h"
#include "driver/build_cache.h"
#include "driver/module_loader.h"
#include "driver/module_prototypes.h"
#include "driver/native_build.h"
#include "driver/native_text.h"
#include "front/parser.h"
#include "sema/declaration_table.h"
#include "sema/module_names.h"
#include "sema/monomorphiser.h"
#include "sema/type_checker.h"
#include "support/diagnostics.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace fs = std::filesystem;
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

using front::Item;

// A failed check: the checker's message and where in its file it lies.
struct CheckFailure {
    std::string message;
    front::SourcePos pos;
};

// One checker per check: it keeps the scopes and soft errors of its run.
// The other files' functions, enums and constants are names of the file's
// global scope too.
std::optional<CheckFailure> type_check(sema::DeclarationTable& table,
                                       const std::vector<Item>& items,
                                       const std::vector<Item>& others) {
    sema::TypeChecker checker(table);
    try {
        checker.bind_program_globals(others);
    } catch (const sema::TypeError& error) {
        return CheckFailure{error.message, {}};  // its place is in another file
    }
    std::optional<std::string> message = checker.check_program(items);
    if (!message) return std::nullopt;
    return CheckFailure{std::move(*message), checker.error_pos()};
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(std::string text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The name an import item requests: its path without "*" segments, dotted.
std::string import_name(const Item::Import& import) {
    std::string name;
    for (const std::string& segment : import.path) {
        if (segment == "*") continue;
        if (!name.empty()) name += ".";
        name += segment;
    }
    return name;
}

class ProjectBuild {
  public:
    ProjectBuild(const std::string& source_path, const ProjectBuildSettings& settings)
        : settings_(settings),
          source_path_(source_path),
          names_(cache_paths(source_path)),
          loader_(loader_directory(settings), *settings.err) {
        if (settings.roots) loader_.roots = *settings.roots;
        fs::path source = resolve(source_path);
        loader_.roots.insert(loader_.roots.begin(), source.parent_path());
        loader_.set_main_file(source);
    }

    ProjectBuildResult run();

  private:
    std::optional<ProjectBuildResult> run_streamed();
    bool stream_items(std::string_view text, std::vector<Item> outline,
                      const std::vector<front::DeferredFunction>& deferred,
                      sema::TypeChecker& checker, codegen::CFileWriter* writer);
    static std::optional<fs::path> loader_directory(const ProjectBuildSettings& settings);
    std::string resolve(const std::string& path) const;
    bool read_and_parse();
    void load_imports();
    bool check();
    void report_module_error(const LoadedModule& module, const std::string& message,
                             front::SourcePos pos);
    void qualify_names();
    sema::DeclarationTable program_table() const;
    std::vector<const Item*> other_files_items(const std::vector<Item>* own) const;
    std::vector<Item> other_files_copy(const std::vector<Item>* own) const;
    std::string program_fingerprint();
    bool cache_hits(const std::string& fingerprint, std::string& main_text);
    ProjectBuildResult generate(const std::string& fingerprint);
    ProjectBuildResult generate_files(const std::string& fingerprint);
    std::optional<std::string> monomorphise();
    // The project build stops with `reason` on standard error; the main file
    // alone would drop the modules, so no other road is tried.
    ProjectBuildResult stop(const std::string& reason);
    ProjectBuildResult fail();
    void forget_fingerprint();
    std::vector<const LoadedModule*> modules_by_name() const;
    bool gets_c_file(const LoadedModule& module) const;

    const ProjectBuildSettings& settings_;
    std::string source_path_;
    CachePaths names_;
    ModuleLoader loader_;
    std::vector<Item> items_;
    sema::DeclarationTable table_;
    std::string main_fingerprint_;                  // of the main file's text as parsed
    std::vector<std::string> module_fingerprints_;  // parallel to loader_.modules()
    bool parse_failed_ = false;
    std::optional<std::string> type_error_;
    front::SourcePos type_error_pos_;
    bool module_type_error_ = false;
    std::vector<sema::RenamedItem> renamed_;  // the modules' items, by their program-wide names
};

std::optional<fs::path> ProjectBuild::loader_directory(const ProjectBuildSettings& settings) {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (error) return std::nullopt;
    return settings.working_directory.empty() ? cwd : cwd / settings.working_directory;
}

// Paths stay as given when building in the process's current directory, so
// messages quote them as the user wrote them.
std::string ProjectBuild::resolve(const std::string& path) const {
    if (settings_.working_directory.empty()) return path;
    return text_from_path(settings_.working_directory / path_from_text(path));
}

ProjectBuildResult ProjectBuild::run() {
    if (settings_.stream) {
        if (std::optional<ProjectBuildResult> result = run_streamed()) return std::move(*result);
        table_ = sema::DeclarationTable();  // the whole-tree road starts afresh
        main_fingerprint_.clear();
        module_fingerprints_.clear();
    }
    if (!read_and_parse()) return fail();
    load_imports();
    qualify_names();
    table_ = program_table();
    if (!check()) return fail();
    std::error_code ignored;
    fs::create_directory(path_from_text(resolve(kCacheDirectory)), ignored);
    std::string fingerprint = program_fingerprint();
    std::string main_text;
    if (!cache_hits(fingerprint, main_text)) return generate(fingerprint);
    ProjectBuildResult result;
    result.success = true;
    result.has_main = codegen::has_main_function(items_);
    result.c_files[names_.main_c] = std::move(main_text);
    for (const LoadedModule* module : modules_by_name()) {
        if (gets_c_file(*module)) result.c_files[module_c_file(module->name)] = "";
    }
    return result;
}

// The streamed road: the same steps and files as the whole-tree road below,
// for a program without imports or modules, holding one function body at a
// time. An outline parse reads every item but skips the bodies of top-level
// functions; the declarations, signatures, C declarations and prototypes
// come from the outline (none of them reads a body). Then each item in turn
// is checked and its C definition written, a skipped function's body being
// parsed from its '{' into the outline's signature and dropped once written. The checks of
// later items read nothing that the C generation of earlier ones changes.
//
// It writes nothing and prints nothing before it has succeeded. Anything it
// is not sure of (an import or module, a generic function, a parse, type or generation error, an
// extern block inside a body, which the check adds to the table the
// generator reads before any C is written) gives nullopt, and the whole-tree
// road then builds the program from the start, with its own reports.
std::optional<ProjectBuildResult> ProjectBuild::run_streamed() {
    std::string own_text, reason;
    std::string_view text;
    const fs::path path = path_from_text(resolve(source_path_));
    if (settings_.source_text) {
        if (!may_open_source(path, reason)) return std::nullopt;
        text = *settings_.source_text;
    } else {
        if (!read_source_text(path, own_text, reason)) return std::nullopt;
        text = own_text;
    }
    front::ParseDiagnostics quiet;
    quiet.set_quiet(true);
    std::vector<front::DeferredFunction> deferred;
    std::vector<Item> outline;
    {
        front::Parser parser(text, quiet);
        outline = parser.parse_program_outline(deferred);
        if (parser.had_error || parser.saw_local_extern) return std::nullopt;
    }
    const bool has_main = codegen::has_main_function(outline);
    // Instances of generic functions and types are made from the uses in
    // every body at once, which a road holding one body at a time cannot do.
    for (const Item& item : outline) {
        if (item.is<Item::Import>() || item.is<Item::Module>()) return std::nullopt;
        const auto* function = item.get_if<Item::Function>();
        if (function && !function->generics.empty()) return std::nullopt;
        const auto* structure = item.get_if<Item::Struct>();
        if (structure && !structure->generics.empty()) return std::nullopt;
        const auto* enumeration = item.get_if<Item::Enum>();
        if (enumeration && !enumeration->generics.empty()) return std::nullopt;
    }
    main_fingerprint_ = fingerprint_text(text);
    sema::register_program_declarations(table_, outline);
    // Reading the cache changes nothing, so it may come before the check.
    const std::string fingerprint = program_fingerprint();
    std::string main_text;
    const bool hit = cache_hits(fingerprint, main_text);
    sema::TypeChecker checker(table_);
    try {
        checker.bind_program_globals(outline);
    } catch (const sema::TypeError&) {
        return std::nullopt;
    }
    codegen::SpoolSink spool;
    try {
        if (hit) {
            if (!stream_items(text, std::move(outline), deferred, checker, nullptr)) {
                return std::nullopt;
            }
        } else {
            codegen::GenerationRun run;
            codegen::GenerationContext& cx = run.context();
            codegen::register_signatures(cx, outline);
            codegen::import_fn_c_return_types(cx, table_);
            codegen::import_fn_return_types(cx, table_);
            codegen::import_struct_defs(cx, table_);
            codegen::import_enum_defs(cx, table_);
            codegen::CFileWriter writer(cx, spool, outline, /*registered=*/true);
            if (!stream_items(text, std::move(outline), deferred, checker, &writer)) {
                return std::nullopt;
            }
            writer.finish();
        }
    } catch (const codegen::GenerationError&) {
        return std::nullopt;
    }
    std::error_code ignored;
    fs::create_directory(path_from_text(resolve(kCacheDirectory)), ignored);
    ProjectBuildResult result;
    result.success = true;
    result.has_main = has_main;
    result.streamed = true;
    if (hit) {
        result.c_files[names_.main_c] = std::move(main_text);
        return result;
    }
    forget_fingerprint();
    {
        codegen::FileSink out(resolve(names_.main_c));
        spool.move_to(out);
        out.close();
    }
    // The text was never held whole: it is read where it is compiled.
    result.c_files[names_.main_c] = "";
    support::write_file(resolve(names_.main_hash), fingerprint, reason);
    return result;
}

// Checks every item of the outline in order, each skipped function's body
// parsed first, and gives each to the writer when there is one. A function
// is dropped, body and all, once written. False on any parse, type or soft
// error.
bool ProjectBuild::stream_items(std::string_view text, std::vector<Item> outline,
                                const std::vector<front::DeferredFunction>& deferred,
                                sema::TypeChecker& checker, codegen::CFileWriter* writer) {
    // The outline is split into its other items and its functions' signatures,
    // each signature in an allocation of its own that goes with its function,
    // so the items already written hold no memory while the rest are.
    const std::size_t count = outline.size();
    std::vector<Item> rest;
    rest.reserve(count - deferred.size());
    std::vector<std::unique_ptr<Item>> functions;
    functions.reserve(deferred.size());
    {
        auto next = deferred.begin();
        for (std::size_t i = 0; i < count; ++i) {
            if (next != deferred.end() && next->index == i) {
                functions.push_back(std::make_unique<Item>(std::move(outline[i])));
                ++next;
            } else {
                rest.push_back(std::move(outline[i]));
            }
        }
        std::vector<Item>().swap(outline);
    }
    front::ParseDiagnostics quiet;
    quiet.set_quiet(true);
    // Each item's types are kept while it is checked and written.
    sema::TypeRecord record;
    struct RecordInUse {
        sema::TypeChecker& checker;
        codegen::CFileWriter* writer;
        ~RecordInUse() {
            checker.record_into(nullptr);
            if (writer) codegen::use_type_record(writer->context(), nullptr);
        }
    } in_use{checker, writer};
    if (writer) {
        checker.record_into(&record);
        codegen::use_type_record(writer->context(), &record);
    }
    auto next = deferred.begin();
    auto function = functions.begin();
    auto other = rest.begin();
    try {
        for (std::size_t i = 0; i < count; ++i) {
            record.clear();
            if (next == deferred.end() || next->index != i) {
                checker.check_item(*other);
                if (writer) writer->emit(*other);
                ++other;
                continue;
            }
            // The signature comes from the outline; the body is read from its
            // '{', and both are dropped once written.
            std::unique_ptr<Item> whole = std::move(*function);
            ++function;
            {
                front::Parser parser(text, quiet, next->body_start);
                parser.parse_function_body(whole->as<Item::Function>());
                if (parser.had_error || parser.saw_local_extern || parser.prev_end != next->end) {
                    return false;
                }
            }
            ++next;
            checker.check_item(*whole);
            if (writer) writer->emit(*whole);
        }
    } catch (const sema::TypeError&) {
        return false;
    }
    return !checker.unresolved_call() && !checker.soft_errors();
}

bool ProjectBuild::read_and_parse() {
    std::string text, reason;
    const fs::path path = path_from_text(resolve(source_path_));
    const bool read = settings_.source_text ? may_open_source(path, reason)
                                            : read_source_text(path, text, reason);
    if (read && settings_.source_text) text = *settings_.source_text;
    if (!read) {
        *settings_.err << "Cannot read " << source_path_ << ": " << reason << "\n";
        return false;
    }
    bool had_error = false;
    main_fingerprint_ = fingerprint_text(text);
    items_ = parse_source(source_path_, std::move(text), *settings_.err, had_error);
    if (!had_error) return true;
    *settings_.err << "Parse errors in " << source_path_ << "\n";
    parse_failed_ = true;
    return false;
}

void ProjectBuild::load_imports() {
    for (const Item& item : items_) {
        const auto* import = item.get_if<Item::Import>();
        if (!import) continue;
        std::string name = import_name(*import);
        if (name.empty()) continue;
        if (LoadError error = loader_.load_module(name)) {
            *settings_.err << "Warning: could not load " << name << ": " << *error
                           << " (type errors may follow)\n";
        }
    }
}

// Every module that gets a C file is checked, in name order, then the main
// program, all against the one table of the whole program. The first
// failing file stops the build.
bool ProjectBuild::check() {
    for (const LoadedModule* module : modules_by_name()) {
        if (!gets_c_file(*module)) continue;
        std::optional<CheckFailure> error =
            type_check(table_, module->items, other_files_copy(&module->items));
        if (!error) continue;
        report_module_error(*module, sema::with_source_names(error->message, renamed_), error->pos);
        module_type_error_ = true;
        return false;
    }
    std::optional<CheckFailure> error = type_check(table_, items_, other_files_copy(&items_));
    if (!error) return true;
    type_error_ = sema::with_source_names(error->message, renamed_);
    type_error_pos_ = error->pos;
    if (settings_.print_type_error) {
        *settings_.out << "Type error in " << source_path_ << ": " << *type_error_ << "\n";
    }
    return false;
}

// A module's type error, reported as the pipeline reports one of the main
// file: an E0003 diagnostic at its line in the module's file, with that line
// quoted from the file as it is now.
void ProjectBuild::report_module_error(const LoadedModule& module, const std::string& message,
                                       front::SourcePos pos) {
    const std::string file = text_from_path(module.path);
    std::string text, reason;
    std::error_code error;
    if (!fs::is_regular_file(module.path, error) || !support::read_file(file, text, reason)) {
        text.clear();
    }
    support::DiagnosticBag bag(file, text);
    bag.error(support::location_in(file, text, pos.offset, pos.length), support::codes::TypeError,
              message);
    bag.print(*settings_.err);
}

// The main file's fingerprint, then each module's in load order, then the
// toolchain's: C written by another toolchain may differ for the same sources.
std::string ProjectBuild::program_fingerprint() {
    std::string fingerprint = main_fingerprint_;
    for (const LoadedModule& module : loader_.modules()) {
        module_fingerprints_.push_back(fingerprint_file(text_from_path(module.path)));
        fingerprint += module_fingerprints_.back();
    }
    fingerprint += fingerprint_text(settings_.toolchain_identity ? *settings_.toolchain_identity
                                                                 : toolchain_identity());
    return fingerprint;
}

// A hit needs the stored fingerprint, the main C file (read into main_text)
// and every module C file with a marker written for this very program.
bool ProjectBuild::cache_hits(const std::string& fingerprint, std::string& main_text) {
    std::string stored, reason;
    if (!support::read_file(resolve(names_.main_hash), stored, reason)) stored.clear();
    if (trimmed(stored) != fingerprint) return false;
    if (!support::read_file(resolve(names_.main_c), main_text, reason)) return false;
    const std::vector<LoadedModule>& modules = loader_.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (!gets_c_file(modules[i])) continue;
        std::string marker;
        std::error_code error;
        if (!fs::exists(path_from_text(resolve(module_c_file(modules[i].name))), error) ||
            !support::read_file(resolve(module_marker_file(modules[i].name)), marker, reason) ||
            marker != module_marker(module_fingerprints_[i], fingerprint)) {
            return false;
        }
    }
    return true;
}

// The stored fingerprint goes first, so a build that ends half-way leaves
// no hit behind.
ProjectBuildResult ProjectBuild::generate(const std::string& fingerprint) {
    // Without module files the single-file road reports a failure with its
    // place; with them it would drop the modules, so the reason is told here.
    const bool has_module_files =
        std::any_of(loader_.modules().begin(), loader_.modules().end(),
                    [&](const LoadedModule& m) { return gets_c_file(m); });
    try {
        if (std::optional<std::string> error = monomorphise())
            return has_module_files ? stop(*error) : fail();
        return generate_files(fingerprint);
    } catch (const codegen::GenerationError& error) {
        if (!has_module_files) return fail();
        return stop("cannot generate C: " + sema::with_source_names(error.what(), renamed_));
    }
}

// Instances of the generic functions of every file for the calls of every
// file, each joining its generic function's file; the first error, if any.
std::optional<std::string> ProjectBuild::monomorphise() {
    std::vector<std::vector<Item>*> files;
    for (LoadedModule& module : loader_.modules()) {
        if (gets_c_file(module)) files.push_back(&module.items);
    }
    files.push_back(&items_);
    sema::Monomorphizer monomorphizer;
    const sema::MonomorphiseErrors errors =
        sema::monomorphise_program(table_, files, monomorphizer);
    for (const std::vector<sema::NameClash>* list : {&errors.no_instance, &errors.clashes}) {
        if (!list->empty()) return sema::with_source_names(list->front().message, renamed_);
    }
    return std::nullopt;
}

ProjectBuildResult ProjectBuild::stop(const std::string& reason) {
    std::cerr << "Project build of " << source_path_ << " failed: " << reason << "\n";
    module_type_error_ = true;
    return fail();
}

ProjectBuildResult ProjectBuild::generate_files(const std::string& fingerprint) {
    forget_fingerprint();
    codegen::GenerationRun run;  // one set of tables for every file of the program
    codegen::GenerationContext& cx = run.context();
    for (const sema::RenamedItem& item : renamed_) {
        codegen::register_source_name(cx, item.program_name, item.source_name);
    }
    const std::vector<const LoadedModule*> modules = modules_by_name();
    for (const LoadedModule* module : modules) {
        if (!module->items.empty()) codegen::register_signatures(cx, module->items);
    }
    codegen::register_signatures(cx, items_);
    codegen::import_fn_c_return_types(cx, table_);
    codegen::import_fn_return_types(cx, table_);
    codegen::import_struct_defs(cx, table_);
    codegen::import_enum_defs(cx, table_);
    // The types of every file's items, for the C generator.
    sema::TypeRecord record;
    for (const LoadedModule* module : modules) {
        sema::record_types(table_, module->items, record, other_files_copy(&module->items));
    }
    sema::record_types(table_, items_, record, other_files_copy(&items_));
    codegen::use_type_record(cx, &record);  // the run, and with it this use, ends here

    ProjectBuildResult result;
    std::string reason;
    for (const LoadedModule* module : modules) {
        if (!gets_c_file(*module)) continue;
        std::error_code ignored;
        fs::create_directory(path_from_text(resolve(kCacheDirectory)), ignored);
        std::string prototypes;
        emit_module_prototypes(cx, module->items, prototypes);
        std::string c_file = module_c_file(module->name);
        codegen::generate_c_file(cx, module->items, resolve(c_file), prototypes,
                                 other_files_items(&module->items));
        std::size_t index = static_cast<std::size_t>(module - loader_.modules().data());
        support::write_file(resolve(module_marker_file(module->name)),
                            module_marker(module_fingerprints_[index], fingerprint), reason);
        result.c_files[c_file] = "";
    }
    std::string prototypes;
    emit_module_prototypes(cx, items_, prototypes);
    // A program without module files keeps the single file's C.
    if (result.c_files.empty()) {
        codegen::generate_c_file(cx, items_, resolve(names_.main_c), prototypes);
    } else {
        codegen::generate_c_file(cx, items_, resolve(names_.main_c), prototypes,
                                 other_files_items(&items_));
    }
    std::string main_text;
    if (!support::read_file(resolve(names_.main_c), main_text, reason)) main_text.clear();
    result.c_files[names_.main_c] = std::move(main_text);
    support::write_file(resolve(names_.main_hash), fingerprint, reason);
    result.success = true;
    result.has_main = codegen::has_main_function(items_);
    return result;
}

// Gives the items of every module that gets a C file their per-module names
// (sema/module_names.h); plain names resolve through the modules in name
// order, the order in which the declaration table merged them.
void ProjectBuild::qualify_names() {
    std::vector<sema::ModuleNames> units;
    for (LoadedModule& module : loader_.modules()) {
        if (!gets_c_file(module)) continue;
        sema::ModuleNames unit{module.name, {}, &module.items};
        for (const auto& [name, index] : loader_.names()) {
            if (&loader_.modules()[index] == &module) unit.aliases.push_back(name);
        }
        units.push_back(std::move(unit));
    }
    std::sort(
        units.begin(), units.end(),
        [](const sema::ModuleNames& a, const sema::ModuleNames& b) { return a.name < b.name; });
    renamed_ = sema::qualify_module_names(items_, units);
}

// One table over every file once their names are the program's own: each
// module's items as if they were the main program's, then the main items;
// a module that gets no C file keeps its declarations under its name.
sema::DeclarationTable ProjectBuild::program_table() const {
    sema::DeclarationTable program;
    for (const LoadedModule* module : modules_by_name()) {
        if (gets_c_file(*module)) sema::register_program_declarations(program, module->items);
    }
    sema::register_program_declarations(program, items_);
    for (const auto& [name, index] : loader_.names()) {
        const LoadedModule& module = loader_.modules()[index];
        if (!gets_c_file(module))
            sema::merge_module_declarations(program, name, module.declarations);
    }
    return program;
}

// The globals of the other files, for the check of one: their functions'
// signatures, enums, structs and constants, without bodies.
std::vector<Item> ProjectBuild::other_files_copy(const std::vector<Item>* own) const {
    std::vector<Item> globals;
    for (const Item* item : other_files_items(own)) {
        if (const auto* function = item->get_if<Item::Function>()) {
            Item::Function signature;
            signature.name = function->name;
            signature.generics = function->generics;
            signature.params = function->params;
            signature.return_type = function->return_type;
            signature.is_async = function->is_async;
            globals.push_back(Item(std::move(signature)));
        } else if (!item->is<Item::Impl>()) {
            globals.push_back(*item);
        }
    }
    return globals;
}

// The items of every other module that gets C, which a file declares (a
// module may use any loaded module; none uses the main program's items).
std::vector<const Item*> ProjectBuild::other_files_items(const std::vector<Item>* own) const {
    std::vector<const Item*> items;
    for (const LoadedModule* module : modules_by_name()) {
        if (!gets_c_file(*module) || &module->items == own) continue;
        for (const Item& item : module->items) items.push_back(&item);
    }
    return items;
}

// After a failure the entry compiles the main file alone and writes its C
// file where the main C file lies; the stored fingerprint must not make that
// file a hit later.
ProjectBuildResult ProjectBuild::fail() {
    forget_fingerprint();
    ProjectBuildResult result;
    result.parse_failed = parse_failed_;
    result.type_error = std::move(type_error_);
    result.type_error_pos = type_error_pos_;
    result.module_type_error = module_type_error_;
    result.has_module_files = std::any_of(loader_.modules().begin(), loader_.modules().end(),
                                          [&](const LoadedModule& m) { return gets_c_file(m); });
    return result;
}

void ProjectBuild::forget_fingerprint() {
    std::error_code ignored;
    fs::remove(path_from_text(resolve(names_.main_hash)), ignored);
}

std::vector<const LoadedModule*> ProjectBuild::modules_by_name() const {
    std::vector<const LoadedModule*> modules;
    for (const LoadedModule& module : loader_.modules()) modules.push_back(&module);
    std::sort(modules.begin(), modules.end(),
              [](const LoadedModule* a, const LoadedModule* b) { return a->name < b->name; });
    return modules;
}

bool ProjectBuild::gets_c_file(const LoadedModule& module) const {
    return !module.items.empty() && !is_builtin_module(module.name);
}

}  // namespace

ProjectBuildResult build_project(const std::string& source_path) {
    return build_project(source_path, ProjectBuildSettings{});
}

ProjectBuildResult build_project(const std::string& source_path,
                                 const ProjectBuildSettings& settings) {
    auto build = std::make_unique<ProjectBuild>(source_path, settings);
    ProjectBuildResult result = build->run();
    if (result.streamed) return_free_memory();
    if (result.success && !settings.free_program && !kAddressSanitizer) {
        static_cast<void>(build.release());  // left to the end of the process on purpose
    }
    return result;
}

}  // namespace vyr::driver
