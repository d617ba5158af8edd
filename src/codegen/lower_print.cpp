// print, println and eprintln as one printf (or fprintf to stderr) call each,
// the format chosen from every argument's C type. Every form (one argument
// or several, print or println) formats an argument the same way, and the
// arguments follow each other with nothing between them.
#include "codegen/builtins.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

// One argument of a printf call: its conversion (or fixed text) and the C
// argument it reads, if any.
struct PrintArg {
    std::string conversion;
    std::string text;  // empty when the conversion reads no argument
};

// The C type of a print argument: a local's recorded type, else inferred.
std::string print_arg_c_type(GenerationContext& cx, const Expr& arg) {
    if (const auto* ident = arg.get_if<Expr::Ident>()) {
        if (auto recorded = local_c_type_get(cx, ident->name)) return *recorded;
    }
    const std::string t = infer_c_type(cx, arg, "int64_t");
    if (!c_is_string(t) && yields_string(cx, arg)) return "rt_string_t";
    return t;
}

// Text put into a printf format as it stands: '%' doubled, quotes and
// backslashes escaped.
std::string format_text(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '%')
            escaped += "%%";
        else if (c == '"' || c == '\\')
            escaped += std::string("\\") + c;
        else
            escaped += c;
    }
    return escaped;
}

// A string literal is passed as a C string literal: printing it allocates
// nothing.
std::optional<std::string> literal_c_string(const Expr& arg) {
    const auto* literal = arg.get_if<Expr::Literal>();
    if (!literal || literal->value.kind() != front::LiteralKind::String) return std::nullopt;
    const std::string call =
        escape_string_literal(literal->value.as<front::Literal::String>().value);
    const std::string open = "rt_string_from(";
    if (call.rfind(open, 0) != 0 || call.back() != ')') return std::nullopt;
    return call.substr(open.size(), call.size() - open.size() - 1);
}

// The printf form of a value of kind `kind` (a number, a truth value, a
// character, a text or a vector, read through a pointer where C reaches it
// so); none for any other kind.
std::optional<PrintArg> format_by_kind(const KindOfValue& kind, const std::string& text) {
    const bool pointer = kind.pointer;
    switch (kind.kind) {
        case ValueKind::Int:
            return PrintArg{"%lld",
                            "(long long)" + std::string(pointer ? "*" : "") + "(" + text + ")"};
        case ValueKind::Float:
            return PrintArg{"%f", pointer ? "*(" + text + ")" : "(double)(" + text + ")"};
        case ValueKind::String:
            return PrintArg{"%s", "(" + text + (pointer ? ")->data" : ").data")};
        case ValueKind::Vector:
            return PrintArg{"VyrVec(len=%zu)",
                            "(size_t)(" + text + (pointer ? ")->len" : ").len")};
        case ValueKind::Bool:
            return PrintArg{"%s", "((" + std::string(pointer ? "*(" + text + ")" : text) +
                                      ") ? \"true\" : \"false\")"};
        case ValueKind::Char:
            return PrintArg{"%c", "(char)(" + std::string(pointer ? "*(" + text + ")" : text) + ")"};
        default:
            return std::nullopt;
    }
}

// The printf form of a value of C type `t` whose kind tells no form: the
// C library's numbers and texts an extern function gives, and any other
// value (a struct, an enum, an option or result, a pointer to one of them),
// which shows its type name and is still evaluated.
PrintArg format_by_c_type(const std::string& text, const std::string& t) {
    if (t.empty()) return {"%s", "(" + text + ").data"};
    if (c_is_byte_pointer(t)) return {"%s", text};
    if (c_is_integer(t)) return {"%lld", "(long long)(" + text + ")"};
    if (c_is_floating(t)) return {"%f", "(double)(" + text + ")"};
    std::string name = t;
    while (!name.empty() && (name.back() == '*' || name.back() == ' ')) name.pop_back();
    if (c_is_void(name) || name.empty()) return {"%p", "(void*)(" + text + ")"};
    return {"%s", "((void)(" + text + "), \"" + format_text(name) + "\")"};
}

// An argument by its kind, the record's first (a pointer to a C library
// text is no Char), else by its C type.
PrintArg format_arg(GenerationContext& cx, const Expr& arg, const std::string& t) {
    if (auto literal = literal_c_string(arg)) return {"%s", *literal};
    const std::string text = render_expr(cx, arg);
    const KindOfValue kind = value_kind(cx, arg, t);
    if (kind.recorded || !c_is_byte_pointer(t)) {
        if (auto by_kind = format_by_kind(kind, text)) return *by_kind;
    }
    return format_by_c_type(text, t);
}

// A new string printed (a concatenation, a call returning one) is made for
// the print alone: it is held in a temporary and freed after the call.
bool is_printed_concatenation(GenerationContext& cx, const Expr& argument,
                              const std::string& c_type) {
    return c_is_string(c_type) && !argument.is<Expr::Literal>() && is_fresh_string(cx, argument);
}

// The type of an argument printed through a value helper (a struct, an
// enum, an Option, a Result or a tuple), where the argument's C type agrees
// with it.
std::optional<ValueType> shown_type(GenerationContext& cx, const Expr& arg,
                                    const std::string& c_type) {
    std::string base = c_type;
    base.resize(c_without_pointer(base).size());
    auto shown = value_type_of(cx, arg, c_type);
    if (!shown || !uses_value_helper(cx, shown->type) || c_type_name(cx, shown->type) != base ||
        c_is_vector(base)) {
        return std::nullopt;
    }
    return shown;
}

// `text`, the value `argument` of `type` printed through its helper: when
// the value is new and alone holds what its type's cleanup frees (an Option's
// or Result's box, what an enum or struct made of its own parts holds), it
// is caught in a temporary declared on the end of `statements` that frees
// that once printed, and the temporary's name is given.
std::string held_printed_value(GenerationContext& cx, const Expr& argument,
                               const front::Type& type, bool pointer, const std::string& text,
                               std::string& statements) {
    std::optional<ReleaseHelper> release;
    const std::string cleanup = dropped_value_cleanup(cx, argument, type, pointer, release);
    if (cleanup.empty()) return text;
    const std::string temp = "_pval_" + std::to_string(temp_counter_next(cx));
    statements += (release ? release->declaration : "") + c_type_of_type_expr(cx, type) + " " +
                  temp + " __attribute__((cleanup(" + cleanup + "))) = " + text + "; ";
    return temp;
}

// One printf call's format and arguments, gathered argument by argument.
struct PrintfCall {
    std::string format;
    std::vector<std::string> texts;
    void write(CSink& out, const std::string& prefix) const {
        out << prefix << "\"" << format << "\"";
        for (const std::string& text : texts) out << ", " << text;
        out << ")";
    }
};

void emit_printf(GenerationContext& cx, CSink& out, const std::string& prefix,
                 const std::vector<Expr>& arguments, bool line_feed) {
    const std::string stream = prefix == "printf(" ? "stdout" : "stderr";
    std::string temps;
    // A value printed by its helper splits the output into statements:
    // printf calls for the arguments before it, then the helper's call.
    std::string statements;
    PrintfCall call;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Expr& argument = arguments[i];
        const std::string t = print_arg_c_type(cx, argument);
        if (is_printed_concatenation(cx, argument, t)) {
            // Caught in place, so the arguments keep their order.
            const std::string temp = "_pr_" + std::to_string(temp_counter_next(cx));
            temps += "rt_string_t " + temp + " __attribute__((cleanup(rt_string_release))) = {0}; ";
            call.format += "%s";
            call.texts.push_back("(" + temp + " = " + render_expr(cx, argument) + ").data");
            continue;
        }
        if (auto shown = shown_type(cx, argument, t)) {
            if (!call.format.empty()) {
                StringSink segment;
                call.write(segment, prefix);
                statements += segment.take_text() + "; ";
                call = PrintfCall{};
            }
            std::string text = render_expr(cx, argument);
            // A new tuple printed is freed once printed, with the vectors and
            // the Strings of its own in its boxes.
            if (const std::uint64_t mask =
                    shown->pointer ? 0 : owned_tuple_box_mask(cx, argument)) {
                const std::string temp = declare_tuple_temporary(cx, "_ptup_", argument, mask, temps);
                text = "(" + temp + " = " + text + ")";
            } else {
                text = held_printed_value(cx, argument, shown->type, shown->pointer, text,
                                          statements);
            }
            statements +=
                show_statements(cx, shown->type, stream, shown->pointer ? "*(" + text + ")" : text);
            continue;
        }
        const PrintArg arg = format_arg(cx, argument, t);
        call.format += arg.conversion;
        if (!arg.text.empty()) call.texts.push_back(arg.text);
    }
    if (line_feed) call.format += "\\n";
    if (statements.empty()) {
        if (!temps.empty()) out << "({ " << temps;
        call.write(out, prefix);
        if (!temps.empty()) out << "; })";
        return;
    }
    out << "({ " << temps << statements;
    if (!call.format.empty()) {
        call.write(out, prefix);
        out << ";";
    }
    out << " })";
}

}  // namespace

void emit_print_call(GenerationContext& cx, CSink& out, const Expr& argument) {
    emit_printf(cx, out, "printf(", {argument}, false);
}

void emit_print_args(GenerationContext& cx, CSink& out, const std::vector<Expr>& arguments) {
    emit_printf(cx, out, "printf(", arguments, false);
}

void emit_println_call(GenerationContext& cx, CSink& out, const std::string& name,
                       const std::vector<Expr>& arguments) {
    // eprint and eprintln write to the standard error; println and
    // eprintln end the line.
    const bool to_stderr = name.starts_with("e");
    emit_printf(cx, out, to_stderr ? "fprintf(stderr, " : "printf(", arguments,
                name.ends_with("ln"));
}

}  // namespace vyr::codegen
