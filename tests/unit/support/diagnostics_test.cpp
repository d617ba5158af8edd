// The diagnostics printer, byte for byte: heading, head lines, location and
// quoted source lines, caret placement and the closing counts.
#include "support/diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vyr::support;

namespace {

const std::string heading = "\x1b[1m=== Vyr Compiler Diagnostics ===\x1b[0m\n\n";

std::string footer(int errors, int warnings) {
    return "\x1b[1m" + std::to_string(errors) + " error(s), " + std::to_string(warnings) +
           " warning(s)\x1b[0m\n";
}

std::string printed(const DiagnosticBag& bag) {
    std::ostringstream out;
    bag.print(out);
    return out.str();
}

// Two resets stand in a row before the message, and both belong to the expected bytes.
std::string error_head(const std::string& code, const std::string& message) {
    return "\x1b[31merror[" + code + "]\x1b[0m\x1b[0m " + message + "\n";
}

std::string location_line(const std::string& where) {
    return "  \x1b[36m-->\x1b[0m " + where + "\n";
}

// Blanks count from the start of the line, gutter included. The gutter "   1 | " is seven
// characters wide, so column 1 needs 7 blanks and column 4 needs 7 + 3 = 10.
std::string caret_line(int blanks, int carets) {
    return "\x1b[31m" + std::string(blanks, ' ') + std::string(carets, '^') + "\x1b[0m\n";
}

}  // namespace

TEST(DiagnosticBag, EmptyBagPrintsHeadingAndZeroCounts) {
    DiagnosticBag bag("hello.vyr", "fn main() {}\n");
    EXPECT_EQ(printed(bag), heading + footer(0, 0));
}

TEST(DiagnosticBag, WarningWithoutLocationPrintsOnlyItsHeadLine) {
    DiagnosticBag bag("hello.vyr", "fn main() {}\n");
    bag.warning(SourceLocation{"", 0, 0, 1}, codes::MatchArmLint, "Unreachable pattern");
    EXPECT_EQ(
        printed(bag),
        heading + "\x1b[33mwarning[W0001]\x1b[0m\x1b[0m Unreachable pattern\n\n" + footer(0, 1));
    EXPECT_EQ(bag.warning_count, 1u);
    EXPECT_EQ(bag.error_count, 0u);
}

TEST(DiagnosticBag, ParseErrorQuotesTheFirstLineWithACaretUnderItsStart) {
    DiagnosticBag bag("hello.vyr", "fn main()\n{}\n");
    bag.error(SourceLocation{"hello.vyr", 1, 1, 1}, codes::ParseErrors,
              "Parse errors prevent further compilation");
    EXPECT_EQ(printed(bag),
              heading + error_head("E0009", "Parse errors prevent further compilation") +
                  location_line("hello.vyr:1:1") + "\x1b[36m   1 | \x1b[0mfn main()\n" +
                  caret_line(7, 1) + "\n" + footer(1, 0));
}

// Each row: the source, the location, and what follows the head line.
struct LocationCase {
    // Becomes part of the test's name through the lambda that closes the suite, so it must be
    // unique and made of characters GoogleTest accepts, such as letters and digits.
    const char* name;
    std::string source;
    SourceLocation location;
    // Starts after the head line and stops before the blank line that closes the entry, which the
    // test adds itself; empty when no location is shown.
    std::string expected_body;
};

class PrinterLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(PrinterLocation, PrintsLocationSourceLineAndCarets) {
    const LocationCase& c = GetParam();
    DiagnosticBag bag("f.vyr", c.source);
    bag.error(c.location, "E0003", "msg");
    EXPECT_EQ(printed(bag),
              heading + error_head("E0003", "msg") + c.expected_body + "\n" + footer(1, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterLocation,
    ::testing::Values(
        LocationCase{"LineBeyondTheSourceHasNoQuotedLine", "one\ntwo\n",
                     SourceLocation{"f.vyr", 3, 1, 1}, location_line("f.vyr:3:1")},
        LocationCase{"EmptySourceHasNoLines", "", SourceLocation{"f.vyr", 1, 1, 1},
                     location_line("f.vyr:1:1")},
        LocationCase{"FinalLineWithoutLineFeedCounts", "one\ntwo", SourceLocation{"f.vyr", 2, 2, 1},
                     location_line("f.vyr:2:2") + "\x1b[36m   2 | \x1b[0mtwo\n" + caret_line(8, 1)},
        LocationCase{"ColumnZeroIsPrintedLikeColumnOne", "abc\n", SourceLocation{"f.vyr", 1, 0, 2},
                     location_line("f.vyr:1:0") + "\x1b[36m   1 | \x1b[0mabc\n" + caret_line(7, 2)},
        LocationCase{
            "LengthZeroMarksOneCharacter", "abcdef\n", SourceLocation{"f.vyr", 1, 4, 0},
            location_line("f.vyr:1:4") + "\x1b[36m   1 | \x1b[0mabcdef\n" + caret_line(10, 1)},
        LocationCase{"CarriageReturnBeforeLineFeedIsDropped", "a\r\nbc\r\n",
                     SourceLocation{"f.vyr", 2, 1, 2},
                     location_line("f.vyr:2:1") + "\x1b[36m   2 | \x1b[0mbc\n" + caret_line(7, 2)},
        LocationCase{
            "FiveDigitLineNumberIsWrittenInFull",
            [] {
                std::string text;
                for (int k = 1; k < 12345; ++k) text += "\n";
                return text + "x = 1\n";
            }(),
            SourceLocation{"f.vyr", 12345, 3, 1},
            location_line("f.vyr:12345:3") + "\x1b[36m12345 | \x1b[0mx = 1\n" + caret_line(9, 1)},
        LocationCase{"EmptyFileNameShowsNoLocation", "abc\n", SourceLocation{"", 1, 1, 1}, ""},
        LocationCase{"LineZeroShowsNoLocation", "abc\n", SourceLocation{"f.vyr", 0, 1, 1}, ""}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

TEST(DiagnosticBag, HelpTextFollowsTheLocation) {
    DiagnosticBag bag("f.vyr", "");
    bag.error(SourceLocation{}, "E0003", "msg");
    // The help text is set on the stored entry after the call, so this relies on error()
    // appending: back() must be the entry just added.
    bag.diagnostics.back().help = "try this";
    EXPECT_EQ(printed(bag), heading + error_head("E0003", "msg") +
                                "  \x1b[36mhelp:\x1b[0m try this\n\n" + footer(1, 0));
}

TEST(DiagnosticBag, CountsFollowCallsAndPrintingChangesNothing) {
    DiagnosticBag bag("f.vyr", "");
    bag.error(SourceLocation{}, "E0003", "a");
    bag.warning(SourceLocation{}, "W0001", "b");
    bag.warning(SourceLocation{}, "W0001", "c");
    std::string first = printed(bag);
    EXPECT_EQ(first, printed(bag));
    EXPECT_NE(first.find(footer(1, 2)), std::string::npos);
    // ASSERT stops the test here if entries are missing, since the next line indexes the second
    // one.
    ASSERT_EQ(bag.diagnostics.size(), 3u);
    EXPECT_EQ(bag.diagnostics[1].message, "b");
}

TEST(Severity, LabelsAndColours) {
    EXPECT_EQ(severity_label(Severity::Note), "note");
    EXPECT_EQ(severity_colour(Severity::Note), "\x1b[36m");
    EXPECT_EQ(severity_label(Severity::Help), "help");
    // HelpTextFollowsTheLocation expects its help label in colour 36, so that label does not take
    // its colour from this severity.
    EXPECT_EQ(severity_colour(Severity::Help), "\x1b[37m");
}
