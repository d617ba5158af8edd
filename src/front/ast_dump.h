// The syntax-tree dump: the item list as an indented S-expression, one node
// of an item, statement or expression per line, for tests and vyr-dump.
// The format is described in tools/README.md.
#pragma once

#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::front {

// The dump of a whole item list; every line ends with a line feed.
std::string dump_items(const std::vector<Item>& items);

// One-line forms of the leaf nodes, as they appear inside the dump.
std::string dump_type(const Type& type);
std::string dump_pattern(const Pattern& pattern);
std::string dump_literal(const Literal& literal);

}  // namespace vyr::front
