// The findings of one compilation, collected in a DiagnosticBag and printed
// together in ANSI colours.
//
// The single-file pipeline makes the bag and records parse and type errors;
// the match lint adds its warnings. The printer always writes the escape
// sequences (it does not ask whether the stream is a terminal), so its output
// is the same byte for byte wherever it goes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::support {

// Severity: its label and colour sequence live in one list.
#define VYR_SEVERITIES(X)             \
    X(Error, "error", "\x1b[31m")     \
    X(Warning, "warning", "\x1b[33m") \
    X(Note, "note", "\x1b[36m")       \
    X(Help, "help", "\x1b[37m")

enum class Severity : std::uint8_t {
#define VYR_SEVERITY_ENUM(name, label, colour) name,
    VYR_SEVERITIES(VYR_SEVERITY_ENUM)
#undef VYR_SEVERITY_ENUM
};

// The diagnostic codes in use, each made in one place.
#define VYR_DIAGNOSTIC_CODES(X)                                                   \
    X(ParseErrors, "E0009")   /* parsing failed (pipeline) */                     \
    X(TypeError, "E0003")     /* the type checker's message (pipeline) */         \
    X(MatchArmLint, "W0001")  /* unreachable or duplicate arm (lint) */           \
    X(CodegenError, "E0010")  /* a construct without a C form (pipeline) */       \
    X(InstanceClash, "E0011") /* a generic instance's name is taken (pipeline) */ \
    X(NoInstance, "E0012")    /* a generic call that no instance can serve (pipeline) */

namespace codes {
#define VYR_DIAGNOSTIC_CODE(name, text) inline constexpr std::string_view name = text;
VYR_DIAGNOSTIC_CODES(VYR_DIAGNOSTIC_CODE)
#undef VYR_DIAGNOSTIC_CODE
}  // namespace codes

// Where a finding lies. Shown only when `file` is not empty and `line` is not
// 0; a finding without a place carries an empty file and line 0.
struct SourceLocation {
    std::string file;
    std::uint64_t line = 0;    // 1-based
    std::uint64_t column = 0;  // 1-based; 0 is printed like 1
    std::uint64_t length = 0;  // characters to mark; 0 marks one
};

// The location of the bytes [offset, offset + length) of `source`, the text
// of `file`: the line holding `offset`, its column and the length in
// characters (UTF-8 sequences count once), the length cut at the line's end.
// A length of 0 (no position known) gives line 1, column 1, length 1.
SourceLocation location_in(std::string file, std::string_view source, std::uint64_t offset,
                           std::uint64_t length);

struct Diagnostic {
    std::string code;
    SourceLocation location;
    std::string message;
    std::optional<std::string> help;
    Severity severity = Severity::Error;
};

// One compilation's findings, in the order of addition. Owns copies of the
// source text and file name; the printer quotes lines from `source`.
class DiagnosticBag {
  public:
    DiagnosticBag(std::string file_name, std::string source);

    // Appends an Error diagnostic without help text; counts it.
    void error(SourceLocation location, std::string_view code, std::string_view message);
    // Appends a Warning diagnostic without help text; counts it.
    void warning(SourceLocation location, std::string_view code, std::string_view message);

    // Registers the text of a further file (a module) whose lines a
    // diagnostic may quote; a location names its file.
    void add_source(std::string file, std::string text);

    // Prints the whole bag to standard error. Changes nothing.
    void print() const;
    // The same printout to any stream.
    void print(std::ostream& out) const;

    std::vector<Diagnostic> diagnostics;
    std::string source;
    std::string file_name;
    std::vector<std::pair<std::string, std::string>> other_sources;  // (file, text)
    std::uint64_t error_count = 0;
    std::uint64_t warning_count = 0;
};

// The label printed for a severity ("error").
std::string_view severity_label(Severity severity);
// The colour sequence of a severity (ESC[31m for an error).
std::string_view severity_colour(Severity severity);

}  // namespace vyr::support
