// Passing over a function body by its bytes: the outline parse finds where
// each body ends without making its tokens. Strings, raw strings, chars and
// comments are passed over by the lexer's own rules, so a brace inside them
// is not counted.
#include <array>

#include "front/parser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyr::front {
namespace {

bool is_word_byte(unsigned char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c >= 0x80;
}

// The bytes at which the scan has more to do than step over one byte.
constexpr std::array<bool, 256> special_bytes() {
    std::array<bool, 256> table{};
    for (unsigned char c : {'{', '}', '"', '\'', '/', '#'}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kSpecial = special_bytes();

// The first offset from `i` on that holds a byte of kSpecial, else `size`;
// sixteen bytes at a time where the processor allows.
std::size_t next_special(const char* text, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i hash = _mm_set1_epi8('#');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apostrophe))),
            _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, hash)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && !kSpecial[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

std::size_t end_or(std::size_t found, std::size_t size) {
    return found == std::string_view::npos ? size : found;
}

// A string literal from its opening quote: the offset after it. A backslash
// passes over the next byte.
std::size_t after_string(std::string_view src, std::size_t i) {
    for (++i; i < src.size(); ++i) {
        if (src[i] == '"') return i + 1;
        if (src[i] == '\\') ++i;
    }
    return src.size();
}

// A char literal from its quote: "'\''", else up to the next quote at least
// two bytes on; a quote the lexer rejects stands alone.
std::size_t after_char(std::string_view src, std::size_t i) {
    if (src.substr(i, 4) == "'\\''") return i + 4;
    if (i + 1 >= src.size() || src[i + 1] == '\'') return i + 1;
    const std::size_t close = src.find('\'', i + 2);
    return close == std::string_view::npos ? src.size() : close + 1;
}

// "/*" ... "*/" without nesting; a "*" goes together with the byte after it.
std::size_t after_block_comment(std::string_view src, std::size_t i) {
    for (i += 2; i < src.size();) {
        if (src[i] != '*') {
            ++i;
        } else if (i + 1 < src.size() && src[i + 1] == '/') {
            return i + 2;
        } else {
            i += 2;
        }
    }
    return src.size();
}

}  // namespace

std::size_t matching_close_brace(std::string_view src, std::size_t from) {
    std::size_t depth = 1;
    std::size_t i = from;
    const std::size_t size = src.size();
    const char* text = src.data();
    while (i < size) {
        i = next_special(text, i, size);
        if (i == size) break;
        const char next = i + 1 < size ? text[i + 1] : '\0';
        switch (text[i]) {
            case '{':
                ++depth;
                ++i;
                break;
            case '}':
                if (--depth == 0) return i;
                ++i;
                break;
            case '"':
                i = after_string(src, i);
                break;
            case '\'':
                i = after_char(src, i);
                break;
            case '/':
                if (next == '/') {
                    i = end_or(src.find('\n', i), size);
                } else if (next == '*') {
                    i = after_block_comment(src, i);
                } else {
                    ++i;
                }
                break;
            case '#':
                if (next == '!') {
                    i = end_or(src.find('\n', i), size);
                } else if (next == '"' && i > 0 && text[i - 1] == 'r' &&
                           (i == 1 || !is_word_byte(static_cast<unsigned char>(text[i - 2])))) {
                    // r#"..."#: the word "r" before it starts the raw string.
                    const std::size_t close = src.find("\"#", i + 2);
                    i = close == std::string_view::npos ? size : close + 2;
                } else {
                    ++i;
                }
                break;
            default:
                ++i;
                break;
        }
    }
    return std::string_view::npos;
}

}  // namespace vyr::front
