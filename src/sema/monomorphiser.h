// The monomorphiser: makes one instance of a generic top-level function for
// every distinct (name, explicit type arguments) pair written at a call such
// as f::<Int>(x). Phase 3 of the single-file pipeline; call sites are not
// rewritten, the instances are appended to the item list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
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

struct InstanceKeyHash {
    std::size_t operator()(const InstanceKey& key) const;
};

// The state of one pipeline run. `instances` keeps creation order, which is
// the order the instances are appended to the items; the map only answers
// whether a key was made already.
struct Monomorphizer {
    std::vector<GenericInstance> instances;
    std::unordered_map<InstanceKey, std::string, InstanceKeyHash> instance_names;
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

// A copy of `type` with generic parameters replaced by type arguments.
front::Type substitute_type_params(const front::Type& type,
                                   const std::vector<std::string>& generic_names,
                                   const std::vector<front::Type>& type_args);

}  // namespace vyr::sema
