// Control flow in expression position: if (a statement expression around a
// result temporary when it has a value), loops, blocks, returns,
// assignments, closures (GNU nested functions) and the `?` operator.
#include <algorithm>
#include <utility>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/context.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/lower_match.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"
#include "front/ast_children.h"
#include "sema/closure_analysis.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

void emit_stmts(GenerationContext& cx, CSink& out, const std::vector<front::Stmt>& stmts) {
    LocalScope scope(cx);
    for (const front::Stmt& stmt : stmts) emit_stmt(cx, out, stmt);
}

void emit_cond(GenerationContext& cx, CSink& out, const char* opening, const Expr& cond) {
    out << opening;
    emit_expr(cx, out, cond);
    out << ") {\n";
}

// The element type of a vector field iterated by `for`.
std::optional<std::string> vec_field_elem_type(GenerationContext& cx,
                                               std::optional<std::string> answer,
                                               const Expr& iterable) {
    if (answer) return answer;
    const Expr* target = &iterable;
    if (const auto* unary = iterable.get_if<Expr::Unary>()) target = unary->operand.get();
    const auto* field = target->get_if<Expr::Field>();
    if (!field) return std::nullopt;
    std::string owner = infer_c_type(cx, *field->object, "");
    owner.resize(c_without_pointer(owner).size());
    return struct_field_elem_c_type(cx, owner, field->field);
}

// The C type of a variable bound from a tuple element, by its name.
std::string tuple_binding_type(const std::string& name, std::size_t variable_count) {
    auto any_of = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (name == n) return true;
        }
        return false;
    };
    if (any_of({"ty", "fty"})) return "Type";
    if (any_of({"val", "cond", "fval", "expr", "elif_cond"}) ||
        (name == "body" && variable_count == 2)) {
        return "Expr*";
    }
    if (any_of(
            {"args", "stmts", "vtypes", "fields", "params", "generics", "variants", "elif_body"})) {
        return "VyrVec";
    }
    if (any_of({"name", "fname", "vname", "field", "method"})) return "rt_string_t";
    return "int64_t";
}

std::string tuple_binding_line(const std::string& c_type, const std::string& name,
                               const std::string& tuple, std::size_t i) {
    const std::string field = tuple + ".f" + std::to_string(i);
    if (c_is_vector(c_type)) return "    VyrVec " + name + " = *(VyrVec*)(" + field + ");\n";
    if (c_type == "Expr*") return "    Expr* " + name + " = (Expr*)(" + field + ");\n";
    if (c_type == "Type") return "    Type " + name + " = *(Type*)(" + field + ");\n";
    if (c_is_string(c_type)) {
        return "    rt_string_t " + name + " = *(rt_string_t*)(" + field + ");\n";
    }
    return "    int64_t " + name + " = (int64_t)(" + field + ");\n";
}

// The end is evaluated once, before the first pass.
void emit_for_range(GenerationContext& cx, CSink& out, const std::string& v,
                    const Expr::Range& range) {
    if (!range.start || !range.end) refuse("a `for` over a range without both bounds");
    const std::string end = "_end_" + std::to_string(temp_counter_next(cx));
    const std::string start_text = render_expr(cx, *range.start);
    const std::string end_text = render_expr(cx, *range.end);
    const std::string c_name = local_c_name_for_declaration(cx, v);
    local_declare(cx, v, "int64_t", c_name);
    local_type_insert(cx, v, front::Type(front::Type::Int{}));
    out << "for (int64_t " << c_name << " = " << start_text << ", " << end << " = " << end_text
        << "; " << c_name << (range.inclusive ? " <= " : " < ") << end << "; " << c_name
        << "++) {\n";
}

// The iterable is evaluated once, into a pointer to the vector (a place is
// iterated where it lives, any other value through a local copy); its length
// is read on every pass, so a body that grows or shrinks it reads no element
// outside it. The loop variable has the vector's element type. A new vector
// walked is nobody else's: its block is freed when the loop is left (its
// elements are copied out, so no variable points into it). With
// `owns_strings` its Strings go with it too: the loop variable keeps none.
std::string emit_vec_iterable(GenerationContext& cx, CSink& out, const Expr& iterable, bool pointer,
                              bool owns_strings = false) {
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string it = "_iter_" + k;
    out << "{ ";
    if (pointer) {
        out << "VyrVec* " << it << " = ";
        emit_expr(cx, out, iterable);
        out << ";\n";
    } else if (names_storage(cx, iterable)) {
        out << "VyrVec* " << it << " = &(";
        emit_expr(cx, out, iterable);
        out << ");\n";
    } else {
        const char* cleanup = owns_strings ? " __attribute__((cleanup(rt_vec_release_strings)))"
                              : is_fresh_vector(cx, iterable)
                                  ? " __attribute__((cleanup(rt_vec_release)))"
                                  : "";
        out << "VyrVec _iterv_" << k << cleanup << " = ";
        emit_expr(cx, out, iterable);
        out << "; VyrVec* " << it << " = &_iterv_" << k << ";\n";
    }
    return it;
}

void emit_for_one(GenerationContext& cx, CSink& out, const std::string& v, const Expr& iterable,
                  bool pointer, const std::string& et, const front::Type* recorded) {
    auto is_local = [&cx](const std::string& name) { return local_c_type_contains(cx, name); };
    // A new vector whose Strings are its own, walked by a variable that
    // keeps none of them, frees them with its block.
    const bool owns_strings = !pointer && recorded && recorded->is<front::Type::String>() &&
                              is_unkept_binding(cx, v) &&
                              makes_vector_of_new_strings(cx, iterable, is_local);
    // A new vector of values of the program's enum whose Strings are their
    // own, walked by a variable that keeps nothing of them: each one's go
    // when its round ends.
    const auto element_release =
        !pointer && recorded && is_releasing_enum(cx, *recorded) && is_unkept_binding(cx, v) &&
                makes_vector_of_new_enums(cx, iterable, is_local)
            ? enum_release_helper(cx, *recorded)
            : std::nullopt;
    const std::string it = emit_vec_iterable(cx, out, iterable, pointer, owns_strings);
    const std::string index = "_" + v;
    out << "for (int64_t " << index << " = 0; " << index << " < (int64_t)" << it << "->len; "
        << index << "++) {\n";
    const std::string c_name = local_c_name_for_declaration(cx, v);
    local_declare(cx, v, et, c_name);
    // The element's language type, for patterns on it (an Option element
    // keeps its payload type).
    std::optional<front::Type> lang;
    if (recorded) lang = *recorded;
    if (!lang) {
        if (auto iterable_type = lang_type_of(cx, iterable))
            lang = vec_element_type(*iterable_type);
    }
    if (lang) {
        local_type_insert(cx, v, *lang);
    } else {
        local_type_erase(cx, v);
    }
    if (element_release) out << "    " << element_release->declaration << "\n";
    out << "    " << c_declaration(et, c_name);
    if (element_release) out << " __attribute__((cleanup(" << element_release->name << ")))";
    out << " = *(" << c_pointer_to(et) << ")rt_vec_get(" << it << ", " << index << ");\n";
}

// A range walked from its end down to its start, `(a..b).rev()`: the
// bounds are evaluated once, start first; no step goes past either bound,
// so the extreme Ints do not overflow.
void emit_for_range_rev(GenerationContext& cx, CSink& out, const std::string& v,
                        const Expr::Range& range) {
    if (!range.start || !range.end) refuse("a `for` over a range without both bounds");
    const std::string n = std::to_string(temp_counter_next(cx));
    const std::string lo = "_lo_" + n, hi = "_hi_" + n, go = "_go_" + n;
    const std::string start_text = render_expr(cx, *range.start);
    const std::string end_text = render_expr(cx, *range.end);
    const std::string c_name = local_c_name_for_declaration(cx, v);
    local_declare(cx, v, "int64_t", c_name);
    local_type_insert(cx, v, front::Type(front::Type::Int{}));
    out << "for (int64_t " << lo << " = " << start_text << ", " << hi << " = " << end_text;
    if (range.inclusive) {
        out << ", " << go << " = " << lo << " <= " << hi << "; " << go << "; ) {\n"
            << "    int64_t " << c_name << " = " << hi << "; if (" << hi << " == " << lo << ") "
            << go << " = 0; else " << hi << "--;\n";
    } else {
        out << "; " << hi << " > " << lo << "; ) {\n"
            << "    int64_t " << c_name << " = --" << hi << ";\n";
    }
}

// Names taken out of elements that are no tuples of as many elements would
// be read past each element: refused where the vector's element type says so.
void refuse_names_beyond_elements(GenerationContext& cx, const Expr::For& loop,
                                  const Expr& iterable) {
    std::optional<front::Type> vector;
    if (const front::Type* recorded = recorded_type(cx, iterable)) vector = *recorded;
    if (!vector) vector = lang_type_of(cx, iterable);
    const auto element = vector ? sema::vector_element(*vector) : std::nullopt;
    if (!element) return;
    const KindOfValue kind = type_value_kind(cx, *element);
    const auto* tuple = element->get_if<front::Type::Tuple>();
    const bool mismatched = tuple ? tuple->elements.size() != loop.vars.size()
                                  : kind.known() && !kind.is(ValueKind::Tuple);
    if (mismatched) {
        refuse("a `for` taking " + std::to_string(loop.vars.size()) +
               " names out of each element of a vector of " + lang_type_text(*element));
    }
}

void emit_for_many(GenerationContext& cx, CSink& out, const Expr::For& loop, const Expr& iterable,
                   bool pointer) {
    refuse_names_beyond_elements(cx, loop, iterable);
    const std::vector<std::string>& vars = loop.vars;
    std::string joined;
    for (std::size_t i = 0; i < vars.size(); ++i) joined += (i ? "_" : "") + vars[i];
    const std::string index = "_idx_" + joined, tuple = "_tup_" + joined;
    const std::string tuple_type = "VyrTuple" + std::to_string(vars.size());
    const std::string it = emit_vec_iterable(cx, out, iterable, pointer);
    out << "for (int64_t " << index << " = 0; " << index << " < (int64_t)" << it << "->len; "
        << index << "++) {\n";
    out << "    " << tuple_type << " " << tuple << " = *(" << tuple_type << "*)rt_vec_get(" << it
        << ", " << index << ");\n";
    // The elements' types come from the vector's element type when the
    // declarations tell it; only then are the variables named by it.
    std::optional<std::vector<std::string>> element_types;
    // The checker's types of the variables, when it knows every one.
    // A function is held by a C function pointer of its type.
    std::vector<const front::Type*> recorded;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const front::Type* type = recorded_for_var(cx, loop, i);
        recorded.push_back(type ? type : recorded_for_function(cx, loop, i));
    }
    if (std::find(recorded.begin(), recorded.end(), nullptr) == recorded.end()) {
        element_types.emplace();
        for (const front::Type* type : recorded) {
            element_types->emplace_back(type->is<front::Type::Func>()
                                            ? c_declarator(cx, *type, "")
                                            : std::string(c_type_name(cx, *type)));
        }
    }
    if (auto lang = element_types ? std::nullopt : lang_type_of(cx, iterable)) {
        const front::Type* vec = &*lang;
        if (const auto* ref = vec->get_if<front::Type::Ref>()) vec = ref->inner.get();
        const auto* custom = vec->get_if<front::Type::Custom>();
        if (custom && custom->name == "Vec<?>") {
            // A vector of tuples whose element types the declaration could
            // not spell: guessing them by the variables' names could read
            // a Float's bits as an Int.
            refuse("a `for` over a vector of tuples whose element types are not known");
        }
        if (auto element = sema::vector_element(*vec)) {
            element_types = tuple_c_types(cx, *element);
        } else if (custom && custom->name.rfind("Vec<", 0) == 0 && custom->name.back() == '>') {
            // A "Vec<(A, B)>" keeping no arguments: the element is the whole
            // text inside the brackets.
            element_types = tuple_c_types(
                cx, front::Type::custom(custom->name.substr(4, custom->name.size() - 5)));
        } else if (auto element = vec_element_type(*vec)) {
            element_types = tuple_c_types(cx, *element);
        }
    }
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const std::string c_name = local_c_name_for_declaration(cx, vars[i]);
        if (element_types && i < element_types->size()) {
            const std::string& c_type = (*element_types)[i];
            local_declare(cx, vars[i], c_type, c_name);
            if (recorded[i]) {
                local_type_insert(cx, vars[i], *recorded[i]);
            } else {
                local_type_erase(cx, vars[i]);
            }
            out << "    " << c_declaration(c_type, c_name) << " = "
                << tuple_slot_value(c_type, tuple + ".f" + std::to_string(i)) << ";\n";
            continue;
        }
        const std::string c_type = tuple_binding_type(vars[i], vars.size());
        local_declare(cx, vars[i], c_type, c_name);
        local_type_erase(cx, vars[i]);
        out << tuple_binding_line(c_type, c_name, tuple, i);
    }
}

// The key and value types of the map a `for` walks; none when the iterable
// is no map.
std::optional<std::pair<front::Type, front::Type>> iterated_map(GenerationContext& cx,
                                                                const Expr& iterable) {
    std::optional<front::Type> lang;
    if (const front::Type* recorded = recorded_type(cx, iterable)) lang = *recorded;
    if (!lang) lang = lang_type_of(cx, iterable);
    if (!lang) return std::nullopt;
    const front::Type& map = sema::without_refs(*lang);
    if (sema::generic_base(map) != "Map") return std::nullopt;
    if (!sema::is_generic(map, "Map", 2)) {
        refuse("a `for` over a map whose key and value types are not known");
    }
    const auto& args = *sema::generic_args(map);
    return std::make_pair(args[0], args[1]);
}

// The key at position `pos` of the map `it` points to, as a value of `key`:
// a String key is a new string, the integer keys (Int, Char, Bool) come back
// as the integers they were stored as.
std::string map_key_text(GenerationContext& cx, const front::Type& key, const std::string& it,
                         const std::string& pos) {
    if (key.is<front::Type::String>()) return "rt_map_key_at(" + it + ", " + pos + ")";
    if (!key.is<front::Type::Int>() && !key.is<front::Type::Char>() &&
        !key.is<front::Type::Bool>()) {
        refuse("a `for` over a map with keys of type " + sema::type_text(key));
    }
    return "((" + std::string(c_type_name(cx, key)) + ")rt_map_int_key_at(" + it + ", " + pos +
           "))";
}

// The value at position `pos`, read back from its 64-bit slot by the
// payload convention the map stores it by (see map_slot).
std::string map_value_text(const std::string& c_type, const std::string& it,
                           const std::string& pos) {
    return "({ VyrOption _mv; _mv.data.int_val = rt_map_value_at(" + it + ", " + pos + "); " +
           payload_load(c_type, "_mv") + "; })";
}

void declare_loop_variable(GenerationContext& cx, const std::string& name,
                           const std::string& c_type, const front::Type& type) {
    local_declare(cx, name, c_type, local_c_name_for_declaration(cx, name));
    local_type_insert(cx, name, type);
}

// A map is walked in the order its keys were first inserted. The map is
// reached where it lives (or through a local copy of a value that is no
// place); two variables bind the key and the value, one binds the pair as a
// tuple.
void emit_for_map(GenerationContext& cx, CSink& out, const Expr::For& loop, bool pointer,
                  const std::pair<front::Type, front::Type>& types) {
    if (loop.vars.size() > 2) refuse("a `for` over a map with more than two variables");
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string it = "_iter_" + k, pos = "_pos_" + k;
    const auto& [key, value] = types;
    const std::string key_c(c_type_name(cx, key)), value_c(c_type_name(cx, value));
    if (!pointer && gives_own_map(cx, *loop.iter)) {
        // A map made for the loop is freed when the loop is left, with the
        // boxes of its values (what they hold may be shared).
        const std::string owned = "_walked_" + k;
        out << "{ VyrMap " << owned << " __attribute__((cleanup("
            << (map_value_is_boxed(value_c) ? "rt_map_free_boxes" : "rt_map_free") << "))) = ";
        emit_expr(cx, out, *loop.iter);
        out << ";\nVyrMap* " << it << " = &" << owned << ";\n";
    } else if (pointer) {
        out << "{ VyrMap* " << it << " = ";
        emit_expr(cx, out, *loop.iter);
        out << ";\n";
    } else if (names_storage(cx, *loop.iter)) {
        out << "{ VyrMap* " << it << " = &(";
        emit_expr(cx, out, *loop.iter);
        out << ");\n";
    } else {
        out << "{ VyrMap* " << it << " = &(VyrMap){0}; *" << it << " = ";
        emit_expr(cx, out, *loop.iter);
        out << ";\n";
    }
    out << "for (int64_t " << pos << " = rt_map_next(" << it << ", 0); " << pos << " >= 0; " << pos
        << " = rt_map_next(" << it << ", " << pos << " + 1)) {\n";
    const std::string key_text = map_key_text(cx, key, it, pos);
    const std::string value_text = map_value_text(value_c, it, pos);
    const std::string no_var = "_i";
    const std::string& v = loop.vars.empty() ? no_var : loop.vars.front();
    if (loop.vars.size() == 2) {
        declare_loop_variable(cx, loop.vars[0], key_c, key);
        declare_loop_variable(cx, loop.vars[1], value_c, value);
        // A String key is a new text each round, freed when the round ends
        // unless the key variable is read where a copy may be kept.
        const bool key_freed = key.is<front::Type::String>() && is_unkept_binding(cx, loop.vars[0]);
        out << "    " << c_declaration(key_c, local_c_name(cx, loop.vars[0]))
            << (key_freed ? " __attribute__((cleanup(rt_string_release)))" : "") << " = "
            << key_text << ";\n    " << c_declaration(value_c, local_c_name(cx, loop.vars[1]))
            << " = " << value_text << ";\n";
        return;
    }
    declare_loop_variable(cx, v, "VyrTuple2", front::Type::tuple({key, value}));
    out << "    VyrTuple2 " << local_c_name(cx, v) << " = { .f0 = ";
    emit_tuple_slot(out, key_c, key_text);
    out << ", .f1 = ";
    emit_tuple_slot(out, value_c, value_text);
    out << " };\n";
}

}  // namespace

void emit_if(GenerationContext& cx, CSink& out, const Expr::If& branch, const Expr& whole,
             bool statement) {
    std::string t = statement ? "" : infer_c_type(cx, whole, "");
    if (!statement && (t.empty() || c_is_unknown(t) || c_is_function_pointer(t))) {
        // Branches choosing functions or closures give a function pointer.
        if (auto chosen = chosen_function_type(cx, whole)) t = *chosen;
    }
    const bool has_value = !t.empty() && !c_is_void(t);
    const ValueTarget result("__if_res_" + std::to_string(temp_counter_bump(cx)),
                             has_value ? recorded_type_as(cx, whole, t) : nullptr);
    auto body = [&](const std::vector<front::Stmt>& stmts) {
        if (has_value) {
            emit_value_block(cx, out, stmts, result);
        } else {
            emit_stmts(cx, out, stmts);
        }
    };
    out << "({ ";
    if (has_value) out << c_declaration(t, result.name) << "; ";
    if (has_let_links(branch)) {
        emit_if_with_let_links(cx, out, branch,
                               has_value ? BranchMode::Value : BranchMode::Statement, result);
        if (has_value) out << result.name << "; ";
        out << "})";
        return;
    }
    emit_cond(cx, out, "if (", *branch.cond);
    body(branch.then_body);
    for (const front::ElseIfBranch& link : branch.else_ifs) {
        emit_cond(cx, out, "} else if (", link.cond);
        body(link.body);
    }
    if (branch.else_body) {
        out << "} else {\n";
        body(*branch.else_body);
    }
    out << "}\n";
    if (has_value) out << result.name << "; ";
    out << "})";
}

void emit_while(GenerationContext& cx, CSink& out, const Expr::While& loop) {
    emit_cond(cx, out, "while (", *loop.cond);
    emit_stmts(cx, out, loop.body);
    out << "}\n";
}

void emit_loop(GenerationContext& cx, CSink& out, const Expr::Loop& loop, const Expr& whole) {
    const front::Type* value = recorded_type(cx, whole);
    if (!value) {
        out << "while (1) {\n";
        emit_stmts(cx, out, loop.body);
        out << "}\n";
        return;
    }
    std::vector<std::string>& results = cx.function.loop_results;
    const std::string result = "__loop_res_" + std::to_string(temp_counter_next(cx));
    out << "({ " << c_declaration(std::string(c_type_name(cx, *value)), result)
        << "; while (1) {\n";
    results.push_back(result);
    emit_stmts(cx, out, loop.body);
    results.pop_back();
    out << "}\n" << result << "; })";
}

void emit_break(GenerationContext& cx, CSink& out, const Expr::Break& jump) {
    if (!jump.value) return void(out << "break");
    const std::vector<std::string>& results = cx.function.loop_results;
    if (results.empty()) refuse("a `break` with a value outside a `loop` with a value");
    out << "({ " << results.back() << " = ";
    emit_owned_value(cx, out, *jump.value);
    out << "; break; })";
}

// The receiver of `v.iter()`, `v.enumerate()` or `r.rev()` written as a
// loop's iterable, when the receiver is a vector (or, for `rev`, a range);
// null otherwise.
const Expr* walked_receiver(GenerationContext& cx, const Expr& iterable, std::string_view method) {
    const auto* call = iterable.get_if<Expr::MethodCall>();
    if (!call || call->method != method || !call->args.empty()) return nullptr;
    const Expr& receiver = *call->receiver;
    if (method == "rev") return receiver.is<Expr::Range>() ? &receiver : nullptr;
    return value_kind(cx, receiver).is(ValueKind::Vector) ? &receiver : nullptr;
}

// The element still holds the vectors the loop variable `name` (of C type
// `c_type`, of the recorded type `recorded` when there is one) was given; a
// body that may change or keep them works on a copy.
void emit_element_copies(GenerationContext& cx, CSink& out, const std::string& name,
                         const std::string& c_type, const front::Type* recorded,
                         const std::vector<front::Stmt>& body) {
    const auto copies = owning_copy_statements(cx, local_c_name(cx, name), c_type, recorded);
    if (copies.empty() || !vec_param_needs_copy(cx, name, body)) return;
    for (const std::string& copy : copies) out << "    " << copy << "\n";
    // The copied map tables are the round's own when the variable is never
    // kept nor given another value: they go when the round ends.
    if (!is_unkept_binding(cx, name) || may_replace_value(name, body)) return;
    for (const std::string& holder :
         copied_map_releases(cx, local_c_name(cx, name), c_type, recorded)) {
        out << "    " << holder << "\n";
    }
}

// `for (i, x) in v.enumerate()`: the element loop over v, with i its index.
void emit_for_enumerate(GenerationContext& cx, CSink& out, const Expr::For& loop, const Expr& vec) {
    const std::string& x = loop.vars[1];
    const front::Type* recorded = recorded_for_var(cx, loop, 1);
    std::optional<std::string> et;
    if (recorded) et = std::string(c_type_name(cx, *recorded));
    if (!et) et = held_c_type(cx, vec);
    if (!et) refuse("`enumerate` of a vector whose element type is not known");
    emit_for_one(cx, out, x, vec, reached_through_pointer(cx, vec), *et, recorded);
    const std::string c_name = local_c_name_for_declaration(cx, loop.vars[0]);
    local_declare(cx, loop.vars[0], "int64_t", c_name);
    local_type_insert(cx, loop.vars[0], front::Type(front::Type::Int{}));
    out << "    int64_t " << c_name << " = _" << x << ";\n";
    emit_element_copies(cx, out, x, *et, recorded, loop.body);
}

void emit_for(GenerationContext& cx, CSink& out, const Expr::For& loop) {
    LocalScope scope(cx);  // the loop variables belong to the loop
    const std::string no_var = "_i";
    const std::string& v = loop.vars.empty() ? no_var : loop.vars.front();
    const Expr* walked = walked_receiver(cx, *loop.iter, "iter");
    const Expr& iterable = walked ? *walked : *loop.iter;
    if (const auto* range = iterable.get_if<Expr::Range>()) {
        emit_for_range(cx, out, v, *range);
    } else if (const Expr* reversed = walked_receiver(cx, iterable, "rev")) {
        emit_for_range_rev(cx, out, v, reversed->as<Expr::Range>());
        emit_stmts(cx, out, loop.body);
        out << "}\n";
        return;
    } else if (const Expr* counted =
                   loop.vars.size() == 2 ? walked_receiver(cx, iterable, "enumerate") : nullptr) {
        emit_for_enumerate(cx, out, loop, *counted);
    } else {
        const std::string it = infer_c_type(cx, iterable, "");
        const bool pointer = reached_through_pointer(cx, iterable);
        if (auto map = iterated_map(cx, iterable)) {
            emit_for_map(cx, out, loop, pointer, *map);
            emit_stmts(cx, out, loop.body);
            out << "}\n}\n";  // the loop, then the iterable's block
            return;
        }
        refuse_option_as_vector(cx, "VyrVec", it);
        std::optional<std::string> et;
        const front::Type* recorded =
            loop.vars.size() <= 1 ? recorded_for_var(cx, loop, 0) : nullptr;
        if (recorded) et = std::string(c_type_name(cx, *recorded));
        if (const auto* ident = et ? nullptr : iterable.get_if<Expr::Ident>())
            et = var_elem_type_get(cx, ident->name);
        et = vec_field_elem_type(cx, et, iterable);
        if (!et) et = default_c_type();
        if (loop.vars.size() <= 1) {
            emit_for_one(cx, out, v, iterable, pointer, *et, recorded);
            // The element still holds the vectors the variable was given; a
            // body that may change or keep them works on a copy.
            emit_element_copies(cx, out, v, *et, recorded, loop.body);
        } else {
            emit_for_many(cx, out, loop, iterable, pointer);
        }
    }
    emit_stmts(cx, out, loop.body);
    out << "}\n";
    if (!iterable.is<Expr::Range>()) out << "}\n";  // the iterable's block
}

namespace {
void emit_block_last(GenerationContext& cx, CSink& out, const front::Stmt& last);
}  // namespace

void emit_block(GenerationContext& cx, CSink& out, const Expr::Block& block) {
    out << "({\n";
    {
        LocalScope scope(cx);
        const std::vector<front::Stmt>& stmts = block.stmts;
        for (std::size_t i = 0; i + 1 < stmts.size(); ++i) emit_stmt(cx, out, stmts[i]);
        if (!stmts.empty()) emit_block_last(cx, out, stmts.back());
    }
    out << "})";
}

void emit_return_expr(GenerationContext& cx, CSink& out, const Expr::Return& ret) {
    if (!ret.value) return void(out << "return");
    const auto* branch = ret.value->get_if<Expr::If>();
    if (!branch) {
        out << "return ";
        emit_returned_value(cx, out, *ret.value);
        return;
    }
    emit_cond(cx, out, "if (", *branch->cond);
    emit_return_block(cx, out, branch->then_body);
    for (const front::ElseIfBranch& link : branch->else_ifs) {
        emit_cond(cx, out, "} else if (", link.cond);
        emit_return_block(cx, out, link.body);
    }
    if (branch->else_body) {
        out << "} else {\n";
        emit_return_block(cx, out, *branch->else_body);
    }
    out << "}\n";
}

// The target is named as reads of it are: a local or field whose name C
// claims (step, index) is written with its prefix.
void emit_assign(GenerationContext& cx, CSink& out, const Expr::Assign& assign) {
    const std::size_t dot = assign.name.find('.');
    if (dot == std::string::npos) {
        // A local given a value that carries a closure of this frame is
        // marked as such; it stays marked.
        if (holds_frame_bound_closure(cx, *assign.value)) {
            closure_local_captures_set(cx, assign.name, true);
        }
        // A String local that alone holds its text takes a copy of one it
        // did not make (the text it replaces is kept).
        out << "(" << ident_text(cx, assign.name) << " = ";
        emit_owned_string_value(
            cx, out, *assign.value,
            is_sole_owner_string(cx, assign.name) && !is_fresh_string(cx, *assign.value));
        out << ")";
        return;
    }
    const std::string head = assign.name.substr(0, dot);
    std::string fields;
    for (std::size_t start = dot + 1; start <= assign.name.size();) {
        std::size_t end = assign.name.find('.', start);
        if (end == std::string::npos) end = assign.name.size();
        fields += (fields.empty() ? "" : ".") + c_ident(assign.name.substr(start, end - start));
        start = end + 1;
    }
    out << "((" << ident_text(cx, head) << (local_c_type_is_pointer(cx, head) ? "->" : ".")
        << fields << " = ";
    emit_owned_value(cx, out, *assign.value);
    out << "))";
}

namespace {

// A new String put in place of an element of a vector that owns its Strings
// frees the String it replaces, once the new one (which may read it) is made.
void emit_owned_element_assign(GenerationContext& cx, CSink& out, const Expr::IndexAssign& assign) {
    const std::string n = std::to_string(temp_counter_next(cx));
    out << "({ rt_string_t _new_" << n << " = ";
    emit_expr(cx, out, *assign.value);
    out << "; rt_string_t* _slot_" << n << " = (rt_string_t*)rt_vec_get(";
    emit_expr(cx, out, *assign.object);
    out << ", ";
    emit_expr(cx, out, *assign.index);
    out << "); rt_string_release(_slot_" << n << "); *_slot_" << n << " = _new_" << n << "; })";
}

}  // namespace

void emit_index_assign(GenerationContext& cx, CSink& out, const Expr::IndexAssign& assign) {
    refuse_stored_closure(cx, *assign.value);
    const KindOfValue object = value_kind(cx, *assign.object);
    if (object.is(ValueKind::Vector)) {
        // The element in the vector's block, bounds-checked, is written.
        std::optional<std::string> elem;
        if (const auto* ident = assign.object->get_if<Expr::Ident>()) {
            elem = var_elem_type_get(cx, ident->name);
        }
        // A struct field's element type by the field's declared type.
        if (!elem) elem = held_c_type(cx, *assign.object);
        const std::string et = elem ? *elem : default_c_type();
        if (const auto* ident = assign.object->get_if<Expr::Ident>();
            ident && owns_string_elements(cx, ident->name)) {
            return emit_owned_element_assign(cx, out, assign);
        }
        // Likewise a vector field of Strings of a struct local that owns
        // them.
        if (const auto* field = assign.object->get_if<Expr::Field>()) {
            const auto* holder = field->object->get_if<Expr::Ident>();
            const auto vector = holder ? lang_type_of(cx, *assign.object) : std::nullopt;
            const auto element = vector ? vec_element_type(*vector) : std::nullopt;
            if (element && element->is<front::Type::String>() &&
                owns_struct_element_strings(cx, holder->name)) {
                return emit_owned_element_assign(cx, out, assign);
            }
        }
        out << "(*(" << et << "*)rt_vec_get(";
        emit_expr(cx, out, *assign.object);
        out << ", ";
        emit_expr(cx, out, *assign.index);
        out << ") = ";
        const auto vector = lang_type_of(cx, *assign.object);
        emit_owned_as(cx, out, *assign.value, vector ? vec_element_type(*vector) : std::nullopt);
        out << ")";
        return;
    }
    if (object.is(ValueKind::String)) refuse("assignment to a character of a string");
    out << "(";
    emit_expr(cx, out, *assign.object);
    out << "[";
    emit_expr(cx, out, *assign.index);
    out << "] = ";
    emit_expr(cx, out, *assign.value);
    out << ")";
}

void emit_field_assign(GenerationContext& cx, CSink& out, const Expr::FieldAssign& assign) {
    refuse_stored_closure(cx, *assign.value);
    const std::optional<front::Type> element = tuple_element_type(cx, *assign.object, assign.field);
    // A tuple read from its box is a dereference, bracketed before its member.
    out << (element ? "((" : "(");
    emit_expr(cx, out, *assign.object);
    out << (element ? ")" : "")
        << (reached_through_pointer(cx, *assign.object) ? "->" : ".")
        << member_name(assign.field) << " = ";
    if (!element) {
        emit_owned_as(cx, out, *assign.value, field_lang_type(cx, *assign.object, assign.field));
        out << ")";
        return;
    }
    // A tuple's element is stored in its untyped slot as a tuple literal
    // stores it; a boxed one gets a new box, since a copy of the tuple may
    // share the old one.
    StringSink value;
    emit_owned_as(cx, value, *assign.value, element);
    emit_tuple_slot(out, std::string(c_type_name(cx, *element)), value.text());
    out << ")";
}

namespace {

bool stmts_end_in_unit(const std::vector<front::Stmt>& stmts);

// An if or if-let without an else, or with a branch that has no value, has none.
template <typename Branching>
bool branches_end_in_unit(const Branching& branch) {
    if (!branch.else_body || stmts_end_in_unit(branch.then_body) ||
        stmts_end_in_unit(*branch.else_body))
        return true;
    for (const front::ElseIfBranch& link : branch.else_ifs) {
        if (stmts_end_in_unit(link.body)) return true;
    }
    return false;
}

// True when a lambda body has no value: it ends in an assignment, a loop, a
// `let`, or an if/match whose branches end so. Its C function returns void.
bool body_is_unit(const Expr& body) {
    switch (body.kind()) {
        case front::ExprKind::Assign:
        case front::ExprKind::IndexAssign:
        case front::ExprKind::FieldAssign:
        case front::ExprKind::DerefAssign:
        case front::ExprKind::While:
        case front::ExprKind::WhileLet:
        case front::ExprKind::For:
            return true;
        case front::ExprKind::Block:
            return stmts_end_in_unit(body.as<Expr::Block>().stmts);
        case front::ExprKind::If:
            return branches_end_in_unit(body.as<Expr::If>());
        case front::ExprKind::IfLet:
            return branches_end_in_unit(body.as<Expr::IfLet>());
        case front::ExprKind::Match:
            for (const front::MatchArm& arm : body.as<Expr::Match>().arms) {
                if (body_is_unit(arm.body)) return true;
            }
            return false;
        default:
            return false;
    }
}

// The last statement of a block: an if or a match that gives a value is
// written as a value, which the block's statement expression then has.
void emit_block_last(GenerationContext& cx, CSink& out, const front::Stmt& last) {
    const auto* stmt = last.get_if<front::Stmt::Expr>();
    // A nested block gives its value like a branching expression does.
    const bool branching = stmt && (stmt->expr.is<Expr::If>() || stmt->expr.is<Expr::Match>() ||
                                    stmt->expr.is<Expr::IfLet>() || stmt->expr.is<Expr::Block>());
    // A new String is the block's value, not a statement's result to free.
    if (stmt && !stmt->expr.is<Expr::Block>() && is_fresh_string(cx, stmt->expr) &&
        value_kind(cx, stmt->expr).by_value(ValueKind::String)) {
        emit_expr(cx, out, stmt->expr);
        return void(out << ";\n");
    }
    if (branching && !body_is_unit(stmt->expr)) {
        const std::string t = infer_c_type(cx, stmt->expr, "");
        if ((!t.empty() && !c_is_void(t)) || chosen_function_type(cx, stmt->expr)) {
            emit_expr(cx, out, stmt->expr);
            out << ";\n";
            return;
        }
    }
    emit_stmt(cx, out, last);
}

// A statement list ends in unit unless its last statement is an expression
// with a value or a `return`.
bool stmts_end_in_unit(const std::vector<front::Stmt>& stmts) {
    if (stmts.empty()) return true;
    const front::Stmt& last = stmts.back();
    if (const auto* expr = last.get_if<front::Stmt::Expr>()) return body_is_unit(expr->expr);
    return !last.is<front::Stmt::Return>();
}

}  // namespace

LambdaSignature lambda_signature(GenerationContext& cx, const Expr::Lambda& lambda) {
    LambdaSignature signature;
    // The parameters are locals of the body while it is typed and written;
    // the names they shadow get their types back afterwards.
    for (std::size_t i = 0; i < lambda.params.size(); ++i) {
        const front::Param& param = lambda.params[i];
        std::string t = "int64_t";
        if (!param.ty.is<front::Type::Unknown>()) {
            t = c_type_of_type_expr(cx, param.ty);
        } else if (const front::Type* recorded = recorded_lambda_param(cx, lambda, i)) {
            t = c_type_name(cx, *recorded);
        }
        if (t.empty() || c_is_unknown(t) || c_is_void(t)) t = "int64_t";
        signature.params.push_back(t);
    }
    {
        LambdaParamScope scope(cx, lambda, signature.params);
        signature.result =
            body_is_unit(*lambda.body) ? "void" : infer_c_type(cx, *lambda.body, "int64_t");
    }
    if (signature.result.empty() || c_is_unknown(signature.result)) signature.result = "int64_t";
    return signature;
}

std::optional<std::string> function_result_c_type(GenerationContext& cx, const Expr& fn) {
    if (const front::Type* result = recorded_function_result(cx, fn)) {
        if (result->is<front::Type::Void>()) return std::nullopt;
        return std::string(c_type_name(cx, *result));
    }
    if (const auto* lambda = fn.get_if<Expr::Lambda>()) {
        std::string declared = lambda_signature(cx, *lambda).result;
        if (!c_is_void(declared)) return declared;
    }
    return std::nullopt;
}

std::string LambdaSignature::pointer_type() const {
    std::string text = result + " (*)(";
    for (std::size_t i = 0; i < params.size(); ++i) text += (i ? ", " : "") + params[i];
    return text + (params.empty() ? "void)" : ")");
}

std::string LambdaSignature::declarator(const std::string& name) const {
    std::string text = result + " (*" + name + ")(";
    for (std::size_t i = 0; i < params.size(); ++i) text += (i ? ", " : "") + params[i];
    return text + (params.empty() ? "void)" : ")");
}

bool inside_lambda(GenerationContext& cx) {
    return cx.lambda_depth > 0;
}

bool inside_string_lambda(GenerationContext& cx) {
    return inside_lambda(cx) && cx.lambda_gives_string;
}

LambdaParamScope::LambdaParamScope(GenerationContext& cx, const Expr::Lambda& lambda,
                                   const std::vector<std::string>& types)
    : cx_(cx), outer_(cx) {
    ++cx.lambda_depth;
    for (std::size_t i = 0; i < lambda.params.size() && i < types.size(); ++i) {
        const front::Param& param = lambda.params[i];
        local_c_type_insert(cx, param.name, types[i]);
        const front::Type* recorded =
            param.ty.is<front::Type::Unknown>() ? recorded_lambda_param(cx, lambda, i) : &param.ty;
        if (recorded) {
            local_type_insert(cx, param.name, *recorded);
        } else {
            local_type_erase(cx, param.name);
        }
    }
}

LambdaParamScope::~LambdaParamScope() {
    --cx_.lambda_depth;
}

namespace {

// A vector (or a struct holding vectors) passed by value shares the caller's
// element blocks; a closure that may change or keep it takes its own copy
// first, as a function does. Its captures are the enclosing function's own
// locals, reached in place, and are not copied.
void emit_lambda_param_copies(GenerationContext& cx, CSink& out, const Expr::Lambda& lambda,
                              const LambdaSignature& signature) {
    // A String parameter is borrowed from the caller, who may free it once
    // the call returns; one the closure may keep gets a text of its own.
    std::optional<std::vector<std::string>> kept;
    for (std::size_t i = 0; i < lambda.params.size(); ++i) {
        const front::Param& param = lambda.params[i];
        const auto type = local_type_get(cx, param.name);
        if (!type || !type->is<front::Type::String>()) continue;
        if (!kept) kept = kept_closure_params(cx, lambda);
        if (std::find(kept->begin(), kept->end(), param.name) != kept->end()) {
            out << c_ident(param.name) << " = rt_string_copy(" << c_ident(param.name) << "); ";
        }
    }
    for (std::size_t i = 0; i < lambda.params.size(); ++i) {
        const std::string& c_type = signature.params[i];
        if (c_is_int(c_type)) continue;  // the common case, known to hold no vector
        const front::Param& param = lambda.params[i];
        const auto type = local_type_get(cx, param.name);
        const auto statements =
            owning_copy_statements(cx, c_ident(param.name), c_type, type ? &*type : nullptr);
        if (statements.empty() || !vec_param_needs_copy(cx, param.name, *lambda.body)) continue;
        for (const std::string& statement : statements) out << statement << "\n";
    }
}

}  // namespace

bool uses_enclosing_locals(GenerationContext& cx, const Expr::Lambda& lambda) {
    const auto outer = [&cx, &lambda](const std::string& name) {
        const std::string head = name.substr(0, name.find('.'));
        for (const front::Param& param : lambda.params) {
            if (param.name == head) return false;
        }
        return local_c_type_contains(cx, head);
    };
    std::vector<const Expr*> work{lambda.body.get()};
    const auto push = [&work](const front::Child& child) {
        if (child.expr) work.push_back(child.expr);
    };
    while (!work.empty()) {
        const Expr& expr = *work.back();
        work.pop_back();
        if (const auto* ident = expr.get_if<Expr::Ident>(); ident && outer(ident->name))
            return true;
        if (const auto* assign = expr.get_if<Expr::Assign>(); assign && outer(assign->name)) {
            return true;
        }
        front::for_each_child(expr, [&](const front::Child& child) {
            push(child);
            if (!child.stmts) return;
            for (const front::Stmt& stmt : *child.stmts) front::for_each_child(stmt, push);
        });
    }
    return false;
}

// A lambda is typed by its declared parameter types (an untyped parameter is
// an Int). One that uses locals of the enclosing function is a GNU nested
// function, which reads and writes them while that function runs. One that
// uses none becomes a static function of the file, written before the item
// (see GenerationContext::hoisted_closures): taking a nested function's
// address makes GCC build a trampoline in the frame, which dies with it and
// needs an executable stack.
void emit_lambda(GenerationContext& cx, CSink& out, const Expr::Lambda& lambda, const Expr* whole) {
    GenerationContext::HoistedClosures* hoisted = cx.hoisted_closures;
    if (hoisted && (hoisted->owner.empty() || uses_enclosing_locals(cx, lambda))) hoisted = nullptr;
    const std::string number = std::to_string(temp_counter_next(cx));
    const std::string name = (hoisted ? hoisted->owner : std::string()) + "__lambda_" + number;
    StringSink definition;
    CSink& text = hoisted ? definition : out;
    const LambdaSignature signature = lambda_signature(cx, lambda);
    LambdaParamScope scope(cx, lambda, signature.params);
    text << (hoisted ? "static " : "({ ") << signature.result << " " << name << "(";
    for (std::size_t i = 0; i < lambda.params.size(); ++i) {
        text << (i ? ", " : "") << signature.params[i] << " " << c_ident(lambda.params[i].name);
    }
    if (lambda.params.empty()) text << "void";
    // A closure giving a String gives its caller a text of its own, as a
    // function does: a new text as it is, any other copied.
    const front::Type* result = whole ? recorded_function_result(cx, *whole) : nullptr;
    if (!result) result = recorded_type(cx, *lambda.body);
    const bool gives_string =
        !c_is_void(signature.result) && result && result->is<front::Type::String>();
    const bool outer_gives_string = cx.lambda_gives_string;
    cx.lambda_gives_string = gives_string;
    if (!c_is_void(signature.result) && !ends_in_return(*lambda.body)) {
        text << ") { ";
        emit_lambda_param_copies(cx, text, lambda, signature);
        text << "return ";
        if (gives_string) {
            emit_owned_string(cx, text, *lambda.body);
        } else {
            emit_expr(cx, text, *lambda.body);
        }
        text << "; }";
    } else {
        // A body without a value, or one whose last step is a `return`, is
        // written as statements.
        text << ") {\n";
        emit_lambda_param_copies(cx, text, lambda, signature);
        if (const auto* block = lambda.body->get_if<Expr::Block>()) {
            emit_stmts(cx, text, block->stmts);
        } else {
            emit_expression_statement(cx, text, *lambda.body);
        }
        text << "}";
    }
    cx.lambda_gives_string = outer_gives_string;
    if (!hoisted) {
        out << " " << name << "; })";
        return;
    }
    definition << "\n\n";
    hoisted->definitions.push_back(definition.take_text());
    out << name;
}

// A closure that reads or writes locals of the function that makes it is a
// nested function living in that function's frame; kept in a struct, a
// vector, a tuple or a field it could be called after the frame is gone, so
// the build stops. A local holding such a closure is marked when it is bound.
bool captures_locals(GenerationContext& cx, const Expr::Lambda& lambda) {
    for (const std::string& name : local_names(cx)) {
        bool param = false;
        for (const front::Param& p : lambda.params) param = param || p.name == name;
        if (!param && sema::mentions_name(*lambda.body, name)) return true;
    }
    return false;
}

void refuse_stored_closure(GenerationContext& cx, const Expr& value) {
    bool capturing = false;
    if (const auto* lambda = value.get_if<Expr::Lambda>()) {
        capturing = captures_locals(cx, *lambda);
    } else if (const auto* ident = value.get_if<Expr::Ident>()) {
        capturing = closure_local_captures(cx, ident->name);
    } else {
        capturing = chosen_closure_captures(cx, value);
    }
    if (capturing) refuse("a closure that uses locals of its function, stored in a value,");
}

void emit_store_through(GenerationContext& cx, CSink& out, const Expr& target, const Expr& value) {
    // A String parameter taken by reference is passed as the String itself,
    // so there is no caller's storage to write into.
    if (std::optional<KindOfValue> kind = recorded_value_kind(cx, target); kind && !kind->pointer) {
        refuse("an assignment through a String reference, which is passed as the String itself,");
    }
    out << "*";
    emit_expr(cx, out, target);
    out << " = ";
    emit_owned_as(cx, out, value, referenced_type(cx, target));
}

void emit_deref_assign(GenerationContext& cx, CSink& out, const Expr::DerefAssign& assign) {
    out << "(";
    emit_store_through(cx, out, *assign.target, *assign.value);
    out << ")";
}

}  // namespace vyr::codegen
