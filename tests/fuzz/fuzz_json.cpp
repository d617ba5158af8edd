// Parses arbitrary bytes as JSON. What parses must print, and the printed text
// must parse again and print to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rt_json.h"

namespace {

rt_string_t view(const std::uint8_t* data, std::size_t size) {
    rt_string_t s;
    s.data = const_cast<char*>(reinterpret_cast<const char*>(data));
    s.length = static_cast<std::int64_t>(size);
    s.ref_count = 1;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VyrResult r = parse(view(data, size));
    if (r.tag != RESULT_OK) {
        free(r.data.ptr_val);
        return 0;
    }
    auto* root = static_cast<VyrJsonValue*>(r.data.ptr_val);
    rt_string_t first = stringify(VyrJsonDoc{root});
    json_free(root);

    VyrResult again = parse(first);
    if (again.tag != RESULT_OK) abort();
    auto* back = static_cast<VyrJsonValue*>(again.data.ptr_val);
    rt_string_t second = stringify(VyrJsonDoc{back});
    json_free(back);
    if (second.length != first.length ||
        memcmp(first.data, second.data, static_cast<std::size_t>(first.length)) != 0) {
        abort();
    }
    rt_string_release(&first);
    rt_string_release(&second);
    return 0;
}
