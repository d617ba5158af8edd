// A tuple is a run of untyped pointer slots; a String, a vector or a tuple
// in it sits in a heap box the slot points to, made when the tuple is made
// (see emit_tuple_slot). Copies of a tuple share its boxes, so boxes follow
// the rule of payload boxes: a function returning a tuple gives its caller
// boxes of its own (a tuple it did not make here is reboxed), and a local
// that alone holds a new tuple frees the boxes when its scope is left. A
// vector in a tuple is the tuple's own (a literal copies a vector another
// name holds, a reboxed tuple copies its vectors), so its block goes with
// the box; any other value a box holds is left to its holders.
#include "codegen/tuple_box.h"

#include "codegen/c_types.h"
#include "codegen/lower_arms.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

bool vector_element(const front::Type& element) {
    return sema::vector_element(element).has_value();
}

bool boxed_element(const front::Type& element) {
    return element.is<front::Type::String>() || element.is<front::Type::Tuple>() ||
           vector_element(element);
}

// The slots of `type` whose elements pass `pick`, one bit each.
template <class Pick>
std::uint64_t slots_where(const front::Type& type, const Pick& pick) {
    const auto* tuple = type.get_if<front::Type::Tuple>();
    if (!tuple || tuple->elements.size() > 64) return 0;
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < tuple->elements.size(); ++i) {
        if (pick(tuple->elements[i])) mask |= std::uint64_t{1} << i;
    }
    return mask;
}

}  // namespace

std::uint64_t tuple_box_mask(const front::Type& type) {
    return slots_where(type, boxed_element);
}

std::uint64_t owned_tuple_box_mask(GenerationContext& cx, const Expr& value) {
    if (!is_fresh_tuple(cx, value)) return 0;
    const front::Type* type = recorded_type(cx, value);
    if (!type) return 0;
    const std::uint64_t mask = tuple_box_mask(*type);
    // A literal boxes its elements by the C types it finds for them: one
    // that boxes other slots than its type's is left alone, as is a branch
    // choosing such a literal.
    const bool boxed_as_typed = every_chosen_value(value, [&](const Expr& leaf) {
        const auto* literal = leaf.get_if<Expr::Tuple>();
        if (!literal) return true;
        for (std::size_t i = 0; i < literal->elements.size() && i < 64; ++i) {
            const std::string t = tuple_element_c_type(cx, literal->elements[i]);
            if ((tuple_slot_of(t) == TupleSlot::Boxed) != (((mask >> i) & 1u) != 0)) return false;
            if (vector_element(type->as<front::Type::Tuple>().elements[i]) && !c_is_vector(t)) {
                return false;
            }
        }
        return true;
    });
    return boxed_as_typed ? mask : 0;
}

std::string tuple_boxes_holder(GenerationContext& cx, const std::string& tuple,
                               const front::Type& type, std::uint64_t mask, bool with_vectors,
                               bool with_strings, std::uint64_t contents_kept) {
    const std::uint64_t vectors =
        with_vectors ? mask & ~contents_kept & slots_where(type, vector_element) : 0;
    const std::uint64_t strings =
        with_strings ? mask & ~contents_kept & slots_where(type, [](const front::Type& element) {
            return element.is<front::Type::String>();
        })
                     : 0;
    return "VyrTupleBoxes _tboxes_" + std::to_string(temp_counter_next(cx)) +
           " __attribute__((cleanup(rt_tuple_free_boxes))) = {(void**)&" + tuple + ", " +
           std::to_string(mask) + "ULL, " + std::to_string(vectors) + "ULL, " +
           std::to_string(strings) + "ULL};";
}

std::string declare_tuple_temporary(GenerationContext& cx, const char* prefix,
                                    const front::Expr& value, std::uint64_t mask,
                                    std::string& temps) {
    const front::Type& type = *recorded_type(cx, value);
    std::string name = prefix + std::to_string(temp_counter_next(cx));
    temps += std::string(c_type_name(cx, type)) + " " + name + " = {0}; " +
             tuple_boxes_holder(cx, name, type, mask, true, gives_own_tuple_strings(cx, value)) +
             " ";
    return name;
}

std::string vector_tuple_boxes_holder(GenerationContext& cx, const std::string& vector,
                                      const front::Type& element, std::uint64_t mask) {
    const std::uint64_t vectors = mask & slots_where(element, vector_element);
    const std::uint64_t strings = mask & slots_where(element, [](const front::Type& slot) {
                                      return slot.is<front::Type::String>();
                                  });
    return "VyrVecTupleBoxes _vtboxes_" + std::to_string(temp_counter_next(cx)) +
           " __attribute__((cleanup(rt_vec_free_tuple_boxes))) = {&" + vector + ", " +
           std::to_string(mask) + "ULL, " + std::to_string(vectors) + "ULL, " +
           std::to_string(strings) + "ULL};";
}

std::string tuple_strings_copied_text(GenerationContext& cx, const front::Type& type,
                                      const std::string& text) {
    const std::uint64_t strings = slots_where(
        type, [](const front::Type& element) { return element.is<front::Type::String>(); });
    if (strings == 0) return text;
    const auto& elements = type.as<front::Type::Tuple>().elements;
    const std::string temp = "_tsc" + std::to_string(temp_counter_next(cx));
    std::string result =
        "({ VyrTuple" + std::to_string(elements.size()) + " " + temp + " = (" + text + "); ";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!((strings >> i) & 1u)) continue;
        const std::string slot = temp + ".f" + std::to_string(i);
        result += "if (" + slot + ") *(rt_string_t*)" + slot + " = rt_string_copy(*(rt_string_t*)" +
                  slot + "); ";
    }
    return result + temp + "; })";
}

std::string tuple_reboxed_text(GenerationContext& cx, const front::Type& type,
                               const std::string& text) {
    const std::uint64_t mask = tuple_box_mask(type);
    if (mask == 0) return text;
    const auto& elements = type.as<front::Type::Tuple>().elements;
    const std::string temp = "_rbt" + std::to_string(temp_counter_next(cx));
    std::string result =
        "({ VyrTuple" + std::to_string(elements.size()) + " " + temp + " = (" + text + "); ";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!((mask >> i) & 1u)) continue;
        const std::string slot = temp + ".f" + std::to_string(i);
        result += "if (" + slot + ") { " + slot + " = rt_payload_box(" + slot + ", sizeof(" +
                  std::string(c_type_name(cx, elements[i])) + ")); ";
        if (vector_element(elements[i])) {
            result += "*(VyrVec*)" + slot + " = rt_vec_clone(*(VyrVec*)" + slot + "); ";
        }
        result += "} ";
    }
    return result + temp + "; })";
}

}  // namespace vyr::codegen
