// The native build's steps as separate functions over plain values, so the
// root search, the order, the merge and the GCC command line are testable
// without GCC; run_native_build strings them together.
#include "driver/native_build.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <unordered_set>

#include "driver/build_cache.h"
#include "driver/native_text.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace fs = std::filesystem;
namespace {

struct RootMarker {
    std::array<const char*, 3> pieces;  // nullptr-terminated when shorter
    bool root_is_bootstrap;             // the root is c/vyr-bootstrap, not c
};

// Tried in this order for every candidate directory c.
constexpr std::array<RootMarker, 7> kRootMarkers = {{
    {{"lib", "libvyrrt.a", nullptr}, false},
    {{"runtime", "rt_arena.h", nullptr}, false},
    {{"include", "rt_arena.h", nullptr}, false},
    {{"runtime", "rt_arena.c", nullptr}, false},
    {{"vyr-bootstrap", "lib", "libvyrrt.a"}, true},
    {{"vyr-bootstrap", "runtime", "rt_arena.h"}, true},
    {{"vyr-bootstrap", "runtime", "rt_arena.c"}, true},
}};

constexpr std::array<const char*, 14> kRuntimeSources = {
    "runtime/rt_arena.c",  "runtime/rt_string.c",      "runtime/rt_io.c",      "runtime/rt_async.c",
    "runtime/rt_thread.c", "runtime/rt_stdlib.c",      "runtime/rt_json.c",    "runtime/rt_db.c",
    "runtime/rt_http.c",   "runtime/rt_concurrency.c", "runtime/rt_process.c", "runtime/rt_net.c",
    "runtime/rt_crypto.c", "runtime/rt_ui.c"};

// The prebuilt archive, tried in this order before the sources.
constexpr std::array<std::array<const char*, 2>, 3> kRuntimeArchives = {{
    {"lib", "libvyrrt.a"},
    {"libvyrrt.a", nullptr},
    {"runtime", "libvyrrt.a"},
}};

constexpr std::string_view kIncludePrefix = "#include";
constexpr std::string_view kGccMissing = "Failed to run gcc - is MinGW GCC installed?";
// The checker stops every invalid program it knows of, so C that GCC rejects
// is the toolchain's own fault, and the line after GCC's report says so.
constexpr std::string_view kGccRejected =
    "This is a fault of vyr, not of the program: GCC rejected the C that vyr wrote for it.";

bool entry_exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The parent of a path, nullopt at the top (a root or a bare name).
std::optional<fs::path> parent_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return std::nullopt;
    return parent;
}

std::string remove_all(std::string text, const std::string& piece) {
    if (piece.empty()) return text;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
    return text;
}

bool same_path(const std::string& a, const std::string& b) {
    return path_from_text(a).lexically_normal() == path_from_text(b).lexically_normal();
}

// The text up to (not including) the last separator, or "" without one.
std::string directory_text(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// Reads a whole file as UTF-8 text; nullopt with the reason on failure.
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

// The text of a C file: the caller's when it holds one, else the file's read
// into `storage`. A text that is not UTF-8 is refused either way.
std::optional<std::string_view> c_text(const NativeBuildRequest& request, const std::string& path,
                                       std::string& storage, std::string& reason) {
    std::string_view text;
    if (auto at_hand = request.c_texts.find(path); at_hand != request.c_texts.end()) {
        text = at_hand->second;
    } else if (support::read_file(path, storage, reason)) {
        text = storage;
    } else {
        return std::nullopt;
    }
    if (!support::is_valid_utf8(text)) {
        reason = kNotUtf8;
        return std::nullopt;
    }
    return text;
}

std::string find_host_runtime_root() {
    std::optional<fs::path> executable;
    if (auto own = own_executable_path()) executable = path_from_text(*own);
    std::optional<fs::path> current;
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (!error) current = here;
    if (auto root = find_runtime_root(runtime_root_candidates(executable, current))) {
        return text_from_path(*root);
    }
    return current ? text_from_path(*current) : std::string();
}

// Relays one captured stream: lossy text without trailing white space, one line.
void relay(const std::string& bytes, std::ostream& stream) {
    if (bytes.empty()) return;
    std::string text = lossy_utf8(bytes);
    stream << trim_end_whitespace(text) << '\n';
    stream.flush();
}

// Compiles the merged file; 0 when GCC succeeded, else the exit code.
int compile(const NativePlatform& platform, const NativeNames& names, WindowLayerUse use,
            std::ostream& out, std::ostream& err) {
    ProcessSpec gcc;
    gcc.program = find_gcc(platform);
    gcc.search_path = gcc.program == "gcc";
    gcc.arguments =
        gcc_arguments(platform, find_host_runtime_root(), names.gcc_output, names.merged_c, use);
    gcc.environment_change = gcc_environment(platform, gcc.program, environment_variable("PATH"));
    ProcessResult result = run_process(gcc);
    if (!result.started) {
        err << kGccMissing << ": " << result.error << '\n';
        return 101;
    }
    if (result.exit_code != 0) {
        err << "C compilation failed:\n"
            << lossy_utf8(result.standard_error) << '\n'
            << kGccRejected << '\n';
        return 1;
    }
    out << "Compiled: " << names.executable << '\n';
    out.flush();
    return 0;
}

int run_program(const NativeNames& names, std::ostream& out, std::ostream& err) {
    ProcessSpec program;
    std::error_code error;
    fs::path absolute = fs::absolute(path_from_text(names.executable), error);
    program.program = error ? names.executable : text_from_path(absolute);
    ProcessResult result = run_process(program);
    if (!result.started) {
        err << "Failed to run " << names.executable << ": " << result.error << '\n';
        return 1;
    }
    relay(result.standard_output, out);
    relay(result.standard_error, err);
    return result.exit_code;
}

}  // namespace

const NativePlatform& windows_native_platform() {
    static const NativePlatform platform{
        ".exe",
        '\\',
        ';',
        {R"(C:\msys64\mingw64\bin\gcc.exe)", R"(C:\msys64\ucrt64\bin\gcc.exe)",
         R"(C:\mingw64\bin\gcc.exe)"},
        // bcrypt: the runtime's secure random bytes come from BCryptGenRandom.
        {"-mconsole", "-lws2_32", "-lgdi32", "-luser32", "-lmsimg32", "-lbcrypt"},
        "win32_",
        {},  // text and windows are gdi32 and user32, linked always
        {},
        {},
        {},
    };
    return platform;
}

const NativePlatform& linux_native_platform() {
    static const NativePlatform platform{"",
                                         '/',
                                         ':',
                                         {},
                                         {"-lm", "-lpthread"},
                                         "posix_",
                                         {"-lfreetype", "-lfontconfig"},
                                         {"-lX11"},
                                         {"-DVYR_HAVE_FREETYPE=1", "-I/usr/include/freetype2"},
                                         {"-DVYR_HAVE_X11=1"}};
    return platform;
}

NativeNames native_names(const NativePlatform& platform, const std::string& base_path,
                         const std::string& input_path) {
    NativeNames names;
    names.gcc_output = base_path;
    // A source named like its executable would be overwritten by GCC.
    if (same_path(base_path + platform.executable_suffix, input_path)) {
        names.gcc_output = base_path + ".out";
    }
    names.executable = names.gcc_output + platform.executable_suffix;
    names.merged_c = remove_all(base_path, platform.executable_suffix) + ".merged.c";
    // The name the project build gives the main C file, from the source's
    // stem: for x.vyr.vyr or prog.txt it differs from the base path's name.
    names.main_c = cache_paths(input_path).main_c;
    return names;
}

std::vector<fs::path> runtime_root_candidates(const std::optional<fs::path>& executable,
                                              const std::optional<fs::path>& current_directory) {
    std::vector<fs::path> candidates;
    std::optional<fs::path> directory = executable ? parent_of(*executable) : std::nullopt;
    for (int level = 0; level < 3 && directory; ++level) {
        candidates.push_back(*directory);
        directory = parent_of(*directory);
    }
    if (current_directory) {
        candidates.push_back(*current_directory);
        candidates.push_back(*current_directory / "vyr-bootstrap");
    }
    return candidates;
}

std::optional<fs::path> find_runtime_root(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        for (const RootMarker& marker : kRootMarkers) {
            fs::path probe = candidate;
            for (const char* piece : marker.pieces) {
                if (piece != nullptr) probe /= piece;
            }
            if (!entry_exists(probe)) continue;
            return marker.root_is_bootstrap ? candidate / "vyr-bootstrap" : candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> runtime_source_paths(const std::string& root) {
    std::vector<std::string> paths;
    for (const char* source : kRuntimeSources) {
        paths.push_back(text_from_path(path_from_text(root) / source));
    }
    return paths;
}

namespace {

// The regular files of `dir` whose names start with `prefix` and end in ".c",
// in name order, leaving out `skip`.
std::vector<std::string> c_sources_in(const fs::path& dir, const std::string& prefix,
                                      const std::unordered_set<std::string>& skip) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = text_from_path(it->path().filename());
        if (!name.starts_with(prefix) || !name.ends_with(".c") || skip.count(name)) continue;
        if (it->is_regular_file(ec)) found.push_back(text_from_path(it->path()));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::string> runtime_support_source_paths(const NativePlatform& platform,
                                                      const std::string& root) {
    std::unordered_set<std::string> table;
    for (const char* source : kRuntimeSources) table.insert(std::string(source).substr(8));
    fs::path runtime = path_from_text(root) / "runtime";
    std::vector<std::string> paths = c_sources_in(runtime, "", table);
    std::vector<std::string> platform_files =
        c_sources_in(runtime / "platform", platform.runtime_platform_prefix, {});
    paths.insert(paths.end(), platform_files.begin(), platform_files.end());
    return paths;
}

bool c_file_order_less(const std::string& main_c, const std::string& a, const std::string& b) {
    bool a_main = same_path(a, main_c);
    bool b_main = same_path(b, main_c);
    if (a_main != b_main) return b_main;
    return !a_main && a < b;
}

std::vector<std::string> order_c_files(std::vector<std::string> paths, const std::string& main_c) {
    std::stable_sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) {
        return c_file_order_less(main_c, a, b);
    });
    return paths;
}

// The body is kept as pieces of the texts: runs of lines that pass unchanged
// stay one piece each, and only a line that loses its CR or gains its line
// feed is a piece of its own. The result is then written once, at its size.
std::vector<std::string_view> merged_c_pieces(const std::vector<std::string_view>& texts) {
    constexpr std::string_view line_feed = "\n";
    std::vector<std::string_view> includes;
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> body;
    for (const std::string_view all : texts) {
        size_t run = 0;  // where the run of unchanged lines began
        auto end_run = [&](size_t at) {
            if (at > run) body.push_back(all.substr(run, at - run));
        };
        if (all.find('\r') == std::string_view::npos) {
            // Without a CR only the include lines and a last line without
            // its line feed leave the runs: the includes are found by their
            // text, not line by line.
            for (size_t hit = all.find(kIncludePrefix); hit != std::string_view::npos;
                 hit = all.find(kIncludePrefix, hit)) {
                if (hit != 0 && all[hit - 1] != '\n') {
                    ++hit;
                    continue;
                }
                size_t end = std::min(all.find('\n', hit), all.size());
                end_run(hit);
                run = std::min(end + 1, all.size());
                const std::string_view line = all.substr(hit, end - hit);
                if (seen.insert(line).second) includes.push_back(line);
                hit = run;
            }
            end_run(all.size());
            if (run < all.size() && all.back() != '\n') body.push_back(line_feed);
            continue;
        }
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            const bool has_line_feed = end != std::string_view::npos;
            if (!has_line_feed) end = all.size();
            const size_t next = has_line_feed ? end + 1 : end;
            std::string_view line = all.substr(start, end - start);
            const bool has_cr = has_line_feed && !line.empty() && line.back() == '\r';
            if (has_cr) line.remove_suffix(1);
            if (line.starts_with(kIncludePrefix)) {
                end_run(start);
                run = next;
                if (seen.insert(line).second) includes.push_back(line);
            } else if (has_cr || !has_line_feed) {
                end_run(start);
                run = next;
                body.push_back(line);
                body.push_back(line_feed);
            }
            start = next;
        }
        end_run(all.size());
    }
    std::vector<std::string_view> pieces;
    pieces.reserve(2 * includes.size() + body.size());
    for (std::string_view line : includes) {
        pieces.push_back(line);
        pieces.push_back(line_feed);
    }
    pieces.insert(pieces.end(), body.begin(), body.end());
    return pieces;
}

std::string merge_c_text_views(const std::vector<std::string_view>& texts) {
    const std::vector<std::string_view> pieces = merged_c_pieces(texts);
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string merged;
    merged.reserve(size);
    for (std::string_view piece : pieces) merged.append(piece);
    return merged;
}

std::string merge_c_texts(const std::vector<std::string>& texts) {
    return merge_c_text_views(std::vector<std::string_view>(texts.begin(), texts.end()));
}

std::string find_gcc(const NativePlatform& platform) {
    for (const std::string& location : platform.gcc_locations) {
        if (entry_exists(path_from_text(location))) return location;
    }
    return "gcc";
}

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The platform's libraries for the parts of the window layer the program uses.
void append_window_layer_links(std::vector<std::string>& arguments, const NativePlatform& platform,
                               WindowLayerUse use) {
    if (use.text || use.windows) append(arguments, platform.text_link_flags);
    if (use.windows) append(arguments, platform.window_link_flags);
}

}  // namespace

std::vector<std::string> gcc_arguments(const NativePlatform& platform, const std::string& root,
                                       const std::string& gcc_output, const std::string& merged_c,
                                       WindowLayerUse use) {
    std::vector<std::string> arguments = {
        "-I.",      "-I" + root, "-I" + root + "/runtime", "-I" + root + "/include", "-o",
        gcc_output, merged_c};
    fs::path root_path = path_from_text(root);
    for (const auto& archive : kRuntimeArchives) {
        fs::path probe = root_path / archive[0];
        if (archive[1] != nullptr) probe /= archive[1];
        if (entry_exists(probe)) {
            arguments.push_back(text_from_path(probe));
            append(arguments, platform.link_flags);
            append_window_layer_links(arguments, platform, use);
            return arguments;
        }
    }
    if (use.text || use.windows) append(arguments, platform.text_source_flags);
    if (use.windows) append(arguments, platform.window_source_flags);
    for (const std::string& source : runtime_source_paths(root)) {
        if (entry_exists(path_from_text(source))) arguments.push_back(source);
    }
    append(arguments, runtime_support_source_paths(platform, root));
    append(arguments, platform.link_flags);
    append_window_layer_links(arguments, platform, use);
    return arguments;
}

namespace {

// Whether `c_text` holds any of `names`, each of which begins with "vyr_":
// one pass over the text that stops at every "vyr_" and compares the names
// there, in place of one search of the whole text per name.
template <std::size_t N>
bool mentions_any(std::string_view c_text, const std::string_view (&names)[N]) {
    constexpr std::string_view prefix = "vyr_";
    for (std::size_t at = c_text.find(prefix); at != std::string_view::npos;
         at = c_text.find(prefix, at + prefix.size())) {
        const std::string_view rest = c_text.substr(at);
        for (std::string_view name : names) {
            if (rest.starts_with(name)) return true;
        }
    }
    return false;
}

}  // namespace

bool uses_window_text(std::string_view c_text) {
    static constexpr std::string_view kTextCalls[] = {
        "vyr_skia_draw_text", "vyr_measure_text_width", "vyr_skia_draw_icon",
        "vyr_create_font",    "vyr_font_destroy",       "vyr_ui_draw_"};
    return mentions_any(c_text, kTextCalls);
}

bool uses_windows(std::string_view c_text) {
    static constexpr std::string_view kWindowCalls[] = {
        "vyr_window_create", "vyr_window_destroy", "vyr_window_poll_events",
        "vyr_window_swap_buffers", "vyr_window_set_title"};
    return mentions_any(c_text, kWindowCalls);
}

WindowLayerUse window_layer_use(std::string_view c_text) {
    WindowLayerUse use;
    use.windows = uses_windows(c_text);
    use.text = use.windows || uses_window_text(c_text);
    return use;
}

std::optional<EnvironmentChange> gcc_environment(const NativePlatform& platform,
                                                 const std::string& gcc,
                                                 const std::optional<std::string>& path_value) {
    const auto& fixed = platform.gcc_locations;
    if (std::find(fixed.begin(), fixed.end(), gcc) == fixed.end()) return std::nullopt;
    std::string bin = directory_text(gcc);
    std::string lib = directory_text(bin) + platform.path_separator + "lib";
    const char list = platform.path_list_separator;
    return EnvironmentChange{"PATH", bin + list + lib + list + path_value.value_or("")};
}

int run_native_build(const NativeBuildRequest& request, std::ostream& out, std::ostream& err) {
    const NativePlatform& platform = host_native_platform();
    NativeNames names = native_names(platform, request.base_path, request.input_path);
    const std::vector<std::string> paths = order_c_files(request.c_file_paths, names.main_c);
    std::vector<std::string> read(paths.size());  // sized once: the views below stay valid
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string reason;
        std::optional<std::string_view> text = c_text(request, paths[i], read[i], reason);
        if (!text) {
            err << "Could not read " << paths[i] << ": " << reason << '\n';
            return 1;
        }
        texts.push_back(*text);
    }
    // The merged file is written from pieces of the texts, never held whole
    // beside them. Its lines are theirs, so the window calls it makes are
    // the ones they make.
    std::string reason;
    if (!support::write_file(names.merged_c, merged_c_pieces(texts), reason)) {
        err << "Could not write " << names.merged_c << ": " << reason << '\n';
        return 1;
    }
    WindowLayerUse use;
    for (std::string_view text : texts) {
        const WindowLayerUse one = window_layer_use(text);
        use.windows = use.windows || one.windows;
        use.text = use.text || one.text;
    }
    if (int code = compile(platform, names, use, out, err); code != 0) return code;
    return request.run ? run_program(names, out, err) : 0;
}

void build_native_executable(const std::string& base_path,
                             const std::vector<std::string>& c_file_paths, bool run,
                             const std::string& input_path) {
    int code =
        run_native_build({base_path, input_path, c_file_paths, run, {}}, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    if (code != 0) std::exit(code);
}

}  // namespace vyr::driver
