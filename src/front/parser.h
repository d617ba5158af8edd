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
#include <deque>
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
        // The offset of the first byte of every line (a line ends with a line
        // feed); computed at the first report about the file (a parse without
        // errors never needs it), then kept, so a report finds its line by
        // binary search however many errors a file has. Read it through
        // ParseDiagnostics::line_starts.
        std::vector<std::uint64_t> line_starts;
    };

    // Registers a file; it becomes the file being parsed. Returns its id.
    std::size_t add_file(std::string name, std::string text);
    std::size_t current_file() const { return current_; }
    const SourceFile& file(std::size_t id) const { return files_.at(id); }
    bool has_file(std::size_t id) const { return id < files_.size(); }
    // The line starts of a registered file, computed on first use.
    const std::vector<std::uint64_t>& line_starts(std::size_t id);

    // Where reports are written: standard error unless redirected (tests).
    std::ostream& output() const;
    void set_output(std::ostream* out) { out_ = out; }

    // A quiet parse writes no reports: its caller only asks whether it
    // failed, and on failure parses again with reports. No file need be
    // registered for a quiet parse.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    bool quiet() const { return quiet_; }

    // The 1-based column, in characters, of byte `pos` of the current file.
    // The last answer is remembered, so reports that move forward along one
    // long line do not count it again from its start.
    std::uint64_t column_of(std::uint64_t pos);

  private:
    // A deque, so a registered file's text stays where it is when more files
    // are added: parsers and reports hold views into it.
    std::deque<SourceFile> files_;
    std::size_t current_ = 0;
    std::ostream* out_ = nullptr;
    bool quiet_ = false;
    std::size_t cursor_file_ = SIZE_MAX;  // the file, byte and column last asked
    std::uint64_t cursor_pos_ = 0;
    std::uint64_t cursor_column_ = 1;
};

// Prints one parse error with a snippet of the current file, the byte range
// start..end marked and labelled "column {first}-{second}". Never throws.
void report_parse_error(ParseDiagnostics& diagnostics, std::string_view message,
                        std::uint64_t start, std::uint64_t end, std::uint64_t first,
                        std::uint64_t second);

// The deepest nesting of expressions, types, patterns and blocks the parser
// follows; deeper input is reported as "Nesting too deep".
inline constexpr int max_nesting_depth = 1000;

// The most operands one chain of two-operand operators may hold
// (a + b + ... is read as one loop, not nested): far beyond written code,
// and a size whose flat C text GCC still compiles in seconds. A longer
// chain is reported as "Operator chain too long". A chain of postfix steps
// (x.a.b, f()?, v[0][1], x as T, ...) deepens the tree at every step and
// counts against max_nesting_depth ("Postfix chain too long").

// The most `else if` branches one `if` may have. GCC's time grows with the
// square of an else-if chain's length (10,000 branches take it seconds,
// 100,000 many minutes), so a longer chain is reported ("else if chain too
// long") before any C is written.
inline constexpr std::size_t max_else_if_branches = 10000;
inline constexpr std::size_t max_chain_operands = 100000;

// A top-level function that parse_program_outline read without its body:
// its index among the outline's items and its bytes [start, end), from its
// `fn` (or `async`) to its closing brace; its body's '{' is at `body_start`.
// A Parser made at `start` reads the whole item again with parse_item, and
// one made at `body_start` reads the body alone with parse_function_body;
// either must end at `end`.
struct DeferredFunction {
    std::size_t index;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t body_start;
};

// The offset of the '}' that closes a block whose '{' ends just before
// `from`, found by bytes alone: strings, raw strings, chars and comments are
// passed over as the lexer reads them, braces are counted. npos when the text
// ends first. The count may be misled by text the lexer rejects; a reader of the range
// checks that a full parse ends at the same brace.
std::size_t matching_close_brace(std::string_view source, std::size_t from);

class Parser {
  public:
    // Reads the first token; `source` must outlive the parser.
    Parser(std::string_view source, ParseDiagnostics& diagnostics);
    // Reads the first token at byte `start` of `source` (a token's start).
    Parser(std::string_view source, ParseDiagnostics& diagnostics, std::uint64_t start);

    // program = item*
    std::vector<Item> parse_program();
    // The same items, but every top-level function's body is skipped over
    // and left an empty block; `deferred` receives where each such
    // function lies, in item order.
    std::vector<Item> parse_program_outline(std::vector<DeferredFunction>& deferred);

    bool had_error = false;

    // ---- parser state and token operations (parser.cpp)
    void advance();
    void expect_token(TokenKind expected);
    void expect_closing_angle();
    std::string expect_identifier();
    // Reports `message` on the current span and sets had_error.
    void error(std::string_view message);
    bool at(TokenKind kind) const { return current && current->kind == kind; }
    // Takes the current token out of the parser, leaving `current` absent.
    std::optional<TokenView> take_current();
    // The position of the current token, for the node it begins.
    SourcePos here() const { return SourcePos::of(span.start, span.end); }

    TokenReader lexer;
    std::optional<TokenView> current;  // its text is a view into the source
    Span span;
    std::uint64_t prev_end = 0;
    ParseDiagnostics& diagnostics;
    bool allow_struct_literal = true;
    int depth = 0;                  // current nesting, against max_nesting_depth
    bool nesting_reported = false;  // "Nesting too deep" is reported once per parse
    // The statements of the blocks being parsed, innermost block last; each
    // block takes its own off the top into a vector of exactly their number.
    std::vector<Stmt> open_statements;
    // Blocks begun so far: an expression parsed while it did not move holds
    // no block, so no statement.
    std::size_t blocks_begun = 0;
    // Set by parse_program_outline around one top-level function: its body
    // is passed over by matching_close_brace rather than parsed.
    bool skip_function_body = false;
    // Where the body passed over last began (its '{').
    std::uint64_t skipped_body_start = 0;
    // Closures parsed so far: a function body holds one when the count
    // moved while it was parsed.
    std::size_t closures_parsed = 0;
    // Set when a block holds an extern block of its own (parse_local_extern).
    bool saw_local_extern = false;

    // ---- items, types, patterns (parse_items.cpp, parse_types.cpp, parse_patterns.cpp)
    std::optional<Item> parse_item();
    std::optional<Item> parse_item_form();
    Item parse_function(bool is_async);
    // "{" block "}" into `function.body`, with the implicit return its
    // return type asks for; what parse_function does after the signature.
    void parse_function_body(Item::Function& function);
    Type parse_type();
    Pattern parse_pattern();
    Pattern parse_pattern_primary();
    Pattern parse_pattern_form();

    // ---- statements and expressions (parse_stmts.cpp, parse_expr.cpp,
    //      parse_primary.cpp, parse_control.cpp)
    // The type arguments (::<T, U>, empty when none) and the arguments of a call.
    struct CallArgs {
        std::vector<Type> type_args;
        std::vector<Expr> args;
    };

    std::vector<Stmt> parse_block();
    Expr parse_expression(std::uint8_t min_prec);
    // parse_expression's result built straight in a box of its own.
    Box<Expr> parse_boxed_expression(std::uint8_t min_prec);
    Expr parse_break();
    Expr parse_primary();
    CallArgs parse_call_args();
    Expr parse_closure();

    // statements (parse_stmts.cpp)
    Stmt parse_statement();
    Stmt parse_statement_form();
    Stmt parse_let_statement();
    Stmt parse_let_tuple(bool is_mutable);
    Stmt parse_return_statement();
    Stmt parse_local_extern();
    ExternFn parse_extern_signature();
    Stmt parse_jump_statement();
    Stmt parse_expression_statement();
    Stmt parse_assignment(Expr& target, bool target_holds_block);
    Stmt parse_name_assignment(const std::string& name, std::optional<BinOp> op);
    Stmt parse_deref_assignment(Expr pointer);
    Stmt parse_field_assignment(Expr::Field& target, std::optional<BinOp> op);
    Stmt parse_index_assignment(Expr::Index& target, std::optional<BinOp> op);

    // postfix forms and operators (parse_expr.cpp); each step extends `expr` in place
    // The state of one parse_expression loop: how many operators it has
    // taken.
    struct ChainCount {
        std::size_t operators = 0;
    };
    bool extend_expression(Expr& expr, std::uint8_t min_prec, ChainCount& chain);
    static bool is_postfix_start(TokenKind kind);
    bool enter_postfix_step();
    void report_chain_limit(std::string_view message);
    bool line_break_before_current() const;
    void parse_operator_step(Expr& expr, std::uint8_t level, BinOp op);
    void parse_range_step(Expr& expr);
    void parse_cast_step(Expr& expr);
    void parse_index_or_slice(Expr& expr);
    void parse_member(Expr& expr);
    void parse_method_call(Expr& expr, std::string method);
    void parse_member_continuation(Expr& expr);
    bool parse_member_step(Expr& expr);
    void parse_path_call(Expr& expr, std::vector<std::string> segments);
    void parse_qualified_struct_literal(Expr& expr, std::string member);
    std::vector<std::pair<std::string, Expr>> parse_struct_fields();
    void parse_path_step(Expr& expr);
    std::vector<Param> parse_pipe_params();
    std::vector<Param> parse_paren_params();
    Param parse_closure_param();

    // operands (parse_primary.cpp)
    static std::string join_path(const std::vector<std::string>& segments);
    static Expr make_call(Expr callee, CallArgs call);
    Expr parse_literal();
    Expr parse_self();
    Expr parse_await();
    Expr parse_empty_closure();
    Expr parse_name();
    Expr parse_list_call(std::string name);
    Expr parse_path(std::string first);
    Expr parse_struct_literal(std::string name);
    Expr parse_array();
    Expr parse_paren_or_tuple();
    Expr parse_tuple_rest(Expr& first);
    Expr parse_prefix(UnaryOp op);
    Expr parse_unexpected();

    // control flow (parse_control.cpp)
    std::vector<Stmt> parse_braced_block();
    Expr parse_without_struct_literal();
    Box<Expr> parse_boxed_without_struct_literal();
    Expr parse_loop();
    Expr parse_unsafe();
    Expr parse_block_expr();
    Expr parse_if();
    Expr parse_if_let();
    void parse_let_condition(Pattern& pattern, Box<Expr>& value);
    void parse_else_chain(std::vector<ElseIfBranch>& else_ifs,
                          std::optional<std::vector<Stmt>>& else_body);
    ElseIfBranch parse_else_if();
    Expr parse_while();
    Expr parse_while_let();
    Expr parse_for();
    Expr parse_match();
    void parse_match_arm(MatchArm& arm);
    Pattern parse_arm_pattern();
    Box<Expr> parse_arm_guard();
    Expr parse_arm_body();
    Expr parse_arm_assignment(Expr target);
    Expr parse_return_expr();
    Expr parse_control(TokenKind keyword);
};

// Counts one level of nesting for as long as a recursive grammar routine runs.
// Past max_nesting_depth the routine must not recurse further: the guard then
// reports "Nesting too deep" at the current token (once per parse), sets
// had_error and takes the current token away, so the parser is at apparent
// end of input and the enclosing constructs close one by one, exactly as
// after a rejected token. The caller checks `too_deep()` and returns its
// placeholder (Unknown, Wildcard, an Int literal 0, an empty block):
//   NestingGuard guard(*this);
//   if (guard.too_deep()) return Type::Unknown{};
class NestingGuard {
  public:
    explicit NestingGuard(Parser& parser);
    ~NestingGuard() { --parser_.depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    bool too_deep() const { return too_deep_; }

  private:
    Parser& parser_;
    bool too_deep_ = false;
};

// The display name of a type as parse_type's callers print it.
std::string type_display_name(const Type& type);

}  // namespace vyr::front
