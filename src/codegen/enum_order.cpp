// Dependency order of enums (Kahn's algorithm with a last-in-first-out ready
// stack). The first ready names enter the stack in reverse declaration order,
// so independent enums keep their declaration order and the result is the
// same on every run.
#include "codegen/enum_order.h"

#include <algorithm>

#include "support/ordered_map.h"

namespace vyr::codegen {
namespace {

using front::Item;

// Every by-value payload that names another enum of the file, each
// occurrence counted.
std::vector<std::string> dependencies_of(const Item::Enum& enumeration,
                                         const support::OrderedMap<bool>& names) {
    std::vector<std::string> deps;
    for (const auto& [variant, payloads] : enumeration.variants) {
        for (const front::Type& payload : payloads) {
            const auto* custom = payload.get_if<front::Type::Custom>();
            if (custom && custom->name != enumeration.name && names.contains(custom->name)) {
                deps.push_back(custom->name);
            }
        }
    }
    return deps;
}

struct Node {
    std::size_t in_degree = 0;
    std::vector<std::string> dependents;
};

}  // namespace

std::vector<const Item*> enums_in_dependency_order(const std::vector<Item>& items) {
    std::vector<const Item*> enums;
    support::OrderedMap<bool> names;
    for (const Item& item : items) {
        if (const auto* enumeration = item.get_if<Item::Enum>()) {
            enums.push_back(&item);
            names.insert_or_assign(enumeration->name, true);
        }
    }
    support::OrderedMap<std::vector<std::string>> deps;
    for (const Item* item : enums) {
        const auto& enumeration = item->as<Item::Enum>();
        deps.insert_or_assign(enumeration.name, dependencies_of(enumeration, names));
    }
    support::OrderedMap<Node> graph;
    for (const auto& [name, unused] : names) graph[name];
    for (const auto& [name, list] : deps) {
        for (const std::string& dep : list) {
            ++graph[name].in_degree;
            graph[dep].dependents.push_back(name);
        }
    }
    std::vector<std::string> ready, order;
    for (const auto& [name, node] : graph) {
        if (node.in_degree == 0) ready.push_back(name);
    }
    // Reversed, so independent enums leave the stack in declaration order.
    std::reverse(ready.begin(), ready.end());
    while (!ready.empty()) {
        const std::string name = ready.back();
        ready.pop_back();
        order.push_back(name);
        for (const std::string& dependent : graph[name].dependents) {
            if (--graph[dependent].in_degree == 0) ready.push_back(dependent);
        }
    }
    for (const auto& [name, node] : graph) {
        if (node.in_degree != 0) order.push_back(name);
    }
    auto position = [&](const Item* item) {
        const std::string& name = item->as<Item::Enum>().name;
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    std::stable_sort(enums.begin(), enums.end(),
                     [&](const Item* a, const Item* b) { return position(a) < position(b); });
    return enums;
}

}  // namespace vyr::codegen
