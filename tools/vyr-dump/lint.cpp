// vyr-dump lint: the match lint's findings for a file, printed by the
// diagnostics printer to standard output (nothing when there are none).
// Parse errors are reported as the toolchain reports them and make the exit
// code 1.
#include <iostream>
#include <string>

#include "commands.h"
#include "front/parser.h"
#include "sema/match_lint.h"
#include "support/diagnostics.h"

namespace vyr::dump {

int dump_lint(const std::string& path, const std::string& source) {
    front::ParseDiagnostics diagnostics;
    diagnostics.add_file(path, source);
    const std::string& text = diagnostics.file(diagnostics.current_file()).text;
    front::Parser parser(text, diagnostics);
    std::vector<front::Item> items = parser.parse_program();
    if (parser.had_error) return 1;
    support::DiagnosticBag bag(path, source);
    for (const front::Item& item : items) sema::check_match_arms(bag, item);
    if (bag.warning_count != 0) bag.print(std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace vyr::dump
