// SuffixIndex answers as a walk over the map in insertion order would: the
// first key ending with the text, keys appended later included.
#include "support/suffix_index.h"

#include <gtest/gtest.h>

#include <string>

namespace vyr::support {
namespace {

// The answer of a plain walk, which the index must match.
const int* walked(const OrderedMap<int>& map, std::string_view suffix) {
    for (const auto& [key, value] : map)
        if (key.ends_with(suffix)) return &value;
    return nullptr;
}

TEST(SuffixIndex, FindsTheFirstKeyInInsertionOrderEndingWithTheText) {
    OrderedMap<int> map;
    SuffixIndex<int> index;
    const char* suffixes[] = {"P", "Point", "geo.Point", "x", "", "int", "Pointy"};
    auto agree = [&] {
        for (const char* suffix : suffixes)
            EXPECT_EQ(index.first_ending_with(map, suffix), walked(map, suffix)) << suffix;
    };
    agree();  // empty map
    for (const char* key : {"geo.Point", "MyP", "Point", "P", "geo.Pointy"}) {
        map.insert_or_assign(key, static_cast<int>(map.size()));
        agree();  // keys appended between questions are found
    }
    map.insert_or_assign("Point", 42);  // replaced in place
    agree();
    map.erase("geo.Point");  // a map that shrank is indexed again
    agree();
}

}  // namespace
}  // namespace vyr::support
