// Renaming of names that C or the prelude already claims.
#include "codegen/c_names.h"

#include <string_view>

#include "codegen/tables.h"
#include "sema/claimed_names.h"

namespace vyr::codegen {

bool is_c_keyword(const std::string& name) {
    return sema::is_c_keyword(name);
}

bool is_reserved_c_name(const std::string& name) {
    return sema::is_claimed_c_name(name);
}

// A name with one of these prefixes gives false even where the library list holds it.
bool is_prelude_declared(const std::string& name) {
    static constexpr std::string_view window_layer_prefixes[] = {
        "vyr_skia_",       "vyr_window_",     "vyr_hit_",         "vyr_ui_",
        "vyr_clip_",       "vyr_frame_",      "vyr_font_",        "vyr_measure_",
        "vyr_time_millis", "vyr_create_font", "vyr_weight_to_fw", "rt_ui_init"};
    for (std::string_view prefix : window_layer_prefixes) {
        if (name.starts_with(prefix)) return false;
    }
    return sema::is_library_name(name);
}

// A claimed `x` becomes `vyr_x`, and the result is not tested again.
std::string c_ident(const std::string& name) {
    return is_reserved_c_name(name) ? "vyr_" + name : name;
}

std::string function_c_name(GenerationContext& cx, const std::string& name) {
    if (name == "main") return "vyr_main";
    // An extern keeps even a claimed name, because the linker finds the outside function by it.
    if (extern_fn_contains(cx, name)) return name;
    return c_ident(name);
}

std::string variant_member(const std::string& variant) {
    return c_ident(variant);
}

// The joined name is tested, not its parts: `Foo` and `len` give `Foo_len`, or `vyr_Foo_len` if
// that is claimed. is_void_method_call looks up recorded return types under this name.
std::string method_c_name(const std::string& type_name, const std::string& method) {
    return c_ident(type_name + "_" + method);
}

}  // namespace vyr::codegen
