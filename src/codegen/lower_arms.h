// The arms of emit_expr, one per family of expression kinds, each in the file
// of its feature. Only the lowering files include this.
#pragma once

#include "codegen/context.h"
#include "codegen/lower.h"
#include "codegen/tables.h"
#include "codegen/value_helpers.h"
#include "sema/builtin_table.h"

namespace vyr::codegen {

// Control flow, blocks, returns, assignments, closures and loops.
// As a statement (`statement`), the if gives no value, whatever its
// branches end with.
void emit_if(GenerationContext& cx, CSink& out, const front::Expr::If& expr,
             const front::Expr& whole, bool statement = false);
void emit_while(GenerationContext& cx, CSink& out, const front::Expr::While& expr);
// A `loop` whose breaks give a value (the checker's type of `whole`) is a
// statement expression around a result temporary that `break v` fills.
void emit_loop(GenerationContext& cx, CSink& out, const front::Expr::Loop& expr,
               const front::Expr& whole);
// "break", or for `break v` the store of v into the innermost value loop's
// result temporary before it.
void emit_break(GenerationContext& cx, CSink& out, const front::Expr::Break& expr);
void emit_for(GenerationContext& cx, CSink& out, const front::Expr::For& expr);
void emit_block(GenerationContext& cx, CSink& out, const front::Expr::Block& expr);
void emit_return_expr(GenerationContext& cx, CSink& out, const front::Expr::Return& expr);
void emit_assign(GenerationContext& cx, CSink& out, const front::Expr::Assign& expr);
void emit_index_assign(GenerationContext& cx, CSink& out, const front::Expr::IndexAssign& expr);
void emit_field_assign(GenerationContext& cx, CSink& out, const front::Expr::FieldAssign& expr);
void emit_lambda(GenerationContext& cx, CSink& out, const front::Expr::Lambda& expr,
                 const front::Expr* whole = nullptr);
void emit_deref_assign(GenerationContext& cx, CSink& out, const front::Expr::DerefAssign& expr);
// `*target = value`: the value, owned, stored where the reference points.
void emit_store_through(GenerationContext& cx, CSink& out, const front::Expr& target,
                        const front::Expr& value);

// The cleanup of a value of type `type` used once and dropped (an operand of
// `==` or `!=`, a printed value): an Option's or Result's new box, with the
// String (or what a value of the program's enum holds) in it when that is
// its own; the block of a vector made where it stands, with its Strings when
// they are its own; what a variant of a program enum made there of new
// Strings holds, or the parts of a struct of its own (a literal of new
// parts, or the struct a call of the program's function gives), by the
// type's release helper. A helper written for the type is asked for into
// `release`. Empty for a value another holder may share, or one reached
// through a pointer.
std::string dropped_value_cleanup(GenerationContext& cx, const front::Expr& value,
                                  const front::Type& type, bool pointer,
                                  std::optional<ReleaseHelper>& release);

// The C signature of a lambda: its parameters' C types (declared types; an
// untyped parameter is int64_t) and its body's C type.
struct LambdaSignature {
    std::vector<std::string> params;
    std::string result;
    // "R (*)(P, ...)", the text recorded for a local that holds the lambda.
    std::string pointer_type() const;
    // "R (*name)(P, ...)", the declaration of such a local.
    std::string declarator(const std::string& name) const;
};
LambdaSignature lambda_signature(GenerationContext& cx, const front::Expr::Lambda& lambda);
// The C type of what the function value `fn` gives: the checker's type of
// its result, else, for a closure the checker could not type whole (a
// method of `self` called in it), what its C function is declared to
// return. None when neither is known or it gives no value.
std::optional<std::string> function_result_c_type(GenerationContext& cx, const front::Expr& fn);
// True when the closure uses a local of the function being written (its own
// parameters aside).
bool captures_locals(GenerationContext& cx, const front::Expr::Lambda& lambda);
// Whether a closure's body names any local of the code around it (its own
// parameters aside), looking through every kind of expression: a closure
// that does is a nested function of the enclosing one.
bool uses_enclosing_locals(GenerationContext& cx, const front::Expr::Lambda& lambda);
// Stops the build when `value` is a closure that uses locals of its function
// (or a local holding one) and is about to be stored in a value.
void refuse_stored_closure(GenerationContext& cx, const front::Expr& value);
// True for an if, a match or a block: expressions whose value one of
// their branches chooses.
bool is_branching(const front::Expr& expr);
// The C pointer type "R (*)(P...)" of the functions or closures an if, a
// match or a block leaves as its value; none when it leaves none. A chosen
// closure that reads a local of the branch choosing it stops the build.
std::optional<std::string> chosen_function_type(GenerationContext& cx, const front::Expr& expr);
// True when a closure an if, a match or a block leaves uses locals of the
// function being written.
bool chosen_closure_captures(GenerationContext& cx, const front::Expr& expr);
// True when the value, or a value an if, a match or a block leaves, may be
// tied to the frame of the function being written: a closure that uses its
// locals, or a local (not a parameter) holding a function.
bool chooses_frame_bound_closure(GenerationContext& cx, const front::Expr& expr);
// True when a closure that uses locals of the function being written, or a
// local marked as holding one, is somewhere inside the value where the
// value's type can carry it: given to a call whose result can hold a
// function, or kept in a struct, tuple, vector or variant made there.
// Never when `declared`, the type of the binding the value is given to,
// holds no function.
bool holds_frame_bound_closure(GenerationContext& cx, const front::Expr& value,
                               const front::Type* declared = nullptr);
// "R (*)(P...)" for a value that is a function: a lambda, a local holding a
// function, a function of the program named as a value, or a field of a
// function type.
std::optional<std::string> function_type_of_value(GenerationContext& cx, const front::Expr& value);
// "R (*)(P...)" of a function of the program named as a value.
std::optional<std::string> program_function_pointer_type(GenerationContext& cx,
                                                         const std::string& name);
// The C element type of a vector literal starting with `first`; a vector
// of functions holds function pointers.
std::string vec_literal_elem_type(GenerationContext& cx, const front::Expr& first);
// "T*", or a pointer to a function pointer type spelled through __typeof__.
std::string c_pointer_to(const std::string& type);
// "T name", or "R (*name)(P...)" for a function pointer type.
std::string c_declaration(const std::string& type, const std::string& name);
// True for "VyrOption" and "VyrResult" (and pointers to them).
bool is_option_or_result_text(const std::string& c_type);
// Stops the build when a value held as an Option or Result stands where a
// vector (C type `expected`) is expected.
void refuse_option_as_vector(GenerationContext& cx, const std::string& expected,
                             const std::string& value_c_type);
void refuse_option_as_vector(GenerationContext& cx, const std::string& expected,
                             const front::Expr& value);
// A returned Some, Ok or Err literal whose number argument is of the other
// kind than the declared payload, with the argument converted; none when it
// needs no conversion.
std::optional<front::Expr> with_declared_payload(GenerationContext& cx, const front::Expr& value);
// The same for a Some, Ok or Err literal stored where a value of type
// `expected` is declared (an annotated let, a parameter, a struct field, an
// assigned local).
std::optional<front::Expr> with_payload_of(GenerationContext& cx, const front::Expr& value,
                                           const front::Type& expected);
// `args` with each converted by with_payload_of to the parameter type at its
// position; none when no argument needs converting.
std::optional<std::vector<front::Expr>> args_with_payloads_of(
    GenerationContext& cx, const std::vector<front::Expr>& args,
    const std::vector<front::Type>& params);
// Writes `value` as emit_owned_value does, first converted by with_payload_of
// to `declared` when that is given.
void emit_owned_as(GenerationContext& cx, CSink& out, const front::Expr& value,
                   const std::optional<front::Type>& declared);
// A cast of an Option or Result to the same kind of type whose payload is a
// number of the other kind: the C text before and after the operand that
// moves the number to the declared payload's slot (or nothing when, as written,
// it needs no move). None for any other cast.
struct PayloadConversion {
    std::string before, after;
};
std::optional<PayloadConversion> payload_conversion(GenerationContext& cx,
                                                    const front::Expr::Cast& cast);
// A cast of a tuple to a tuple type: the C text of the operand with each
// element made the declared type's (see converted_value_text). None for any
// other cast.
std::optional<std::string> tuple_conversion(GenerationContext& cx, const front::Expr::Cast& cast);
// True while a lambda's body is being lowered or typed: a return there
// leaves the lambda, not the function.
bool inside_lambda(GenerationContext& cx);
// Whether the innermost closure being lowered gives a String.
bool inside_string_lambda(GenerationContext& cx);
// Records a lambda's parameters as locals for its lifetime; the names they
// shadow get their recorded types back at the end.
class LambdaParamScope {
  public:
    LambdaParamScope(GenerationContext& cx, const front::Expr::Lambda& lambda,
                     const std::vector<std::string>& types);
    ~LambdaParamScope();
    LambdaParamScope(const LambdaParamScope&) = delete;
    LambdaParamScope& operator=(const LambdaParamScope&) = delete;

  private:
    GenerationContext& cx_;
    LocalScope outer_;  // the locals as they were, restored at the end
};

// Unary operators, fields, indexing, casts, `?` and await, written around
// their first child without recursing along chains of them.
void emit_postfix(GenerationContext& cx, CSink& out, const front::Expr& expr);
// The first child of such a form; null for every other kind.
const front::Expr* postfix_child(const front::Expr& expr);

// Calls and method calls.
void emit_call(GenerationContext& cx, CSink& out, const front::Expr::Call& expr);
void emit_method_call(GenerationContext& cx, CSink& out, const front::Expr::MethodCall& expr);
// A call of the program's function `c_name`, registered under `key` (its
// name in the program, or the method's Type_method), with `args`, each
// reference parameter (by `params`) passed by address; `receiver`, when given, is
// passed first by address (impl methods take their receiver as a pointer).
// When `params` are known the callee is one of the program's functions,
// which only borrows a String argument: a new one is freed after the call.
// `borrows_strings`: the callee is a function value, which borrows its
// String arguments too.
void emit_user_call(GenerationContext& cx, CSink& out, const std::string& c_name,
                    const std::string& key, const front::Expr* receiver, const std::vector<front::Expr>& args,
                    const std::optional<std::vector<front::Type>>& params,
                    bool borrows_strings = false);

// A value of variant `variant` of enum `enum_name` (the option and result
// enums included) built from `args`; payloads follow the convention of
// payload.h.
void emit_variant_value(GenerationContext& cx, CSink& out, const std::string& enum_name,
                        const std::string& variant, const std::vector<front::Expr>& args);
// Enum.Variant(args) written as a method call on the enum's name; false when
// the receiver names no enum declaring that variant.
bool emit_variant_method_constructor(GenerationContext& cx, CSink& out,
                                     const front::Expr::MethodCall& call);
// The built-in methods of vectors, maps, strings, numbers, options and
// results, by the receiver's C type; false when `expr` is none of them.
bool emit_builtin_method(GenerationContext& cx, CSink& out, const front::Expr::MethodCall& expr);
// A vector holding `args` (at least one), each stored with the first's C type.
// A call of the builtin row `builtin` (named `name` in messages) on
// `receiver` (null for a plain or module function) by its C form.
void emit_table_builtin(GenerationContext& cx, CSink& out, const std::string& name,
                        const sema::Builtin& builtin, const front::Expr* receiver,
                        const std::vector<front::Expr>& args);

// A call of `function` of the builtin module `module` (io, fs, env, string,
// process); false when `module` is none of them.
bool emit_builtin_module_call(GenerationContext& cx, CSink& out, const std::string& module,
                              const std::string& function, const std::vector<front::Expr>& args);

void emit_vec_literal_of(GenerationContext& cx, CSink& out, const std::vector<front::Expr>& args);
// An empty vector of elements of C type `elem` (Int when not known).
std::string vec_new_text(const std::optional<std::string>& elem);

// How a tuple slot, an untyped pointer, holds a value of C type `c_type`: a
// pointer as it is, an integer, truth value or character as a number, a
// double by its bits, any other value in a heap box the slot points to.
enum class TupleSlot { Pointer, Number, Float, Boxed };
TupleSlot tuple_slot_of(const std::string& c_type);
// Tuples: the C type an element is stored by, and the value of type `t`
// read back from the slot text `slot` (such as "_t.f0").
std::string tuple_element_c_type(GenerationContext& cx, const front::Expr& element);
std::string tuple_slot_value(const std::string& t, const std::string& slot);
// The C member a field is read from: leading dots removed, a tuple index as
// "f<n>" (the parser names t.0 ".0").
std::string member_name(const std::string& field);
// The type of the element a tuple field (".0", ".1", ...) of `object` names,
// by the checker's record or the object's declared type; nothing for any
// other field or object.
std::optional<front::Type> tuple_element_type(GenerationContext& cx, const front::Expr& object,
                                              const std::string& field);
// The slot value of the C text `text` of type `t` (the inverse of tuple_slot_value).
void emit_tuple_slot(CSink& out, const std::string& t, const std::string& text);
// The C text of a value of type `to` made from the C text `text` of a value
// of type `from` that `to` holds (see sema::join_value_types): an Int made a
// Float or a Float an Int (cut towards zero, as C converts it), also as a
// tuple's element or an Option's or Result's payload; the
// text unchanged for types that are the same or that `to` does not hold.
std::string converted_value_text(GenerationContext& cx, const front::Type& from,
                                 const front::Type& to, const std::string& text);
// `value` written as a value of type `to` (see converted_value_text).
void emit_value_as(GenerationContext& cx, CSink& out, const front::Expr& value,
                   const front::Type& to);
// The C types of a tuple type's elements (written as a tuple or as the text
// "(A, B)"); nothing for any other type.
std::optional<std::vector<std::string>> tuple_c_types(GenerationContext& cx,
                                                      const front::Type& type);

// A value held by address inside another value (a payload of an option,
// result or enum variant) is copied to the heap, so the holder never points
// into a block that has ended: the opening text for a value of C type `t`,
// then the value, then the closing text; the whole is a void*.
std::string heap_spill_opening(const std::string& t);
inline constexpr const char* heap_spill_closing = "; (void*)_stmp_; })";

// Helpers shared by the arms.
// Stops the generation run: `construct` (a short description of the source
// form, such as "a slice") has no C form yet. The build reports the message
// and no C is compiled, rather than C that would not mean what the source says.
[[noreturn]] void refuse(const std::string& construct);
// A name as a value: Some, None, Ok and Err as runtime constants, a C
// keyword that is not a local with the prefix "vyr_".
std::string ident_text(GenerationContext& cx, const std::string& name);
// Whether a map keeps a value of this C type in a heap box of its own
// (anything but an integer, a Float or a pointer).
bool map_value_is_boxed(const std::string& c_type);
// `items` written by emit_expr with ", " between them.
void emit_joined(GenerationContext& cx, CSink& out, const std::vector<front::Expr>& items);

}  // namespace vyr::codegen
