// The lexer. lex_token looks at the first byte, picks a rule from a table,
// and either skips (white space, comments: a loop, never a recursion) or reads
// one token. Every failure is a result with an exact extent; the reader never
// throws and keeps no state besides its position.
#include "front/lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "front/token_utf8.h"

namespace vyr::front {

namespace {

// What one rule did at a position: skipped text, read a token, or failed.
enum class Status { Skip, Token, Failure };

struct Scan {
    Status status;
    std::size_t end;  // offset just past the skipped text, token or failure
    TokenView token;
};

Scan skip(std::size_t end) {
    return {Status::Skip, end, TokenView()};
}
Scan token(std::size_t end, TokenView t) {
    return {Status::Token, end, t};
}
Scan failure(std::size_t end) {
    return {Status::Failure, end, TokenView(TokenKind::Error)};
}

TokenView char_token(char32_t value) {
    TokenView t(TokenKind::CharLit);
    t.char_value = value;
    return t;
}

TokenView byte_token(std::uint8_t value) {
    TokenView t(TokenKind::ByteLit);
    t.byte_value = value;
    return t;
}

// A token of `kind` whose text is `text`.
TokenView text_token(TokenKind kind, std::string_view text) {
    TokenView t(kind);
    t.text = text;
    return t;
}

// The byte at `pos`, or 0 past the end. Only used where 0 selects no rule
// that a NUL inside the text would select.
char at(std::string_view src, std::size_t pos) {
    return pos < src.size() ? src[pos] : '\0';
}
bool has(std::string_view src, std::size_t pos, char c) {
    return pos < src.size() && src[pos] == c;
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Letters, digits and "_", as a table: every byte of every word is tested.
constexpr std::array<bool, 256> make_word_chars() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = is_letter(static_cast<char>(c)) || is_digit(static_cast<char>(c)) || c == '_';
    return table;
}
constexpr auto word_chars = make_word_chars();

bool is_word_char(char c) {
    return word_chars[static_cast<unsigned char>(c)];
}

constexpr std::array<bool, 256> make_blanks() {
    std::array<bool, 256> table{};
    for (char c : {' ', '\t', '\n', '\f'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr auto blanks = make_blanks();

bool is_blank(char c) {
    return blanks[static_cast<unsigned char>(c)];
}

template <typename Pred>
std::size_t run_end(std::string_view src, std::size_t pos, Pred pred) {
    while (pos < src.size() && pred(src[pos])) ++pos;
    return pos;
}

// Makes `token` one of `kind` with every payload at its default.
void reset_token(TokenView& token, TokenKind kind) {
    token = TokenView(kind);
}

// ---- white space and comments ----

Scan skip_white_space(std::string_view src, std::size_t pos) {
    return skip(run_end(src, pos, is_blank));
}

// A carriage return ending a line (directly before its line feed) is white
// space, so text with Windows line endings reads as it does with line feeds
// alone. Any other carriage return is an Error of its one byte.
Scan scan_carriage_return(std::string_view src, std::size_t pos) {
    if (has(src, pos + 1, '\n')) return skip_white_space(src, pos + 1);
    return failure(pos + 1);
}

// "//" and "#!": up to the next line feed, which is then white space.
Scan skip_line_comment(std::string_view src, std::size_t pos) {
    std::size_t lf = src.find('\n', pos);
    return skip(lf == std::string_view::npos ? src.size() : lf);
}

// "/*" ... "*/" without nesting. A "*" is taken together with the byte after
// it, so "**/" does not close; a "*" as the very last byte is left to be read
// as Star after the failure.
Scan skip_block_comment(std::string_view src, std::size_t start) {
    std::size_t i = start + 2;
    while (i < src.size()) {
        if (src[i] != '*') {
            ++i;
        } else if (i + 1 == src.size()) {
            return failure(i);
        } else if (src[i + 1] == '/') {
            return skip(i + 2);
        } else {
            i += 2;
        }
    }
    return failure(src.size());
}

Scan scan_slash(std::string_view src, std::size_t pos) {
    switch (at(src, pos + 1)) {
        case '/':
            return skip_line_comment(src, pos);
        case '*':
            return skip_block_comment(src, pos);
        case '=':
            return token(pos + 2, TokenKind::SlashEquals);
        default:
            return token(pos + 1, TokenKind::Slash);
    }
}

Scan scan_hash(std::string_view src, std::size_t pos) {
    if (has(src, pos + 1, '!')) return skip_line_comment(src, pos);
    return failure(pos + 1);
}

// ---- words ----

// The first `size` bytes (2 to 8) at `p` packed as pack_word_byte packs
// them; with `eight_readable` (eight bytes may be read at p) in one load.
std::uint64_t pack_bytes(const char* p, std::size_t size, bool eight_readable) {
    if constexpr (std::endian::native == std::endian::little) {
        if (eight_readable) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            return size == 8 ? word : word & ((std::uint64_t{1} << (8 * size)) - 1);
        }
    }
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < size; ++i) packed = pack_word_byte(packed, i, p[i]);
    return packed;
}

// The word at `pos` into `out`: "_", a keyword or an identifier. Returns its
// end.
std::size_t read_word(std::string_view src, std::size_t pos, TokenView& out) {
    const std::size_t end = run_end(src, pos, is_word_char);
    const std::size_t size = end - pos;
    if (size >= 2 && size <= 8) {
        const std::uint64_t packed = pack_bytes(src.data() + pos, size, src.size() - pos >= 8);
        if (auto keyword = packed_keyword_kind(packed, size)) {
            reset_token(out, *keyword);
            return end;
        }
    } else if (size == 1 && src[pos] == '_') {
        reset_token(out, TokenKind::Underscore);
        return end;
    }
    out = text_token(TokenKind::Ident, src.substr(pos, size));
    return end;
}

Scan scan_word(std::string_view src, std::size_t pos) {
    TokenView word;
    std::size_t end = read_word(src, pos, word);
    return token(end, word);
}

// ---- literals ----

// A string literal; escapes are skipped over, never decoded.
Scan scan_string(std::string_view src, std::size_t start) {
    std::size_t i = start + 1;
    while (i < src.size()) {
        char c = src[i];
        if (c == '"') {
            return token(i + 1,
                         text_token(TokenKind::StringLit, src.substr(start + 1, i - start - 1)));
        }
        if (c == '\\') {
            // The backslash itself is read next as an Error of one byte. A
            // line end is one whether or not a carriage return leads it.
            if (i + 1 == src.size() || src[i + 1] == '\n' ||
                (src[i + 1] == '\r' && has(src, i + 2, '\n'))) {
                return failure(i);
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return failure(src.size());
}

struct CharEscape {
    char letter;
    char32_t value;
};

// The only escapes a char or byte literal knows; anything else is taken by
// its first character.
constexpr CharEscape char_escapes[] = {
    {'0', U'\0'}, {'n', U'\n'}, {'t', U'\t'}, {'\\', U'\\'}, {'\'', U'\''},
};

std::optional<char32_t> escape_value(char letter) {
    for (const auto& e : char_escapes) {
        if (e.letter == letter) return e.value;
    }
    return std::nullopt;
}

char32_t char_content_value(std::string_view content) {
    if (content.size() == 2 && content[0] == '\\') {
        if (auto v = escape_value(content[1])) return *v;
    }
    return decode_utf8(content, 0).value;
}

Scan scan_char(std::string_view src, std::size_t start) {
    if (src.substr(start, 4) == "'\\''") return token(start + 4, char_token(U'\''));
    if (start + 1 == src.size() || src[start + 1] == '\'') return failure(start + 1);
    std::size_t close = src.find('\'', start + 2);
    if (close == std::string_view::npos) return failure(src.size());
    std::string_view content = src.substr(start + 1, close - start - 1);
    return token(close + 1, char_token(char_content_value(content)));
}

// b'x' (four bytes) or b'\x' (five bytes, a known escape); anything else
// leaves the "b" to the word rule.
Scan scan_byte_or_word(std::string_view src, std::size_t pos) {
    if (has(src, pos + 1, '\'')) {
        if (has(src, pos + 2, '\\') && has(src, pos + 4, '\'')) {
            if (auto v = escape_value(src[pos + 3])) {
                return token(pos + 5, byte_token(static_cast<std::uint8_t>(*v)));
            }
        }
        if (pos + 3 < src.size() && src[pos + 2] != '\'' && src[pos + 3] == '\'') {
            return token(pos + 4, byte_token(static_cast<std::uint8_t>(src[pos + 2])));
        }
    }
    return scan_word(src, pos);
}

bool opens_raw_string(std::string_view src, std::size_t pos) {
    return has(src, pos + 1, '#') && has(src, pos + 2, '"');
}

// ---- numbers ----

// digits "." digits is a FloatLit; anything else that starts with a digit is
// an IntLit running over letters and digits. Into `out`; returns the end.
std::size_t read_number(std::string_view src, std::size_t pos, TokenView& out) {
    std::size_t digits_end = run_end(src, pos, is_digit);
    if (has(src, digits_end, '.') && is_digit(at(src, digits_end + 1))) {
        std::size_t end = run_end(src, digits_end + 1, is_digit);
        reset_token(out, TokenKind::FloatLit);
        out.float_value = float_literal_value(src.substr(pos, end - pos));
        return end;
    }
    std::size_t end = run_end(src, pos, [](char c) { return is_letter(c) || is_digit(c); });
    reset_token(out, TokenKind::IntLit);
    out.int_value = int_literal_value(src.substr(pos, end - pos));
    return end;
}

// ---- punctuation ----

Scan scan_dot(std::string_view src, std::size_t pos) {
    if (!has(src, pos + 1, '.')) return token(pos + 1, TokenKind::Dot);
    if (has(src, pos + 2, '=')) return token(pos + 3, TokenKind::DotDotEq);
    return token(pos + 2, TokenKind::DotDot);
}

// A one-character token and the two-character tokens that begin with it.
struct PunctRule {
    char first;
    TokenKind single;
    std::array<std::pair<char, TokenKind>, 2> pairs;
};

constexpr std::pair<char, TokenKind> none{'\0', TokenKind::Error};

constexpr PunctRule punct_rules[] = {
    {'!', TokenKind::Not, {{{'=', TokenKind::NotEq}, none}}},
    {'%', TokenKind::Percent, {{{'=', TokenKind::PercentEquals}, none}}},
    {'&', TokenKind::Ampersand, {{{'&', TokenKind::And}, none}}},
    {'*', TokenKind::Star, {{{'=', TokenKind::StarEquals}, none}}},
    {'+', TokenKind::Plus, {{{'=', TokenKind::PlusEquals}, none}}},
    {'-', TokenKind::Minus, {{{'>', TokenKind::Arrow}, {'=', TokenKind::MinusEquals}}}},
    {':', TokenKind::Colon, {{{':', TokenKind::PathSep}, none}}},
    {'<', TokenKind::Lt, {{{'=', TokenKind::LtEq}, {'<', TokenKind::Shl}}}},
    {'=', TokenKind::Equals, {{{'>', TokenKind::FatArrow}, {'=', TokenKind::EqEq}}}},
    {'>', TokenKind::Gt, {{{'=', TokenKind::GtEq}, {'>', TokenKind::Shr}}}},
    {'|', TokenKind::Pipe, {{{'|', TokenKind::Or}, none}}},
    {'(', TokenKind::LParen, {{none, none}}},
    {')', TokenKind::RParen, {{none, none}}},
    {'{', TokenKind::LBrace, {{none, none}}},
    {'}', TokenKind::RBrace, {{none, none}}},
    {'[', TokenKind::LBracket, {{none, none}}},
    {']', TokenKind::RBracket, {{none, none}}},
    {',', TokenKind::Comma, {{none, none}}},
    {';', TokenKind::Semicolon, {{none, none}}},
    {'?', TokenKind::Question, {{none, none}}},
    {'@', TokenKind::At, {{none, none}}},
};

// The index into punct_rules of the rule for each first byte, or -1.
constexpr std::array<std::int8_t, 256> make_punct_index() {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(punct_rules); ++i) {
        index[static_cast<unsigned char>(punct_rules[i].first)] = static_cast<std::int8_t>(i);
    }
    return index;
}

constexpr auto punct_index = make_punct_index();

// The punctuation at `pos`, a byte the rule table sends here, into `out`.
// Returns its end.
std::size_t read_punct(std::string_view src, std::size_t pos, TokenView& out) {
    const PunctRule& rule = punct_rules[punct_index[static_cast<unsigned char>(src[pos])]];
    for (const auto& [second, kind] : rule.pairs) {
        if (kind != TokenKind::Error && has(src, pos + 1, second)) {
            reset_token(out, kind);
            return pos + 2;
        }
    }
    reset_token(out, rule.single);
    return pos + 1;
}

// ---- dispatch ----

enum class Rule : std::uint8_t {
    Unknown,  // an Error of one character
    WhiteSpace,
    CarriageReturn,
    Slash,
    Hash,
    String,
    Char,
    ByteOrWord,
    RawOrWord,
    Word,
    Number,
    Dot,
    Punct,
};

// The rule chosen by each possible first byte.
constexpr std::array<Rule, 256> make_rule_table() {
    std::array<Rule, 256> table{};
    table.fill(Rule::Unknown);
    for (char c : {' ', '\t', '\n', '\f'}) table[static_cast<unsigned char>(c)] = Rule::WhiteSpace;
    table['\r'] = Rule::CarriageReturn;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = Rule::Word;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = Rule::Word;
    table['_'] = Rule::Word;
    table['b'] = Rule::ByteOrWord;
    table['r'] = Rule::RawOrWord;
    for (int c = '0'; c <= '9'; ++c) table[c] = Rule::Number;
    table['/'] = Rule::Slash;
    table['#'] = Rule::Hash;
    table['"'] = Rule::String;
    table['\''] = Rule::Char;
    table['.'] = Rule::Dot;
    for (char c : std::string_view("!%&*+-:<=>|(){}[],;?@")) {
        table[static_cast<unsigned char>(c)] = Rule::Punct;
    }
    return table;
}

constexpr auto rule_table = make_rule_table();

// Every rule but the raw string, which needs the reader's memory, and those
// lex_token reads straight into its result (words, numbers, punctuation).
Scan apply_rule(Rule rule, std::string_view src, std::size_t pos) {
    switch (rule) {
        case Rule::WhiteSpace:
            return skip_white_space(src, pos);
        case Rule::CarriageReturn:
            return scan_carriage_return(src, pos);
        case Rule::Slash:
            return scan_slash(src, pos);
        case Rule::Hash:
            return scan_hash(src, pos);
        case Rule::String:
            return scan_string(src, pos);
        case Rule::Char:
            return scan_char(src, pos);
        case Rule::ByteOrWord:
            return scan_byte_or_word(src, pos);
        case Rule::Dot:
            return scan_dot(src, pos);
        case Rule::RawOrWord:
        case Rule::Word:
        case Rule::Number:
        case Rule::Punct:
        case Rule::Unknown:
            break;
    }
    return failure(pos + utf8_char_extent(src, pos));
}

// r#"..."#. An opening delimiter without a closing one fails over its three
// bytes only, so at every "r#\"" of a long malformed text the search would
// run over the whole rest again. `absent_from` remembers the first offset from
// which no closing delimiter exists (a fact about the text, not about earlier
// tokens), which keeps the lexer linear without changing any result.
Scan scan_raw_string(std::string_view src, std::size_t pos, std::uint64_t& absent_from) {
    std::size_t body = pos + 3;
    std::size_t close = body >= absent_from ? std::string_view::npos : src.find("\"#", body);
    if (close == std::string_view::npos) {
        absent_from = std::min<std::uint64_t>(absent_from, body);
        return failure(body);
    }
    return token(close + 2, text_token(TokenKind::RawStringLit, src.substr(body, close - body)));
}

}  // namespace

// Words and punctuation, nearly every token of a program, are read here
// straight into the view; everything else (numbers, literals, comments, the
// end of input, failures) in scan_other, kept out of line so that this
// common path stays short.
void TokenReader::scan_token() {
    const std::size_t size = source.size();
    std::size_t pos = std::min<std::uint64_t>(token_end, size);
    while (pos < size && is_blank(source[pos])) ++pos;
    if (pos < size) {
        const Rule rule = rule_table[static_cast<unsigned char>(source[pos])];
        if (rule == Rule::Word || rule == Rule::Punct) {
            token_start = pos;
            token_end =
                rule == Rule::Word ? read_word(source, pos, view) : read_punct(source, pos, view);
            view_status = LexStatus::Token;
            return;
        }
    }
    scan_other(pos);
}

void TokenReader::scan_other(std::size_t pos) {
    const std::size_t size = source.size();
    for (;;) {  // skipping loops here: comments and blanks never deepen the stack
        while (pos < size && is_blank(source[pos])) ++pos;
        token_start = pos;
        if (pos >= size) {
            token_end = size;
            view_status = LexStatus::EndOfInput;
            view = TokenView();
            return;
        }
        const Rule rule = rule_table[static_cast<unsigned char>(source[pos])];
        std::size_t end = 0;
        switch (rule) {
            case Rule::Word:
                end = read_word(source, pos, view);
                break;
            case Rule::ByteOrWord:
                if (!has(source, pos + 1, '\'')) end = read_word(source, pos, view);
                break;
            case Rule::RawOrWord:
                if (!opens_raw_string(source, pos)) end = read_word(source, pos, view);
                break;
            case Rule::Number:
                end = read_number(source, pos, view);
                break;
            case Rule::Punct:
                end = read_punct(source, pos, view);
                break;
            default:
                break;
        }
        if (end != 0) {
            token_end = end;
            view_status = LexStatus::Token;
            return;
        }
        Scan scan = rule == Rule::RawOrWord ? scan_raw_string(source, pos, raw_close_absent_from_)
                                            : apply_rule(rule, source, pos);
        pos = scan.end;
        if (scan.status != Status::Skip) {
            token_end = pos;
            view_status = scan.status == Status::Failure ? LexStatus::Failure : LexStatus::Token;
            view = scan.token;
            return;
        }
    }
}

void TokenReader::lex_token() {
    scan_token();
    result.status = view_status;
    result.token = view.to_token();
}

std::optional<Token> TokenReader::next_token() {
    token_start = token_end;
    lex_token();
    if (result.status == LexStatus::EndOfInput) return std::nullopt;
    return result.token;
}

std::vector<SpannedToken> lex_all(std::string_view source) {
    std::vector<SpannedToken> tokens;
    TokenReader reader(source);
    while (auto token = reader.next_token()) {
        tokens.push_back(SpannedToken{std::move(*token), reader.span()});
    }
    return tokens;
}

Token TokenView::to_token() const {
    Token token(kind);
    token.text.assign(text);
    token.int_value = int_value;
    token.float_value = float_value;
    token.byte_value = byte_value;
    token.char_value = char_value;
    return token;
}

std::string debug_text(const std::optional<TokenView>& token) {
    if (!token) return debug_text(std::optional<Token>());
    return debug_text(std::optional<Token>(token->to_token()));
}

}  // namespace vyr::front
