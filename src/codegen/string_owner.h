// String locals whose old text an assignment may free (see string_owner.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codegen/context.h"
#include "codegen/value_helpers.h"
#include "front/ast.h"
#include "sema/builtin_table.h"

namespace vyr::codegen {

// A String value that nothing else holds yet, so whoever takes it owns it: a
// string literal, a concatenation, a slice, a number written as text, a
// string method that makes a new text, and a call of one of the program's
// own functions returning a String (those always give their caller a text
// of its own), `join` of a vector, and an if, if-let, match or block whose
// every value is one of these. `+` counts whatever its type; callers that care check that
// the value is a String. `is_local` tells whether a name is bound in the
// function, so that a call of it is not one of a program function.
bool makes_new_string(GenerationContext& cx, const front::Expr& value,
                      const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
bool is_fresh_string(GenerationContext& cx, const front::Expr& value);

// A call of one of the program's own functions or methods returning an
// Option or Result with a boxed payload side: its value's boxes belong to
// the caller (see payload.h). Gives the declared return type.
std::optional<front::Type> box_owning_call(GenerationContext& cx, const front::Expr& value,
                                           const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
std::optional<front::Type> box_owning_call(GenerationContext& cx, const front::Expr& value);
// An Option or Result value whose payload box nothing else holds: None, a
// Some, Ok or Err made here, a box_owning_call, and an if, if-let, match or
// block whose every value is one of these.
bool makes_new_payload_box(GenerationContext& cx, const front::Expr& value,
                           const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
bool is_fresh_payload_box(GenerationContext& cx, const front::Expr& value);
// A call of one of the program's own functions or methods, or of a
// builtin's runtime function, returning an Option or Result with a String
// side: its value's Strings belong to the caller with its boxes, as each
// such function gives its caller Strings of its own. Gives the return type.
std::optional<front::Type> string_owning_call(GenerationContext& cx, const front::Expr& value);
std::optional<front::Type> string_owning_call(
    GenerationContext& cx, const front::Expr& value,
    const std::function<bool(const std::string&)>& is_local);
// Whether an Option or Result value's Strings belong to it alone: every
// value it may be (an if, match or block choosing) is None, a Some, Ok or
// Err made there of a new String (or of no String), or a
// string_owning_call.
bool gives_own_payload_strings(GenerationContext& cx, const front::Expr& value);
bool gives_own_payload_strings(GenerationContext& cx, const front::Expr& value,
                               const std::function<bool(const std::string&)>& is_local);
// The Option or Result type of a value whose payload box nothing else holds
// (a box_owning_call or a fresh payload box), when a side of it is boxed.
std::optional<front::Type> owned_box_type(GenerationContext& cx, const front::Expr& value);

// A parsed JSON tree (the builtin Json, unless the program names a type of
// its own so), or a reference to one. A tree never changes once made, so its
// holders share it: each holder that frees it was counted by rt_json_retain
// (or is the one parse gave it to), and the last to let go frees it.
bool is_json_tree(GenerationContext& cx, const front::Type* type);
// A declared type that is a tree itself, not a reference to one: a function
// of the program given a tree so counts itself a holder on entry where it may
// keep it.
bool takes_tree_by_value(GenerationContext& cx, const front::Type& type);

// An arm `Ok(doc) => doc` (no guard) of a match over `parse`: it gives the
// match's value the tree with the count parse gave it, clearing the matched
// Result so that the match does not let go of it.
bool hands_over_tree(GenerationContext& cx, const front::Expr& scrutinee,
                     const front::MatchArm& arm);
// A tree whose holder counted by rt_json_retain nothing else takes over: a
// call of one of the program's own functions returning a tree (each gives
// its caller a holder of its own, see emit_returned_value), a match over
// `parse` whose arms hand its tree over or give such a tree, or an if, match
// or block whose every value is one.
bool makes_own_tree(GenerationContext& cx, const front::Expr& value,
                    const std::function<bool(const std::string&)>& is_local);
bool makes_own_tree(GenerationContext& cx, const front::Expr& value);
// A tree local declared once by a `let` of such a value, never assigned and
// never read where a copy may be kept (given to the program's own functions
// and to builtins that only read it), nor given back: its scope's end lets
// its holder go, however the scope is left.
bool is_sole_owner_tree(GenerationContext& cx, const std::string& name);

// A call of the builtin that parses JSON text: the tree of its Ok belongs to
// the caller, who frees it with the Result (rt_json_result_free) when no
// other name holds it.
bool parses_json_tree(GenerationContext& cx, const front::Expr& value);

// A vector value that nothing else holds yet: a literal, a repetition, a
// range used as a value, `Vec.new()`, a slice, a clone, and a call of one of
// the program's own functions returning a vector (those give their caller a
// block of its own).
bool makes_new_vector(GenerationContext& cx, const front::Expr& value,
                      const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
bool is_fresh_vector(GenerationContext& cx, const front::Expr& value);

// A vector named on its own, typed by the checker's record as a vector and
// not a reference to one. A `let` or an assignment of it, and a struct
// field, a vector element, `push` or `insert` given it, take a copy of its
// block (see vec_copy.cpp): the new holder's block is its own and the name
// keeps its own; the elements stay shared.
bool copies_vector_block(GenerationContext& cx, const front::Expr& value);

// A map named on its own, typed by the checker's record as a map and not a
// reference to one. A `let` of it takes a copy of its tables and value
// boxes (see vec_copy.cpp): the new local's map is its own.
bool copies_map_tables(GenerationContext& cx, const front::Expr& value);

// A map value that nothing else holds yet: `Map.new()`.
bool makes_new_map(const front::Expr& value,
                   const std::function<bool(const std::string&)>& is_local);
// A map whose tables and value boxes belong to whoever takes it: `Map.new()`
// or a call of one of the program's own functions returning a map (each
// gives its caller a map of its own, see emit_returned_value). The Strings
// in the boxes of a returned map may be shared.
bool gives_own_map(GenerationContext& cx, const front::Expr& value,
                   const std::function<bool(const std::string&)>& is_local);
bool gives_own_map(GenerationContext& cx, const front::Expr& value);

// A struct literal whose every field the struct's release helper frees (a
// String, a vector's block, an enum or struct holding Strings; see
// struct_release_helper) is given a value of its own (a new String, a new
// vector or a copy of a named one's block, an enum or struct made so), at
// least one of them, or a struct_owning_call.
bool makes_struct_of_new_strings(GenerationContext& cx, const front::Expr& value,
                                 const std::function<bool(const std::string&)>& is_local);
// A call of one of the program's own functions or methods returning a
// struct whose release helper frees anything: each gives its caller what
// that helper frees (its Strings, its vectors' blocks, the enums and
// structs in it) as its own.
bool struct_owning_call(GenerationContext& cx, const front::Expr& value,
                        const std::function<bool(const std::string&)>& is_local);
bool struct_owning_call(GenerationContext& cx, const front::Expr& value);
// The C type of the struct a struct_owning_call gives, and the fields its
// release helper frees.
struct OwnedStructParts {
    std::string c_type;
    std::vector<StructField> fields;
};
std::optional<OwnedStructParts> struct_owning_call_parts(GenerationContext& cx,
                                                         const front::Expr& value);
// The fields the release helper of the struct the function being written
// returns frees (none when it returns no struct): it gives its caller
// those parts as its own.
std::vector<StructField> returned_struct_released_fields(GenerationContext& cx);
// Whether `value`, given to a struct's field `field`, is one its struct
// may own as its release helper frees it: a new String, a new vector or a
// copy of a named one's block, an enum or struct of its own parts; any
// value for a field the helper leaves alone.
bool gives_own_struct_field(GenerationContext& cx, const StructField& field,
                            const front::Expr& value,
                            const std::function<bool(const std::string&)>& is_local);
bool gives_own_struct_field(GenerationContext& cx, const StructField& field,
                            const front::Expr& value);
// A call of one of the program's own functions or methods (not a generic
// one) returning a program enum that holds Strings: each gives its caller
// an enum value whose Strings (and the enums in it) are its own.
bool enum_owning_call(GenerationContext& cx, const front::Expr& value,
                      const std::function<bool(const std::string&)>& is_local);
// A type of the program's own enum (not behind a reference) whose release
// helper frees something. A function copies a parameter of it that it may
// keep on entry, so that the caller may free a new value it passed once the
// call is done.
bool is_releasing_enum(GenerationContext& cx, const front::Type& type);
// A variant of a program enum made where it stands whose Strings are all
// new, and whose enum payloads holding Strings (or the enum itself) are in
// turn such values, or an enum_owning_call: the release helper of its enum
// (value_helpers.h) frees what it holds without touching anything another
// holder has.
bool makes_enum_of_new_strings(GenerationContext& cx, const front::Expr& value,
                               const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
bool is_fresh_enum_of_new_strings(GenerationContext& cx, const front::Expr& value);
// A vector literal of values of the program's enum, each one whose Strings
// are its own (makes_enum_of_new_strings).
bool makes_vector_of_new_enums(GenerationContext& cx, const front::Expr& value,
                               const std::function<bool(const std::string&)>& is_local);
// A tuple literal holding at least one String, every one of them new (its
// other elements may hold anything).
bool makes_tuple_of_new_strings(GenerationContext& cx, const front::Expr& value,
                                const std::function<bool(const std::string&)>& is_local);
// Whether a tuple value's Strings belong to it alone: a literal of new
// Strings (or of no String), a call of one of the program's own functions
// returning a tuple (each gives its caller Strings of its own), or an if,
// match or block choosing among these.
bool gives_own_tuple_strings(GenerationContext& cx, const front::Expr& value,
                             const std::function<bool(const std::string&)>& is_local);
bool gives_own_tuple_strings(GenerationContext& cx, const front::Expr& value);
// A tuple value whose boxes nothing else holds: a tuple literal, a call of
// one of the program's own functions returning a tuple (those give their
// caller boxes of their own), or an if, match or block choosing among these.
bool makes_new_tuple(GenerationContext& cx, const front::Expr& value,
                     const std::function<bool(const std::string&)>& is_local);
// The same, with the locals the generator has declared so far.
bool is_fresh_tuple(GenerationContext& cx, const front::Expr& value);
// Whether every value an if, if-let (with an else), match, block or `loop`
// may give, or `value` itself when it is none of these, passes `leaf`.
bool every_chosen_value(const front::Expr& value,
                        const std::function<bool(const front::Expr&)>& leaf);

// A new vector whose Strings, if it holds any, belong to it alone: an empty
// vector, a literal of new Strings, the pieces or lines of a String, or a
// call of one of the program's own functions (which give their caller
// Strings of their own).
bool makes_vector_of_new_strings(GenerationContext& cx, const front::Expr& value,
                                 const std::function<bool(const std::string&)>& is_local);

// A vector of Strings taken by value (not a reference to one).
bool is_vector_of_strings(const front::Type& type);

// Whether a String method only looks at its receiver and arguments: what it
// gives holds no part of either.
bool string_method_only_looks(const std::string& method);

// Whether a builtin row written as a call of its runtime function gives a
// new String, and whether that function keeps no part of its String
// arguments (it reads them, or copies what it keeps), so that a new String
// given to it can be freed once the call is done.
bool builtin_gives_new_string(const sema::Builtin& row);
bool builtin_keeps_no_argument(const sema::Builtin& row);

// The builtin row whose runtime function an extern block declares again
// with the row's own signature (`fn rt_env_var(name: String) ->
// Option<String>`): a call of it runs that runtime function, which gives and
// keeps what the builtin does. Null for any other name.
const sema::Builtin* extern_runtime_row(GenerationContext& cx, const std::string& name);

// The builtin type function a static call names (`String.from_utf8`,
// `String.from_char`, `Vec.from_slice`), as "Type.function", when no local
// takes the type's name; empty for any other value. Each reads its argument
// only and gives a value of its own: a Result in a new box holding a new
// String, a new String, a new block (sharing the Strings it copies).
std::string type_function_called(const front::Expr& value,
                                 const std::function<bool(const std::string&)>& is_local);
std::string type_function_called(GenerationContext& cx, const front::Expr& value);

// The parameters a closure may keep beyond its call (stored, captured by a
// closure inside it, bound to another name); it copies its String ones on
// entry, as a function does, so that every function value borrows its
// arguments.
std::vector<std::string> kept_closure_params(GenerationContext& cx,
                                             const front::Expr::Lambda& lambda);

// Notes which parameters the function `function`, written as `c_name`,
// lends: a struct given there (the receiver, or a struct parameter whose
// release frees anything, by value or by reference) keeps every part its
// release frees to its holder, since the body, judged as a struct local of
// its own parts is, neither keeps any such part (reads the struct whole
// where a copy may be kept, binds, stores, captures or returns a part, gives
// it to a call that does not lend it in turn) nor assigns one. A generic or
// async function, and a call of a function not yet written (the one being
// written included), lends nothing. `key` is the function's registration
// key (its program-wide name, or Type_method), which calls ask by.
void note_lent_struct_params(GenerationContext& cx, const std::string& key,
                             const front::Item::Function& function);

// Whether a call passes its arguments to one of the program's own functions,
// which borrows them: it takes its own copy of any String it keeps.
bool borrows_arguments(GenerationContext& cx, const front::Expr::Call& call,
                       const std::function<bool(const std::string&)>& is_local);

// The bindings, among a function's locals, that are made by a `let` of a
// fresh value, only ever assigned fresh values, and never read where a copy
// of the value may be kept; for a String among them an assignment frees the
// text it replaces. Every list below holds bindings' keys (binding_keys.h):
// a name bound more than once is judged binding by binding. The function's
// keys are recorded first (binding_keys_assign), and the lowering asks the
// lists by them.
//
// `kept_params` receives the String parameters the function may keep beyond
// the call (stored, captured, bound to another name), and the vectors of
// Strings whose elements it may so keep; the function copies them on entry,
// so that what it keeps is its own.
//
// `released_params` receives the parameters that are neither kept, nor
// returned, nor assigned a value that is not new: a copy the function takes
// of one on entry is its own until it returns.
//
// `element_owners` receives the vectors among those names whose String
// elements belong to them too: every String put in is new, and no element is
// read where a copy of it may be kept (bound to another name, stored, handed
// to a call that is not printing or measuring, captured). It receives too
// the tuples among those names made by a literal of new Strings, none of
// which is read where a copy may be kept, by the tuple or by a name a `let`
// taking it apart binds, and which is never read whole otherwise.
//
// `unkept_bindings` receives the names that patterns bind (in a match,
// if-let or while-let) or a `for` loop binds, and that are never read where
// a copy may be kept nor returned.
//
// `handed_params` receives the parameters that are returned but neither
// kept otherwise nor assigned: a copy the function takes of one on entry is
// its own until a return gives it to the caller.
std::vector<std::string> sole_owner_strings(GenerationContext& cx,
                                            const std::vector<front::Param>& params,
                                            const std::vector<front::Stmt>& body,
                                            std::vector<std::string>* kept_params = nullptr,
                                            std::vector<std::string>* element_owners = nullptr,
                                            std::vector<std::string>* released_params = nullptr,
                                            std::vector<std::string>* unkept_bindings = nullptr,
                                            std::vector<std::string>* handed_params = nullptr);

}  // namespace vyr::codegen
