// Prototype lines for the functions and methods of a list of items.
#include "driver/module_prototypes.h"

#include "codegen/c_generator.h"
#include "codegen/emit_item.h"

namespace vyr::driver {
namespace {

using front::Item;

// "{ret} {name}({params});" with each parameter as its type alone.
void emit_prototype(const Item::Function& function, const std::string& ret, const std::string& name,
                    std::string& out) {
    out += ret + " " + name + "(";
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (i != 0) out += ", ";
        out += codegen::c_declarator(function.params[i].ty, "");
    }
    out += ");\n";
}

}  // namespace

// The prototypes must name exactly what the C generator defines.
std::string c_safe_name(const std::string& name) {
    return codegen::function_c_name(name);
}

void emit_module_prototypes(const std::vector<Item>& items, std::string& out) {
    for (const Item& item : items) {
        if (const auto* function = item.get_if<Item::Function>()) {
            std::string ret = function->is_async
                                  ? std::string("VyrFuture")
                                  : codegen::c_type_of_type_expr(function->return_type);
            emit_prototype(*function, ret, c_safe_name(function->name), out);
        } else if (const auto* impl = item.get_if<Item::Impl>()) {
            for (const Item& method : impl->methods) {
                const auto* m = method.get_if<Item::Function>();
                if (!m) continue;
                // Methods are declared with their plain return type, async or not.
                emit_prototype(*m, codegen::c_type_of_type_expr(m->return_type),
                               impl->type_name + "_" + c_safe_name(m->name), out);
            }
        }
    }
}

}  // namespace vyr::driver
