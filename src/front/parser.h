// The parser: a hand-written recursive-descent parser with one token of
// lookahead that turns one source text into a list of items.
//
// Every parse error is printed at once (report_parse_error) and the parse goes
// on; the driver reads `had_error` after parse_program. The grammar routines
// are split by feature: items, types and patterns (parse_items.cpp,
// parse_types.cpp, parse_patterns.cpp), statements and expressions
// (parse_stmts.cpp, parse_expr.cpp, parse_primary.cpp, parse_control.cpp).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/ast.h"
#include "front/lexer.h"
#include "front/token.h"

namespace vyr::front {

// The registered source files (name and text) and the one being parsed; the
// parse-error reports quote from it. Made by the driver before each parse.
class ParseDiagnostics {
  public:
    struct SourceFile {
        std::string name;
        std::string text;
    };

    // Registers a file; it becomes the file being parsed. Returns its id.
    std::size_t add_file(std::string name, std::string text);
    std::size_t current_file() const { return current_; }
    const SourceFile& file(std::size_t id) const { return files_.at(id); }

    // Where reports are written: standard error unless redirected (tests).
    std::ostream& output() const;
    void set_output(std::ostream* out) { out_ = out; }

  private:
    std::vector<SourceFile> files_;
    std::size_t current_ = 0;
    std::ostream* out_ = nullptr;
};

// Prints one parse error with a snippet of the current file, the byte range
// start..end marked and labelled "column {first}-{second}". Never throws.
void report_parse_error(ParseDiagnostics& diagnostics, std::string_view message,
                        std::uint64_t start, std::uint64_t end, std::uint64_t first,
                        std::uint64_t second);

// The deepest nesting of expressions, types, patterns and blocks the parser
// follows; deeper input is reported as "Nesting too deep".
inline constexpr int max_nesting_depth = 1000;

class Parser {
  public:
    // Reads the first token; `source` must outlive the parser.
    Parser(std::string_view source, ParseDiagnostics& diagnostics);

    // program = item*
    std::vector<Item> parse_program();

    bool had_error = false;

    // ---- parser state and token operations (parser.cpp)
    void advance();
    void expect_token(const Token& expected);
    void expect_closing_angle();
    std::string expect_identifier();
    // Reports `message` on the current span and sets had_error.
    void error(std::string_view message);
    bool at(TokenKind kind) const { return current && current->kind == kind; }
    // Takes the current token out of the parser, leaving `current` absent.
    std::optional<Token> take_current();

    TokenReader lexer;
    std::optional<Token> current;
    Span span;
    std::uint64_t prev_end = 0;
    ParseDiagnostics& diagnostics;
    bool allow_struct_literal = true;
    int depth = 0;  // current nesting, against max_nesting_depth

    // ---- items, types, patterns (parse_items.cpp, parse_types.cpp, parse_patterns.cpp)
    std::optional<Item> parse_item();
    Item parse_function(bool is_async);
    Type parse_type();
    Pattern parse_pattern();
    Pattern parse_pattern_primary();

    // ---- statements and expressions (parse_stmts.cpp, parse_expr.cpp,
    //      parse_primary.cpp, parse_control.cpp)
    std::vector<Stmt> parse_block();
    Expr parse_expression(std::uint8_t min_prec);
    Expr parse_primary();
    std::vector<Expr> parse_call_args();
    Expr parse_closure();
};

// The display name of a type as parse_type's callers print it.
std::string type_display_name(const Type& type);

}  // namespace vyr::front
