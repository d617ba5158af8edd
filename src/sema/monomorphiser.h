// The monomorphiser: makes one instance of a generic top-level function for
// every distinct (name, explicit type arguments) pair written at a call such
// as f::<Int>(x). Phase 3 of the single-file pipeline; call sites are not
// rewritten, the instances are appended to the item list.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// A call written with explicit type arguments.
struct InstantiationRequest {
    std::string name;
    std::vector<front::Type> type_args;
};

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
// the order the instances are appended to the items; `instance_names` answers
// whether a key was made already (searched in creation order).
struct Monomorphizer {
    std::vector<GenericInstance> instances;
    std::vector<std::pair<InstanceKey, std::string>> instance_names;
};

// Appends the requests found in `expr` to `requests`, skipping duplicates.
void collect_instantiations(const front::Expr& expr, std::vector<InstantiationRequest>& requests);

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

// Points every call written with explicit type arguments for which an
// instance was made (f::<Int>(x)) at that instance (f_Int(x)), in all items.
// Without this the call would reach the generic function's C definition, whose
// parameters and result are untyped pointers.
void redirect_instance_calls(const Monomorphizer& monomorphizer, std::vector<front::Item>& items);

// The part a type argument contributes to an instance name: a C identifier
// ("Int", "Vec_Int" for Vec<Int>, "Ref_str" for &str).
std::string type_arg_name(const front::Type& type);

// A name that two C definitions would share: the message and where the
// second of them is written.
struct NameClash {
    std::string message;
    front::SourcePos pos;
};

// One clash per instance whose name is taken, by an item that the program
// declares or by an instance of other type arguments; C would get two
// definitions of the name. Empty when every name is free. An instance is
// placed at its generic function.
std::vector<NameClash> instance_name_clashes(const Monomorphizer& monomorphizer,
                                             const std::vector<front::Item>& items);

}  // namespace vyr::sema
