// The module loader: turns a dotted import name (std.io, geo.point) into a
// loaded module. It finds the module's ".vyr" file on a list of search roots,
// reads and parses it, collects its declarations and loads the modules it
// imports in turn, detecting circular imports through a stack of the names
// being loaded. One loader lives for one project build.
//
//   ModuleLoader loader = ModuleLoader::for_current_directory();
//   if (std::optional<std::string> error = loader.load_module("geo.point")) ...
//
// Import names are dotted identifiers and nothing else: any other text (an
// absolute path, "..", a slash) is "Module not found", so an import never
// names a file outside the search roots. One file requested under two names
// is loaded once; both names lead to the same record.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/source_file.h"
#include "front/ast.h"
#include "sema/declaration_table.h"

namespace vyr::driver {

struct LoadedModule {
    std::string name;                // the name it was first requested under
    std::filesystem::path path;      // the file read: a search root joined with the file name
    std::vector<front::Item> items;  // in source order
    std::vector<sema::ModuleDeclaration> declarations;  // collect_module_declarations(items)
    std::vector<std::string> deps;                      // the import-line scan, duplicates kept
};

// A loader's outcome: nullopt on success, else the error message.
using LoadError = std::optional<std::string>;

class ModuleLoader {
  public:
    // A loader searching the roots that `current_directory` (absolute) gives:
    // the nearest ancestor A holding "std" as A/std and A, the parent's "std"
    // when the directory is named "vyr-bootstrap", then cwd/std and cwd.
    // Without a current directory the root list is empty. Warnings about
    // dependencies go to `err`, parse errors of modules too.
    explicit ModuleLoader(std::optional<std::filesystem::path> current_directory,
                          std::ostream& err);

    // A loader for the process's current directory, writing to standard error.
    static ModuleLoader for_current_directory();

    // Loads the module and, as far as they load, the modules it imports.
    // A failing dependency prints "Warning: could not load {}: {} (type errors
    // may follow)" unless its name begins with "std.", and never makes the
    // requested module fail. The roots may grow also when the call fails.
    LoadError load_module(const std::string& name);

    // Marks the main program's file: a request that finds it succeeds without
    // loading it again as a module.
    void set_main_file(const std::filesystem::path& path);

    // The module requested under `name`, or null.
    const LoadedModule* find(const std::string& name) const;

    // Every loaded module once, in load order (a module after its imports).
    const std::vector<LoadedModule>& modules() const { return modules_; }
    // The same, for a build that renames the modules' items before it
    // writes their C (the names and paths must stay as they are).
    std::vector<LoadedModule>& modules() { return modules_; }

    // Every name a loaded module was requested under, in name order, with its
    // index in modules().
    const std::map<std::string, std::size_t>& names() const { return by_name_; }

    // Searched in list order; grows at the front as modules are found.
    std::vector<std::filesystem::path> roots;
    // Names whose loading has begun and not ended, outermost first.
    std::vector<std::string> import_stack;

  private:
    // A module read and parsed whose imports are being loaded.
    struct Frame {
        LoadedModule module;
        std::filesystem::path key;  // the file's canonical path
        std::size_t next_dep = 0;
    };
    enum class Begin { Done, Failed, Started };

    Begin begin(const std::string& name, std::string& error);
    Begin begin_file(const std::string& name, const std::filesystem::path& found,
                     std::string& error);
    void finish_frame();
    std::optional<std::filesystem::path> search(const std::string& name) const;
    std::string cycle_message(const std::string& name) const;

    std::ostream* err_;
    std::optional<std::filesystem::path> base_directory_;  // search step 3
    std::optional<std::filesystem::path> main_file_;       // canonical
    std::vector<Frame> frames_;                            // parallel to import_stack
    std::vector<LoadedModule> modules_;
    std::map<std::string, std::size_t> by_name_;
    std::map<std::filesystem::path, std::size_t> by_path_;  // canonical path
};

// True when the name is one or more identifiers joined by single dots.
bool is_dotted_module_name(std::string_view name);

// The relative file name of a module: a leading "std." dropped, dots become
// directory separators, ".vyr" appended (std.net.tcp gives net/tcp.vyr).
std::filesystem::path module_relative_file(const std::string& name);

// The same with the "std" segment kept (std.io gives std/io.vyr).
std::filesystem::path module_full_file(const std::string& name);

// The module names a source text imports, found line by line in the raw text:
// trimmed lines beginning with "import ", the rest without trailing ";",
// without ".*" and trimmed; empty names and `self_name` are skipped.
std::vector<std::string> scan_import_lines(std::string_view text, const std::string& self_name);

// The search roots for a current directory (see the constructor).
std::vector<std::filesystem::path> default_module_roots(
    const std::optional<std::filesystem::path>& current_directory);

// Parses one source text registered under `file_name`, parse errors printed
// to `err` at once. Sets `had_error` as the parser left it. The text is kept
// once, by the error reports, and parsed from there.
std::vector<front::Item> parse_source(const std::string& file_name, std::string text,
                                      std::ostream& err, bool& had_error);

}  // namespace vyr::driver
