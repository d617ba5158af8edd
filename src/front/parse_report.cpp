// The parse-error report: a header with the message, the file and position,
// and a snippet of the source with the offending byte range marked and
// labelled. Colour escapes are always written.
//
//   error: Expected type
//    --> main.vyr:3:9
//     |
//   3 | fn f(x: Self) {}
//     |         ^^^^ column 0-0
//
// A range over several lines marks each line it touches (at most four lines
// are shown: the first two, a "..." row and the last). Source characters that
// would disturb a terminal are shown escaped (a carriage return as \r, other
// control characters as \u{..}, a byte that is not UTF-8 as \xHH), tabs as
// four blanks, and a very long line only around the mark.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "front/parser.h"
#include "front/token_utf8.h"

namespace vyr::front {
namespace {

constexpr std::string_view red = "\x1b[1;31m";
constexpr std::string_view blue = "\x1b[1;34m";
constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view reset = "\x1b[0m";

// A line longer than this is shown as a window around the mark.
constexpr std::uint64_t max_shown_bytes = 240;
constexpr std::uint64_t context_before_mark = 80;
// A range over more lines than this shows only its first two and last line.
constexpr std::uint64_t max_shown_lines = 4;

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// What one character of the source looks like in the snippet; returns the
// number of columns it takes (escapes are ASCII, any other character one).
std::size_t append_shown_char(std::string& out, std::string_view text, std::size_t pos,
                              const DecodedChar& ch) {
    const std::size_t before = out.size();
    char buffer[16];
    if (ch.value == replacement_character && ch.length == 1) {
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[pos]));
        out += buffer;
    } else if (ch.value == '\t') {
        out += "    ";
    } else if (ch.value == '\r') {
        out += "\\r";
    } else if (ch.value < 0x20 || (ch.value >= 0x7F && ch.value < 0xA0)) {
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(ch.value));
        out += buffer;
    } else {
        out.append(text.substr(pos, ch.length));
        return 1;
    }
    return out.size() - before;
}

// The part of one source line that the snippet shows, with the display
// column of every byte boundary in it (bytes inside a character share the
// character's column).
struct ShownLine {
    std::string text;
    std::uint64_t begin = 0;           // first byte shown
    std::vector<std::size_t> columns;  // columns[i]: column before byte begin + i
    std::size_t column_of(std::uint64_t pos) const {
        pos = std::clamp(pos, begin, begin + columns.size() - 1);
        return columns[pos - begin];
    }
};

ShownLine show_line(std::string_view text, std::uint64_t line_begin, std::uint64_t line_end,
                    std::uint64_t mark) {
    std::uint64_t begin = line_begin, end = line_end;
    if (end - begin > max_shown_bytes) {
        begin = std::max(line_begin, mark > context_before_mark ? mark - context_before_mark : 0);
        while (begin < mark && is_continuation(text[begin])) ++begin;
        end = std::min(line_end, begin + max_shown_bytes);
        while (end < line_end && is_continuation(text[end])) ++end;
    }
    ShownLine line;
    line.begin = begin;
    if (begin > line_begin) line.text = "...";
    std::size_t column = line.text.size();
    for (std::uint64_t pos = begin; pos < end;) {
        DecodedChar ch = decode_utf8(text, pos);
        std::size_t length = std::min<std::uint64_t>(ch.length, end - pos);
        for (std::size_t k = 0; k < length; ++k) line.columns.push_back(column);
        column += append_shown_char(line.text, text, pos, ch);
        pos += length;
    }
    line.columns.push_back(column);
    if (end < line_end) line.text += "...";
    return line;
}

struct Snippet {
    std::string_view text;
    const std::vector<std::uint64_t>& line_starts;

    std::uint64_t line_of(std::uint64_t pos) const {
        auto after = std::upper_bound(line_starts.begin(), line_starts.end(), pos);
        return static_cast<std::uint64_t>(after - line_starts.begin()) - 1;
    }
    std::uint64_t line_begin(std::uint64_t line) const { return line_starts[line]; }
    // The end of a line's text, before its line feed and a carriage return
    // that leads it.
    std::uint64_t line_end(std::uint64_t line) const {
        if (line + 1 >= line_starts.size()) return text.size();
        const std::uint64_t lf = line_starts[line + 1] - 1;
        return lf > line_starts[line] && text[lf - 1] == '\r' ? lf - 1 : lf;
    }
};

void append_gutter(std::string& out, std::size_t width, std::string_view number) {
    out += blue;
    out.append(width - number.size(), ' ');
    out += number;
    out += " |";
    out += reset;
}

// One source row and its marker row; the label goes after the last marker.
void append_marked_line(std::string& out, const Snippet& snippet, std::uint64_t line,
                        std::uint64_t start, std::uint64_t end, std::size_t width,
                        const std::string* label) {
    const std::uint64_t begin = snippet.line_begin(line), stop = snippet.line_end(line);
    const std::uint64_t from = std::clamp(start, begin, stop);
    const std::uint64_t to = std::clamp(end, from, stop);
    ShownLine shown = show_line(snippet.text, begin, stop, from);
    append_gutter(out, width, std::to_string(line + 1));
    if (!shown.text.empty()) out += ' ' + shown.text;
    out += '\n';
    const std::size_t column = shown.column_of(from);
    const std::size_t carets = std::max<std::size_t>(1, shown.column_of(to) - column);
    append_gutter(out, width, "");
    out += ' ';
    out.append(column, ' ');
    out += red;
    out.append(carets, '^');
    if (label != nullptr) out += ' ' + *label;
    out += reset;
    out += '\n';
}

std::string render(ParseDiagnostics& diagnostics, std::uint64_t start, std::uint64_t end,
                   const std::string& label) {
    const ParseDiagnostics::SourceFile& file = diagnostics.file(diagnostics.current_file());
    const std::string_view text = file.text;
    start = std::min<std::uint64_t>(start, text.size());
    end = std::clamp<std::uint64_t>(end, start, text.size());
    // An empty range at the very end, after the final line feed, is shown at
    // the end of the last line rather than on a line that does not exist.
    if (start == end && start == text.size() && start > 0 && text[start - 1] == '\n') {
        start = end = start - 1;
    }
    Snippet snippet{text, diagnostics.line_starts(diagnostics.current_file())};
    const std::uint64_t first = snippet.line_of(start);
    const std::uint64_t last = snippet.line_of(end > start ? end - 1 : start);
    const std::size_t width = std::to_string(last + 1).size();

    std::string out;
    out.append(width, ' ');
    out += blue;
    out += "-->";
    out += reset;
    out += ' ' + file.name + ':' + std::to_string(first + 1) + ':' +
           std::to_string(diagnostics.column_of(start)) + '\n';
    append_gutter(out, width, "");
    out += '\n';
    const bool elide = last - first + 1 > max_shown_lines;
    for (std::uint64_t line = first; line <= last; ++line) {
        if (elide && line == first + 2) {
            out += blue;
            out += "...";
            out += reset;
            out += '\n';
            line = last;
        }
        append_marked_line(out, snippet, line, start, end, width, line == last ? &label : nullptr);
    }
    return out;
}

}  // namespace

std::uint64_t ParseDiagnostics::column_of(std::uint64_t pos) {
    const std::vector<std::uint64_t>& starts = line_starts(current_);
    const std::string_view text = file(current_).text;
    pos = std::min<std::uint64_t>(pos, text.size());
    auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    const std::uint64_t line_begin = *(after - 1);
    if (cursor_file_ != current_ || cursor_pos_ < line_begin || cursor_pos_ > pos) {
        cursor_file_ = current_;
        cursor_pos_ = line_begin;
        cursor_column_ = 1;
    }
    for (; cursor_pos_ < pos; ++cursor_pos_) {
        if (!is_continuation(text[cursor_pos_])) ++cursor_column_;
    }
    return cursor_column_;
}

void report_parse_error(ParseDiagnostics& diagnostics, std::string_view message,
                        std::uint64_t start, std::uint64_t end, std::uint64_t first,
                        std::uint64_t second) {
    try {
        std::string out;
        out += red;
        out += "error";
        out += reset;
        out += bold;
        out += ": ";
        out += message;
        out += reset;
        out += '\n';
        const std::string label = "column " + std::to_string(first) + "-" + std::to_string(second);
        if (diagnostics.has_file(diagnostics.current_file())) {
            out += render(diagnostics, start, end, label);
        }
        out += '\n';
        std::ostream& stream = diagnostics.output();
        stream << out;
        stream.flush();
    } catch (...) {
        // A report that cannot be written is dropped; the parse goes on.
    }
}

}  // namespace vyr::front
