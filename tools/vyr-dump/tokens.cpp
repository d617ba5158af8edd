// vyr-dump tokens: every token of a file in source order, one per line, as
// its byte offsets and its text form.
#include <cstdio>
#include <string>

#include "commands.h"
#include "front/lexer.h"

namespace vyr::dump {

int dump_tokens(const std::string& /*path*/, const std::string& source) {
    front::TokenReader reader(source);
    std::string line;
    while (auto token = reader.next_token()) {
        front::Span span = reader.span();
        line = std::to_string(span.start) + " " + std::to_string(span.end) + " ";
        front::write_text_form(line, *token);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vyr::dump
