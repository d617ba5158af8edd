// The built-in methods, lowered inline by the receiver's C type: vectors
// (VyrVec), maps (VyrMap), strings (rt_string_t), numbers, Bool and Char,
// options and results. Elements, map values and payloads are read and
// stored by the types held_types.h finds, so a vector of strings hands out
// strings and an Option<Float> holds its Float exactly.
#include <functional>
#include <string_view>

#include "codegen/builtins.h"
#include "codegen/c_types.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using Args = std::vector<Expr>;

std::string strip_pointer(std::string text) {
    text.resize(c_without_pointer(text).size());
    return text;
}

bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

bool is_place(GenerationContext& cx, const Expr& expr) {
    return names_storage(cx, expr);
}

// One method call being lowered: the receiver's text, written once, and the
// kind of its value.
struct Call {
    const Expr::MethodCall& call;
    std::string r;     // the receiver's C text
    KindOfValue kind;  // its kind, and whether r points to it
    bool pointer() const { return kind.pointer; }
    const Args& args() const { return call.args; }
    const std::string& m() const { return call.method; }
    // The receiver as a value (a pointer receiver dereferenced).
    std::string value() const { return pointer() ? "(*(" + r + "))" : r; }
    // `.field` or `->field` on the receiver.
    std::string member(const std::string& field) const {
        return "(" + r + ")" + (pointer() ? "->" : ".") + field;
    }
};

void need_args(const Call& c, std::size_t count) {
    if (c.args().size() != count) {
        refuse("the method `" + c.m() + "` with " + std::to_string(c.args().size()) +
               " arguments (it takes " + std::to_string(count) + ")");
    }
}

std::string arg(GenerationContext& cx, const Call& c, std::size_t i) {
    return render_expr(cx, c.args().at(i));
}

// Writes `body(address)` with the address of the receiver: a pointer as it
// is, a place by &, any other value copied into a temporary that lives as
// long as the text. A map nothing else holds (`Map.new()`, a call of the
// program's own function) has its tables freed once the method is done:
// no map method gives back anything in the tables (the Option `get` gives
// points into a value box, which the tables' release leaves).
void with_address(GenerationContext& cx, CSink& out, const Call& c, const std::string& base,
                  const std::function<std::string(const std::string&)>& body) {
    if (c.pointer()) return void(out << body(c.r));
    if (is_place(cx, *c.call.receiver)) return void(out << body("&(" + c.r + ")"));
    const bool own_map = base == "VyrMap" && gives_own_map(cx, *c.call.receiver);
    out << "({ " << base << " _stmp_"
        << (own_map ? " __attribute__((cleanup(rt_map_free)))" : "") << " = " << c.r << "; "
        << body("&_stmp_") << "; })";
}

// ------------------------------------------------------------------ vectors

std::string elem_of(GenerationContext& cx, const Call& c) {
    return held_c_type(cx, *c.call.receiver).value_or("int64_t");
}

// v.push(x): the element's C type is the vector's when known, else the
// value's; the first push of a vector made without a known element type
// sets its element size, and a push of a value of another size stops the
// program instead of copying the wrong number of bytes.
void emit_vec_push(GenerationContext& cx, CSink& out, const Call& c) {
    if (c.args().empty()) refuse("`push` without a value");
    const Expr& value = c.args().front();
    refuse_stored_closure(cx, value);
    std::string x;
    if (auto held = held_c_type(cx, *c.call.receiver)) x = *held;
    const std::string a = infer_c_type(cx, value, "");
    const auto* ident = c.call.receiver->get_if<Expr::Ident>();
    if (const auto* tuple = value.get_if<Expr::Tuple>(); tuple && tuple->elements.size() >= 2) {
        // Every tuple of this size has the one C type, whatever the
        // vector's declared element text says.
        x = "VyrTuple" + std::to_string(tuple->elements.size());
        if (ident) var_elem_type_insert(cx, ident->name, x);
    }
    if (x.empty()) {
        x = a;
        if (x.empty() || c_is_void(x)) x = yields_string(cx, value) ? "rt_string_t" : "int64_t";
        if (ident) var_elem_type_insert(cx, ident->name, x);
    }
    const std::string v = owned_value_text(cx, value, render_expr(cx, value));
    const std::string n = std::to_string(temp_counter_next(cx));
    // The value's temporary lives around the push, so its address is still
    // good while the push copies from it.
    with_address(cx, out, c, "VyrVec", [&](const std::string& addr) {
        const std::string sized = "rt_vec_sized(" + addr + ", sizeof(" + x + "))";
        if (c_is_pointer(a) && strip_pointer(a) == x) {
            return "rt_vec_push(" + sized + ", (" + v + "))";
        }
        const std::string temp = "_tmp_" + n;
        // A function pointer's name goes inside its declarator.
        std::string declaration = x + " " + temp;
        if (const auto at = x.find("(*)"); at != std::string::npos) {
            declaration = std::string(x).replace(at, 3, "(*" + temp + ")");
        }
        return "({ " + declaration + " = " + v + "; rt_vec_push(" + sized + ", &" + temp + "); })";
    });
}

// Element types whose bits rt_vec_pop hands back as the payload itself.
bool sizeof_fits(const std::string& x) {
    return c_is_integer(x) || c_is_float(x) || c_is_pointer(x);
}

// v.pop(): Some(last element) or None. Elements of up to eight bytes that
// the payload holds by value come from the runtime; others are copied out
// by their own type, so the payload is the owned copy every reader expects.
void emit_vec_pop(GenerationContext& cx, CSink& out, const Call& c) {
    need_args(c, 0);
    const std::string x = elem_of(cx, c);
    with_address(cx, out, c, "VyrVec", [&](const std::string& addr) {
        if (sizeof_fits(x)) {
            return "rt_vec_pop(" + addr + ")";
        }
        return "({ VyrVec* _endp = " + addr +
               "; VyrOption _endo = rt_option_none(); if (_endp->len > 0) { " + x + " _ende = *(" +
               x + "*)rt_vec_get(_endp, (int64_t)_endp->len - 1); _endp->len--; _endo = " +
               option_some_text(x, "_ende") + "; } _endo; })";
    });
}

// v.first(), v.last(): an Option of the element's value.
void emit_vec_end(GenerationContext& cx, CSink& out, const Call& c, bool first) {
    need_args(c, 0);
    const std::string x = elem_of(cx, c);
    const std::string index = first ? "0" : "(int64_t)_endp->len - 1";
    out << "({ ";
    if (c.pointer()) {
        out << "const VyrVec* _endp = (" << c.r << "); ";
    } else {
        out << "VyrVec _endv = (" << c.r << "); const VyrVec* _endp = &_endv; ";
    }
    out << "(_endp && _endp->len > 0) ? "
        << option_some_text(x, "(*(" + x + "*)rt_vec_get(_endp, " + index + "))")
        << " : rt_option_none(); })";
}

// v.get(i): the element itself; an index outside the vector stops the
// program.
void emit_vec_get(GenerationContext& cx, CSink& out, const Call& c) {
    need_args(c, 1);
    const std::string x = elem_of(cx, c);
    const std::string i = arg(cx, c, 0);
    if (c_is_integer(x)) {
        const std::string vec = c.pointer() ? "*((VyrVec*)(" + c.r + "))" : c.r;
        const std::string get = "rt_vec_get_at(" + vec + ", (size_t)(" + i + "))";
        out << (c_is_int(x) ? get : "((" + x + ")" + get + ")");
        return;
    }
    out << "(*(" << x << "*)rt_vec_get(" << c.r << ", (int64_t)(" << i << ")))";
}

// v.insert(i, x): x stored as the vector's element before position i;
// v.remove(i): the element at i, taken out. A bad index stops the program.
void emit_vec_insert_remove(GenerationContext& cx, CSink& out, const Call& c, bool insert) {
    need_args(c, insert ? 2 : 1);
    const std::string x = elem_of(cx, c);
    const std::string i = arg(cx, c, 0);
    const std::string n = std::to_string(temp_counter_next(cx));
    with_address(cx, out, c, "VyrVec", [&](const std::string& addr) {
        const std::string temp = "_tmp_" + n;
        if (insert) {
            const Expr& value = c.args()[1];
            return "({ " + x + " " + temp + " = " +
                   owned_value_text(cx, value, render_expr(cx, value)) +
                   "; rt_vec_insert(rt_vec_sized(" + addr + ", sizeof(" + x + ")), (int64_t)(" + i +
                   "), &" + temp + "); })";
        }
        return "({ " + x + " " + temp + "; rt_vec_remove(" + addr + ", (int64_t)(" + i + "), &" +
               temp + "); " + temp + "; })";
    });
}

// ------------------------------------------- methods given a function

// The C type of what the function `fn` gives; the build stops when it is
// not known or is no value.
std::string function_result(GenerationContext& cx, const Call& c, const Expr& fn) {
    if (auto result = function_result_c_type(cx, fn)) return *result;
    refuse("`" + c.m() + "` with a function whose result type is not known or that gives no value");
}

// The receiver vector and the function, each evaluated once, and a loop
// over the elements in order with `elem` holding each; `body` is written
// inside the loop.
std::string vec_walk(GenerationContext& cx, const Call& c, const std::string& n,
                     const std::string& x, const std::string& body) {
    return "VyrVec _ws_" + n + " = " + c.value() + "; __auto_type _wf_" + n + " = (" +
           arg(cx, c, 0) + "); for (int64_t _wi_" + n + " = 0; _wi_" + n + " < (int64_t)_ws_" + n +
           ".len; _wi_" + n + "++) { " + x + " _we_" + n + " = *(" + x + "*)rt_vec_get(&_ws_" + n +
           ", _wi_" + n + "); " + body + " }";
}

// v.map(f): a new vector of f's results, in the elements' order.
void emit_vec_map(GenerationContext& cx, CSink& out, const Call& c) {
    need_args(c, 1);
    const std::string x = elem_of(cx, c);
    const std::string r = function_result(cx, c, c.args()[0]);
    const std::string n = std::to_string(temp_counter_next(cx));
    out << "({ VyrVec _wo_" << n << " = rt_vec_new(sizeof(" << r << ")); "
        << vec_walk(cx, c, n, x,
                    r + " _wr_" + n + " = _wf_" + n + "(_we_" + n + "); rt_vec_push(&_wo_" + n +
                        ", &_wr_" + n + ");")
        << " _wo_" << n << "; })";
}

// v.filter(f): a new vector of the elements f keeps, in their order; each
// kept element gets vector blocks of its own.
void emit_vec_filter(GenerationContext& cx, CSink& out, const Call& c) {
    need_args(c, 1);
    const std::string x = elem_of(cx, c);
    const std::string n = std::to_string(temp_counter_next(cx));
    std::string copies;
    for (const std::string& statement : owning_copy_statements(cx, "_we_" + n, x))
        copies += statement + " ";
    out << "({ VyrVec _wo_" << n << " = rt_vec_new(sizeof(" << x << ")); "
        << vec_walk(cx, c, n, x,
                    "if (!_wf_" + n + "(_we_" + n + ")) continue; " + copies + "rt_vec_push(&_wo_" +
                        n + ", &_we_" + n + ");")
        << " _wo_" << n << "; })";
}

bool emit_vec_method(GenerationContext& cx, CSink& out, const Call& c) {
    const std::string& m = c.m();
    // The length of a new vector only this call holds (a builtin's digest,
    // a String's pieces): it is freed once its length is read.
    const auto cleanup = m == "len" || m == "is_empty"
                             ? temporary_vector_cleanup(cx, *c.call.receiver)
                             : std::nullopt;
    if (cleanup && !c.pointer()) {
        need_args(c, 0);
        const std::string n = std::to_string(temp_counter_next(cx));
        out << "({ VyrVec _lv_" << n << " __attribute__((cleanup(" << *cleanup << "))) = " << c.r
            << "; " << (m == "len" ? "(int64_t)_lv_" + n + ".len" : "_lv_" + n + ".len == 0")
            << "; })";
        return true;
    }
    if (m == "len") return out << "((int64_t)" << c.member("len") << ")", true;
    if (m == "is_empty") return out << "(" << c.member("len") << " == 0)", true;
    if (m == "push") return emit_vec_push(cx, out, c), true;
    if (m == "pop") return emit_vec_pop(cx, out, c), true;
    if (m == "first") return emit_vec_end(cx, out, c, true), true;
    if (m == "last" || m == "last_mut") return emit_vec_end(cx, out, c, false), true;
    if (m == "get") return emit_vec_get(cx, out, c), true;
    if (m == "insert") return emit_vec_insert_remove(cx, out, c, true), true;
    if (m == "remove") return emit_vec_insert_remove(cx, out, c, false), true;
    if (m == "as_ref") return out << c.r, true;
    // Walking a vector in order gives its elements: `v.iter()` stands for v.
    if (m == "iter") return need_args(c, 0), out << c.value(), true;
    // Collecting gives the vector itself, or the String of a vector of Chars.
    if (m == "collect") {
        need_args(c, 0);
        if (c_is_char(elem_of(cx, c)))
            return out << "rt_string_from_chars(" << c.value() << ")", true;
        return out << c.value(), true;
    }
    if (m == "clone" || m == "reverse") {
        need_args(c, 0);
        return out << "rt_vec_" << m << "(" << c.value() << ")", true;
    }
    if (m == "map") return emit_vec_map(cx, out, c), true;
    if (m == "filter") return emit_vec_filter(cx, out, c), true;
    if (m == "clear") {
        need_args(c, 0);
        with_address(cx, out, c, "VyrVec",
                     [](const std::string& addr) { return "rt_vec_clear(" + addr + ")"; });
        return true;
    }
    return false;
}

// --------------------------------------------------------------------- maps

// The key's C text and whether it is an integer key (Int, Char or Bool,
// which the runtime keeps apart from string keys).
std::pair<std::string, bool> map_key(GenerationContext& cx, const Call& c) {
    const Expr& key = c.args().front();
    const KindOfValue kind = value_kind(cx, key);
    if (kind.by_value(ValueKind::String) || yields_string(cx, key))
        return {render_expr(cx, key), false};
    if (kind.by_value(ValueKind::Int) || kind.by_value(ValueKind::Char) ||
        kind.by_value(ValueKind::Bool)) {
        return {"(int64_t)(" + render_expr(cx, key) + ")", true};
    }
    const std::string t = infer_c_type(cx, key, "");
    refuse("a map key of C type " + (t.empty() ? std::string("unknown") : t) +
           " (map keys are strings, Int, Char or Bool)");
}

// The 64-bit slot a map keeps a value in: integers as they are, a Float by
// its bits (exact), a pointer as its address, any other value as an owned
// heap copy; map get hands the slot back as an Option payload, which reads
// each of these back by the payload convention.
std::string map_slot(GenerationContext& cx, const Call& c) {
    const Expr& value = c.args()[1];
    refuse_stored_closure(cx, value);
    std::string v = held_c_type(cx, *c.call.receiver).value_or("");
    if (v.empty()) v = infer_c_type(cx, value, "int64_t");
    if (v.empty() || c_is_void(v)) v = "int64_t";
    const std::string text = owned_value_text(cx, value, render_expr(cx, value));
    // A map local that frees its value boxes was declared with this value type.
    if (const auto* ident = c.call.receiver->get_if<Expr::Ident>()) {
        const auto boxed = map_owned_box_c_type(cx, ident->name);
        if (boxed && !map_value_is_boxed(v)) {
            refuse("a map value of C type " + v + " in a map declared to hold " + *boxed);
        }
    }
    if (c_is_integer(v)) return "(int64_t)(" + text + ")";
    if (c_is_floating(v)) {
        return "({ double _md = (" + text +
               "); int64_t _mbits; memcpy(&_mbits, &_md, sizeof _mbits); _mbits; })";
    }
    if (c_is_pointer(v) || c_is_function_pointer(v)) {
        return "(int64_t)(intptr_t)(" + text + ")";
    }
    return "({ " + v + "* _mtmp = (" + v + "*)malloc(sizeof(" + v + ")); *_mtmp = " + text +
           "; (int64_t)(intptr_t)_mtmp; })";
}

bool emit_map_method(GenerationContext& cx, CSink& out, const Call& c) {
    const std::string& m = c.m();
    if (m == "len") return out << "((int64_t)" << c.member("len") << ")", true;
    if (m == "is_empty") return out << "(" << c.member("len") << " == 0)", true;
    std::string function;
    if (m == "get" || m == "remove" || m == "contains" || m == "contains_key") {
        need_args(c, 1);
        function = "rt_map_" + m;
    } else if (m == "insert") {
        need_args(c, 2);
        function = "rt_map_insert";
    } else {
        return false;
    }
    // A map local owning its value boxes frees the one an insert replaces
    // and the one a remove takes out (a remove gives back only whether the
    // key was there, so the box is dropped).
    const auto* receiver = c.call.receiver->get_if<Expr::Ident>();
    if (const auto boxed = (m == "insert" || m == "remove") && receiver
                               ? map_owned_box_c_type(cx, receiver->name)
                               : std::nullopt) {
        // With the String such a box holds, when the map alone holds it.
        function +=
            c_is_string(*boxed) && owns_map_strings(cx, receiver->name) ? "_string_box" : "_box";
    }
    auto [key, integer] = map_key(cx, c);
    if (integer) function = (m == "contains" ? "rt_map_contains_key" : function) + "_int";
    // The map keeps a copy of a String key: a new one is held until the
    // call is done and freed then.
    std::string holder;
    if (!integer && is_fresh_string(cx, c.args().front())) {
        const std::string name = "_kh_" + std::to_string(temp_counter_next(cx));
        holder = "rt_string_t " + name + " __attribute__((cleanup(rt_string_release))) = " + key;
        key = name;
    }
    const std::string slot = m == "insert" ? ", " + map_slot(cx, c) : "";
    if (!holder.empty()) out << "({ " << holder << "; ";
    with_address(cx, out, c, "VyrMap", [&](const std::string& addr) {
        return function + "(" + addr + ", " + key + slot + ")";
    });
    if (!holder.empty()) out << "; })";
    return true;
}

// ------------------------------------------------------------------ strings

bool emit_string_method(GenerationContext&, CSink& out, const Call& c) {
    const std::string& m = c.m();
    if (m == "len") return out << c.member("length"), true;
    if (m == "is_empty") return out << "(" << c.member("length") << " == 0)", true;
    if (is_one_of(m, {"to_string", "to_str", "as_str", "as_ref", "to_owned"})) {
        return out << c.value(), true;
    }
    // A clone is a text of its own: freeing it leaves the receiver's alone.
    if (m == "clone") return need_args(c, 0), out << "rt_string_copy(" << c.value() << ")", true;
    if (m == "as_ptr") return out << "((char*)(" << c.value() << ".data))", true;
    return false;
}

// ------------------------------------------------------------------ numbers

// Float functions of the C library a number's method calls (C name).
struct MathMethod {
    const char* name;
    const char* function;
};
constexpr MathMethod math_methods[] = {
    {"sqrt", "sqrt"}, {"sin", "sin"},     {"cos", "cos"},     {"tan", "tan"},   {"asin", "asin"},
    {"acos", "acos"}, {"atan", "atan"},   {"exp", "exp"},     {"ln", "log"},    {"log", "log"},
    {"log2", "log2"}, {"log10", "log10"}, {"floor", "floor"}, {"ceil", "ceil"}, {"round", "round"},
};

std::string number_to_string(const Call& c) {
    const std::string& r = c.r;
    if (c.kind.is(ValueKind::Char)) {
        return "({ rt_string_t _s; _s.data = (char*)malloc(2); _s.data[0] = " + r +
               "; _s.data[1] = 0; _s.length = 1; _s.ref_count = 1; _s; })";
    }
    if (c.kind.is(ValueKind::Float)) {
        return "({ rt_string_t _buf; _buf.data = (char*)malloc(64); _buf.length = snprintf("
               "_buf.data, 64, \"%f\", " +
               r + "); _buf.ref_count = 1; _buf; })";
    }
    if (c.kind.is(ValueKind::Bool)) return "rt_string_from((" + r + ") ? \"true\" : \"false\")";
    return "({ rt_string_t _buf; _buf.data = (char*)malloc(32); _buf.length = snprintf("
           "_buf.data, 32, \"%lld\", (long long)" +
           r + "); _buf.ref_count = 1; _buf; })";
}

bool emit_number_method(GenerationContext& cx, CSink& out, const Call& c) {
    const std::string& m = c.m();
    const bool is_float = c.kind.is(ValueKind::Float);
    if (m == "to_string" || m == "to_str") return need_args(c, 0), out << number_to_string(c), true;
    if (m == "clone") return need_args(c, 0), out << c.r, true;
    if (!c.kind.number()) return false;  // Bool and Char: no arithmetic
    if (m == "abs")
        return need_args(c, 0), out << (is_float ? "fabs(" : "llabs(") << c.r << ")", true;
    for (const MathMethod& method : math_methods) {
        if (m != method.name) continue;
        need_args(c, 0);
        return out << method.function << "((double)(" << c.r << "))", true;
    }
    if (m == "pow") {
        need_args(c, 1);
        return out << "pow((double)(" << c.r << "), (double)(" << arg(cx, c, 0) << "))", true;
    }
    if (m == "min" || m == "max") {
        need_args(c, 1);
        const bool other_float = value_kind(cx, c.args().front()).is(ValueKind::Float);
        const std::string t(c_text_of_kind(is_float || other_float ? ValueKind::Float : ValueKind::Int));
        out << "({ " << t << " _a = (" << c.r << "); " << t << " _b = (" << arg(cx, c, 0)
            << "); _a " << (m == "min" ? "<" : ">") << " _b ? _a : _b; })";
        return true;
    }
    return false;
}

// ------------------------------------------------------ options and results

// The statement that frees the payload box of a value `o` of `type` that
// alone holds it, and with `strings` a String's text the box holds (or what
// a value of the program's enum there holds). Any other value in the box is
// left, as the box cleanups leave it.
std::string box_release(GenerationContext& cx, const front::Type& type, const std::string& o,
                        bool strings) {
    if (const auto owned = strings ? payload_owned_box_cleanup(cx, type) : std::nullopt) {
        return owned->declaration + owned->name + "(&" + o + "); ";
    }
    const std::string cleanup = payload_box_cleanup(cx, type);
    if (cleanup.empty()) return {};
    return cleanup + "(&" + o + "); ";
}

void emit_tag_test(GenerationContext& cx, CSink& out, const Call& c, const char* type,
                   const char* op, const char* tag) {
    need_args(c, 0);
    // A value only this test holds (a builtin's or a function's result) is
    // done with once its tag is read.
    const auto owned = c.pointer() ? std::nullopt : owned_box_type(cx, *c.call.receiver);
    const std::string release =
        owned ? box_release(cx, *owned, "_o", is_runtime_call(cx, *c.call.receiver))
              : std::string();
    if (release.empty()) {
        out << "({ " << type << " _o = " << c.value() << "; _o.tag " << op << " " << tag << "; })";
        return;
    }
    out << "({ " << type << " _o = " << c.value() << "; int _ot = _o.tag " << op << " " << tag
        << "; " << release << "_ot; })";
}

// unwrap, expect and unwrap_or: the payload read by the type the receiver
// holds; unwrap and expect of None or Err stop the program with a message.
void emit_unwrap(GenerationContext& cx, CSink& out, const Call& c, bool option) {
    const std::string& m = c.m();
    need_args(c, m == "unwrap" ? 0 : 1);
    auto held = held_c_type(cx, *c.call.receiver);
    if (!held) refuse("`" + m + "` of a value whose payload type is not known");
    const std::string type = option ? "VyrOption" : "VyrResult";
    const std::string good = option ? "OPTION_SOME" : "RESULT_OK";
    std::string read = payload_load(*held, "_u");
    // A value only this call holds gives up its payload box once the payload
    // is copied out; the other side's box, and a String a builtin put there,
    // go when the default is taken instead.
    const auto owned = c.pointer() ? std::nullopt : owned_box_type(cx, *c.call.receiver);
    const auto sides = owned ? boxed_sides(cx, *owned) : std::nullopt;
    if (sides && sides->set_size != "0") {
        read = "({ __auto_type _uv = " + read + "; free(_u.data.ptr_val); _uv; })";
    }
    out << "({ " << type << " _u = " << c.value() << "; ";
    if (m == "unwrap_or") {
        const std::string release =
            owned ? box_release(cx, *owned, "_u", is_runtime_call(cx, *c.call.receiver))
                  : std::string();
        out << "_u.tag == " << good << " ? " << read << " : ";
        if (release.empty()) return void(out << "(" << arg(cx, c, 0) << "); })");
        out << "({ " << release << "(" << arg(cx, c, 0) << "); }); })";
        return;
    }
    out << "if (_u.tag != " << good << ") { fflush(stdout); ";
    if (m == "expect") {
        out << "rt_string_t _um = " << arg(cx, c, 0)
            << "; fprintf(stderr, \"vyr runtime error: %.*s\\n\", (int)_um.length, _um.data); ";
    } else {
        out << "fputs(\"vyr runtime error: unwrap of " << (option ? "None" : "Err")
            << "\\n\", stderr); ";
    }
    out << "exit(1); } " << read << "; })";
}

// o.map(f): Some of f's result for Some, None for None (f not called).
void emit_option_map(GenerationContext& cx, CSink& out, const Call& c) {
    need_args(c, 1);
    auto held = held_c_type(cx, *c.call.receiver);
    if (!held) refuse("`map` of an Option whose payload type is not known");
    const std::string r = function_result(cx, c, c.args()[0]);
    const std::string n = std::to_string(temp_counter_next(cx));
    const std::string o = "_mo_" + n;
    out << "({ VyrOption " << o << " = " << c.value() << "; __auto_type _mf_" << n << " = ("
        << arg(cx, c, 0) << "); " << o << ".tag == OPTION_SOME ? "
        << option_some_text(r, "_mf_" + n + "(" + payload_load(*held, o) + ")")
        << " : rt_option_none(); })";
}

bool emit_tagged_method(GenerationContext& cx, CSink& out, const Call& c, bool option) {
    const std::string& m = c.m();
    const char* type = option ? "VyrOption" : "VyrResult";
    if (option && m == "is_some") return emit_tag_test(cx, out, c, type, "==", "OPTION_SOME"), true;
    if (option && m == "is_none") return emit_tag_test(cx, out, c, type, "==", "OPTION_NONE"), true;
    if (!option && m == "is_ok") return emit_tag_test(cx, out, c, type, "==", "RESULT_OK"), true;
    if (!option && m == "is_err") return emit_tag_test(cx, out, c, type, "==", "RESULT_ERR"), true;
    if (is_one_of(m, {"unwrap", "expect", "unwrap_or"}))
        return emit_unwrap(cx, out, c, option), true;
    if (option && m == "map") return emit_option_map(cx, out, c), true;
    return false;
}

}  // namespace

// `v.push(x)` or `m.insert(k, x)` with x converted to the element or value
// type the receiver declares (a number in a Some, Ok or Err of the other
// kind than that payload); none when nothing needs converting.
std::optional<Expr::MethodCall> with_stored_payload(GenerationContext& cx,
                                                    const Expr::MethodCall& call,
                                                    const KindOfValue& receiver_kind) {
    const bool push =
        receiver_kind.is(ValueKind::Vector) && call.method == "push" && call.args.size() == 1;
    const bool insert =
        receiver_kind.is(ValueKind::Map) && call.method == "insert" && call.args.size() == 2;
    if (!push && !insert) return std::nullopt;
    const auto receiver = lang_type_of(cx, *call.receiver);
    if (!receiver) return std::nullopt;
    const std::size_t position = push ? 0 : 1;
    const auto held = push ? vec_element_type(*receiver) : map_value_type(*receiver);
    if (!held) return std::nullopt;
    auto converted = with_payload_of(cx, call.args[position], *held);
    if (!converted) return std::nullopt;
    Expr::MethodCall copy = call;
    copy.args[position] = std::move(*converted);
    return copy;
}

bool emit_builtin_method(GenerationContext& cx, CSink& out, const Expr::MethodCall& given) {
    const KindOfValue kind = value_kind(cx, *given.receiver);
    // A row with a C function (or a refusal) is written as the row says;
    // the rows the lowering writes itself follow.
    if (const auto receiver = builtin_receiver_of_kind(kind)) {
        const sema::Builtin* row = sema::find_builtin(*receiver, given.method);
        if (row && !row->lowered_inline()) {
            emit_table_builtin(cx, out, given.method, *row, given.receiver.get(), given.args);
            return true;
        }
    }
    const auto stored = with_stored_payload(cx, given, kind);
    const Expr::MethodCall& call = stored ? *stored : given;
    auto lowered = [&](auto&& emit) {
        const Call c{call, render_expr(cx, *call.receiver), kind};
        return emit(cx, out, c);
    };
    switch (kind.kind) {
        case ValueKind::Vector:
            return lowered(emit_vec_method);
        case ValueKind::Map:
            return lowered(emit_map_method);
        case ValueKind::String:
            if (!kind.pointer && string_method_only_looks(call.method) &&
                is_fresh_string(cx, *call.receiver)) {
                // A new string only looked at: held until the method is done.
                const std::string holder = "_rh_" + std::to_string(temp_counter_next(cx));
                StringSink text;
                if (emit_string_method(cx, text, Call{call, holder, kind})) {
                    out << "({ rt_string_t " << holder
                        << " __attribute__((cleanup(rt_string_release))) = "
                        << render_expr(cx, *call.receiver) << "; " << text.text() << "; })";
                    return true;
                }
            }
            return lowered(emit_string_method);
        case ValueKind::Int:
        case ValueKind::Float:
        case ValueKind::Bool:
        case ValueKind::Char:
            return !kind.pointer && lowered(emit_number_method);
        // An Option or Result reached through a reference is read where it is.
        case ValueKind::Option:
        case ValueKind::Result:
            return lowered([&kind](GenerationContext& cx, CSink& out, const Call& c) {
                return emit_tagged_method(cx, out, c, kind.is(ValueKind::Option));
            });
        default:
            return false;
    }
}

bool map_value_is_boxed(const std::string& c_type) {
    return !c_type.empty() && !c_is_void(c_type) && !c_is_integer(c_type) &&
           !c_is_floating(c_type) && !c_is_pointer(c_type) && !c_is_function_pointer(c_type);
}

}  // namespace vyr::codegen
