// The module loader: root list, file names of a module, the search, and the
// loading of a module with its imports.
//
// Loading is iterative: a module whose imports are being loaded waits as a
// frame on an explicit stack, so a long chain of imports costs heap, not
// call stack.
#include "driver/module_loader.h"

#include <iostream>
#include <system_error>
#include <utility>

#include "driver/native_text.h"
#include "front/parser.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kStdPrefix = "std.";
constexpr std::string_view kImportPrefix = "import ";
constexpr std::string_view kBootstrapDir = "vyr-bootstrap";
constexpr std::string_view kArrow = " \u2192 ";

// An entry exists when the file system reports metadata for it, whatever
// its kind (a directory counts).
bool entry_exists(const fs::path& path) {
    std::error_code error;
    return fs::status(path, error).type() != fs::file_type::not_found && !error;
}

// The nearest of `directory` and its ancestors that holds an entry "std".
std::optional<fs::path> nearest_std_holder(const fs::path& directory) {
    for (fs::path at = directory;; at = at.parent_path()) {
        if (entry_exists(at / "std")) return at;
        if (!at.has_relative_path() || at.parent_path() == at) return std::nullopt;
    }
}

bool named_bootstrap(const fs::path& directory) {
    return directory.filename() == fs::path(kBootstrapDir);
}

// The path that identifies a file however it was reached.
fs::path canonical_key(const fs::path& path) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(path, error);
    if (error) key = fs::absolute(path, error).lexically_normal();
    return key;
}

// An identifier character; bytes of non-ASCII UTF-8 sequences count, since
// none of them is a path separator or a dot.
bool is_ident_byte(unsigned char c, bool first) {
    if (c >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && c >= '0' && c <= '9';
}

std::string without_std_prefix(const std::string& name) {
    return name.starts_with(kStdPrefix) ? name.substr(kStdPrefix.size()) : name;
}

// Dots become directory levels; ".vyr" goes on the last segment.
fs::path dotted_to_path(const std::string& dotted) {
    fs::path result;
    std::size_t start = 0;
    for (std::size_t dot = dotted.find('.'); dot != std::string::npos;
         start = dot + 1, dot = dotted.find('.', start)) {
        result /= path_from_text(dotted.substr(start, dot - start));
    }
    return result / path_from_text(dotted.substr(start) + ".vyr");
}

}  // namespace

bool is_dotted_module_name(std::string_view name) {
    if (!support::is_valid_utf8(name)) return false;
    bool segment_start = true;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '.' && !segment_start) {
            segment_start = true;
        } else if (is_ident_byte(c, segment_start)) {
            segment_start = false;
        } else {
            return false;
        }
    }
    return !segment_start;
}

fs::path module_relative_file(const std::string& name) {
    return dotted_to_path(without_std_prefix(name));
}

fs::path module_full_file(const std::string& name) {
    return dotted_to_path(name);
}

std::vector<std::string> scan_import_lines(std::string_view text, const std::string& self_name) {
    std::vector<std::string> deps;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim_whitespace(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.starts_with(kImportPrefix)) continue;
        std::string rest(line.substr(kImportPrefix.size()));
        while (!rest.empty() && rest.back() == ';') rest.pop_back();
        for (std::size_t at = rest.find(".*"); at != std::string::npos; at = rest.find(".*", at)) {
            rest.erase(at, 2);
        }
        std::string name(trim_whitespace(rest));
        if (!name.empty() && name != self_name) deps.push_back(std::move(name));
    }
    return deps;
}

std::vector<fs::path> default_module_roots(const std::optional<fs::path>& current_directory) {
    std::vector<fs::path> roots;
    if (!current_directory) return roots;
    const fs::path& cwd = *current_directory;
    if (std::optional<fs::path> holder = nearest_std_holder(cwd)) {
        roots.push_back(*holder / "std");
        roots.push_back(*holder);
    }
    if (named_bootstrap(cwd) && cwd.has_relative_path()) {
        roots.push_back(cwd.parent_path() / "std");
    }
    roots.push_back(cwd / "std");
    roots.push_back(cwd);
    return roots;
}

std::vector<front::Item> parse_source(const std::string& file_name, std::string text,
                                      std::ostream& err, bool& had_error) {
    front::ParseDiagnostics diagnostics;
    const std::size_t file = diagnostics.add_file(file_name, std::move(text));
    diagnostics.set_output(&err);
    front::Parser parser(diagnostics.file(file).text, diagnostics);
    std::vector<front::Item> items = parser.parse_program();
    had_error = parser.had_error;
    return items;
}

// ---------------------------------------------------------------- ModuleLoader

ModuleLoader::ModuleLoader(std::optional<fs::path> current_directory, std::ostream& err)
    : roots(default_module_roots(current_directory)), err_(&err) {
    if (current_directory) {
        bool up = named_bootstrap(*current_directory) && current_directory->has_relative_path();
        base_directory_ = up ? current_directory->parent_path() : *current_directory;
    }
}

ModuleLoader ModuleLoader::for_current_directory() {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    return ModuleLoader(error ? std::nullopt : std::optional<fs::path>(cwd), std::cerr);
}

void ModuleLoader::set_main_file(const fs::path& path) {
    main_file_ = canonical_key(path);
}

const LoadedModule* ModuleLoader::find(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &modules_[it->second];
}

LoadError ModuleLoader::load_module(const std::string& name) {
    std::string error;
    Begin begun = begin(name, error);
    if (begun == Begin::Failed) return error;
    if (begun == Begin::Done) return std::nullopt;
    // Walk the imports of the frames above this call's own, depth first.
    const std::size_t base = frames_.size() - 1;
    while (frames_.size() > base) {
        Frame& frame = frames_.back();
        if (frame.next_dep == frame.module.deps.size()) {
            finish_frame();
            continue;
        }
        std::string dep = frame.module.deps[frame.next_dep++];
        if (begin(dep, error) == Begin::Failed && !dep.starts_with(kStdPrefix)) {
            *err_ << "Warning: could not load " << dep << ": " << error
                  << " (type errors may follow)\n";
        }
    }
    return std::nullopt;
}

// Steps up to reading and parsing: Done when nothing is left to load,
// Started when a new frame waits for its imports.
ModuleLoader::Begin ModuleLoader::begin(const std::string& name, std::string& error) {
    if (by_name_.count(name) != 0) return Begin::Done;
    for (const std::string& loading : import_stack) {
        if (loading == name) {
            error = cycle_message(name);
            return Begin::Failed;
        }
    }
    std::optional<fs::path> found = is_dotted_module_name(name) ? search(name) : std::nullopt;
    if (!found) {
        error = "Module not found: " + name;
        return Begin::Failed;
    }
    // Later searches look next to the modules found so far first.
    fs::path directory = found->parent_path();
    bool known = false;
    for (const fs::path& root : roots) known = known || root == directory;
    if (!known) roots.insert(roots.begin(), directory);
    return begin_file(name, *found, error);
}

ModuleLoader::Begin ModuleLoader::begin_file(const std::string& name, const fs::path& found,
                                             std::string& error) {
    fs::path key = canonical_key(found);
    if (main_file_ && key == *main_file_) return Begin::Done;
    if (auto it = by_path_.find(key); it != by_path_.end()) {
        by_name_.emplace(name, it->second);
        return Begin::Done;
    }
    for (const Frame& frame : frames_) {
        if (frame.key == key) {
            error = cycle_message(name);
            return Begin::Failed;
        }
    }
    std::string text, reason;
    std::string path_text = text_from_path(found);
    if (!read_source_text(found, text, reason)) {
        error = "Cannot read " + path_text + ": " + reason;
        return Begin::Failed;
    }
    bool had_error = false;
    std::vector<front::Item> items = parse_source(path_text, text, *err_, had_error);
    if (had_error) {
        error = "Parse errors in " + name;
        return Begin::Failed;
    }
    Frame frame{{name, found, std::move(items), {}, scan_import_lines(text, name)}, key, 0};
    frame.module.declarations = sema::collect_module_declarations(frame.module.items);
    frames_.push_back(std::move(frame));
    import_stack.push_back(name);
    return Begin::Started;
}

void ModuleLoader::finish_frame() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    import_stack.pop_back();
    std::size_t index = modules_.size();
    by_name_.emplace(frame.module.name, index);
    by_path_.emplace(frame.key, index);
    modules_.push_back(std::move(frame.module));
}

// The first candidate that exists: each root with the relative name, each
// root with the full name, then the base directory with the relative name.
std::optional<fs::path> ModuleLoader::search(const std::string& name) const {
    const fs::path relative = module_relative_file(name);
    const fs::path full = module_full_file(name);
    for (const fs::path* file : {&relative, &full}) {
        for (const fs::path& root : roots) {
            fs::path candidate = root / *file;
            if (entry_exists(candidate)) return candidate;
        }
    }
    if (base_directory_ && entry_exists(*base_directory_ / relative)) {
        return *base_directory_ / relative;
    }
    return std::nullopt;
}

std::string ModuleLoader::cycle_message(const std::string& name) const {
    std::string chain;
    for (const std::string& loading : import_stack) {
        if (!chain.empty()) chain += kArrow;
        chain += loading;
    }
    return "Circular import: " + chain + std::string(kArrow) + name;
}

}  // namespace vyr::driver
