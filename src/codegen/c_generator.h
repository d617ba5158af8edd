// The C generator's services for the driver: writing one C translation unit
// for a list of items, recording function signatures before any file is
// written, importing the program-wide declaration table, and the C text of
// language types that the project build's prototypes need.
//
// Every operation here works on the tables of the open generation run
// (context.h): open one `GenerationRun` around the registration, the imports
// and the files of one build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "front/ast.h"
#include "sema/monomorphiser.h"

namespace vyr::sema {
class DeclarationTable;
}

namespace vyr::codegen {

// Writes the complete C file of `items` to `path` (created or emptied):
// prelude, tuple types, a forward typedef of every struct and enum, type
// aliases, struct and enum bodies in dependency order, `extra` unchanged, the
// prototypes of the file's functions, methods, externs and constants, every
// other item and the `int main` wrapper when the items hold a main function.
// A construct without a sound C form throws GenerationError (the file is
// then incomplete and must not be compiled). When the file cannot be created
// or written, prints "failed to create C output file" with the system's
// reason to standard error and ends the process with 101.
void generate_c_file(GenerationContext& cx, const std::vector<front::Item>& items,
                     const std::string& path, const std::string& extra);
// The same for one file of a program of several: `shared` holds the items of
// the program's other files whose types and functions this file declares
// (forward typedefs, bodies in one dependency order with the file's own,
// prototypes). Every struct, enum and alias body then stands behind a guard
// of its name, so the files merged into one translation unit define each
// once, in whatever order they come.
void generate_c_file(GenerationContext& cx, const std::vector<front::Item>& items,
                     const std::string& path, const std::string& extra,
                     const std::vector<const front::Item*>& shared);

// generate_c_file in steps, for a caller that holds the bodies of its
// functions one at a time, with the outline's own prototypes as `extra` (as
// the project build gives them). The outline holds every item of the file;
// the bodies of its functions are never read (they may be left empty). The
// constructor writes everything before the first definition to `out`; each
// item is then given whole to emit, in the outline's order, and finish ends
// the text. Generation errors throw as in generate_c_file; the writer is
// then of no further use. `registered`: register_signatures has recorded
// the outline in this run, so its signatures are not recorded again.
class CFileWriter {
  public:
    CFileWriter(GenerationContext& cx, CSink& out, const std::vector<front::Item>& outline,
                bool registered = false);
    void emit(const front::Item& item);
    void finish();
    // The run the writer writes in.
    GenerationContext& context() { return cx_; }

  private:
    GenerationContext& cx_;
    CSink& out_;
    bool has_main_;
};

// One message for each method whose C name (the type's name, "_", the
// method's name) is also the C name of a function or of another type's
// method, in the items' order: two C definitions of one name would follow.
std::vector<sema::NameClash> method_name_clashes(const std::vector<front::Item>& items);

// Records the return types and parameters of every function and impl method
// of `items`, replacing earlier entries of the same name.
void register_signatures(GenerationContext& cx, const std::vector<front::Item>& items);

// Records the source name of an item known in C by a program-wide name, for
// what the program prints of it.
void register_source_name(GenerationContext& cx, const std::string& program_name,
                          const std::string& source_name);

// Fill the tables from the declaration table under each key and its part
// after the last '.', only where the key is still absent.
void import_fn_c_return_types(GenerationContext& cx, const sema::DeclarationTable& table);
void import_fn_return_types(GenerationContext& cx, const sema::DeclarationTable& table);
void import_struct_defs(GenerationContext& cx, const sema::DeclarationTable& table);
void import_enum_defs(GenerationContext& cx, const sema::DeclarationTable& table);

// The C type text of a language type ("int64_t", "rt_string_t", ...).
std::string c_type_of_type_expr(GenerationContext& cx, const front::Type& type);

// The C declarator of a type with an optional name; function types become
// function pointers.
std::string c_declarator(GenerationContext& cx, const front::Type& type, const std::string& name);

// Whether the items hold a main function (named `main`, or ending in ".main"
// or "::main"): the file then ends with the `int main` wrapper that calls it.
bool has_main_function(const std::vector<front::Item>& items);

// The include lines every generated C file begins with. The driver takes a
// file that begins with them for one the toolchain wrote, and replaces no
// other file at the paths where it writes C beside the user's own files.
std::string_view generated_c_prelude();

}  // namespace vyr::codegen
