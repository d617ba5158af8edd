// The DiagnosticBag and its printer.
#include "support/diagnostics.h"

#include <iomanip>
#include <iostream>

namespace vyr::support {
namespace {

// Each coloured or bold run printed below is closed with reset, so no style leaks into the text
// after it.
constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view cyan = "\x1b[36m";
constexpr std::string_view red = "\x1b[31m";

// The `number`-th line (1-based) of the source, without its line feed and
// without a carriage return just before it. A final line without a line feed
// counts; a line feed at the very end opens no further line, so an empty
// source has no lines. Empty when the source has fewer lines.
std::optional<std::string_view> source_line(std::string_view source, std::uint64_t number) {
    std::size_t start = 0;
    for (std::uint64_t current = 1; start < source.size(); ++current) {
        std::size_t end = source.find('\n', start);
        std::size_t next = end == std::string_view::npos ? source.size() : end + 1;
        if (current == number) {
            std::string_view line = source.substr(start, next - start);
            if (line.ends_with('\n')) line.remove_suffix(1);
            // The carriage return goes only when a line feed followed it: "a\r\n" yields "a",
            // while a last line "a\r" without a line feed keeps its carriage return.
            if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
            return line;
        }
        start = next;
    }
    return std::nullopt;
}

// Writes `count` copies of a character without building a string of them.
void repeat(std::ostream& out, char c, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) out.put(c);
}

void print_quoted_line(std::ostream& out, const SourceLocation& location, std::string_view line) {
    // A number of up to four digits fills four columns and " | " three more; the marker line below
    // starts from the same 7, so the two must change together.
    out << cyan << std::setw(4) << location.line << std::setw(0) << " | " << reset << line << "\n";
    out << red;
    // For column 5 this writes 7 + 4 = 11 spaces, putting the first caret under the fifth
    // character. The guard keeps column 0 from wrapping to a huge unsigned count.
    repeat(out, ' ', 7 + (location.column > 1 ? location.column - 1 : 0));
    repeat(out, '^', location.length == 0 ? 1 : location.length);
    out << reset << "\n";
}

// In UTF-8 every byte after the first of a sequence has 10 as its top two bits.
bool continues_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts the bytes that start a character, so "é" (C3 A9) adds 1. Columns and lengths are
// therefore code points, not display widths.
std::uint64_t characters(std::string_view text) {
    std::uint64_t count = 0;
    for (char c : text) count += !continues_character(c);
    return count;
}

void print_diagnostic(std::ostream& out, const Diagnostic& diagnostic, std::string_view source) {
    out << severity_colour(diagnostic.severity) << severity_label(diagnostic.severity) << "["
        << diagnostic.code << "]" << reset << reset << " " << diagnostic.message << "\n";
    const SourceLocation& location = diagnostic.location;
    if (!location.file.empty() && location.line != 0) {
        out << "  " << cyan << "-->" << reset << " " << location.file << ":" << location.line << ":"
            << location.column << "\n";
        // A line number past the end of the text drops the quote and its marker but keeps the
        // location line above.
        if (std::optional<std::string_view> line = source_line(source, location.line)) {
            print_quoted_line(out, location, *line);
        }
    }
    if (diagnostic.help) out << "  " << cyan << "help:" << reset << " " << *diagnostic.help << "\n";
    out << "\n";
}

}  // namespace

SourceLocation location_in(std::string file, std::string_view source, std::uint64_t offset,
                           std::uint64_t length) {
    // An offset equal to the size passes, since substr accepts it and gives an empty token; a
    // larger one would make substr throw.
    if (length == 0 || offset > source.size()) return {std::move(file), 1, 1, 1};
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t at = source.find('\n'); at != std::string_view::npos && at < offset;
         at = source.find('\n', at + 1)) {
        ++line;
        line_start = at + 1;
    }
    const std::uint64_t column = characters(source.substr(line_start, offset - line_start)) + 1;
    std::string_view token = source.substr(offset, length);
    token = token.substr(0, token.find('\n'));
    if (token.ends_with('\r')) token.remove_suffix(1);
    const std::uint64_t marked = characters(token);
    // The count is 0 when the token starts on a line feed or at the end of the source; one
    // character is marked then.
    return {std::move(file), line, column, marked == 0 ? 1 : marked};
}

std::string_view severity_label(Severity severity) {
    switch (severity) {
// The list expands to one case per severity, so a new entry there is handled here as well. The
// return after the switch serves values outside the enum.
#define VYR_SEVERITY_LABEL(name, label, colour) \
    case Severity::name:                        \
        return label;
        VYR_SEVERITIES(VYR_SEVERITY_LABEL)
#undef VYR_SEVERITY_LABEL
    }
    return "error";
}

std::string_view severity_colour(Severity severity) {
    switch (severity) {
#define VYR_SEVERITY_COLOUR(name, label, colour) \
    case Severity::name:                         \
        return colour;
        VYR_SEVERITIES(VYR_SEVERITY_COLOUR)
#undef VYR_SEVERITY_COLOUR
    }
    return red;
}

// Inside the parentheses the names mean the parameters, which hide the members of the same name.
DiagnosticBag::DiagnosticBag(std::string file_name, std::string source)
    : source(std::move(source)), file_name(std::move(file_name)) {}

// The closing totals come from the counters, not from the vector, so each append must be paired
// with its increment.
void DiagnosticBag::error(SourceLocation location, std::string_view code,
                          std::string_view message) {
    diagnostics.push_back(Diagnostic{std::string(code), std::move(location), std::string(message),
                                     std::nullopt, Severity::Error});
    ++error_count;
}

void DiagnosticBag::warning(SourceLocation location, std::string_view code,
                            std::string_view message) {
    diagnostics.push_back(Diagnostic{std::string(code), std::move(location), std::string(message),
                                     std::nullopt, Severity::Warning});
    ++warning_count;
}

void DiagnosticBag::add_source(std::string file, std::string text) {
    other_sources.emplace_back(std::move(file), std::move(text));
}

void DiagnosticBag::print() const {
    print(std::cerr);
}

void DiagnosticBag::print(std::ostream& out) const {
    out << bold << "=== Vyr Compiler Diagnostics ===" << reset << "\n\n";
    for (const Diagnostic& diagnostic : diagnostics) {
        // Quoting falls back on the main source when no added file matches.
        std::string_view quoted = source;
        // With no break, the last text added under a name wins. The main file's own name is
        // excluded, so its findings quote source even if a text was added under that name.
        for (const auto& [file, text] : other_sources) {
            if (file == diagnostic.location.file && file != file_name) quoted = text;
        }
        print_diagnostic(out, diagnostic, quoted);
    }
    out << bold << error_count << " error(s), " << warning_count << " warning(s)" << reset << "\n";
    out.flush();
}

}  // namespace vyr::support
