// Language-level types of expressions, as far as declarations tell them:
// what the C type text loses (the payload type of an Option or Result, the
// element type of a vector) is read from the declared types of locals,
// parameters, functions, methods and struct fields.
#pragma once

#include <optional>
#include <string>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The language type of `expr`, when declarations or literals tell it; a value
// of a plain C type (int64_t, double, rt_string_t, a struct or enum) gives
// the matching language type.
std::optional<front::Type> lang_type_of(GenerationContext& cx, const front::Expr& expr);
// The type `pointer` (a reference or pointer) points to, when its type is
// known.
std::optional<front::Type> referenced_type(GenerationContext& cx, const front::Expr& pointer);
// The declared type of the struct field `field` of `object`, when `object` is
// (or points to) a struct of the program.
std::optional<front::Type> field_lang_type(GenerationContext& cx, const front::Expr& object,
                                           const std::string& field);
// A type as written in source ("Int", "Option<Point>", "(Int,String)").
std::string lang_type_text(const front::Type& type);

}  // namespace vyr::codegen
