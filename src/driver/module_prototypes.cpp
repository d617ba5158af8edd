// Prototype lines for the functions and methods of a list of items.
#include "driver/module_prototypes.h"

#include <array>
#include <string_view>

#include "codegen/c_generator.h"

namespace vyr::driver {
namespace {

using front::Item;

constexpr std::array<std::string_view, 32> kCKeywords = {
    "do",     "if",     "int",     "for",     "char",     "long",     "enum",     "auto",
    "void",   "case",   "else",    "float",   "short",    "union",    "const",    "break",
    "while",  "double", "struct",  "static",  "extern",   "inline",   "signed",   "sizeof",
    "switch", "return", "typedef", "default", "volatile", "register", "unsigned", "continue"};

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

std::string c_safe_name(const std::string& name) {
    if (name == "main") return "vyr_main";
    for (std::string_view keyword : kCKeywords) {
        if (name == keyword) return "vyr_" + name;
    }
    return name;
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
