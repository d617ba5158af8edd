// Whether a character has the Unicode Uppercase property; names that look
// like types (starting with an upper-case letter) are told apart with it.
#pragma once

namespace vyr::sema {

bool is_uppercase(char32_t c);

}  // namespace vyr::sema
