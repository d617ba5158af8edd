// C type inference: the C type text an expression's value has in the
// generated file, worked out from the syntax tree and the code-generation
// tables alone. Whatever it cannot decide gives the caller's default.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

std::string infer_c_type(GenerationContext& cx, const front::Expr& expr,
                         const std::string& fallback);

// The kind of `expr`'s value: by the checker's record where it tells it,
// else by the C type inferred here (worked out only then).
KindOfValue value_kind(GenerationContext& cx, const front::Expr& expr);
// Whether C reaches `expr`'s value through a pointer, by the same rule: the
// record's kind where it tells one, else whether the inferred C type is a
// pointer (a raw pointer, a type C cannot spell).
bool reached_through_pointer(GenerationContext& cx, const front::Expr& expr);

// While a scope lives, the answers for the links of `expr`'s postfix chain
// are kept, so asking for each link's type again costs no walk down the
// chain. The tables must not change while it lives.
class InferenceScope {
  public:
    InferenceScope(GenerationContext& cx, const front::Expr& expr);
    ~InferenceScope();
    InferenceScope(const InferenceScope&) = delete;
    InferenceScope& operator=(const InferenceScope&) = delete;

  private:
    GenerationContext& cx_;
    std::unique_ptr<std::unordered_map<const front::Expr*, std::string>> owned_;
};

// The C type of a statement list's last value (an expression statement or a
// returned value), when it is neither empty nor "void".
std::optional<std::string> block_value_c_type(GenerationContext& cx,
                                              const std::vector<front::Stmt>& stmts);

// A reference or pointer whose target is not a string.
bool is_by_pointer_type(const front::Type& type);

// Whether the C text of an expression names storage that `&` may take the
// address of: a name, a dereference, a vector element, a compound literal,
// a field of one of these, or a field reached through a pointer. A call's
// result, or a field of it, is a temporary and does not.
bool names_storage(GenerationContext& cx, const front::Expr& expr);

std::optional<front::Type> fn_return_type_of(GenerationContext& cx, std::string name);
// The kind of value a call of the function `name` gives: a future for an
// async function, else by its declared return type, else (a runtime
// function known by its C type alone, a generic result) by its C return
// type; Unknown for a name of no function.
KindOfValue fn_return_kind(GenerationContext& cx, const std::string& name);
std::string default_c_type();
bool is_known_type_name(GenerationContext& cx, const std::string& name);

// The program's struct or enum whose method `receiver.m(...)` calls: its C
// name, by the receiver's recorded type, else by its inferred C type, and
// whether C reaches the receiver through a pointer. None when the receiver
// is no value of such a type.
struct MethodReceiver {
    std::string type;
    bool pointer = false;
};
std::optional<MethodReceiver> program_method_receiver(GenerationContext& cx,
                                                      const front::Expr& receiver);

}  // namespace vyr::codegen
