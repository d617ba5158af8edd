// The monomorphiser: makes one instance of a generic top-level function for
// every distinct (name, type arguments) pair a call is made with, whether the
// arguments are written (f::<Int>(x)) or inferred by the type checker
// (f(5)), points each such call at its instance (f_Int(x)), and appends the
// instances to the item list. Calls inside an instance make further
// instances, to a fixed depth. Phase 3 of both build roads.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front/ast.h"
#include "sema/declaration_table.h"

namespace vyr::sema {

// One instance made from a generic function.
struct GenericInstance {
    std::string generic_name;
    std::vector<front::Type> type_args;
    front::Item instance;  // a Function item
};

// A request's identity: equal names and structurally equal type arguments.
struct InstanceKey {
    std::string name;
    std::vector<front::Type> type_args;
    friend bool operator==(const InstanceKey&, const InstanceKey&) = default;
};

// The state of one pipeline run. `instances` keeps creation order, which is
// the order the instances are appended to the items (a deque: an instance
// stays in place while the calls in its body make further ones);
// `instance_names` answers whether a key was made already (searched in
// creation order).
struct Monomorphizer {
    std::deque<GenericInstance> instances;
    std::vector<std::pair<InstanceKey, std::string>> instance_names;
};

// The instance name for the request, making and recording the instance when
// it does not exist yet; nothing when no generic function fits. `items` is
// only read.
std::optional<std::string> instantiate_generic(Monomorphizer& monomorphizer,
                                               const std::string& name,
                                               const std::vector<front::Type>& type_args,
                                               const std::vector<front::Item>& items);

// A copy of `type` with generic parameters replaced by type arguments, paired
// by position. A parameter is written Generic by the checker and Custom by the
// parser (`fn id<T>(x: T)`); both are replaced.
front::Type substitute_type_params(const front::Type& type,
                                   const std::vector<std::string>& generic_names,
                                   const std::vector<front::Type>& type_args);

// Instances nest at most this deep (an instance made for a call inside an
// instance is one level deeper); beyond it a generic function calls itself
// with ever larger type arguments, which no finite program can hold.
inline constexpr std::size_t max_instance_depth = 64;

// A call of a generic function that no instance can serve, or a name that
// two C definitions would share: the message and where it lies.
struct NameClash {
    std::string message;
    front::SourcePos pos;
};

// What went wrong in the phase: calls whose type arguments could not be
// inferred and polymorphic recursion past max_instance_depth (`no_instance`),
// and instance names that are taken (`clashes`, see instance_name_clashes).
struct MonomorphiseErrors {
    std::vector<NameClash> no_instance;
    std::vector<NameClash> clashes;
};

// The whole phase over a checked program: every call of a generic
// top-level function in `items` (and, transitively, in the instances) gets
// its instance and is pointed at it; the instances are appended to `items`.
// `decls` holds the program's declarations.
MonomorphiseErrors monomorphise_program(DeclarationTable& decls, std::vector<front::Item>& items,
                                        Monomorphizer& monomorphizer);

// The same over a program of several files (a project's modules, then its
// main file, last): a generic function of any file serves the calls of
// every file, and each instance is appended to its generic function's file.
MonomorphiseErrors monomorphise_program(DeclarationTable& decls,
                                        const std::vector<std::vector<front::Item>*>& files,
                                        Monomorphizer& monomorphizer);

// The part a type argument contributes to an instance name: a C identifier
// ("Int", "Vec_Int" for Vec<Int>, "Ref_str" for &str).
std::string type_arg_name(const front::Type& type);

// One clash per instance whose name is taken, by an item that the program
// declares or by an instance of other type arguments; C would get two
// definitions of the name. Empty when every name is free. An instance is
// placed at its generic function.
std::vector<NameClash> instance_name_clashes(const Monomorphizer& monomorphizer,
                                             const std::vector<front::Item>& items);

}  // namespace vyr::sema
