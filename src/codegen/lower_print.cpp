// print, println and eprintln as one printf (or fprintf to stderr) call each,
// the format chosen from every argument's C type.
#include "codegen/builtins.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;

// One argument of a printf call: its conversion and its text.
struct PrintArg {
    std::string conversion;
    std::string text;
};

// The C type of a print argument: a local's recorded type, else inferred.
std::string print_arg_c_type(const Expr& arg) {
    if (const auto* ident = arg.get_if<Expr::Ident>()) {
        if (auto recorded = local_c_type_get(ident->name)) return *recorded;
    }
    return infer_c_type(arg, "int64_t");
}

void emit_printf(CSink& out, const std::string& prefix, const std::string& format,
                 const std::vector<PrintArg>& args) {
    out << prefix << "\"" << format << "\"";
    for (const PrintArg& arg : args) out << ", " << arg.text;
    out << ")";
}

PrintArg print_arg(const std::string& t, const std::string& text) {
    if (t == "int64_t") return {"%lld", "(long long)(" + text + ")"};
    if (t == "rt_string_t") return {"%s", text + ".data"};
    return {"%p", text};
}

// A truth value ("int" is the C type of Bool) is shown as true or false and a
// character as itself: the general row would read a `.data` member that
// neither has, and the C file would not compile.
std::optional<PrintArg> bool_or_char_arg(const std::string& t, const std::string& text) {
    if (t == "int") return PrintArg{"%s", "((" + text + ") ? \"true\" : \"false\")"};
    if (t == "char") return PrintArg{"%c", text};
    return std::nullopt;
}

PrintArg println_arg(const std::string& t, const std::string& text) {
    if (t == "VyrVec") return {"[VyrVec len=%zu]", text + ".len"};
    if (t == "double") return {"%f", text};
    if (auto arg = bool_or_char_arg(t, text)) return *arg;
    return print_arg(t, text);
}

void emit_println_one(CSink& out, const std::string& prefix, const Expr& arg) {
    const std::string t = infer_c_type(arg, "int64_t");
    out << prefix;
    if (t == "rt_string_t" || yields_string(arg) || t.empty()) {
        out << "\"%s\\n\", ";
        emit_expr(out, arg);
        out << ".data";
    } else if (t == "int64_t") {
        out << "\"%lld\\n\", (long long)";
        emit_expr(out, arg);
    } else if (t == "VyrVec") {
        out << "\"VyrVec(len=%zu)\\n\", (size_t)";
        emit_expr(out, arg);
        out << ".len";
    } else if (t == "double") {
        out << "\"%f\\n\", ";
        emit_expr(out, arg);
    } else if (is_pointer_text(t)) {
        out << "\"%p\\n\", (void*)(";
        emit_expr(out, arg);
        out << ")";
    } else if (t == "int" || t == "char") {
        const PrintArg shown = *bool_or_char_arg(t, render_expr(arg));
        out << "\"" << shown.conversion << "\\n\", " << shown.text;
    } else {
        out << "\"%s\\n\", ";
        emit_expr(out, arg);
        out << ".data";
    }
    out << ")";
}

}  // namespace

// print shows a value as println does, without the line feed: a double
// keeps its fraction, a truth value reads true or false, a character is
// itself, a vector shows its length. Converting them all with "%lld" (or
// "%p" among several arguments) would show a double truncated, pass a double
// where printf reads an integer or a pointer, and cast a vector structure to
// an integer, which does not compile.
void emit_print_call(CSink& out, const Expr& argument) {
    const std::string t = infer_c_type(argument, "int64_t");
    if (t == "rt_string_t") {
        out << "printf(\"%s\", ";
        emit_expr(out, argument);
        out << ".data)";
        return;
    }
    if (t == "double" || t == "int" || t == "char") {
        const PrintArg arg = println_arg(t, render_expr(argument));
        out << "printf(\"" << arg.conversion << "\", " << arg.text << ")";
        return;
    }
    if (t == "VyrVec") {  // a structure cannot be converted to long long
        out << "printf(\"VyrVec(len=%zu)\", (size_t)";
        emit_expr(out, argument);
        out << ".len)";
        return;
    }
    out << "printf(\"%lld\", (long long)(";
    emit_expr(out, argument);
    out << "))";
}

void emit_print_args(CSink& out, const std::vector<Expr>& arguments) {
    std::vector<PrintArg> args;
    std::string format;
    for (const Expr& argument : arguments) {
        const std::string t = infer_c_type(argument, "int64_t");
        args.push_back(println_arg(t, render_expr(argument)));
        format += args.back().conversion;
    }
    emit_printf(out, "printf(", format, args);
}

void emit_println_call(CSink& out, const std::string& name, const std::vector<Expr>& arguments) {
    const std::string prefix = name == "eprintln" ? "fprintf(stderr, " : "printf(";
    if (arguments.empty()) return void(out << prefix << "\"\\n\")");
    if (arguments.size() == 1) return emit_println_one(out, prefix, arguments.front());
    std::vector<PrintArg> args;
    std::string format;
    for (const Expr& argument : arguments) {
        args.push_back(println_arg(print_arg_c_type(argument), render_expr(argument)));
        format += args.back().conversion;
    }
    emit_printf(out, prefix, format + "\\n", args);
}

}  // namespace vyr::codegen
