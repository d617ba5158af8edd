// Per-module names: gives every item of an imported module a name of its own
// across the whole program, so that two modules (or a module and the main
// program) may each define a function or type of the same name.
//
// A module's functions, structs, enums, type aliases and constants are
// renamed to "{name}__{module}" (dots of a dotted module name become "__" as
// well: geo.point's `area` is `area__geo__point`), and every use of them is
// rewritten to that name: plain uses inside the module, plain uses from
// another file that the declaration table resolves to the module, and module
// paths (`geo.area(1)`, `geo::area(1)`, `geo.Kind.Big`,
// `shapes.Shape.Circle(2)`, `geo.Point { .. }`, the same in patterns and
// types). A module path to a function becomes a plain call, and a path to a
// type the module's own spelling of it, so both lower like the module's own
// uses. The name keeps its first character, so a type's name still begins
// with its capital. The main program's items and extern functions keep
// their names, except a struct, enum or type alias whose name (or a
// module's program-wide name) C or the prelude claims: it gets the prefix
// "Vyr_" (claimed_names.h), so `struct Arena` is `Vyr_Arena` in C. Every
// renamed item is returned, so messages and printed values show the name
// the source gives.
//
// Plain names resolve as the declaration table does: a file's own items
// first, then the modules in the order given (the first that defines the
// name). Names bound inside a function (parameters, lets, pattern bindings,
// loop and closure variables) are never renamed there.
#pragma once

#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// One module of the program whose items get per-module names.
struct ModuleNames {
    std::string name;                  // the name it was first requested under
    std::vector<std::string> aliases;  // every name it was requested under, `name` included
    std::vector<front::Item>* items;
};

// The program-wide name of item `item` of module `module`.
std::string module_item_name(const std::string& module, const std::string& item);

// One renamed item.
struct RenamedItem {
    std::string program_name;  // area__geo
    std::string source_name;   // area
    std::string module;        // geo
};

// Renames the modules' items and the main program's claimed type names, and
// rewrites their uses in the main items and in every module, in place.
// `modules` gives the resolution order of plain names (none for a single
// file). Returns the renamed items, module by module in name order, then the
// main program's (with an empty module).
std::vector<RenamedItem> qualify_module_names(std::vector<front::Item>& main_items,
                                              std::vector<ModuleNames>& modules);

// A message of the checker about renamed items, with each program-wide name
// spelled as the source spells it from outside its module ("geo.area"), or
// as the main program spells it ("Arena").
std::string with_source_names(const std::string& message, const std::vector<RenamedItem>& renamed);

}  // namespace vyr::sema
