// Parses arbitrary bytes as one source file, reports going nowhere. Parse
// errors are expected; crashes, hangs and leaks are the findings.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "front/parser.h"
#include "null_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vyr::fuzz::NullStream discard;
    vyr::front::ParseDiagnostics diagnostics;
    diagnostics.set_output(&discard);
    std::size_t id = diagnostics.add_file("fuzz.vyr", std::string(reinterpret_cast<const char*>(data), size));
    const std::string& source = diagnostics.file(id).text;
    vyr::front::Parser parser(source, diagnostics);
    std::vector<vyr::front::Item> items = parser.parse_program();
    (void)items;
    return 0;
}
