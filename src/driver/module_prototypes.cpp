// Prototype lines for the functions and methods of a list of items.
#include "driver/module_prototypes.h"

#include "codegen/c_generator.h"
#include "codegen/emit_item.h"

namespace vyr::driver {

// The prototypes must name exactly what the C generator defines.
std::string c_safe_name(codegen::GenerationContext& cx, const std::string& name) {
    return codegen::function_c_name(cx, name);
}

// One sink gathers every item's lines, so the text is grown and copied once.
void emit_module_prototypes(codegen::GenerationContext& cx, const std::vector<front::Item>& items,
                            std::string& out) {
    codegen::StringSink lines;
    for (const front::Item& item : items) codegen::emit_prototypes(cx, lines, item);
    if (out.empty())
        out = lines.take_text();
    else
        out += lines.text();
}

}  // namespace vyr::driver
