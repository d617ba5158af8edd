// Pattern matching: `match`, `if let` and `while let` in every position, and
// the C type of the value a match or if-let gives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "codegen/lower.h"
#include "front/ast.h"

namespace vyr::codegen {

// A match as an expression whose value is the arm taken; with `as_statement`
// the arms only run and no value is kept.
void emit_match(GenerationContext& cx, CSink& out, const front::Expr::Match& match,
                const front::Expr& whole, bool as_statement);
// Statements leaving the value of the arm a match takes in `target`.
void emit_match_into(GenerationContext& cx, CSink& out, const front::Expr::Match& match,
                     const ValueTarget& target);
// Statements leaving the value of the branch an if-let with an else takes
// in `target`.
void emit_if_let_into(GenerationContext& cx, CSink& out, const front::Expr::IfLet& iflet,
                      const ValueTarget& target);
// An if-let as a value, or (with `as_statement`) as a statement.
void emit_if_let(GenerationContext& cx, CSink& out, const front::Expr::IfLet& iflet,
                 const front::Expr& whole, bool as_statement);
// `return if let ...`: every branch returns its last value.
void emit_iflet_return(GenerationContext& cx, CSink& out, const front::Expr::IfLet& iflet);
// A while-let loop: the value is taken anew before every round.
void emit_while_let(GenerationContext& cx, CSink& out, const front::Expr::WhileLet& loop);

// Where the branches of an if with `else if let` links put their last value.
enum class BranchMode { Statement, Value, Return };
// True when an else-if link of `branch` matches a pattern (else if let).
bool has_let_links(const front::Expr::If& branch);
// `branch` as a C if statement whose `else if let` links test and bind
// their patterns; in Value mode each branch stores into `target`, in Return
// mode each returns.
void emit_if_with_let_links(GenerationContext& cx, CSink& out, const front::Expr::If& branch,
                            BranchMode mode, const ValueTarget& target);

// The C text of a pattern's literal.
std::string pattern_literal_text(GenerationContext& cx, const front::Literal& literal);

// The C type of a match's or if-let's value (with each arm's bindings
// known while its body is typed), or `fallback`.
std::string match_value_c_type(GenerationContext& cx, const front::Expr::Match& match,
                               const std::string& fallback);
std::string iflet_value_c_type(GenerationContext& cx, const front::Expr::IfLet& iflet,
                               const std::string& fallback);

// The payload type of the Ok or Some value an if, a match or a block leaves,
// from the first branch whose value tells it (each arm's bindings known).
std::optional<front::Type> chosen_payload_type(GenerationContext& cx, const front::Expr& expr);

}  // namespace vyr::codegen
