// Binding keys: which binding each name written in a function stands for.
//
// A name may be bound more than once in one function: a second `let` of it,
// the names two matches bind, two loops' variables, a closure's parameter.
// Ownership is decided per binding, not per name, so each binding gets a
// key: the name itself for the first binding of that name met in the
// function (its parameters first), and the name followed by '#' and a count
// for each later one ('#' is no part of a name). Every name written where a
// binding is made or read (a `let`, a pattern, a `for`, a parameter, a name
// read, an assignment) is mapped by the address of its text in the syntax
// tree to the key of the binding it stands for.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "front/ast.h"

namespace vyr::codegen {

class BindingKeys {
  public:
    // The key of the binding the name text `written` (a text of the syntax
    // tree) stands for; `written` itself when it is not a name of the
    // function's bindings (a function's name, a text made elsewhere).
    const std::string& key(const std::string& written) const {
        if (of_.empty()) return written;
        const auto found = of_.find(&written);
        return found == of_.end() ? written : *found->second;
    }
    // Whether `written`, a text of the syntax tree, was mapped to a binding.
    bool knows(const std::string& written) const { return of_.count(&written) != 0; }
    // Whether the function binds `name` at most once: its key is the name.
    bool single(const std::string& name) const {
        return rebound_.empty() || rebound_.count(name) == 0;
    }
    void clear() {
        of_.clear();
        made_.clear();
        rebound_.clear();
    }

    // Maps the names of the function with `params` and `body`.
    void assign(const std::vector<front::Param>& params, const std::vector<front::Stmt>& body);

  private:
    friend class BindingWalk;
    std::unordered_map<const std::string*, const std::string*> of_;
    std::deque<std::string> made_;  // the keys that are not a name's own text
    // The names bound more than once, by views of the texts of the
    // function's syntax tree, which outlives the keys. Most functions have
    // none.
    std::unordered_set<std::string_view> rebound_;
};

}  // namespace vyr::codegen
