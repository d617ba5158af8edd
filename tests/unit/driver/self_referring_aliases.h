// Programs whose type alias refers to itself through a reference or a pointer,
// directly or through another alias, each used by a function's parameter. No
// C type spells such an alias; mapping one to C once recursed until the stack
// overflowed. Shared by the single-file and the project road's tests.
#ifndef VYR_TESTS_UNIT_DRIVER_SELF_REFERRING_ALIASES_H
#define VYR_TESTS_UNIT_DRIVER_SELF_REFERRING_ALIASES_H

#include <string>
#include <vector>

namespace vyr::testing_support {

inline std::vector<std::string> self_referring_alias_programs() {
    const std::vector<std::string> aliases = {
        "type M = &M",
        "type M = *M",
        "type M = (&M)",
        "type M = &N\ntype N = *M",
        "type M = &N\ntype N = M",
    };
    std::vector<std::string> programs;
    for (const std::string& alias : aliases) {
        programs.push_back(alias + "\n\nfn f(m: M) -> Int {\n    1\n}\n\nfn main() {\n}\n");
    }
    return programs;
}

}  // namespace vyr::testing_support

#endif  // VYR_TESTS_UNIT_DRIVER_SELF_REFERRING_ALIASES_H
