// The parse-error report: the snippet's layout for the awkward places a
// range can fall (the very end of the text, several lines, a carriage return
// inside a line, an empty file, a last line without a line feed), and the
// colour escapes that always accompany it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "front/parser.h"

using namespace vyr::front;

namespace {

std::string strip_escapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The inner loop stops on the 'm' itself, and the outer increment then steps over it. Its
        // own bounds check is what ends an escape cut off by the end of the text.
        if (text[i] == '\x1b') {
            while (i < text.size() && text[i] != 'm') ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Builds new diagnostics and a new stream for each call, so no case sees state from an earlier
// one. The range is given in byte offsets with an exclusive end: 8 to 12 in "fn f(x: Self) {}"
// covers the four bytes of "Self".
std::string report(const std::string& text, std::uint64_t start, std::uint64_t end,
                   bool keep_escapes = false) {
    ParseDiagnostics diagnostics;
    std::ostringstream out;
    diagnostics.set_output(&out);
    diagnostics.add_file("t.vyr", text);
    // The last two arguments are zero throughout these tests, and the expected label reads "column
    // 0-0" wherever the range lies. The place in the "-->" line is what follows the start offset.
    report_parse_error(diagnostics, "Boom", start, end, 0, 0);
    return keep_escapes ? out.str() : strip_escapes(out.str());
}

}  // namespace

// Offset 8 is the ninth character, hence 1:9. The mark row has one separating space after the bar
// and then eight for the characters before the range.
TEST(ParseReport, MarksTheRangeOnItsLine) {
    EXPECT_EQ(report("fn f(x: Self) {}\n", 8, 12),
              "error: Boom\n"
              " --> t.vyr:1:9\n"
              "  |\n"
              "1 | fn f(x: Self) {}\n"
              "  |         ^^^^ column 0-0\n"
              "\n");
}

// The source text stands outside the escapes, while the arrow, the gutter and the carets each open
// and reset their own.
TEST(ParseReport, WritesColourEscapes) {
    EXPECT_EQ(report("a\n", 0, 1, true),
              "\x1b[1;31merror\x1b[0m\x1b[1m: Boom\x1b[0m\n"
              " \x1b[1;34m-->\x1b[0m t.vyr:1:1\n"
              "\x1b[1;34m  |\x1b[0m\n"
              "\x1b[1;34m1 |\x1b[0m a\n"
              "\x1b[1;34m  |\x1b[0m \x1b[1;31m^ column 0-0\x1b[0m\n"
              "\n");
}

// Each place counts characters from 1, while the carets follow the text as displayed. In the
// control-character case 'b' is the fifth character, so the place says 1:5, but the escaped forms
// before it make the row wider and the caret lands under the twelfth cell. An empty range still
// gets one caret.
TEST(ParseReport, EdgeCasesOfPlaceAndText) {
    struct Case {
        const char* what;
        std::string text;
        // Byte offsets, not columns: in the multi-byte case the two accented letters fill bytes 0
        // to 3 and the space byte 4, so 'x' at offset 5 is column 4.
        std::uint64_t start, end;
        std::string snippet;  // the lines after the header line
    } cases[] = {
        {"empty range at the end after a line feed: end of the last line", "fn f() {\n", 9, 9,
         " --> t.vyr:1:9\n  |\n1 | fn f() {\n  |         ^ column 0-0\n\n"},
        {"empty range at the end of a last line without a line feed", "fn f() {", 8, 8,
         " --> t.vyr:1:9\n  |\n1 | fn f() {\n  |         ^ column 0-0\n\n"},
        {"a token on a last line without a line feed", "a\nbc", 2, 4,
         " --> t.vyr:2:1\n  |\n2 | bc\n  | ^^ column 0-0\n\n"},
        {"empty file", "", 0, 0, " --> t.vyr:1:1\n  |\n1 |\n  | ^ column 0-0\n\n"},
        {"range over two lines", "let s = \"ab\ncd\" x\n", 8, 15,
         " --> t.vyr:1:9\n  |\n1 | let s = \"ab\n  |         ^^^\n2 | cd\" x\n  | ^^^ column "
         "0-0\n\n"},
        {"range ending right after a line feed stays on its line", "ab\ncd\n", 0, 3,
         " --> t.vyr:1:1\n  |\n1 | ab\n  | ^^ column 0-0\n\n"},
        {"long range: first two lines, a gap, the last", "a\nb\nc\nd\ne\nf\n", 0, 11,
         " --> t.vyr:1:1\n  |\n1 | a\n  | ^\n2 | b\n  | ^\n...\n6 | f\n  | ^ column 0-0\n\n"},
        {"carriage return inside a line is shown escaped", "a\rb\n", 1, 2,
         " --> t.vyr:1:2\n  |\n1 | a\\rb\n  |  ^^ column 0-0\n\n"},
        {"carriage return ending a line is not shown", "fn f() {}\r\nx", 0, 2,
         " --> t.vyr:1:1\n  |\n1 | fn f() {}\n  | ^^ column 0-0\n\n"},
        {"control character and byte that is not UTF-8", "a\x1b\xff b", 4, 5,
         " --> t.vyr:1:5\n  |\n1 | a\\u{1b}\\xFF b\n  |             ^ column 0-0\n\n"},
        {"tab widens to four columns", "\tx", 1, 2,
         " --> t.vyr:1:2\n  |\n1 |     x\n  |     ^ column 0-0\n\n"},
        {"multi-byte characters count as one column", "\xc3\xa9\xc3\xa9 x", 5, 6,
         " --> t.vyr:1:4\n  |\n1 | \xc3\xa9\xc3\xa9 x\n  |    ^ column 0-0\n\n"},
        {"range beyond the text is clamped", "ab", 7, 9,
         " --> t.vyr:1:3\n  |\n1 | ab\n  |   ^ column 0-0\n\n"},
        {"reversed range marks its start", "abc", 2, 1,
         " --> t.vyr:1:3\n  |\n1 | abc\n  |   ^ column 0-0\n\n"},
        {"wider gutter for line 10", "1\n2\n3\n4\n5\n6\n7\n8\n9\nten\n", 18, 21,
         "  --> t.vyr:10:1\n   |\n10 | ten\n   | ^^^ column 0-0\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report(c.text, c.start, c.end), "error: Boom\n" + c.snippet) << c.what;
    }
}

// Of the 2002 characters the snippet keeps 80 before the range, the 2 marked ones and 158 after
// it, 240 together, with three dots at both cuts.
TEST(ParseReport, LongLineIsShownAroundTheMark) {
    std::string text(1000, 'a');
    text += "XY";
    text += std::string(1000, 'b');
    std::string out = report(text, 1000, 1002);
    std::string shown = "1 | ..." + std::string(80, 'a') + "XY" + std::string(158, 'b') + "...\n";
    EXPECT_NE(out.find(shown), std::string::npos) << out;
    // The carets move right by 83 cells: three for the leading dots and 80 for the kept letters.
    EXPECT_NE(out.find("  | " + std::string(83, ' ') + "^^ column 0-0\n"), std::string::npos)
        << out;
    EXPECT_LT(out.size(), 700u);
}

// With no text to quote, the place line and the snippet are both left out, and the closing blank
// line stays.
TEST(ParseReport, WithoutARegisteredFilePrintsTheHeaderOnly) {
    ParseDiagnostics diagnostics;
    std::ostringstream out;
    diagnostics.set_output(&out);
    report_parse_error(diagnostics, "Boom", 0, 0, 0, 0);
    EXPECT_EQ(strip_escapes(out.str()), "error: Boom\n\n");
}

// The range 0 to 6 fits "second" exactly but is longer than "first", and both the file name and
// the quoted line must come from the later file.
TEST(ParseReport, ReportsTheLatestRegisteredFile) {
    ParseDiagnostics diagnostics;
    std::ostringstream out;
    diagnostics.set_output(&out);
    diagnostics.add_file("a.vyr", "first");
    diagnostics.add_file("b.vyr", "second");
    report_parse_error(diagnostics, "Boom", 0, 6, 0, 0);
    EXPECT_NE(strip_escapes(out.str()).find(" --> b.vyr:1:1\n  |\n1 | second\n"),
              std::string::npos);
}

// One diagnostics object serves offsets that jump forwards and backwards, so a position remembered
// from one report must not spoil the next. The accented letter takes bytes 2 and 3, which puts
// offset 5 at column 5 and the line feed at offset 6 at column 6.
TEST(ParseReport, ColumnsStayRightWhateverOrderTheReportsCome) {
    ParseDiagnostics diagnostics;
    std::ostringstream out;
    diagnostics.set_output(&out);
    // The literal is split because a hex escape takes as many hex digits as follow: joined up,
    // "cd" would become part of \xa9.
    diagnostics.add_file("t.vyr",
                         "ab\xc3\xa9"
                         "cd\nxyz");
    struct Step {
        std::uint64_t pos;
        const char* place;
    } steps[] = {{6, "t.vyr:1:6"}, {2, "t.vyr:1:3"}, {8, "t.vyr:2:2"},
                 {5, "t.vyr:1:5"}, {0, "t.vyr:1:1"}, {10, "t.vyr:2:4"}};
    for (const auto& step : steps) {
        // Emptied before each report, or a place printed by an earlier step could satisfy the
        // search.
        out.str("");
        report_parse_error(diagnostics, "Boom", step.pos, step.pos, 0, 0);
        EXPECT_NE(out.str().find(step.place), std::string::npos) << step.pos << "\n" << out.str();
    }
}
