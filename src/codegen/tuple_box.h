// The heap boxes a tuple keeps its larger elements in, and who frees them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The slots of a tuple of `type` whose elements are Strings, vectors or
// tuples, one bit each: those a tuple value keeps in heap boxes of its own
// making. 0 for any other type.
std::uint64_t tuple_box_mask(const front::Type& type);

// The mask of a tuple value whose boxes nothing else holds (a tuple literal,
// or a call of one of the program's functions, which give their caller boxes
// of their own); 0 when the value is none of these.
std::uint64_t owned_tuple_box_mask(GenerationContext& cx, const front::Expr& value);

// A declaration of a holder that frees, when its scope is left, the boxes
// that `mask` marks in the tuple variable `tuple` of `type`, with
// `with_vectors` the blocks of the vectors among them and with
// `with_strings` the texts of the Strings among them, but for the slots
// `contents_kept` marks, whose box alone is freed.
std::string tuple_boxes_holder(GenerationContext& cx, const std::string& tuple,
                               const front::Type& type, std::uint64_t mask, bool with_vectors,
                               bool with_strings = false, std::uint64_t contents_kept = 0);

// A new tuple temporary for the new tuple `value` (named from `prefix`),
// declared with its holder as tuple_boxes_holder above (vectors and, when
// the value gives its own, Strings) on the end of `temps`; gives its name.
std::string declare_tuple_temporary(GenerationContext& cx, const char* prefix,
                                    const front::Expr& value, std::uint64_t mask,
                                    std::string& temps);

// A declaration of a holder that frees, when its scope is left, the boxes
// that `mask` marks in each tuple of `element` type the vector variable
// `vector` holds then, with the vectors and Strings in them.
std::string vector_tuple_boxes_holder(GenerationContext& cx, const std::string& vector,
                                      const front::Type& element, std::uint64_t mask);

// `text`, a tuple of `type` whose boxes are its own, with the String in each
// String slot's box replaced by a copy of its own; unchanged when `type` has
// no String element.
std::string tuple_strings_copied_text(GenerationContext& cx, const front::Type& type,
                                      const std::string& text);

// `text`, a tuple of `type`, with a copy of each of its boxes and of the
// vectors they hold, so that the value given holds boxes of its own.
std::string tuple_reboxed_text(GenerationContext& cx, const front::Type& type,
                               const std::string& text);

}  // namespace vyr::codegen
