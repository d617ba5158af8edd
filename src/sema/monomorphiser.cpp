// The monomorphiser is not built yet: it finds no requests and makes no
// instances.
#include "sema/monomorphiser.h"

#include <functional>

namespace vyr::sema {

std::size_t InstanceKeyHash::operator()(const InstanceKey& key) const {
    std::size_t hash = std::hash<std::string>{}(key.name);
    for (const front::Type& type : key.type_args) {
        hash = hash * 31 + front::hash_type(type);
    }
    return hash;
}

void collect_instantiations(const front::Expr&, std::vector<InstantiationRequest>&) {}

std::optional<std::string> instantiate_generic(Monomorphizer&, const std::string&,
                                               const std::vector<front::Type>&,
                                               const std::vector<front::Item>&) {
    return std::nullopt;
}

front::Type substitute_type_params(const front::Type& type, const std::vector<std::string>&,
                                   const std::vector<front::Type>&) {
    return type;
}

}  // namespace vyr::sema
