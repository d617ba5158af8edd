// toolchain_main: the command line, then the project road or the single-file
// road, then the native build.
#include "driver/toolchain.h"

#include <iostream>

#include "driver/build_cache.h"
#include "driver/cli.h"
#include "driver/generated_files.h"
#include "driver/native_build.h"
#include "driver/pipeline.h"
#include "driver/project_build.h"

namespace vyr::driver {
namespace {

// `c_files` maps each path to its text, or to the empty text when the file is
// to be read (a module's C file, or a main C file that could not be read back).
int build_native(const Invocation& invocation, std::map<std::string, std::string> c_files) {
    NativeBuildRequest request;
    request.base_path = child_safe_path(invocation.base_path);
    request.input_path = invocation.input_path;
    for (auto& [path, text] : c_files) {
        request.c_file_paths.push_back(child_safe_path(path));
        if (!text.empty()) request.c_texts[request.c_file_paths.back()] = std::move(text);
    }
    request.run = invocation.run;
    return run_native_build(request, std::cout, std::cerr);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The project road writes the main C file and, unless the source is a module
// without an entry function, the merged file. Both are checked before the
// project build starts, so a stop leaves every file as it was, the cache
// included.
bool project_road_may_write(const Invocation& invocation, bool native) {
    if (!may_replace(cache_paths(invocation.input_path).main_c, GeneratedFile::MainC, std::cerr)) {
        return false;
    }
    if (!native) return true;
    const std::string merged =
        native_names(host_native_platform(), child_safe_path(invocation.base_path),
                     invocation.input_path)
            .merged_c;
    return may_replace(merged, GeneratedFile::MergedC, std::cerr);
}

// A program given to the native build needs a main function to start from;
// without one GCC's linker would fail with an undefined `main`.
int refuse_without_main(const Invocation& invocation) {
    std::cerr << "Error: '" << invocation.input_path
              << "' has no `fn main`: a program starts from `fn main`; a file of declarations "
                 "for other files begins with `module` and is compiled to C only\n";
    return 1;
}

}  // namespace

bool is_module_without_main(std::string_view source) {
    std::string_view rest = source;
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    return rest.starts_with("module ") && source.find("fn main") == std::string_view::npos;
}

std::string child_safe_path(const std::string& path) {
    return path.starts_with("-") ? "./" + path : path;
}

int toolchain_main(const std::vector<std::string>& arguments) {
    InvocationOutcome outcome = read_invocation(arguments, std::cout, std::cerr);
    if (!outcome.invocation) return outcome.exit_code;
    const Invocation& invocation = *outcome.invocation;
    // A module without an entry function is compiled to C only, on either
    // road: linking it would fail for want of a main function.
    const bool native = !is_module_without_main(invocation.source);
    if (!project_road_may_write(invocation, native)) return 1;

    // The source was read and found valid UTF-8 above: the project build
    // takes that text rather than reading the file again.
    ProjectBuildSettings settings;
    settings.source_text = &invocation.source;
    settings.free_program = false;      // the process ends after the native build
    settings.print_type_error = false;  // printed below, unless the pipeline reports it
    ProjectBuildResult project = build_project(invocation.input_path, settings);
    if (project.success) {
        if (!native) {
            std::cout << "Compiled module: " << cache_paths(invocation.input_path).main_c << "\n";
            return 0;
        }
        if (!project.has_main) return refuse_without_main(invocation);
        return build_native(invocation, std::move(project.c_files));
    }

    // A module's type error was reported by the project build; the main
    // file alone would only move the error to GCC.
    if (project.module_type_error) {
        std::cerr << "Compilation failed.\n";
        return 1;
    }

    // A path given with --output is the user's own choice and is written;
    // the default path beside the source is checked before the pipeline
    // writes it, after its own findings. Each error is reported once: the
    // pipeline does not print the parse errors the project build printed,
    // and the project build's type error is shown only when the pipeline
    // did not report that same error.
    PipelineResult result =
        compile_single_file(invocation.source, invocation.input_path, invocation.output_path,
                            !invocation.output_given, project.parse_failed);
    if (project.type_error && result.type_error != project.type_error) {
        const front::SourcePos at = project.type_error_pos;
        const support::SourceLocation where =
            support::location_in(invocation.input_path, invocation.source, at.offset, at.length);
        std::cout << "Type error in " << invocation.input_path << ":" << where.line << ":"
                  << where.column << ": " << *project.type_error << "\n";
    }
    if (!result.success) {
        if (!result.refused) std::cerr << "Compilation failed.\n";
        return 1;
    }
    // The main file alone may pass where the program with its modules did
    // not: its C would only move the type error to GCC.
    if (native && project.type_error && project.has_module_files) {
        std::cerr << "Compilation failed.\n";
        return 1;
    }
    // The pipeline has written its C file at the output path itself; writing
    // its text there again would empty the file when the read-back failed.
    if (!native) {
        std::cout << "Compiled module: " << invocation.output_path << "\n";
        return 0;
    }
    if (!result.has_main) return refuse_without_main(invocation);
    return build_native(invocation, {{invocation.output_path, std::move(result.c_text)}});
}

}  // namespace vyr::driver
