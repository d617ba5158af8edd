// Dependency order of struct and enum bodies: repeatedly the first type, in
// declaration order, whose by-value dependencies are all written. The result
// is the same on every run, and costs time linear in the types and their
// dependencies (with a logarithm for the choice among the ready ones).
#include "codegen/type_order.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "support/ordered_map.h"

namespace vyr::codegen {
namespace {

using front::Item;
using front::Type;

struct TypeNode {
    const Item* item;
    std::string name;
    std::vector<std::string> deps;
    bool written = false;
};

bool is_generic_of(const Type& type, const std::vector<std::string>& generics) {
    const auto* custom = type.get_if<Type::Custom>();
    return custom && std::find(generics.begin(), generics.end(), custom->name) != generics.end();
}

// The file's type that `type` holds by value, if any: exactly when its C
// text is that type's name.
void add_dependency(GenerationContext& cx, const Type& type,
                    const support::OrderedMap<std::size_t>& names, std::vector<std::string>& deps) {
    if (type.is<Type::Func>()) return;
    const std::string text(c_type_name(cx, type));
    if (names.contains(text)) deps.push_back(text);
}

TypeNode node_of(GenerationContext& cx, const Item& item,
                 const support::OrderedMap<std::size_t>& names) {
    TypeNode node{&item, {}, {}};
    if (const auto* structure = item.get_if<Item::Struct>()) {
        node.name = structure->name;
        for (const front::Param& field : structure->fields) {
            if (!is_generic_of(field.ty, structure->generics)) {
                add_dependency(cx, field.ty, names, node.deps);
            }
        }
    } else {
        const auto& enumeration = item.as<Item::Enum>();
        node.name = enumeration.name;
        for (const auto& [variant, payloads] : enumeration.variants) {
            for (const Type& payload : payloads) {
                const auto* custom = payload.get_if<Type::Custom>();
                if (custom && custom->name == enumeration.name) continue;  // held by pointer
                if (!is_generic_of(payload, enumeration.generics)) {
                    add_dependency(cx, payload, names, node.deps);
                }
            }
        }
    }
    return node;
}

std::string cycle_message(const std::vector<TypeNode>& nodes) {
    std::string names;
    for (const TypeNode& node : nodes) {
        if (!node.written) names += (names.empty() ? "`" : ", `") + node.name + "`";
    }
    return "the types " + names +
           " contain themselves by value, which has no size in C (hold one of them by "
           "reference, in a vector or in an option)";
}

}  // namespace

std::vector<const Item*> types_in_dependency_order(GenerationContext& cx,
                                                   const std::vector<Item>& items) {
    std::vector<const Item*> pointers;
    pointers.reserve(items.size());
    for (const Item& item : items) pointers.push_back(&item);
    return types_in_dependency_order(cx, pointers);
}

std::vector<const Item*> types_in_dependency_order(GenerationContext& cx,
                                                   const std::vector<const Item*>& items) {
    support::OrderedMap<std::size_t> names;
    for (const Item* pointer : items) {
        const Item& item = *pointer;
        if (const auto* structure = item.get_if<Item::Struct>()) {
            names.insert_or_assign(structure->name, names.size());
        } else if (const auto* enumeration = item.get_if<Item::Enum>()) {
            names.insert_or_assign(enumeration->name, names.size());
        }
    }
    std::vector<TypeNode> nodes;
    for (const Item* item : items) {
        if (item->is<Item::Struct>() || item->is<Item::Enum>())
            nodes.push_back(node_of(cx, *item, names));
    }
    // Each node waits for its distinct dependencies; the ready ones are
    // taken smallest position first, which is the first ready type in
    // declaration order, without searching the list again for each.
    std::unordered_map<std::string, std::vector<std::size_t>> dependents;
    std::vector<std::size_t> unmet(nodes.size());
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::vector<std::string> deps = nodes[i].deps;
        std::sort(deps.begin(), deps.end());
        deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        unmet[i] = deps.size();
        for (const std::string& dep : deps) dependents[dep].push_back(i);
        if (deps.empty()) ready.push(i);
    }
    std::unordered_set<std::string> written;
    std::vector<const Item*> order;
    while (!ready.empty()) {
        TypeNode& node = nodes[ready.top()];
        ready.pop();
        node.written = true;
        order.push_back(node.item);
        // A name declared twice is written once for those that wait on it.
        if (!written.insert(node.name).second) continue;
        const auto waiting = dependents.find(node.name);
        if (waiting == dependents.end()) continue;
        for (std::size_t j : waiting->second) {
            if (--unmet[j] == 0) ready.push(j);
        }
    }
    if (order.size() < nodes.size()) throw GenerationError(cycle_message(nodes));
    return order;
}

}  // namespace vyr::codegen
