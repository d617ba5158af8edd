// Parses a program, registers its declarations and type-checks it, as the
// single-file pipeline does. Returns "" when the program is accepted, the
// checker's message otherwise, and "<parse error>" when it does not parse.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front/parser.h"
#include "sema/declaration_table.h"
#include "sema/type_checker.h"

namespace vyr::sema::testing {

// The items of `source`, parsed as the single-file pipeline parses them;
// nothing when it does not parse (the parser's reports are kept quiet).
inline std::optional<std::vector<front::Item>> parse_source(const std::string& source) {
    front::ParseDiagnostics diagnostics;
    std::ostringstream reports;
    diagnostics.set_output(&reports);
    diagnostics.add_file("test.vyr", source);
    front::Parser parser(source, diagnostics);
    std::vector<front::Item> items = parser.parse_program();
    if (parser.had_error) return std::nullopt;
    return items;
}

inline std::string check_source(const std::string& source) {
    const std::optional<std::vector<front::Item>> items = parse_source(source);
    if (!items) return "<parse error>";
    sema::DeclarationTable table;
    sema::register_program_declarations(table, *items);
    TypeChecker checker(table);
    return checker.check_program(*items).value_or("");
}

}  // namespace vyr::sema::testing
