// Tables generated from token_kinds.def and the Token value helpers.
#include "front/token.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vyr::front {

namespace {

// One row of the table behind info(). The name is the stringized enumerator, and has_payload
// depends on which of the two macros listed the kind.
struct KindInfo {
    const char* name;
    const char* spelling;
    bool has_payload;
};

// Rows come in the order of the same list that generates TokenKind, so an enumerator's number is
// also its row index.
constexpr KindInfo kind_info[] = {
#define TOKEN(name, spelling) {#name, spelling, false},
#define TOKEN_PAYLOAD(name, spelling) {#name, spelling, true},
#include "front/token_kinds.def"
};
// info() indexes the table without a bounds check, so a row count that differs from the number of
// kinds must stop the build.
static_assert(std::size(kind_info) == token_kind_count);
static_assert(token_kind_count == 86);

struct KeywordEntry {
    std::string_view word;
    TokenKind kind;
};

// The keywords sorted by their text.
constexpr auto sorted_keywords() {
    std::array keywords = {
#define KEYWORD(name, spelling) KeywordEntry{spelling, TokenKind::name},
#include "front/token_kinds.def"
    };
    std::sort(keywords.begin(), keywords.end(),
              [](const KeywordEntry& a, const KeywordEntry& b) { return a.word < b.word; });
    return keywords;
}

constexpr auto keywords = sorted_keywords();
static_assert(keywords.size() == 36);

// Every word the lexer reads is looked up, so the keywords sit in a table
// indexed by a multiplicative hash of their packed bytes (pack_word_byte) that
// no two of them share (checked while compiling): one probe, one comparison
// of two numbers.
constexpr std::uint64_t keyword_hash_factor = 0x1622bd795fec898fULL;
// Seven bits give 128 slots for the 36 keywords. Fewer bits make a shared slot more likely, and
// then another factor has to be found.
constexpr int keyword_hash_bits = 7;

// The product wraps modulo 2^64 and its top bits are kept, because a multiplication carries the
// influence of low bytes upwards. The shift by 57 leaves 0 to 127, so the result is always a valid
// index into keyword_slots.
constexpr std::size_t keyword_slot(std::uint64_t packed) {
    return static_cast<std::size_t>((packed * keyword_hash_factor) >> (64 - keyword_hash_bits));
}

// Bytes after the eighth are ignored, so callers check the length first. "fn" packs to 0x6e66: 'f'
// (0x66) lowest, 'n' (0x6e) above it.
constexpr std::uint64_t pack_word(std::string_view word) {
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < word.size() && i < 8; ++i)
        packed = pack_word_byte(packed, i, word[i]);
    return packed;
}

// The size is kept because zero bytes at the end of a word leave no trace in the packed number:
// "fn" and "fn" followed by a NUL byte both pack to 0x6e66.
struct KeywordSlot {
    std::uint64_t packed = 0;  // 0: no keyword here (no keyword packs to 0)
    std::uint8_t size = 0;
    TokenKind kind = TokenKind::Error;
};

constexpr auto make_keyword_slots() {
    std::array<KeywordSlot, std::size_t{1} << keyword_hash_bits> slots{};
    for (const KeywordEntry& entry : keywords) {
        KeywordSlot& slot = slots[keyword_slot(pack_word(entry.word))];
        // Reaching a throw is not allowed in a constant expression, so a collision is a build
        // error, not an exception at run time.
        if (slot.packed != 0) throw "two keywords share a slot";
        slot = KeywordSlot{pack_word(entry.word), static_cast<std::uint8_t>(entry.word.size()),
                           entry.kind};
    }
    return slots;
}

constexpr auto keyword_slots = make_keyword_slots();
// keyword_kind turns away words outside these lengths before it probes, and pack_word sees eight
// bytes at most. A keyword outside the range would sit in the table without being found.
static_assert(std::all_of(keywords.begin(), keywords.end(), [](const KeywordEntry& entry) {
    return entry.word.size() >= 2 && entry.word.size() <= 8;
}));

const KindInfo& info(TokenKind kind) {
    return kind_info[static_cast<std::size_t>(kind)];
}

}  // namespace

Token Token::ident(std::string name) {
    Token t(TokenKind::Ident);
    t.text = std::move(name);
    return t;
}

Token Token::string_lit(std::string payload) {
    Token t(TokenKind::StringLit);
    t.text = std::move(payload);
    return t;
}

Token Token::raw_string_lit(std::string payload) {
    Token t(TokenKind::RawStringLit);
    t.text = std::move(payload);
    return t;
}

Token Token::int_lit(std::int64_t value) {
    Token t(TokenKind::IntLit);
    t.int_value = value;
    return t;
}

Token Token::float_lit(double value) {
    Token t(TokenKind::FloatLit);
    t.float_value = value;
    return t;
}

Token Token::byte_lit(std::uint8_t value) {
    Token t(TokenKind::ByteLit);
    t.byte_value = value;
    return t;
}

Token Token::char_lit(char32_t value) {
    Token t(TokenKind::CharLit);
    t.char_value = value;
    return t;
}

bool operator==(const Token& a, const Token& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TokenKind::Ident:
        case TokenKind::StringLit:
        case TokenKind::RawStringLit:
            return a.text == b.text;
        case TokenKind::IntLit:
            return a.int_value == b.int_value;
        // Ordinary floating-point comparison, so 0.0 equals -0.0.
        case TokenKind::FloatLit:
            return a.float_value == b.float_value;
        case TokenKind::ByteLit:
            return a.byte_value == b.byte_value;
        case TokenKind::CharLit:
            return a.char_value == b.char_value;
        // The remaining kinds have no payload, so equal kinds already mean equal tokens.
        default:
            return true;
    }
}

const char* token_kind_name(TokenKind kind) {
    return info(kind).name;
}

const char* token_spelling(TokenKind kind) {
    return info(kind).spelling;
}

bool token_has_payload(TokenKind kind) {
    return info(kind).has_payload;
}

std::optional<TokenKind> keyword_kind(std::string_view word) {
    if (word.size() < 2 || word.size() > 8) return std::nullopt;  // no keyword is shorter or longer
    return packed_keyword_kind(pack_word(word), word.size());
}

// The slot only proposes a candidate, and both numbers must match to confirm it. An empty slot
// holds packed 0 and size 0, so a size of 2 or more can't match it, even for a word of NUL bytes.
std::optional<TokenKind> packed_keyword_kind(std::uint64_t packed, std::size_t size) {
    const KeywordSlot& slot = keyword_slots[keyword_slot(packed)];
    if (slot.packed == packed && slot.size == size) return slot.kind;
    return std::nullopt;
}

}  // namespace vyr::front
