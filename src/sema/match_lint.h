// The match lint: warns (W0001) about match arms that an earlier arm with the
// same pattern text, or an earlier wildcard, makes unreachable. Runs in
// phase 2 of the single-file pipeline after the type checker accepted the
// program; never fails and never changes the tree.
#pragma once

#include <string>

#include "front/ast.h"
#include "support/diagnostics.h"

namespace vyr::sema {

// Lints the body of a Function item, or of each Function method of an Impl
// item, in order; other items are ignored. Findings go into `bag`.
void check_match_arms(support::DiagnosticBag& bag, const front::Item& item);

// Lints one expression and the parts of it that the lint walks.
void check_match_arms_expr(support::DiagnosticBag& bag, const front::Expr& expr);

// The text form of a pattern, by which two arms are compared.
std::string fmt_pattern(const front::Pattern& pattern);

}  // namespace vyr::sema
