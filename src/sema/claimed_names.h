// The names the generated C cannot give a program's own item as they stand:
// C's keywords, what the prelude's headers (the C library's and the
// runtime's) declare or define as macros, the library functions a program's
// definition would replace at link time, and the names the generated C
// itself defines. The C generator gives a function, parameter, field or
// local of such a name the prefix "vyr_"; the renaming of the program's
// names (module_names.h) gives a struct or enum of such a name the prefix
// "Vyr_", so a type's C name never meets a function's.
#pragma once

#include <string>
#include <string_view>

namespace vyr::sema {

// True for the keywords of C (GNU C included) that a generated name must avoid.
bool is_c_keyword(std::string_view name);

// True for a keyword, a function or object the prelude's headers declare, a
// C library function a definition would replace, or a name beginning with
// "rt_" or "vyr_": the names an extern function may have that the prelude
// already declares.
bool is_library_name(std::string_view name);

// True for any name C or the prelude claims: is_library_name, the types,
// struct tags and macros of the headers, and the prefixes under which the
// runtime and the generated C name their own ("Vyr", "VYR_", "RT_", "TAG_").
bool is_claimed_c_name(std::string_view name);

// The C name of a struct or enum the program names `name`: "Vyr_" and the
// name when the name is claimed, else the name. No two names get one C name:
// every name that begins with "Vyr" is itself claimed.
std::string type_c_name(const std::string& name);

}  // namespace vyr::sema
