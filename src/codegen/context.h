// The state of one C generation run.
//
// A driver that writes C opens a `GenerationRun` for the whole run and hands
// its context to the generator: the signatures it registers, the
// declarations it imports and every file it generates share that run's
// tables, and nothing survives the run. Every operation of the generator
// takes the context as its first parameter; nothing of a run is kept
// anywhere else, so two generations in one process, or two tests, never
// share a table.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codegen/binding_keys.h"
#include "front/ast.h"
#include "sema/type_record.h"
#include "support/ordered_map.h"

namespace vyr::codegen {

using FieldList = std::vector<std::pair<std::string, front::Type>>;
using VariantList = std::vector<std::pair<std::string, std::vector<front::Type>>>;

// A generated helper function a file asked for (value_helpers.h): its C
// name, what it does and the language type it works on.
struct ValueHelperRequest {
    std::string name;
    bool show = false;  // printing; else equality (or release)
    front::Type type;
    bool release = false;  // freeing what a program enum value holds
    bool copy = false;     // copying it so that the copy holds the same of its own
    // With `release`, for a struct: the Strings its vector fields of
    // Strings hold go with their blocks.
    bool elements = false;
    // With `release`, for an Option or Result: which sides' contents go with
    // the payload boxes (1 Some or Ok, 2 None or Err, 3 both).
    int box_sides = 0;
};

class LocalScope;

// What the generator knows of the function whose body it is writing: its
// locals, who owns what among them, its parameters, its return facts and
// the open loops and scopes of the code being written. A function starts
// with a fresh one (reset_function_locals in tables.h), so nothing of one
// function's body reaches the next; clear() empties every member below, so
// a member added here is added there too.
struct FunctionState {
    support::OrderedMap<std::string> var_elem_types;
    support::OrderedMap<std::string> local_c_types;
    // The language types of locals and parameters whose declaration or
    // value tells them (an Option<Int> local keeps its payload type, which
    // its C type VyrOption does not).
    support::OrderedMap<front::Type> local_types;
    // The C name of a local declared again while an earlier one of the same
    // name is still visible (shadowing); absent when it is written as itself.
    support::OrderedMap<std::string> local_c_names;
    // Which binding each name written in the function stands for.
    BindingKeys binding_keys;
    // The key of the binding of each local visible now (binding_keys.h), set
    // where the local is declared; absent for a parameter.
    support::OrderedMap<std::string> local_keys;
    // The keys of the String locals whose old text an assignment frees
    // (declared once, never copied where it may be kept).
    std::vector<std::string> sole_owner_strings;
    // Those among them that are vectors owning their String elements too.
    std::vector<std::string> element_owner_vecs;
    // The locals that alone hold a future (future_owner.h).
    std::vector<std::string> sole_owner_futures;
    // The names patterns bind that are never read where a copy may be kept.
    std::vector<std::string> unkept_bindings;
    // The map locals among them that own their values' heap boxes, with the
    // C type each box holds.
    support::OrderedMap<std::string> box_owning_maps;
    // The locals bound to a closure that uses locals of its function (or to
    // a value choosing one): such a closure may not be stored in a value.
    support::OrderedMap<bool> capturing_closure_locals;
    // The parameters that no `let` has declared again.
    std::vector<std::string> current_params;
    // The vector parameters whose copy taken on entry is freed on the way
    // out unless a return hands it to the caller (it is returned, never
    // kept nor assigned).
    std::vector<std::string> handed_params;
    // The struct parameters given vector blocks of their own on entry that
    // hold them until the function returns, with the paths of those vectors
    // (".items", ".bag.items").
    std::vector<std::pair<std::string, std::vector<std::string>>> entry_copied_vectors;
    // The declared return type, its C type and the element C type of a
    // returned vector.
    std::optional<front::Type> current_return_type;
    std::optional<std::string> current_return_c_type;
    std::optional<std::string> current_return_elem_type;
    // The C names of the result temporaries of the `loop`s with a value
    // around the code being written, innermost last; `break v` stores there.
    std::vector<std::string> loop_results;
    // The open local scopes that have not kept their start yet, innermost
    // last; each keeps it before the tables next change.
    std::vector<LocalScope*> unkept_scopes;
    // While `s = s + ...` is written for a String local only it holds: the
    // `s` the concatenation starts from, whose text the first `+` takes
    // over and appends to (see emit_expr_stmt).
    const front::Expr* consumed_string = nullptr;

    // Empties every fact for the next function, keeping the room the tables
    // have grown to: a program of many functions allocates them once.
    void clear();
};

// The parameters a function lends, in order, the receiver first when it
// has one.
struct LentParams {
    bool receiver = false;
    std::vector<bool> lent;
    // Lent with the elements of its vector fields of Strings too: only new
    // Strings enter them and none is read where a copy may be kept.
    std::vector<bool> deep;
};

// The code-generation tables. The declaration tables live for the whole
// run, so a module generated earlier is visible to the files after it; the
// element types of functions, the temporary counter and the value helpers
// are reset per file. The facts of the function being written are apart,
// in FunctionState. The maps keep insertion order, so every whole-table
// search answers the same on every run.
struct Tables {
    // Whole run.
    support::OrderedMap<FieldList> struct_defs;
    support::OrderedMap<VariantList> enum_defs;
    // Each enum's place in enum_defs, and the enums that have declared each
    // variant name: finding a variant's enum asks only those, so a program
    // of many enums and variant uses costs no product of the two.
    std::unordered_map<std::string, std::size_t> enum_order;
    std::unordered_map<std::string, std::vector<std::string>> variant_enums;
    // The tag constant of each enum's variant (key "enum\nvariant") and the
    // tag constants given so far: "TAG_" joined with the two names, unless
    // an earlier variant's tag already has that text ("A_B" with "C" and "A"
    // with "B_C"), which gives the later one a suffix.
    std::unordered_map<std::string, std::string> variant_tags;
    std::unordered_set<std::string> taken_variant_tags;
    support::OrderedMap<std::vector<std::string>> variant_fields;  // key "enum\nvariant"
    support::OrderedMap<std::string> fn_c_return_types;
    // Whether any function registered is async: without one no local can
    // hold a fresh future.
    bool any_async_function = false;
    // The registered functions whose call gives a future; a later
    // registration of the name (an extern function's) decides anew. Only
    // asked, never walked.
    std::unordered_set<std::string> fn_async;
    // The methods declared async, by registration key (Type_method): each is
    // written as a plain function whose call hands its value on in a future
    // completed at once. Only asked, never walked.
    std::unordered_set<std::string> async_methods;
    support::OrderedMap<front::Type> fn_return_types;
    support::OrderedMap<std::vector<front::Type>> fn_params;
    std::vector<std::string> imported_modules;
    // Functions of extern blocks, with the parameter types the block declares.
    support::OrderedMap<std::vector<front::Type>> extern_fns;
    support::OrderedMap<bool> extern_value_fns;                // top-level externs: wrapper written
    support::OrderedMap<bool> generic_fns;                     // functions with generic parameters
    support::OrderedMap<front::Type> type_aliases;             // alias name -> aliased type
    support::OrderedMap<std::string> constant_types;           // constant name -> C type
    support::OrderedMap<std::string> display_names;            // program-wide name -> source name
    std::deque<std::string> c_type_name_pool;                  // a deque never moves its elements
    std::unordered_set<std::string_view> c_type_names_pooled;  // each pooled text once
    std::optional<std::string> current_self_type;
    // Per file.
    support::OrderedMap<std::string> fn_elem_types;
    uint32_t temp_counter = 0;
    // The value helpers the file asked for, in the order first asked, and
    // their names. Asking for one changes nothing that inference reads.
    std::vector<ValueHelperRequest> value_helpers;
    std::unordered_set<std::string> value_helper_names;
    // The file's functions and methods already written, by registration key
    // (the program-wide name, or Type_method), and the parameters each lends
    // (keeps and changes no part a release of the struct given there frees);
    // a function being written lends nothing yet.
    std::unordered_map<std::string, LentParams> lent_struct_params;
};

// A construct the generator cannot write as C that means what the source
// says. The run stops and the build reports the message; no partial C is
// compiled.
// On its way out it takes the position of the innermost expression,
// statement or item being written that has one.
class GenerationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;

    void place(front::SourcePos at) {
        if (!pos.known()) pos = at;
    }
    front::SourcePos pos;
};

struct GenerationContext {
    Tables tables;
    FunctionState function;
    // The checker's record of the items being generated, when the driver
    // gave one (recorded_types.h).
    const sema::TypeRecord* record = nullptr;
    // Moves on at every change of the tables (see table_version in tables.h).
    uint64_t table_version = 0;
    // The answers of the links of a long postfix chain while one inference
    // walks it (owned by the inference that started the walk).
    std::unordered_map<const front::Expr*, std::string>* chain_answers = nullptr;
    // The language types found for the expressions under one outermost
    // lang_type_of query, each with the tables' version it holds for; kept
    // while that query runs and emptied when it returns. Without them a
    // chain of dereferences and awaits asks for the type of each link along
    // two roads, which is exponential.
    struct LangAnswer {
        uint64_t version = 0;
        std::optional<front::Type> type;
    };
    std::unordered_map<const front::Expr*, LangAnswer> lang_answers;
    bool lang_query_open = false;
    // The closures that use no locals of the function making them, collected
    // while one item is written: each is a static function of the file,
    // named after that function (`owner`, empty outside a function
    // definition) and written before the item, so it lives on after the frame
    // that made it (a nested function does not). Null while no item collects.
    struct HoistedClosures {
        std::string owner;
        std::vector<std::string> definitions;
    };
    HoistedClosures* hoisted_closures = nullptr;
    // How many closure bodies enclose the code being lowered or typed.
    int lambda_depth = 0;
    // Whether the innermost closure being lowered gives a String.
    bool lambda_gives_string = false;
    // The type aliases whose targets are being mapped to C, innermost last
    // (c_types.cpp).
    std::vector<std::string> aliases_in_mapping;
};

// Owns the context of one generation run: a driver opens one for the whole
// run and passes its context to every operation of the generator. Two runs
// never share a table.
class GenerationRun {
  public:
    GenerationRun() = default;
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    GenerationContext& context() { return context_; }

  private:
    GenerationContext context_;
};

}  // namespace vyr::codegen
