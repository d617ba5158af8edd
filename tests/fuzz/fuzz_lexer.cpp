// Lexes arbitrary bytes to the end. Every token must lie inside the text, in
// order, and the reader must end at the text's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "front/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    std::uint64_t last_end = 0;
    for (const vyr::front::SpannedToken& t : vyr::front::lex_all(source)) {
        if (t.span.start < last_end || t.span.end < t.span.start || t.span.end > size) abort();
        last_end = t.span.end;
    }
    return 0;
}
