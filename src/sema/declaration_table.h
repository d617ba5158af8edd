// The declaration table: the program-wide index of declared names that the
// type checker consults and extends and that the C generator imports.
//
// It holds the main program's structs, enums, functions (with impl methods as
// "Type::method" and extern functions), traits and impl blocks, each loaded
// module's declarations under "module.name" and the plain name, and the
// built-in Option, Result and println. Every entry is an owned copy.
// The maps iterate in insertion order, so nothing read from them depends on
// hashing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "front/ast.h"
#include "support/ordered_map.h"

namespace vyr::sema {

struct StructDeclaration {
    std::vector<std::string> generics;
    std::vector<std::pair<std::string, front::Type>> fields;  // empty for an opaque name
};

struct EnumDeclaration {
    std::vector<std::string> generics;
    std::vector<std::pair<std::string, std::vector<front::Type>>> variants;
    // The field names of each variant, in the order of `variants`: "f0",
    // "f1", ... for a tuple-like one, the declared names for a struct-like one.
    std::vector<std::pair<std::string, std::vector<std::string>>> variant_fields = {};
};

struct FunctionSignature {
    std::string name;
    std::vector<std::string> generics;
    std::vector<front::Type> param_types;  // a receiver is included as parsed
    front::Type return_type;
    // An async function's call gives a future of the return type.
    bool is_async = false;
};

// One declaration of a loaded module, under its unqualified name.
struct ModuleDeclaration {
    enum class Kind { Function, Struct, Enum, Trait };
    std::string name;
    Kind kind = Kind::Function;
    FunctionSignature function;             // Kind::Function
    StructDeclaration struct_decl;          // Kind::Struct
    EnumDeclaration enum_decl;              // Kind::Enum
    std::vector<front::TraitMethod> trait;  // Kind::Trait
};

class DeclarationTable {
  public:
    // A table with module_name "main" and the built-in entries: the function
    // println(String), the structs Option<T> and Result<T, E> without fields,
    // and the enums Option { Some(T), None } and Result { Ok(T), Err(E) }.
    DeclarationTable();

    std::string module_name = "main";
    support::OrderedMap<StructDeclaration> structs;
    support::OrderedMap<EnumDeclaration> enums;
    support::OrderedMap<FunctionSignature> functions;
    support::OrderedMap<std::vector<front::TraitMethod>> traits;
    support::OrderedMap<std::vector<front::Item::Impl>> impls;
};

// Adds the main program's items; a later declaration of a name replaces an
// earlier one (imports and type aliases enter opaque struct names).
void register_program_declarations(DeclarationTable& table, const std::vector<front::Item>& items);

// The declarations a module contributes: functions, extern functions,
// structs, enums and traits, in source order.
std::vector<ModuleDeclaration> collect_module_declarations(const std::vector<front::Item>& items);

// Adds a loaded module's declarations under "module.name" and the plain name,
// each only when absent, and the module's own name as an opaque struct.
void merge_module_declarations(DeclarationTable& table, const std::string& module_name,
                               const std::vector<ModuleDeclaration>& declarations);

// The signature of a function item (parameter types in order).
FunctionSignature signature_of(const front::Item::Function& function);

}  // namespace vyr::sema
