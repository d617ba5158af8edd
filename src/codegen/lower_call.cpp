// Calls: builtins recognised by name, vector literals, variant constructors
// of Option, Result and program enums, string builtins, and calls of C
// functions with reference parameters passed by address.
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/future_owner.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"
#include "sema/builtin_table.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

std::string callee_c_name(const Expr& callee) {
    if (const auto* ident = callee.get_if<Expr::Ident>()) return ident->name;
    if (const auto* path = callee.get_if<Expr::Path>()) {
        std::string joined;
        for (std::size_t i = 0; i < path->segments.size(); ++i) {
            joined += (i ? "_" : "") + path->segments[i];
        }
        return joined;
    }
    refuse("a call of a computed callee (only names and paths can be called)");
}

// The first argument's text, or the literal 0 when there is none.
void emit_first_or_zero(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.empty()) return void(out << "0LL");
    emit_expr(cx, out, args.front());
}

void emit_vec_literal(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    for (const Expr& arg : args) refuse_stored_closure(cx, arg);
    if (args.empty()) return void(out << "rt_vec_new(sizeof(int64_t))");
    // Every element is stored with the first one's C type (the type checker
    // gave them one type), so each push copies exactly one element's bytes.
    const std::string k = std::to_string(temp_counter_next(cx));
    std::string et = vec_literal_elem_type(cx, args.front());
    const std::string vec = "_v" + k;
    out << "({ VyrVec " << vec << " = rt_vec_new(sizeof(" << et << ")); ";
    for (std::size_t j = 0; j < args.size(); ++j) {
        const std::string temp = "_ve" + k + "_" + std::to_string(j);
        out << c_declaration(et, temp) << " = ";
        emit_owned_value(cx, out, args[j]);
        out << "; rt_vec_push(&" << vec << ", &" << temp << "); ";
    }
    out << vec << "; })";
}

void emit_vec_push(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.size() < 2) return;
    refuse_stored_closure(cx, args[1]);
    const std::string t = infer_c_type(cx, args[1], "int64_t");
    // The vector may have been made before its element type was known; the
    // push gives it its element size (or stops on a size that differs).
    if (c_is_pointer(t)) {
        out << "rt_vec_push(rt_vec_sized(&";
        emit_expr(cx, out, args[0]);
        out << ", sizeof(*(" << t << ")0)), (" << t << ")";
        emit_expr(cx, out, args[1]);
        out << ")";
        return;
    }
    // The value's temporary lives around the push that copies from it.
    const std::string temp = "_tmp_" + std::to_string(temp_counter_next(cx));
    out << "({ " << t << " " << temp << " = ";
    emit_owned_value(cx, out, args[1]);
    out << "; rt_vec_push(rt_vec_sized(&";
    emit_expr(cx, out, args[0]);
    out << ", sizeof(" << t << ")), &" << temp << "); })";
}

void collect_matches_tags(GenerationContext& cx, const Expr& expr, std::vector<std::string>& tags) {
    if (const auto* binary = expr.get_if<Expr::Binary>();
        binary && (binary->op == front::BinOp::BitOr || binary->op == front::BinOp::Or)) {
        collect_matches_tags(cx, *binary->left, tags);
        collect_matches_tags(cx, *binary->right, tags);
        return;
    }
    if (const auto* ident = expr.get_if<Expr::Ident>()) {
        const std::size_t dot = ident->name.rfind('.');
        tags.push_back(dot == std::string::npos
                           ? "TAG_" + ident->name
                           : variant_tag(cx, ident->name.substr(0, dot), ident->name.substr(dot + 1)));
        return;
    }
    if (const auto* field = expr.get_if<Expr::Field>()) {
        if (const auto* object = field->object->get_if<Expr::Ident>()) {
            tags.push_back(variant_tag(cx, object->name, field->field));
        }
        return;
    }
    if (const auto* lit = expr.get_if<Expr::StructLit>()) {
        const std::size_t dot = lit->name.find('.');
        const bool two =
            dot != std::string::npos && lit->name.find('.', dot + 1) == std::string::npos;
        tags.push_back(two ? variant_tag(cx, lit->name.substr(0, dot), lit->name.substr(dot + 1))
                           : "TAG_" + lit->name);
        return;
    }
    if (const auto* path = expr.get_if<Expr::Path>()) {
        const auto& s = path->segments;
        if (s.size() == 1) tags.push_back("TAG_" + s[0]);
        if (s.size() >= 2) tags.push_back(variant_tag(cx, s[s.size() - 2], s.back()));
        return;
    }
    refuse("a `matches` pattern other than a variant name");
}

void emit_matches(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.empty()) return;
    if (args.size() == 1) return emit_expr(cx, out, args.front());
    std::vector<std::string> tags;
    collect_matches_tags(cx, args[1], tags);
    out << "(";
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i) out << " || ";
        emit_expr(cx, out, args[0]);
        out << ".tag == " << tags[i];
    }
    out << ")";
}

void emit_discriminant(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.empty()) return;
    const Expr* value = &args.front();
    if (const auto* unary = value->get_if<Expr::Unary>()) value = unary->operand.get();
    emit_expr(cx, out, *value);
    out << ".tag";
}

// The numeric builtins of the return-type table written as C: the Float
// forms with math.h, the Int forms on int64_t; every argument is evaluated
// once. False when `n` is none of them or the argument count differs.
bool emit_numeric_builtin(GenerationContext& cx, CSink& out, const std::string& n,
                          const std::vector<Expr>& args) {
    struct Form {
        const char* name;
        std::size_t arity;
        const char* type;
        const char* body;  // over _a, _b, _c
    };
    static const Form forms[] = {
        {"min", 2, "double", "fmin(_a, _b)"},
        {"max", 2, "double", "fmax(_a, _b)"},
        {"clamp", 3, "double", "fmin(fmax(_a, _b), _c)"},
        {"lerp", 3, "double", "_a + (_b - _a) * _c"},
        {"sign", 1, "double", "(double)((_a > 0) - (_a < 0))"},
        {"abs_int", 1, "int64_t", "(_a < 0 ? -_a : _a)"},
        {"min_int", 2, "int64_t", "(_a < _b ? _a : _b)"},
        {"max_int", 2, "int64_t", "(_a > _b ? _a : _b)"},
        {"clamp_int", 3, "int64_t", "(_a < _b ? _b : _a > _c ? _c : _a)"},
        {"sign_int", 1, "int64_t", "(int64_t)((_a > 0) - (_a < 0))"},
    };
    for (const Form& form : forms) {
        if (n != form.name) continue;
        if (args.size() != form.arity) {
            refuse("`" + n + "` with " + std::to_string(args.size()) + " arguments");
        }
        static const char* names[] = {"_a", "_b", "_c"};
        out << "({ ";
        for (std::size_t i = 0; i < args.size(); ++i) {
            out << form.type << " " << names[i] << " = (" << form.type << ")(";
            emit_expr(cx, out, args[i]);
            out << "); ";
        }
        out << form.body << "; })";
        return true;
    }
    return false;
}

// Whether two or more of a call's values (the receiver, when there is one,
// and the arguments) may act: then each is computed into a temporary first,
// in written order, as C leaves the order of a call's arguments open.
bool several_may_act(const Expr* receiver, const std::vector<Expr>& args) {
    return std::count_if(args.begin(), args.end(), may_act) + (receiver && may_act(*receiver)) >= 2;
}

// The address of a value a call changes in place: a pointer as it is, a
// place by &. A change to a value stored nowhere would be lost.
void emit_address_of(GenerationContext& cx, CSink& out, const Expr& value,
                     const std::string& name) {
    if (reached_through_pointer(cx, value)) return emit_expr(cx, out, value);
    if (!names_storage(cx, value)) refuse("`" + name + "` of a value that is not stored anywhere");
    out << "&(";
    emit_expr(cx, out, value);
    out << ")";
}

}  // namespace

bool may_act(const Expr& value) {
    const Expr* at = &value;
    while (const auto* field = at->get_if<Expr::Field>()) at = &*field->object;
    return !(at->is<Expr::Literal>() || at->is<Expr::Ident>() || at->is<Expr::Path>() ||
             at->is<Expr::Lambda>());
}

// A call of a builtin row with a C function: the function (its % replaced by
// the kind of T, taken from the receiver's element or the first argument
// standing for T), then the receiver (by address when the row says so) and
// the arguments by value.
void emit_table_builtin(GenerationContext& cx, CSink& out, const std::string& name,
                        const sema::Builtin& builtin, const Expr* receiver,
                        const std::vector<Expr>& args) {
    if (auto why = builtin.refusal())
        refuse("a call of `" + name + "` (" + std::string(*why) + ")");
    std::string function(builtin.c_function());
    if (function.empty()) refuse("a call of `" + name + "` in this form");
    if (args.size() != builtin.params.size()) {
        refuse("`" + name + "` with " + std::to_string(args.size()) + " arguments");
    }
    if (const std::size_t at = function.find_first_of("%#"); at != std::string::npos) {
        std::optional<front::Type> t;
        if (receiver) {
            if (auto r = lang_type_of(cx, *receiver)) t = sema::receiver_bindings(*r).element;
        } else {
            for (std::size_t i = 0; i < args.size() && !t; ++i) {
                if (builtin.params[i].is<front::Type::Generic>()) t = lang_type_of(cx, args[i]);
            }
        }
        const auto kind = t ? sema::builtin_kind_suffix(*t) : std::nullopt;
        if (!kind) {
            refuse("`" + name + "` of values of type " +
                   (t ? sema::type_text(*t) : std::string("unknown")) +
                   " (it takes numbers, Bool, Char or String)");
        }
        // A Bool or Char is passed widened to a C int where the runtime
        // function takes one ('#').
        const front::Type& value = sema::without_refs(*t);
        const bool wide = function[at] == '#' &&
                          (value.is<front::Type::Bool>() || value.is<front::Type::Char>());
        function.replace(at, 1, wide ? "int" : *kind);
    }
    // A method that only reads its receiver and arguments and keeps no
    // part of either (a String's `split`, a vector's `join`), and a builtin
    // function's runtime function of its arguments: a new String among them
    // is held until the call is done and freed then.
    auto is_string = [&cx](const Expr& value) {
        const front::Type* type = recorded_type(cx, value);
        return type && type->is<front::Type::String>();
    };
    const bool holds = receiver ? builtin.effect == sema::BuiltinEffect::Reads &&
                                      builtin.keeps_nothing()
                                : builtin_keeps_no_argument(builtin);
    // C leaves the order of a call's arguments open: when two or more of
    // them may do something, each is computed into a temporary first, in the
    // order the program writes them.
    const bool ordered = several_may_act(receiver, args);
    std::string holders;
    // `declared`: the row's type of the parameter the value is given to.
    auto emit_held = [&](CSink& call, const Expr& value, const front::Type* declared = nullptr) {
        // A parameter of the receiver's element type has that type.
        const front::Type* element = declared && declared->is<front::Type::Generic>() && receiver
                                         ? recorded_type(cx, *receiver)
                                         : nullptr;
        const auto held = element ? sema::vector_element(*element) : std::nullopt;
        const bool string =
            held ? held->is<front::Type::String>()
            : declared && !declared->is<front::Type::Generic>() ? declared->is<front::Type::String>()
                                                                 : is_string(value);
        if (holds && string && is_fresh_string(cx, value)) {
            const std::string holder = "_rh_" + std::to_string(temp_counter_next(cx));
            holders += "rt_string_t " + holder +
                       " __attribute__((cleanup(rt_string_release))) = " + render_expr(cx, value) +
                       "; ";
            return void(call << holder);
        }
        // A vector made for the call (a digest, decoded bytes, a String's
        // pieces, a literal) is held the same way, and freed once the call
        // is done.
        if (const auto cleanup = holds ? temporary_vector_cleanup(cx, value) : std::nullopt) {
            const std::string holder = "_rh_" + std::to_string(temp_counter_next(cx));
            holders += "VyrVec " + holder + " __attribute__((cleanup(" + std::string(*cleanup) +
                       "))) = " + render_expr(cx, value) + "; ";
            return void(call << holder);
        }
        if (!ordered || !may_act(value)) return emit_expr(cx, call, value);
        const std::string temp = "_aval_" + std::to_string(temp_counter_next(cx));
        holders += "__auto_type " + temp + " = " + render_expr(cx, value) + "; ";
        call << temp;
    };
    StringSink call;
    call << function << "(";
    if (receiver) {
        if (builtin.by_address()) {
            emit_address_of(cx, call, *receiver, name);
        } else if (reached_through_pointer(cx, *receiver)) {
            call << "(*(";
            emit_expr(cx, call, *receiver);
            call << "))";
        } else {
            emit_held(call, *receiver);
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (receiver || i > 0) call << ", ";
        // The checker records no type for a method's arguments: the row's
        // own parameter type tells a String.
        emit_held(call, args[i], receiver ? &builtin.params[i] : nullptr);
    }
    call << ")";
    if (holders.empty()) return void(out << call.text());
    out << "({ " << holders << call.text() << "; })";
}

namespace {

// The builtins recognised by the callee's name; false when it is none.
// stat(path): the runtime's record turned into the language's tuple
// (size, kind, modified), which the Ok holds; an Err keeps the reason.
void emit_stat(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.size() != 1) refuse("`stat` without exactly one path");
    const std::string n = std::to_string(temp_counter_next(cx));
    const std::string r = "_st_" + n, f = "_sf_" + n, t = "_stt_" + n;
    out << "({ VyrResult " << r << " = rt_fs_stat(";
    emit_expr(cx, out, args[0]);
    out << "); if (" << r << ".tag == RESULT_OK) { VyrFileStat* " << f << " = (VyrFileStat*)" << r
        << ".data.ptr_val; VyrTuple3 " << t << "; " << t << ".f0 = ";
    emit_tuple_slot(out, "int64_t", f + "->size");
    out << "; " << t << ".f1 = ";
    emit_tuple_slot(out, "rt_string_t", f + "->kind");
    out << "; " << t << ".f2 = ";
    emit_tuple_slot(out, "int64_t", f + "->modified_ms");
    out << "; free(" << f << "); " << r << ".data.ptr_val = " << payload_store("VyrTuple3", t)
        << "; } " << r << "; })";
}

// spawn_thread(f, arg): f(arg) run on a thread of its own, which the runtime
// joins before it returns. The thread's start function is a nested function
// given f and arg through its argument; both, and the nested function, live
// in the caller's frame, which outlasts the thread.
void emit_spawn_thread(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    if (args.size() != 2) refuse("`spawn_thread` without exactly a function and its argument");
    const std::string n = std::to_string(temp_counter_next(cx));
    const std::string f = "_spf_" + n, a = "_spa_" + n, job = "_spj_" + n;
    out << "({ __auto_type " << f << " = ";
    emit_expr(cx, out, args[0]);
    out << "; __auto_type " << a << " = ";
    emit_expr(cx, out, args[1]);
    out << "; struct _spt_" << n << " { __typeof__(" << f << ") f; __typeof__(" << a << ") a; } "
        << job << " = { " << f << ", " << a << " }; uint32_t _sps_" << n
        << "(void* _p) { struct _spt_" << n << "* _j = (struct _spt_" << n
        << "*)_p; _j->f(_j->a); return 0; } spawn_thread(_sps_" << n << ", &" << job << "); })";
}

bool emit_builtin(GenerationContext& cx, CSink& out, const std::string& n, const Expr::Call& call) {
    const auto& args = call.args;
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (n == name) return true;
        }
        return false;
    };
    if (n == "len") {
        // The length of a string or a vector, as an Int.
        if (args.empty()) refuse("`len` of a value that is no string or vector");
        const KindOfValue measured = value_kind(cx, args.front());
        const bool string =
            measured.is(ValueKind::String) || (!measured.recorded && yields_string(cx, args.front()));
        if (!string && !measured.is(ValueKind::Vector)) refuse("`len` of a value that is no string or vector");
        if (measured.is(ValueKind::String) && !measured.pointer && is_fresh_string(cx, args.front())) {
            // A new string measured and freed.
            const std::string held = "_lh_" + std::to_string(temp_counter_next(cx));
            out << "({ rt_string_t " << held << " __attribute__((cleanup(rt_string_release))) = ";
            emit_expr(cx, out, args.front());
            out << "; (int64_t)" << held << ".length; })";
            return true;
        }
        out << "((int64_t)(";
        emit_expr(cx, out, args.front());
        out << (measured.pointer ? ")->" : ").") << (string ? "length" : "len") << ")";
    } else if (n == "vec") {
        emit_vec_literal(cx, out, args);
    } else if (n == "stat") {
        emit_stat(cx, out, args);
    } else if (n == "spawn_thread") {
        emit_spawn_thread(cx, out, args);
    } else if (n == "print") {
        if (args.size() == 1) {
            emit_print_call(cx, out, args.front());
        } else {
            emit_print_args(cx, out, args);
        }
    } else if (is({"println", "eprintln", "eprint"})) {
        emit_println_call(cx, out, n, args);
    } else if (n == "sizeof") {
        out << "sizeof("
            << (call.type_args.empty() ? "void*" : c_type_of_type_expr(cx, call.type_args.front()))
            << ")";
    } else if (is({"vec_new", "Vec_new", "Vec.new"})) {
        out << "rt_vec_new(sizeof(int64_t))";
    } else if (is({"vec_get", "Vec_get"})) {
        if (args.size() < 2) return true;
        out << "(*(int64_t*)rt_vec_get(";
        emit_expr(cx, out, args[0]);
        out << ", ";
        emit_expr(cx, out, args[1]);
        out << "))";
    } else if (is({"map_new", "Map_new", "Map.new"})) {
        out << "rt_map_new()";
    } else if (n == "matches") {
        emit_matches(cx, out, args);
    } else if (is({"vec_push", "Vec_push"})) {
        emit_vec_push(cx, out, args);
    } else if (n == "print_int") {
        out << "printf(\"%lld\", (long long)";
        emit_first_or_zero(cx, out, args);
        out << ")";
    } else if (n == "abs" && args.size() == 1) {
        // C's abs takes an int: a Float needs fabs, an Int all 64 bits.
        const bool real = value_kind(cx, args.front()).is(ValueKind::Float);
        out << (real ? "fabs(" : "llabs(");
        emit_expr(cx, out, args.front());
        out << ")";
    } else if (n == "arena_create") {
        out << "arena_create()";
    } else if (n == "discriminant") {
        emit_discriminant(cx, out, args);
    } else if (n == "arena_destroy") {
        out << "arena_destroy(";
        if (!args.empty()) emit_expr(cx, out, args.front());
        out << ")";
    } else {
        return false;
    }
    return true;
}

// The C type a payload value is stored by: its inferred type, a string for
// any expression that yields one.
std::string payload_value_c_type(GenerationContext& cx, const Expr& arg) {
    return tuple_element_c_type(cx, arg);
}

// Some(x) / None and Ok(x) / Err(e) by the payload convention; only the
// first argument is stored.
void emit_runtime_variant(GenerationContext& cx, CSink& out, bool option, bool first_variant,
                          const std::vector<Expr>& args) {
    if (args.empty()) {
        out << (option ? (first_variant ? "({ VyrOption _tmp; _tmp.tag = OPTION_SOME; "
                                          "_tmp.data.ptr_val = 0; _tmp; })"
                                        : option_none_text())
                       : result_text(first_variant, "", ""));
        return;
    }
    const std::string t = payload_value_c_type(cx, args.front());
    const std::string value = owned_value_text(cx, args.front(), render_expr(cx, args.front()));
    if (option) {
        out << (first_variant ? option_some_text(t, value) : option_none_text());
    } else {
        out << result_text(first_variant, t, value);
    }
}

void emit_program_variant(GenerationContext& cx, CSink& out, const std::string& e,
                          const std::string& v, const std::vector<Expr>& args) {
    const std::string tag = variant_tag(cx, e, v);
    if (args.empty()) return void(out << "(" << e << "){ .tag = " << tag << " }");
    const auto payloads = enum_variant_payload_types(cx, e, v);
    out << "(" << e << "){ .tag = " << tag << ", .data." << variant_member(v) << " = {";
    for (std::size_t i = 0; i < args.size(); ++i) {
        out << (i ? ", " : "") << ".f" << std::to_string(i) << " = ";
        const std::string field = i < payloads.size() ? enum_payload_field_c_type(cx, e, v, i) : "";
        const std::string t = infer_c_type(cx, args[i], "");
        if (!c_is_pointer(field) || c_is_pointer(t)) {
            // A number in a Some, Ok or Err of the other kind than the
            // variant's payload is converted to it.
            emit_owned_as(
                cx, out, args[i],
                i < payloads.size() ? std::optional<front::Type>(payloads[i]) : std::nullopt);
            continue;
        }
        // A payload held by address gets a heap copy of the value, which
        // lives as long as the enum value does, not as long as this block.
        std::string pointee = field.substr(0, field.size() - 1);
        if (c_is_void(pointee)) pointee = t.empty() ? tuple_element_c_type(cx, args[i]) : t;
        out << "(" << field << ")({ " << pointee << " _pv = ";
        emit_owned_value(cx, out, args[i]);
        out << "; rt_payload_box(&_pv, sizeof(" << pointee << ")); })";
    }
    out << "} }";
}

// A constructor of an enum variant; false when the callee names none.
bool emit_variant_constructor(GenerationContext& cx, CSink& out, const std::string& n,
                              const Expr::Call& call) {
    std::optional<std::pair<std::string, std::string>> found;
    if (const auto* path = call.callee->get_if<Expr::Path>(); path && path->segments.size() >= 2) {
        found = find_enum_of_variant(cx, path->segments.front(), n);
    }
    if (!found) {
        if (auto e = find_enum_of_variant(cx, n)) found = std::make_pair(*e, n);
    }
    if (!found) return false;
    const auto& [e, v] = *found;
    emit_variant_value(cx, out, e, v, call.args);
    return true;
}

}  // namespace

void emit_variant_value(GenerationContext& cx, CSink& out, const std::string& e,
                        const std::string& v, const std::vector<Expr>& args) {
    for (const Expr& arg : args) refuse_stored_closure(cx, arg);
    if (names_option(e)) {
        emit_runtime_variant(cx, out, true, v == "Some", args);
    } else if (names_result(e)) {
        emit_runtime_variant(cx, out, false, v == "Ok", args);
    } else {
        emit_program_variant(cx, out, e, v, args);
    }
}

bool emit_variant_method_constructor(GenerationContext& cx, CSink& out,
                                     const Expr::MethodCall& call) {
    std::optional<std::pair<std::string, std::string>> found;
    if (const auto* ident = call.receiver->get_if<Expr::Ident>()) {
        if (local_c_type_contains(cx, ident->name)) return false;
        found = find_enum_of_variant(cx, ident->name, call.method);
    } else if (const auto* path = call.receiver->get_if<Expr::Path>();
               path && !path->segments.empty()) {
        found = find_enum_of_variant(cx, path->segments.back(), call.method);
    }
    if (!found) return false;
    emit_variant_value(cx, out, found->first, found->second, call.args);
    return true;
}

namespace {

// The String behind a reference parameter, or null when the parameter is no
// reference to a String.
const front::Type* referenced_string(const front::Type& type) {
    const front::Type* inner = nullptr;
    if (const auto* ref = type.get_if<front::Type::Ref>()) inner = ref->inner.get();
    if (const auto* ptr = type.get_if<front::Type::Ptr>()) inner = ptr->inner.get();
    if (!inner || inner->is<front::Type::String>()) return inner;
    const auto* custom = inner->get_if<front::Type::Custom>();
    return custom && (custom->name == "String" || custom->name == "str") ? inner : nullptr;
}

bool is_string_target(const front::Type& type) {
    const bool reference = type.is<front::Type::Ref>() || type.is<front::Type::Ptr>();
    return !reference || referenced_string(type);  // not a reference: passed by value
}

// An argument for a String reference parameter, which C takes as the string
// itself (strings are passed by value): `&s` passes s, a local holding a
// reference passes the string it points to.
void emit_string_by_value(GenerationContext& cx, CSink& out, const Expr& arg) {
    if (const auto* unary = arg.get_if<Expr::Unary>();
        unary && (unary->op == front::UnaryOp::Ref || unary->op == front::UnaryOp::RefMut)) {
        return emit_string_by_value(cx, out, *unary->operand);
    }
    if (!reached_through_pointer(cx, arg)) return emit_expr(cx, out, arg);
    out << "(*";
    emit_expr(cx, out, arg);
    out << ")";
}

// The C name a call writes: the program's own functions (and locals holding
// a function) by the generator's naming rule, every other name (a builtin,
// a runtime or C library function) as it stands.
std::string called_c_name(GenerationContext& cx, const Expr& callee, const std::string& f) {
    if (!callee.is<Expr::Ident>()) return f;
    if (local_c_type_contains(cx, f)) return local_c_name(cx, f);
    if (fn_params_find(cx, f) || f == "main" || is_c_keyword(f)) return function_c_name(cx, f);
    return f;
}

// An argument for a pointer parameter: a pointer as it is, a place by its
// address, any other value through a temporary, declared in `temps` before
// the call so that it lives until the call returns.
void emit_by_address(GenerationContext& cx, CSink& out, const Expr& arg, const std::string& temp,
                     std::string& temps) {
    if (reached_through_pointer(cx, arg)) {
        emit_expr(cx, out, arg);
    } else if (names_storage(cx, arg)) {
        out << "&(";
        emit_expr(cx, out, arg);
        out << ")";
    } else {
        const std::string t = infer_c_type(cx, arg, "");
        temps += (t.empty() ? "int64_t" : t) + " " + temp + " = " + render_expr(cx, arg) + "; ";
        out << "&" << temp;
    }
}

void emit_function_call(GenerationContext& cx, CSink& out, const Expr& callee, const std::string& f,
                        const std::vector<Expr>& args) {
    // A local holding a function is called, not the program's function of
    // its name.
    const auto params = local_c_type_contains(cx, f) && callee.is<Expr::Ident>()
                            ? std::nullopt
                            : fn_params_get(cx, f);
    if (!params && callee.is<Expr::Ident>() &&
        c_is_unknown(c_text_or_empty(local_c_type_get(cx, f)))) {
        // A local of no known C function type (an element of a vector whose
        // function type its declaration does not spell out): no C call of it
        // would compile.
        refuse("a call of `" + f + "`, a function value whose type is not known here,");
    }
    // A local holding a function holds a closure or one of the program's
    // functions; both borrow their String arguments (each copies on entry
    // those it keeps), so a new String given is freed once the call is done.
    // An async function keeps its own copy of a String argument until its
    // body has run, so it borrows them too.
    bool borrows_strings = false;
    if (!params && callee.is<Expr::Ident>()) {
        // A local holding a function, or an extern function: its declared
        // parameter types, when known, convert a number payload of the
        // other kind.
        std::optional<std::vector<front::Type>> declared;
        if (local_c_type_contains(cx, f)) {
            const auto type = local_type_get(cx, f);
            if (type && type->is<front::Type::Func>()) {
                declared = type->as<front::Type::Func>().params;
                borrows_strings = true;
            }
        } else {
            declared = extern_fn_params_get(cx, f);
            // A builtin's runtime function declared again keeps no String
            // given to it, as the builtin does not.
            const sema::Builtin* row = extern_runtime_row(cx, f);
            borrows_strings = row && builtin_keeps_no_argument(*row);
        }
        if (auto converted = declared ? args_with_payloads_of(cx, args, *declared) : std::nullopt) {
            return emit_user_call(cx, out, called_c_name(cx, callee, f), f, nullptr, *converted,
                                  params, borrows_strings);
        }
    }
    emit_user_call(cx, out, called_c_name(cx, callee, f), f, nullptr, args, params, borrows_strings);
}

// Q::f(args) as its dotted form Q.f(args) lowers: Vec::new() and
// Map::new() as the builtins, math::sqrt(x) as a module call when Q names a
// module.
bool emit_qualified_call(GenerationContext& cx, CSink& out, const std::string& joined,
                         const Expr::Call& call) {
    const auto* path = call.callee->get_if<Expr::Path>();
    if (!path || path->segments.size() < 2) return false;
    if (emit_builtin(cx, out, joined, call)) return true;
    Expr module = path->segments.size() == 2
                      ? Expr(Expr::Ident{path->segments.front()})
                      : Expr(Expr::Path{std::vector<std::string>(path->segments.begin(),
                                                                 path->segments.end() - 1)});
    if (!is_module_reference(cx, module)) return false;
    emit_module_call(cx, out, module, path->segments.back(), call.args);
    return true;
}

}  // namespace

namespace {

// The C type of a new String or vector argument that the called function
// only borrows, so that the call's holder frees it once the call is done: a
// function of the program copies on entry a String or vector it keeps. An
// async function runs its body after the call has returned, so a vector
// given to it is left alone. Null for any other argument.
const char* borrowed_new_value(GenerationContext& cx, bool borrows, bool borrows_boxes,
                               const Expr& arg) {
    if (!borrows) return nullptr;
    const KindOfValue kind = value_kind(cx, arg);
    if (kind.by_value(ValueKind::String) && is_fresh_string(cx, arg)) return "rt_string_t";
    if (borrows_boxes && kind.by_value(ValueKind::Vector) && is_fresh_vector(cx, arg))
        return "VyrVec";
    return nullptr;
}

}  // namespace

void emit_user_call(GenerationContext& cx, CSink& out, const std::string& c_name,
                    const std::string& key, const Expr* receiver, const std::vector<Expr>& args,
                    const std::optional<std::vector<front::Type>>& params, bool borrows_strings) {
    // Values passed by address live in temporaries declared before the call,
    // in a statement expression around it, so none ends before the call does.
    // A new String passed to the program's own function is only borrowed by
    // it: it is caught in a holder, in place so the arguments keep their
    // order, that frees it when the call is done.
    std::string temps;
    const bool borrows = params.has_value();
    // An async function runs its body after the call has returned, and a C
    // function of an extern block is not the program's: neither borrows an
    // Option's or Result's payload box.
    const bool borrows_boxes =
        borrows && !extern_fn_contains(cx, key) && !fn_is_async(cx, key);
    // C leaves the order of a call's arguments open (GCC goes right to
    // left): when two or more of them may do something, each is computed
    // into a temporary first, in the order the program writes them.
    const bool ordered = several_may_act(receiver, args);
    StringSink call;
    call << c_name << "(";
    std::size_t first = 0;
    if (receiver) {
        emit_by_address(cx, call, *receiver, "_rtmp_", temps);
        first = 1;  // the receiver is the first parameter
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i || receiver) call << ", ";
        const std::size_t p = i + first;
        const bool by_reference = params && p < params->size() && !is_string_target((*params)[p]);
        std::optional<Expr> converted;
        if (params && p < params->size()) {
            refuse_option_as_vector(cx, std::string(c_type_name(cx, (*params)[p])), args[i]);
            // A number in a Some, Ok or Err of the other kind than the
            // parameter's payload is converted to it.
            converted = with_payload_of(cx, args[i], (*params)[p]);
        }
        const Expr& arg = converted ? *converted : args[i];
        if (by_reference) {
            emit_by_address(cx, call, arg, "_atmp_" + std::to_string(i), temps);
            continue;
        }
        StringSink value;
        // The Strings in a new Option or Result, and what a value of the
        // program's enum in it holds, go with its box when they are its own:
        // the function copies on entry what it may keep.
        std::string box_cleanup;
        if (borrows_boxes && p < params->size() && is_fresh_payload_box(cx, arg)) {
            if (gives_own_payload_strings(cx, arg)) {
                if (const auto owned = payload_owned_box_cleanup(cx, (*params)[p])) {
                    temps += owned->declaration;
                    box_cleanup = owned->name;
                }
            }
            if (box_cleanup.empty()) box_cleanup = payload_box_cleanup(cx, (*params)[p]);
        }
        // So do the boxes of a new tuple, and the Strings and vectors in them.
        const std::uint64_t tuple_mask =
            borrows_boxes && p < params->size() && (*params)[p].is<front::Type::Tuple>()
                ? owned_tuple_box_mask(cx, arg)
                : 0;
        // And what a new value of the program's enum holds: the function
        // copies on entry one it may keep.
        const auto enum_release =
            borrows_boxes && p < params->size() && is_releasing_enum(cx, (*params)[p]) &&
                    is_fresh_enum_of_new_strings(cx, arg)
                ? enum_release_helper(cx, (*params)[p])
                : std::nullopt;
        // A tree of its own (a call giving one) is let go of once the call is
        // done: the program's own function, taking it by value as declared,
        // counts itself a holder on entry where it may keep it.
        const std::vector<front::Type>* declared =
            borrows_boxes && !receiver && !generic_fn_contains(cx, key) &&
                    !local_c_type_contains(cx, key)
                ? fn_params_find(cx, key)
                : nullptr;
        const bool own_tree = declared && p < declared->size() &&
                              takes_tree_by_value(cx, (*declared)[p]) && makes_own_tree(cx, arg);
        // The argument's value, assigned to the holder that frees it.
        auto held_in = [&](const std::string& holder) {
            value << "(" << holder << " = ";
            emit_expr(cx, value, arg);
            value << ")";
        };
        if (params && p < params->size() && referenced_string((*params)[p])) {
            emit_string_by_value(cx, value, arg);
        } else if (!box_cleanup.empty()) {
            // A new Option or Result is borrowed the same way; a function
            // that keeps it copies its payload box on entry.
            const std::string holder = "_ahold_" + std::to_string(temp_counter_next(cx));
            temps += std::string(is_option_type((*params)[p]) ? "VyrOption " : "VyrResult ") +
                     holder + " __attribute__((cleanup(" + box_cleanup + "))) = {0}; ";
            held_in(holder);
        } else if (own_tree) {
            const std::string holder = "_ahold_" + std::to_string(temp_counter_next(cx));
            temps += std::string(c_type_name(cx, (*declared)[p])) + " " + holder +
                     " __attribute__((cleanup(rt_json_release_held))) = NULL; ";
            held_in(holder);
        } else if (tuple_mask != 0) {
            held_in(declare_tuple_temporary(cx, "_atup_", arg, tuple_mask, temps));
        } else if (enum_release) {
            const std::string holder = "_ahold_" + std::to_string(temp_counter_next(cx));
            temps += enum_release->declaration + std::string(c_type_name(cx, (*params)[p])) + " " +
                     holder + " __attribute__((cleanup(" + enum_release->name + "))) = {0}; ";
            held_in(holder);
        } else if (const char* owned =
                       borrowed_new_value(cx, borrows || borrows_strings, borrows_boxes, arg)) {
            const bool text = c_is_string(std::string_view(owned));
            // A vector of new Strings goes with them: a function that may
            // keep one copies its Strings on entry.
            const bool strings = !text && p < params->size() &&
                                 is_vector_of_strings((*params)[p]) &&
                                 makes_vector_of_new_strings(cx, arg, [&cx](const std::string& name) {
                                     return local_c_type_contains(cx, name);
                                 });
            const std::string holder = "_ahold_" + std::to_string(temp_counter_next(cx));
            temps += std::string(owned) + " " + holder + " __attribute__((cleanup(" +
                     (text      ? "rt_string_release"
                      : strings ? "rt_vec_release_strings"
                                : "rt_vec_release") +
                     "))) = {0}; ";
            held_in(holder);
        } else {
            emit_expr(cx, value, arg);
        }
        if (ordered && may_act(arg)) {
            const std::string temp = "_aval_" + std::to_string(temp_counter_next(cx));
            temps += "__auto_type " + temp + " = " + value.text() + "; ";
            call << temp;
        } else {
            call << value.text();
        }
    }
    call << ")";
    // An async method's call gives the future the checker typed it as.
    if (is_async_method(cx, key)) {
        const std::string text =
            temps.empty() ? call.text() : "({ " + temps + call.text() + "; })";
        return void(out << completed_future_of(cx, key, text));
    }
    if (temps.empty()) return void(out << call.text());
    out << "({ " << temps << call.text() << "; })";
}

void emit_vec_literal_of(GenerationContext& cx, CSink& out, const std::vector<Expr>& args) {
    emit_vec_literal(cx, out, args);
}

void emit_call(GenerationContext& cx, CSink& out, const Expr::Call& call) {
    const std::string n = callee_name(*call.callee).value_or("unknown_fn");
    // The program's own function of a builtin's name (len, matches, ...) is
    // the one called, as the type checker checks the call against it; so is
    // a local of that name holding a function, and a function of one of the
    // program's types (Foo::len).
    const bool own_function = call.callee->is<Expr::Ident>()
                                  ? fn_params_find(cx, n) != nullptr || local_c_type_contains(cx, n)
                                  : type_function_key(cx, *call.callee).has_value();
    if (!own_function && emit_builtin(cx, out, n, call)) return;
    const bool plain_name = call.callee->is<Expr::Ident>() && !own_function &&
                            !local_c_type_contains(cx, n) && !extern_fn_contains(cx, n);
    if (plain_name && emit_numeric_builtin(cx, out, n, call.args)) return;
    // The checker lets `format` through with any arguments, but nothing
    // gives it a C form: without this it would reach the linker.
    if (plain_name && n == "format")
        refuse("a call of `format` (build the text with `+` and `to_string`)");

    if (!own_function && emit_variant_constructor(cx, out, n, call)) return;
    if (plain_name) {
        if (const sema::Builtin* builtin = sema::find_builtin(sema::BuiltinReceiver::None, n)) {
            return emit_table_builtin(cx, out, n, *builtin, nullptr, call.args);
        }
    }
    if (generic_fn_contains(cx, n) && !local_c_type_contains(cx, n)) {
        // The call was not given an instance of its own.
        refuse("a call of the generic function `" + n +
               "` without type arguments, or as an argument of another call,");
    }
    const std::string f = callee_c_name(*call.callee);
    if (f == "String_new") return void(out << "rt_string_from(\"\")");
    if (emit_qualified_call(cx, out, f, call)) return;
    emit_function_call(cx, out, *call.callee, f, call.args);
}

bool emit_builtin_module_call(GenerationContext& cx, CSink& out, const std::string& module,
                              const std::string& function, const std::vector<Expr>& args) {
    const std::optional<sema::BuiltinReceiver> kind = sema::builtin_module(module);
    if (!kind) return false;
    if (*kind == sema::BuiltinReceiver::Io &&
        (function == "print" || function == "println" || function == "eprintln")) {
        if (function == "print" && args.size() == 1)
            return emit_print_call(cx, out, args.front()), true;
        if (function == "print") return emit_print_args(cx, out, args), true;
        return emit_println_call(cx, out, function, args), true;
    }
    const sema::Builtin* builtin = sema::find_builtin(*kind, function);
    if (!builtin)
        refuse("the function `" + module + "." + function + "`, which the module `" + module +
               "` does not have,");
    if (*kind == sema::BuiltinReceiver::Str && function == "from") {
        // A string literal is a String already.
        if (args.size() != 1)
            refuse("`string.from` with " + std::to_string(args.size()) + " arguments");
        emit_owned_value(cx, out, args.front());
        return true;
    }
    emit_table_builtin(cx, out, module + "." + function, *builtin, nullptr, args);
    return true;
}

void emit_module_call(GenerationContext& cx, CSink& out, const Expr& receiver,
                      const std::string& function, const std::vector<Expr>& args) {
    std::string module;
    if (const auto* ident = receiver.get_if<Expr::Ident>()) module = ident->name;
    if (const auto* field = receiver.get_if<Expr::Field>()) module = field->field;
    if (const auto* path = receiver.get_if<Expr::Path>(); path && !path->segments.empty()) {
        module = path->segments.back();
    }
    if (module == "mem" && function == "discriminant") {
        if (args.empty()) return void(out << "0");
        const bool pointer = reached_through_pointer(cx, args.front());
        out << (pointer ? "(*(" : "(");
        emit_expr(cx, out, args.front());
        out << (pointer ? ")).tag" : ").tag");
        return;
    }
    // A module function of the program is named by the generator's rule;
    // a builtin module's function is written as its row says; any other (a
    // C library function) keeps its name.
    auto params = fn_params_get(cx, function);
    if (!params) params = fn_params_get(cx, module + "." + function);
    if (!params && emit_builtin_module_call(cx, out, module, function, args)) return;
    out << (params ? function_c_name(cx, function) : function) << "(";
    // A number payload of the other kind than a parameter of the program's
    // own module function declares is converted to it.
    const auto converted = params ? args_with_payloads_of(cx, args, *params) : std::nullopt;
    emit_joined(cx, out, converted ? *converted : args);
    out << ")";
}

}  // namespace vyr::codegen
