// Parses a program, registers its declarations and type-checks it, as the
// single-file pipeline does. Returns "" when the program is accepted, the
// checker's message otherwise, and "<parse error>" when it does not parse.
#pragma once

#include <sstream>
#include <string>

#include "front/parser.h"
#include "sema/declaration_table.h"
#include "sema/type_checker.h"

namespace vyr::sema::testing {

inline std::string check_source(const std::string& source) {
    front::ParseDiagnostics diagnostics;
    std::ostringstream reports;
    diagnostics.set_output(&reports);
    diagnostics.add_file("test.vyr", source);
    front::Parser parser(source, diagnostics);
    const std::vector<front::Item> items = parser.parse_program();
    if (parser.had_error) return "<parse error>";
    sema::DeclarationTable table;
    sema::register_program_declarations(table, items);
    TypeChecker checker(table);
    return checker.check_program(items).value_or("");
}

}  // namespace vyr::sema::testing
