// Values held as an Option or a Result where a vector is expected. The type
// checker takes `v.first()` and `v.last()` for a vector like `v`, while the
// generator gives an Option of the element; such a value in a vector's place
// (a declared local, a parameter, a returned value, a field, an assignment,
// a comparison, an index or a loop) stops the build instead of reaching C
// as the wrong structure.
#include <string>
#include <string_view>

#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"

namespace vyr::codegen {
bool is_option_or_result_text(const std::string& c_type) {
    const std::string_view base = c_without_pointer(c_type);
    return c_is_option(base) || c_is_result(base);
}

void refuse_option_as_vector(GenerationContext&, const std::string& expected,
                             const std::string& value_c_type) {
    if (!c_is_vector(c_without_pointer(expected)) || !is_option_or_result_text(value_c_type))
        return;
    refuse(
        "an Option or Result where a vector is expected (`first` and `last` give an Option "
        "of the element)");
}

void refuse_option_as_vector(GenerationContext& cx, const std::string& expected,
                             const front::Expr& value) {
    if (!c_is_vector(c_without_pointer(expected))) return;
    refuse_option_as_vector(cx, expected, infer_c_type(cx, value, ""));
}

}  // namespace vyr::codegen
