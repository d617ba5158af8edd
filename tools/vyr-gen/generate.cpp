// Builds random programs that the type checker accepts: every expression is
// generated for a type wanted at its place, from the variables, functions
// and definitions in scope at that point. Names are never reused, functions
// call only functions generated before them (so every program ends), loops
// run a bounded number of times, and divisors are kept away from zero by
// construction.
#include <algorithm>
#include <optional>
#include <random>

#include "program.h"

namespace vyrgen {
namespace {

struct Var {
    std::string name;
    Type type;
    bool assignable = false;  // a `let mut` the program may assign or push to
    bool is_mut = false;      // declared mut: closures and copies leave it alone
    bool iterating = false;   // a vector a for loop is walking through
    bool typed = true;        // its type is written where it is declared
};

constexpr int kMaxExprDepth = 3;

class Generator {
  public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    Program run() {
        int enum_count = pick(3);
        int struct_count = pick(3);
        for (int i = 0; i < enum_count; ++i) make_enum(i);
        for (int i = 0; i < struct_count; ++i) make_struct(i);
        for (int i = 0; i < struct_count; ++i) {
            int methods = pick(3);
            for (int m = 0; m < methods; ++m) make_method(i, m);
        }
        int functions = 2 + pick(5);
        for (int i = 0; i < functions; ++i) make_function();
        make_main();
        return std::move(program_);
    }

  private:
    int pick(int n) {
        return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<std::uint64_t>(n));
    }
    bool chance(int percent) { return pick(100) < percent; }
    std::string fresh(const char* prefix) { return prefix + std::to_string(names_++); }

    // ---- definitions -------------------------------------------------

    Type scalar() { return chance(70) ? Type{Type::Int, 0} : Type{Type::Bool, 0}; }

    // Every other struct and enum, and the second variant of every other
    // enum, takes a name that C, its library, the runtime or the generated C
    // already claims, from its own list while any is left: the generated C
    // must write those apart from C's. The lists share no name with each
    // other or with function_name's.
    static std::string claimed_or(const std::vector<std::string>& claimed, int i,
                                  std::string name) {
        const auto at = static_cast<std::size_t>(i / 2);
        return i % 2 == 0 && at < claimed.size() ? claimed[at] : name;
    }

    void make_enum(int i) {
        static const std::vector<std::string> claimed_enums = {"VyrOption", "NULL", "char",
                                                               "ArenaBlock"};
        static const std::vector<std::string> claimed_variants = {"EOF", "linux", "int64_t",
                                                                  "OPTION_SOME"};
        EnumDef e;
        e.name = claimed_or(claimed_enums, i, "E" + std::to_string(i));
        // Sometimes the first enum is named "E1_V2", and the second's third
        // variant is "V2_V0": each enum's name joined with a variant's name
        // reads alike ("E1_V2" "V0", "E1" "V2_V0"), and the generated C must
        // keep the two variants apart.
        if (i == 0 && chance(30)) e.name = "E1_V2";
        int variants = 2 + pick(3);
        for (int v = 0; v < variants; ++v) {
            Variant variant;
            variant.name = v == 1 ? claimed_or(claimed_variants, i, "V1") : "V" + std::to_string(v);
            if (i == 1 && v == 2) variant.name = "V2_V0";
            int payload = pick(3);
            for (int p = 0; p < payload; ++p)
                variant.payload.push_back(chance(10) ? Type{Type::Float, 0} : scalar());
            e.variants.push_back(variant);
        }
        program_.enums.push_back(e);
    }

    // Field types: scalars, earlier structs, enums, Option, Result, Vec.
    Type field_type(int owner) {
        if (chance(10)) return chance(60) ? Type{Type::Float, 0} : tuple_type();
        switch (pick(8)) {
            case 0:
                if (owner > 0) return {Type::Struct, pick(owner)};
                break;
            case 1:
                if (!program_.enums.empty())
                    return {Type::Enum, pick(static_cast<int>(program_.enums.size()))};
                break;
            case 2:
                return {Type::Opt, 0};
            case 3:
                return {Type::Res, 0};
            case 4:
                return {Type::Vec, 0};
            default:
                break;
        }
        return scalar();
    }

    void make_struct(int i) {
        static const std::vector<std::string> claimed_structs = {"Arena", "FILE", "size_t",
                                                                 "VyrVec", "rt_string_t"};
        StructDef s;
        s.name = claimed_or(claimed_structs, i, "S" + std::to_string(i));
        // Sometimes the second struct is named like the enums' first
        // variant: its plain literal builds the struct, never a variant.
        if (i == 1 && chance(50)) s.name = "V0";
        int fields = 1 + pick(3);
        // Fields are named like the program's locals (v0, v1, ...), so a
        // field and a local of another type often share a name, as they do
        // in programs people write.
        for (int f = 0; f < fields; ++f)
            s.fields.push_back({"v" + std::to_string(3 * i + f), field_type(i)});
        program_.structs.push_back(s);
    }

    Type tuple_type() { return {Type::Tup, pick(kTupleShapes)}; }

    // Float, a tuple, Vec<Float> or Vec<Vec<Float>>.
    Type float_family_type() {
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
                return tuple_type();
            case 3:
                return {Type::VecF, 0};
            case 4:
            case 5:
                return {Type::Mat, 0};
            default:
                return {Type::Float, 0};
        }
    }

    // Any type a value may have; fn values only where `with_fn` allows.
    Type any_type(bool with_fn) {
        if (chance(12)) return float_family_type();
        switch (pick(with_fn ? 9 : 8)) {
            case 0:
                if (!program_.structs.empty())
                    return {Type::Struct, pick(static_cast<int>(program_.structs.size()))};
                break;
            case 1:
                if (!program_.enums.empty())
                    return {Type::Enum, pick(static_cast<int>(program_.enums.size()))};
                break;
            case 2:
                return {Type::Opt, 0};
            case 3:
                return {Type::Res, 0};
            case 4:
                return {Type::Vec, 0};
            case 8:
                return {Type::Fn, 0};
            default:
                break;
        }
        return scalar();
    }

    void begin_function(Function& f) {
        scope_.clear();
        current_ = static_cast<int>(program_.functions.size());
        ret_ = f.ret;
        for (const Param& p : f.params) scope_.push_back({p.name, p.type});
    }

    // A method's name: half of them are named like a builtin method (or a
    // builtin function) of another type, which the program's own method
    // takes over. Each position has its own names, so a struct's methods
    // stay apart.
    std::string method_name(int m) {
        static constexpr const char* builtin_like[3][4] = {{"push", "first", "len", "min"},
                                                            {"join", "clear", "get", "println"},
                                                            {"trim", "pop", "to_string", "max"}};
        if (m < 3 && chance(50)) return builtin_like[m][pick(4)];
        return "m" + std::to_string(m);
    }

    void make_method(int owner, int m) {
        Function f;
        f.name = method_name(m);
        f.owner = owner;
        int params = pick(3);
        for (int p = 0; p < params; ++p) f.params.push_back({fresh("p"), scalar()});
        f.ret = any_type(false);
        begin_function(f);
        scope_.push_back({"self", {Type::Struct, owner}});
        in_main_ = false;
        f.body = block(1, pick(3));
        f.tail = expr(f.ret, kMaxExprDepth);
        program_.functions.push_back(std::move(f));
    }

    // Every other function takes a name C or its library already claims, as
    // long as any is left: the generated C must write those apart from C's.
    std::string function_name() {
        static constexpr const char* claimed[] = {"int", "free", "exit", "puts", "strlen"};
        std::string name = fresh("fun");
        const bool claims = functions_named_ % 2 == 0 && claimed_used_ < std::size(claimed);
        ++functions_named_;
        return claims ? claimed[claimed_used_++] : name;
    }

    void make_function() {
        Function f;
        f.name = function_name();
        int params = pick(4);
        for (int p = 0; p < params; ++p) f.params.push_back({fresh("p"), any_type(true)});
        f.ret = any_type(false);
        begin_function(f);
        in_main_ = false;
        f.body = block(2, 1 + pick(4));
        f.tail = expr(f.ret, kMaxExprDepth);
        program_.functions.push_back(std::move(f));
    }

    void make_main() {
        Function f;
        f.name = "main";
        f.ret = {Type::Int, 0};
        begin_function(f);
        in_main_ = true;
        int count = 6 + pick(8);
        for (int i = 0; i < count; ++i) f.body.push_back(statement(2));
        // Every value main keeps is printed at its end as well.
        for (const Var& v : scope_) {
            if (v.type.kind == Type::Int || v.type.kind == Type::Bool ||
                v.type.kind == Type::Float || v.type.kind == Type::Tup) {
                f.body.push_back(print(var_expr(v)));
            }
        }
        program_.functions.push_back(std::move(f));
    }

    // ---- statements --------------------------------------------------

    Block block(int depth, int count) {
        std::size_t mark = scope_.size();
        Block out;
        for (int i = 0; i < count; ++i) out.push_back(statement(depth));
        scope_.resize(mark);
        return out;
    }

    Stmt print(ExprP e) {
        Stmt s;
        s.kind = Stmt::Print;
        s.expr = std::move(e);
        return s;
    }

    Stmt statement(int depth) {
        for (;;) {
            switch (pick(12)) {
                case 0:
                case 1:
                case 2:
                    return let();
                case 3:
                case 4:
                    if (Var* v = assignable_scalar()) return assign(Var(*v));
                    break;
                case 5:
                    return if_stmt(depth);
                case 6:
                case 7:
                    if (depth > 0) return loop(depth);
                    break;
                case 8:
                case 9:
                    if (in_main_ && chance(15)) {
                        Type t = float_family_type();
                        if (t.kind != Type::VecF && t.kind != Type::Mat)
                            return print(expr(t, kMaxExprDepth));
                    }
                    if (in_main_ && chance(25)) {
                        if (ExprP value = composite_value(kMaxExprDepth)) return print(value);
                    }
                    if (in_main_) return print(expr(scalar(), kMaxExprDepth));
                    break;
                case 10:
                    if (Var* v = pushable()) {
                        Stmt s;
                        s.kind = Stmt::Push;
                        s.name = v->name;
                        s.expr = expr({Type::Int, 0}, 2);
                        return s;
                    }
                    break;
                default:
                    return let();
            }
        }
    }

    Stmt let() {
        Stmt s;
        s.kind = Stmt::Let;
        s.name = fresh("v");
        s.type = any_type(true);
        s.expr = expr(s.type, kMaxExprDepth);
        bool scalar_or_vec = s.type.kind == Type::Int || s.type.kind == Type::Bool ||
                             s.type.kind == Type::Vec || s.type.kind == Type::Float;
        s.is_mut = scalar_or_vec && chance(50);
        // Closures and literal vectors carry their type; the others are
        // sometimes left to inference.
        Type::Kind k = s.type.kind;
        s.annotate =
            k != Type::Fn && (chance(60) || k == Type::Vec || k == Type::Opt || k == Type::Res);
        scope_.push_back({s.name, s.type, s.is_mut, s.is_mut, false, s.annotate});
        return s;
    }

    Var* assignable_scalar() {
        std::vector<Var*> found;
        for (Var& v : scope_) {
            if (v.assignable && v.type.kind != Type::Vec) found.push_back(&v);
        }
        return found.empty() ? nullptr : found[pick(static_cast<int>(found.size()))];
    }

    Var* pushable() {
        std::vector<Var*> found;
        for (Var& v : scope_) {
            if (v.assignable && v.type.kind == Type::Vec && !v.iterating) found.push_back(&v);
        }
        return found.empty() ? nullptr : found[pick(static_cast<int>(found.size()))];
    }

    Stmt assign(Var v) {  // a copy: generating the value may grow the scope
        Stmt s;
        s.kind = Stmt::Assign;
        s.name = v.name;
        s.type = v.type;
        s.expr = expr(v.type, kMaxExprDepth);
        if (v.type.kind == Type::Int && chance(60)) {
            // Keeps values that loops keep changing small.
            auto sum = binary("+", var_expr(v), s.expr, {Type::Int, 0});
            auto rem = std::make_shared<Expr>();
            rem->kind = Expr::SafeRem;
            rem->type = {Type::Int, 0};
            rem->kids = {sum, int_lit(pick(50))};
            s.expr = rem;
        }
        return s;
    }

    Stmt if_stmt(int depth) {
        Stmt s;
        s.kind = Stmt::If;
        s.expr = header_expr({Type::Bool, 0}, kMaxExprDepth);
        s.body = block(depth - 1, 1 + pick(3));
        if (chance(50)) s.other = block(depth - 1, 1 + pick(2));
        return s;
    }

    // A map filled with a few entries, some keys given twice, then walked.
    Stmt map_loop(int depth) {
        Stmt s;
        s.kind = Stmt::ForMap;
        s.map = fresh("m");
        s.key = fresh("k");
        s.name = fresh("v");
        s.print_key = chance(50);
        for (int i = 0, n = pick(5); i < n; ++i) {
            s.keys.push_back(pick(4));
            s.values.push_back(header_expr({Type::Int, 0}, 2));
        }
        std::size_t mark = scope_.size();
        scope_.push_back({s.name, {Type::Int, 0}});
        if (s.walk == 2) scope_.push_back({s.key, {Type::Int, 0}});
        s.body = block(depth - 1, 1 + pick(3));
        scope_.resize(mark);
        return s;
    }

    // A walk over the Floats of a Vec<Float>, or over the rows of a
    // Vec<Vec<Float>> and the Floats of each row; the walked vector is a
    // call's result, a literal or any other value of its type.
    Stmt rows_loop(int depth) {
        Stmt s;
        s.kind = Stmt::ForRows;
        s.type = chance(30) ? Type{Type::VecF, 0} : Type{Type::Mat, 0};
        s.name = fresh("row");
        s.key = fresh("x");
        if (chance(40)) {
            bool saved = no_struct_;
            no_struct_ = true;
            s.expr = call(s.type, 2);
            no_struct_ = saved;
        }
        if (!s.expr) s.expr = header_expr(s.type, chance(50) ? 1 : 2);
        std::size_t mark = scope_.size();
        if (s.type.kind == Type::Mat) scope_.push_back({s.name, {Type::VecF, 0}});
        scope_.push_back({s.key, {Type::Float, 0}});
        s.body = block(depth - 1, 1 + pick(3));
        scope_.resize(mark);
        return s;
    }

    Stmt loop(int depth) {
        Stmt s;
        s.name = fresh("i");
        s.count = pick(6);
        if (chance(12)) return rows_loop(depth);
        switch (pick(5)) {
            case 4:
                return map_loop(depth);
            case 0:
                s.kind = Stmt::While;
                break;
            case 1:
                s.kind = Stmt::Loop;
                break;
            case 2:
                s.kind = Stmt::ForRange;
                s.inclusive = chance(30);
                s.reversed = chance(25);
                s.expr = int_lit(pick(4) - 1);
                s.expr2 = chance(70) ? int_lit(pick(6)) : range_end();
                break;
            default: {
                s.kind = Stmt::ForVec;
                s.expr = header_expr({Type::Vec, 0}, 2);
                s.walk = pick(4) == 0 ? 1 : pick(4) == 0 ? 2 : 0;
                if (s.walk == 2) s.key = fresh("n");
                break;
            }
        }
        std::vector<std::string> walked;
        if (s.kind == Stmt::ForVec && s.expr->kind == Expr::Var) walked.push_back(s.expr->name);
        std::size_t mark = scope_.size();
        for (Var& v : scope_) {
            if (std::find(walked.begin(), walked.end(), v.name) != walked.end()) v.iterating = true;
        }
        scope_.push_back({s.name, {Type::Int, 0}});
        s.body = block(depth - 1, 1 + pick(3));
        scope_.resize(mark);
        for (Var& v : scope_) {
            if (std::find(walked.begin(), walked.end(), v.name) != walked.end())
                v.iterating = false;
        }
        if (s.kind == Stmt::While || s.kind == Stmt::Loop) {
            // The counter stays readable after the loop.
            scope_.push_back({s.name, {Type::Int, 0}});
        }
        return s;
    }

    // A range end computed from the program's values, kept within 0..6.
    ExprP range_end() {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::SafeRem;
        e->type = {Type::Int, 0};
        e->kids = {header_expr({Type::Int, 0}, 1), int_lit(0)};
        return e;
    }

    // ---- expressions -------------------------------------------------

    ExprP node(Expr::Kind kind, Type type, std::vector<ExprP> kids = {}) {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->type = type;
        e->kids = std::move(kids);
        return e;
    }

    ExprP int_lit(i64 v) {
        auto e = node(Expr::IntLit, {Type::Int, 0});
        e->value = v;
        return e;
    }

    ExprP var_expr(const Var& v) {
        auto e = node(Expr::Var, v.type);
        e->name = v.name;
        return e;
    }

    ExprP binary(const char* op, ExprP a, ExprP b, Type type) {
        auto e = node(Expr::Binary, type, {std::move(a), std::move(b)});
        e->name = op;
        return e;
    }

    // Variables of the type that may be read here as whole values.
    std::vector<const Var*> vars_of(Type t, bool copyable) {
        std::vector<const Var*> found;
        for (const Var& v : scope_) {
            if (!(v.type == t)) continue;
            if (copyable && v.is_mut && t.kind == Type::Vec)
                continue;  // no aliases of a growing vector
            if (closure_only_immutable_ && v.is_mut) continue;
            if (copyable && v.name == "self")
                continue;  // a reference, read through fields and methods
            found.push_back(&v);
        }
        return found;
    }

    std::vector<int> callables(Type t) {
        std::vector<int> found;
        for (int i = 0; i < current_; ++i) {
            if (program_.functions[i].ret == t) found.push_back(i);
        }
        return found;
    }

    // A condition, scrutinee, guard or loop iterable: the parser reads no
    // struct literal there (a `{` opens the body), so none is generated.
    ExprP header_expr(Type t, int depth) {
        bool saved = no_struct_;
        no_struct_ = true;
        ExprP e = expr(t, depth);
        no_struct_ = saved;
        return e;
    }

    bool has_self(int s) {
        for (const Var& v : scope_) {
            if (v.name == "self" && v.type.id == s) return true;
        }
        return false;
    }

    // Whether a value of the type can be written here.
    bool can_make(Type t) {
        return !no_struct_ || t.kind != Type::Struct || !vars_of(t, true).empty();
    }

    ExprP expr(Type t, int depth) {
        for (int tries = 0;; ++tries) {
            if (ExprP e = attempt(t, tries > 20 ? 0 : depth)) return e;
        }
    }

    ExprP attempt(Type t, int depth) {
        int choice = pick(10);
        if (choice == 0) {
            auto vars = vars_of(t, true);
            if (!vars.empty()) return var_expr(*vars[pick(static_cast<int>(vars.size()))]);
        }
        if (depth > 0) {
            switch (choice) {
                case 1:
                    return call(t, depth);
                // A closure chosen by an if or a match is declared as an
                // Int in C ("called object is not a function"), so fn
                // values come only from closures, names and parameters.
                case 2:
                    if (t.kind != Type::Fn) return if_expr(t, depth);
                    break;
                case 3:
                    if (t.kind != Type::Fn && chance(50)) return match_expr(t, depth);
                    break;
                case 4:
                    return field(t, depth);
                case 5:
                    // `?` on an if or a match whose branches are Ok and Err
                    // literals unwraps a `void*` into the Int (int-conversion
                    // under -Werror, or "invalid operands" in arithmetic), so
                    // its operand has a declared type.
                    if (ret_.kind == Type::Res && t.kind == Type::Int && !closure_only_immutable_ &&
                        chance(30)) {
                        if (ExprP operand = declared_value({Type::Res, 0}, depth - 1)) {
                            return node(Expr::Try, t, {operand});
                        }
                    }
                    break;
                case 6:
                    // A function value passed through a generic function
                    // is not called afterwards: its C type is not known.
                    if (t.kind != Type::Fn && chance(50)) return generic_call(t, depth);
                    break;
                default:
                    break;
            }
        }
        switch (t.kind) {
            case Type::Int:
                return int_expr(depth);
            case Type::Bool:
                return bool_expr(depth);
            case Type::Struct:
                return no_struct_ ? nullptr : struct_lit(t, depth);
            case Type::Enum:
                return enum_ctor(t, depth);
            case Type::Opt:
                return option_expr(depth);
            case Type::Res:
                return result_expr(depth);
            case Type::Vec:
                return vec_expr(depth);
            case Type::Fn:
                return fn_expr(depth);
            case Type::Str:
                return str_expr(depth);
            case Type::Float:
                return float_expr(depth);
            case Type::Tup:
                return tuple_lit(t, depth);
            case Type::VecF:
            case Type::Mat:
                return float_vec_lit(t, depth);
        }
        return nullptr;
    }

    ExprP float_lit() {
        auto e = node(Expr::FloatLit, {Type::Float, 0});
        e->real = (pick(4) == 0 ? -pick(40) : pick(80)) / 8.0;
        return e;
    }

    // A Float: literals, variables, + - * between Floats, a division by a
    // nonzero literal, negation, an Int `as Float`, a tuple's Float and an
    // element of a vector of Floats.
    ExprP float_expr(int depth) {
        Type ft{Type::Float, 0};
        if (depth <= 0) {
            if (chance(60)) {
                auto vars = vars_of(ft, true);
                if (!vars.empty()) return var_expr(*vars[pick(static_cast<int>(vars.size()))]);
            }
            return float_lit();
        }
        static const char* const kOps[] = {"+", "-", "*"};
        switch (pick(9)) {
            case 0:
            case 1:
            case 2:
                return binary(kOps[pick(3)], expr(ft, depth - 1), expr(ft, depth - 1), ft);
            case 3: {
                static const double kDivisors[] = {2.0, 4.0, 0.5, 3.0, -8.0};
                ExprP divisor = float_lit();
                divisor->real = kDivisors[pick(5)];
                return binary("/", expr(ft, depth - 1), divisor, ft);
            }
            case 4:
                return node(Expr::Neg, ft, {expr(ft, depth - 1)});
            case 5:
                return node(Expr::ToFloat, ft, {expr({Type::Int, 0}, depth - 1)});
            case 6:
                return tuple_field(ft, depth);
            case 7:
                return float_element(depth);
            default:
                return float_expr(0);
        }
    }

    // Field `index` of a tuple whose shape holds a `t` there.
    ExprP tuple_field(Type t, int depth) {
        std::vector<std::pair<int, int>> found;
        for (int shape = 0; shape < kTupleShapes; ++shape) {
            const std::vector<Type> types = tuple_shape(shape);
            for (std::size_t i = 0; i < types.size(); ++i) {
                if (types[i] == t) found.push_back({shape, static_cast<int>(i)});
            }
        }
        if (found.empty()) return nullptr;
        auto [shape, index] = found[pick(static_cast<int>(found.size()))];
        auto e = node(Expr::TupleField, t, {expr({Type::Tup, shape}, depth - 1)});
        e->id = index;
        return e;
    }

    // m[i][j] of a Vec<Vec<Float>> variable or v[i] of a Vec<Float> one.
    ExprP float_element(int depth) {
        const bool nested = chance(60);
        auto vars = vars_of({nested ? Type::Mat : Type::VecF, 0}, false);
        if (vars.empty()) return nullptr;
        ExprP v = var_expr(*vars[pick(static_cast<int>(vars.size()))]);
        Type it{Type::Int, 0};
        if (!nested) return node(Expr::Index, {Type::Float, 0}, {v, expr(it, depth - 1)});
        // The row index is written four times (once to pick the row, three
        // times to fold the column into that row's length) and evaluated
        // each time, so it is a name or a literal: a call there would act
        // four times where the evaluator counts one.
        return node(Expr::Index2, {Type::Float, 0}, {v, expr(it, 0), expr(it, depth - 1)});
    }

    ExprP tuple_lit(Type t, int depth) {
        auto e = node(Expr::TupleLit, t);
        for (const Type& part : tuple_shape(t.id)) e->kids.push_back(expr(part, depth - 1));
        return e;
    }

    // A literal Vec<Float> or Vec<Vec<Float>>; no vector is empty.
    ExprP float_vec_lit(Type t, int depth) {
        auto e = node(Expr::VecLit, t);
        e->value = chance(50);
        const Type item = t.kind == Type::Mat ? Type{Type::VecF, 0} : Type{Type::Float, 0};
        for (int i = 0, n = 1 + pick(3); i < n; ++i) e->kids.push_back(expr(item, depth - 1));
        return e;
    }

    // An Int or Bool read from the Float values: a conversion `as Int`, a
    // tuple's Int, a vector's length, a comparison of Floats.
    ExprP from_floats(Type t, int depth) {
        if (t.kind == Type::Bool) {
            static const char* const kCompare[] = {"<", "<=", ">", ">=", "==", "!="};
            Type ft{Type::Float, 0};
            if (chance(70))
                return binary(kCompare[pick(6)], expr(ft, depth - 1), expr(ft, depth - 1), t);
            return tuple_field(t, depth);
        }
        switch (pick(3)) {
            case 0:
                return node(Expr::ToInt, t, {expr({Type::Float, 0}, depth - 1)});
            case 1:
                return tuple_field(t, depth);
            default: {
                auto e =
                    node(Expr::Len, t, {expr({chance(50) ? Type::Mat : Type::VecF, 0}, depth - 1)});
                e->value = chance(50);
                return e;
            }
        }
    }

    // A call of a generic function with a value of type `t`, its type
    // argument written or left to the checker.
    ExprP generic_call(Type t, int depth) {
        ExprP e;
        const int which = pick(11);
        if (which == 0) {
            e = node(Expr::GenericCall, t, {expr(t, depth - 1)});
            e->name = "gen_same";
        } else if (which == 1) {
            // A Float's T is bound by `a`; an Int given for `b` is then
            // converted to it, as for any Float parameter.
            const Type b = t.kind == Type::Float && chance(30) ? Type{Type::Int, 0} : t;
            e = node(Expr::GenericCall, t,
                     {expr({Type::Bool, 0}, depth - 1), expr(t, depth - 1), expr(b, depth - 1)});
            e->name = "gen_pick";
        } else if (which == 2) {
            if (t.kind != Type::Int) return nullptr;
            e = node(Expr::GenericCall, t, {vec_expr(depth - 1), expr(t, depth - 1)});
            e->name = "gen_first_or";
        } else if (which == 7) {
            return generic_map(t, depth);
        } else if (which == 8) {
            return generic_put(t, depth);
        } else if (which == 9) {
            return generic_vec_just(t, depth);
        } else {
            // The generic types, instantiated for the value's type.
            static const char* const kForms[] = {"gen_unbox", "gen_pair", "gen_just", "gen_nothing",
                                                 "gen_none_of"};
            const std::string form = kForms[which == 10 ? 4 : which - 3];
            std::vector<ExprP> kids;
            // In the order the program computes them: gen_pair's choice last.
            kids.push_back(expr(t, depth - 1));
            if (form != "gen_unbox" && form != "gen_nothing") kids.push_back(expr(t, depth - 1));
            if (form == "gen_pair") kids.push_back(expr({Type::Bool, 0}, depth - 1));
            e = node(Expr::GenericCall, t, std::move(kids));
            e->name = form;
            // A box written as a literal; a variant written as a path
            // (GenMaybe::Nothing) rather than through its type (GenMaybe.Nothing).
            e->value = form == "gen_unbox" ? !no_struct_ && chance(50) : chance(50);
            return e;
        }
        e->value = chance(30);
        return e;
    }

    // The box a generic method is called on: a literal where one may
    // stand (`value` set), else made by a generic function; `tag` set: the
    // method's type argument is written (b.map::<T>(f)).
    void generic_box(Expr& e, ExprP content) {
        e.kids.push_back(std::move(content));
        e.value = !no_struct_ && chance(50);
        e.tag = chance(30);  // the method's type argument written
    }

    // A box of an Int mapped by a generic method whose own type argument
    // (the value's type) is inferred from the function it is given: a
    // closure over the Int, or a named fn(Int) -> Int.
    ExprP generic_map(Type t, int depth) {
        auto e = node(Expr::GenericCall, t);
        e->name = "gen_map";
        generic_box(*e, expr({Type::Int, 0}, depth - 1));
        // A closure's parameter may be left to the method's parameter type.
        ExprP fn;
        if (t.kind == Type::Int) {
            fn = fn_expr(depth - 1);
            if (fn->kind == Expr::Closure) fn->value = chance(50);
        } else {
            fn = node(Expr::Closure, {Type::Fn, 0});
            fn->name = fresh("a");
            fn->value = chance(50);
            bool saved = closure_only_immutable_;
            closure_only_immutable_ = true;
            scope_.push_back({fn->name, {Type::Int, 0}});
            fn->kids.push_back(expr(t, std::max(depth - 1, 1)));
            scope_.pop_back();
            closure_only_immutable_ = saved;
        }
        e->kids.push_back(fn);
        return e;
    }

    // A box of a value of another type given a new value of type `t` by a
    // generic method whose own type argument is inferred from it.
    ExprP generic_put(Type t, int depth) {
        static const Type::Kind kKinds[] = {Type::Int, Type::Bool, Type::Float, Type::Str};
        auto e = node(Expr::GenericCall, t);
        e->name = "gen_put";
        generic_box(*e, expr({kKinds[pick(4)], 0}, depth - 1));
        e->kids.push_back(expr(t, depth - 1));
        return e;
    }

    // The first Just of a vector of GenMaybe variants written as paths,
    // or the default (the last kid) when all of them are Nothing. Bit i of
    // `id` set: element i is Nothing; the Justs' values are the kids
    // before the default, in order.
    ExprP generic_vec_just(Type t, int depth) {
        auto e = node(Expr::GenericCall, t);
        e->name = "gen_vec_just";
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            if (chance(50))
                e->id |= 1 << i;
            else
                e->kids.push_back(expr(t, depth - 1));
        }
        e->tag = count;
        e->value = chance(50);
        e->kids.push_back(expr(t, depth - 1));
        return e;
    }

    // A String: a literal, or a concatenation of Strings.
    ExprP str_expr(int depth) {
        static const char* const kWords[] = {"", "a", "ab", "abc", "b", "ba", "Z", "a b"};
        Type st{Type::Str, 0};
        if (depth > 0 && chance(8)) {
            if (ExprP e = tuple_field(st, depth)) return e;
        }
        if (depth <= 0 || chance(60)) {
            auto e = node(Expr::StrLit, st);
            e->name = kWords[pick(8)];
            return e;
        }
        return binary("+", str_expr(depth - 1), str_expr(depth - 1), st);
    }

    // A composite type: a struct, an enum, an Option, a Result or a vector.
    std::optional<Type> composite_type() {
        for (int tries = 0; tries < 8; ++tries) {
            const Type t = any_type(false);
            if (t.kind != Type::Int && t.kind != Type::Bool) return t;
        }
        return std::nullopt;
    }

    // A value of a composite type whose type its declaration tells (a
    // typed variable, a call, a field), or a struct or enum literal.
    ExprP composite_value(int depth) {
        const auto t = composite_type();
        if (!t) return nullptr;
        return declared_value(*t, depth, true);
    }

    // `==` or `!=` between two composite values, one of them typed.
    ExprP value_equality(int depth) {
        const auto t = composite_type();
        if (!t) return nullptr;
        ExprP typed = declared_value(*t, depth - 1, true);
        if (!typed || !can_make(*t)) return nullptr;
        ExprP other = chance(40) ? typed : expr(*t, depth - 1);
        const bool typed_first = chance(50);
        return binary(chance(50) ? "==" : "!=", typed_first ? typed : other,
                      typed_first ? other : typed, {Type::Bool, 0});
    }

    ExprP call(Type t, int depth) {
        auto found = callables(t);
        if (found.empty()) return nullptr;
        int index = found[pick(static_cast<int>(found.size()))];
        const Function& f = program_.functions[index];
        if (f.owner >= 0 && !can_make({Type::Struct, f.owner}) && !has_self(f.owner))
            return nullptr;
        for (const Param& p : f.params) {
            if (!can_make(p.type)) return nullptr;
        }
        auto e = node(f.owner >= 0 ? Expr::MethodCall : Expr::Call, t);
        e->name = f.name;
        e->id = index;
        if (f.owner >= 0) e->kids.push_back(receiver(f.owner, depth));
        for (const Param& p : f.params) e->kids.push_back(expr(p.type, depth - 1));
        return e;
    }

    // The struct value a field or method is read from; `self` where it fits.
    ExprP receiver(int s, int depth) {
        bool must = !can_make({Type::Struct, s});
        for (const Var& v : scope_) {
            if (v.name == "self" && v.type.id == s && (must || chance(60))) return var_expr(v);
        }
        return expr({Type::Struct, s}, depth - 1);
    }

    // The type a later branch of an if or match of type `t` gives: now and
    // then the other kind of number than an Int or Float `t`, which the first
    // branch's type converts (an Int branch after a Float one is made a
    // Float, a Float after an Int one is cut towards zero).
    Type later_branch_type(Type t) {
        if ((t.kind == Type::Int || t.kind == Type::Float) && chance(15))
            return {t.kind == Type::Int ? Type::Float : Type::Int, 0};
        return t;
    }

    ExprP if_expr(Type t, int depth) {
        return node(Expr::If, t,
                    {header_expr({Type::Bool, 0}, depth - 1), expr(t, depth - 1),
                     expr(later_branch_type(t), depth - 1)});
    }

    ExprP field(Type t, int depth) {
        std::vector<std::pair<int, int>> found;
        for (std::size_t s = 0; s < program_.structs.size(); ++s) {
            const auto& fields = program_.structs[s].fields;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].type == t)
                    found.push_back({static_cast<int>(s), static_cast<int>(f)});
            }
        }
        if (found.empty()) return nullptr;
        auto [s, f] = found[pick(static_cast<int>(found.size()))];
        if (!can_make({Type::Struct, s}) && !has_self(s)) return nullptr;
        auto e = node(Expr::Field, t, {receiver(s, depth)});
        e->name = program_.structs[s].fields[f].name;
        e->id = f;
        return e;
    }

    ExprP int_expr(int depth) {
        if (depth <= 0) {
            if (chance(60)) {
                auto vars = vars_of({Type::Int, 0}, true);
                if (!vars.empty()) return var_expr(*vars[pick(static_cast<int>(vars.size()))]);
            }
            return int_lit(pick(4) == 0 ? -pick(20) : pick(100));
        }
        Type it{Type::Int, 0};
        if (chance(6)) return from_floats(it, depth);
        switch (pick(9)) {
            case 0:
                return binary("+", expr(it, depth - 1), expr(it, depth - 1), it);
            case 1:
                return binary("-", expr(it, depth - 1), expr(it, depth - 1), it);
            case 2:
                return binary("*", expr(it, depth - 1), expr(it, depth - 1), it);
            case 3:
                return node(chance(50) ? Expr::SafeDiv : Expr::SafeRem, it,
                            {expr(it, depth - 1), expr(it, depth - 1)});
            case 4:
                return node(Expr::Neg, it, {expr(it, depth - 1)});
            case 5: {
                auto e = node(Expr::Len, it, {expr({Type::Vec, 0}, depth - 1)});
                e->value = chance(50);
                return e;
            }
            case 6: {
                auto vars = vars_of({Type::Vec, 0}, false);
                if (vars.empty()) return nullptr;
                return node(
                    Expr::Index, it,
                    {var_expr(*vars[pick(static_cast<int>(vars.size()))]), expr(it, depth - 1)});
            }
            case 7: {
                auto fns = vars_of({Type::Fn, 0}, false);
                if (fns.empty()) return nullptr;
                // The name first: generating the argument may grow the scope.
                const std::string name = fns[pick(static_cast<int>(fns.size()))]->name;
                auto e = node(Expr::CallValue, it, {expr(it, depth - 1)});
                e->name = name;
                return e;
            }
            default:
                return int_expr(0);
        }
    }

    ExprP bool_expr(int depth) {
        Type bt{Type::Bool, 0};
        if (depth <= 0) {
            auto e = node(Expr::BoolLit, bt);
            e->value = chance(50);
            return e;
        }
        if (chance(6)) return from_floats(bt, depth);
        static const char* const kCompare[] = {"<", "<=", ">", ">=", "==", "!="};
        switch (pick(8)) {
            case 0:
            case 1:
                return binary(kCompare[pick(6)], expr({Type::Int, 0}, depth - 1),
                              expr({Type::Int, 0}, depth - 1), bt);
            case 2:
                return binary(chance(50) ? "&&" : "||", expr(bt, depth - 1), expr(bt, depth - 1),
                              bt);
            case 3:
                return node(Expr::Not, bt, {expr(bt, depth - 1)});
            case 4: {
                ExprP end = chance(30) ? vec_end() : nullptr;
                return node(chance(50) ? Expr::IsSome : Expr::IsNone, bt,
                            {end ? end : expr({Type::Opt, 0}, depth - 1)});
            }
            case 5:
                return node(chance(50) ? Expr::IsOk : Expr::IsErr, bt,
                            {expr({Type::Res, 0}, depth - 1)});
            case 6:
                return binary(chance(50) ? "==" : "!=", expr(bt, depth - 1), expr(bt, depth - 1),
                              bt);
            case 7:
                if (chance(50)) {
                    return binary(kCompare[pick(6)], str_expr(depth - 1), str_expr(depth - 1), bt);
                }
                return value_equality(depth);
            default:
                return bool_expr(0);
        }
    }

    ExprP struct_lit(Type t, int depth) {
        auto e = node(Expr::StructLit, t);
        e->id = t.id;
        for (const Field& f : program_.structs[t.id].fields)
            e->kids.push_back(expr(f.type, depth - 1));
        return e;
    }

    ExprP enum_ctor(Type t, int depth) {
        auto e = node(Expr::EnumCtor, t);
        e->id = t.id;
        const EnumDef& en = program_.enums[t.id];
        e->tag = pick(static_cast<int>(en.variants.size()));
        e->value = chance(50);  // written as a path, E::V
        for (const Type& p : en.variants[e->tag].payload) e->kids.push_back(expr(p, depth - 1));
        return e;
    }

    ExprP option_expr(int depth) {
        Type ot{Type::Opt, 0};
        switch (pick(4)) {
            case 0:
                return node(Expr::NoneE, ot);
            default:
                break;
        }
        return node(Expr::SomeE, ot, {expr({Type::Int, 0}, depth - 1)});
    }

    // v.first() or v.last(): the checker gives these the vector's own type,
    // so they appear only under is_some/is_none, not where an Option is
    // passed or matched (a `None` arm on one binds a name instead).
    ExprP vec_end() {
        auto vars = vars_of({Type::Vec, 0}, false);
        if (vars.empty()) return nullptr;
        return node(chance(50) ? Expr::First : Expr::Last, {Type::Opt, 0},
                    {var_expr(*vars[pick(static_cast<int>(vars.size()))])});
    }

    // An Option or Result whose type the C generator knows from a
    // declaration (a variable, a call, a field), as a match needs it:
    // `match Ok(1) { Err(e) => ... }` stops the build with E0010 because the
    // error type of the literal is not declared anywhere.
    // With `typed`, only variables whose declaration writes their type, and
    // struct and enum literals too (they name their type).
    ExprP declared_value(Type t, int depth, bool typed = false) {
        for (int tries = 0; tries < 10; ++tries) {
            ExprP e;
            switch (pick(typed ? 4 : 3)) {
                case 0: {
                    std::vector<const Var*> vars;
                    for (const Var* v : vars_of(t, true)) {
                        if (!typed || v->typed) vars.push_back(v);
                    }
                    if (!vars.empty()) e = var_expr(*vars[pick(static_cast<int>(vars.size()))]);
                    break;
                }
                case 1:
                    e = depth > 0 ? call(t, depth) : nullptr;
                    break;
                case 2:
                    e = depth > 0 ? field(t, depth) : nullptr;
                    break;
                default:
                    if (t.kind == Type::Enum || (t.kind == Type::Struct && !no_struct_)) {
                        e = t.kind == Type::Struct ? struct_lit(t, depth) : enum_ctor(t, depth);
                    }
                    break;
            }
            if (e) return e;
        }
        return nullptr;
    }

    ExprP result_expr(int depth) {
        return node(chance(50) ? Expr::OkE : Expr::ErrE, {Type::Res, 0},
                    {expr({Type::Int, 0}, depth - 1)});
    }

    ExprP vec_expr(int depth) {
        if (depth > 1 && chance(15)) {
            // A vector mapped by a function, or filtered by a closure's test;
            // a closure given to them may leave its parameter's type out.
            ExprP source = expr({Type::Vec, 0}, depth - 1);
            if (chance(50)) {
                ExprP fn = fn_expr(depth - 1);
                if (fn->kind == Expr::Closure) fn->value = chance(50);
                return node(Expr::VecMap, {Type::Vec, 0}, {source, fn});
            }
            auto e = node(Expr::VecFilter, {Type::Vec, 0}, {source});
            e->name = fresh("a");
            e->value = chance(50);
            bool saved = closure_only_immutable_;
            closure_only_immutable_ = true;
            scope_.push_back({e->name, {Type::Int, 0}});
            e->kids.push_back(expr({Type::Bool, 0}, depth - 1));
            scope_.pop_back();
            closure_only_immutable_ = saved;
            return e;
        }
        auto e = node(Expr::VecLit, {Type::Vec, 0});
        e->value = chance(30);
        int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) e->kids.push_back(expr({Type::Int, 0}, depth - 1));
        return e;
    }

    ExprP fn_expr(int depth) {
        if (chance(30)) {
            std::vector<int> found;
            for (int i = 0; i < current_; ++i) {
                const Function& f = program_.functions[i];
                if (f.owner < 0 && f.ret.kind == Type::Int && f.params.size() == 1 &&
                    f.params[0].type.kind == Type::Int) {
                    found.push_back(i);
                }
            }
            if (!found.empty()) {
                auto e = node(Expr::FnRef, {Type::Fn, 0});
                e->id = found[pick(static_cast<int>(found.size()))];
                e->name = program_.functions[e->id].name;
                return e;
            }
        }
        // A closure reads only variables that never change after it is made.
        auto e = node(Expr::Closure, {Type::Fn, 0});
        e->name = fresh("a");
        bool saved = closure_only_immutable_;
        closure_only_immutable_ = true;
        scope_.push_back({e->name, {Type::Int, 0}});
        e->kids.push_back(expr({Type::Int, 0}, std::max(depth - 1, 1)));
        scope_.pop_back();
        closure_only_immutable_ = saved;
        return e;
    }

    // ---- match -------------------------------------------------------

    // Adds the bindings of a pattern to the scope.
    void bind(const Pat& p, Type t) {
        if (p.kind == Pat::Bind) scope_.push_back({p.name, t});
        // Alternatives bind the same names: the first one's stand for all.
        if (p.kind == Pat::Or && !p.subs.empty()) return bind(p.subs.front(), t);
        if (p.kind != Pat::Variant) return;
        for (std::size_t i = 0; i < p.subs.size(); ++i) {
            Type sub{Type::Int, 0};
            if (t.kind == Type::Enum) sub = program_.enums[t.id].variants[p.tag].payload[i];
            bind(p.subs[i], sub);
        }
    }

    // Literal patterns are non-negative: a pattern has no minus sign.
    // Alternatives appear only as a whole arm pattern (`top`).
    Pat scalar_pat(Type t, bool refutable, bool top = false) {
        Pat p;
        if (refutable && t.kind != Type::Float) {
            if (t.kind == Type::Bool) {
                p.kind = Pat::BoolLit;
                p.lo = chance(50);
                return p;
            }
            int form = pick(3);
            if (form == 1 && !top) form = 0;
            switch (form) {
                case 0:
                    p.kind = Pat::IntLit;
                    p.lo = pick(10);
                    break;
                case 1:
                    p.kind = Pat::Or;
                    p.alts = {pick(5), 5 + pick(5)};
                    break;
                default:
                    p.kind = Pat::Range;
                    p.lo = pick(10);
                    p.hi = p.lo + pick(20);
                    break;
            }
            return p;
        }
        if (chance(60)) {
            p.kind = Pat::Bind;
            p.name = fresh("b");
        }
        return p;
    }

    void add_arm(ExprP& m, Pat p, Type st, Type t, int depth, bool guard) {
        std::size_t mark = scope_.size();
        bind(p, st);
        Arm arm;
        arm.pat = std::move(p);
        if (guard) arm.guard = header_expr({Type::Bool, 0}, 1);
        arm.body = expr(m->arms.empty() ? t : later_branch_type(t), depth - 1);
        scope_.resize(mark);
        m->arms.push_back(std::move(arm));
    }

    Pat variant_pat(Type st, int tag, bool refutable) {
        Pat p;
        p.kind = Pat::Variant;
        p.tag = tag;
        std::vector<Type> payload;
        if (st.kind == Type::Enum)
            payload = program_.enums[st.id].variants[tag].payload;
        else if (st.kind == Type::Opt ? tag == 1 : true)
            payload = {{Type::Int, 0}};
        for (const Type& sub : payload) p.subs.push_back(scalar_pat(sub, refutable && chance(60)));
        return p;
    }

    ExprP match_expr(Type t, int depth) {
        Type st;
        switch (pick(5)) {
            case 0:
                st = {Type::Int, 0};
                break;
            case 1:
                st = {Type::Bool, 0};
                break;
            case 2:
                st = {Type::Opt, 0};
                break;
            case 3:
                st = {Type::Res, 0};
                break;
            default:
                if (program_.enums.empty()) return nullptr;
                st = {Type::Enum, pick(static_cast<int>(program_.enums.size()))};
                break;
        }
        ExprP scrutinee;
        if (st.kind == Type::Opt || st.kind == Type::Res) {
            bool saved = no_struct_;
            no_struct_ = true;
            scrutinee = declared_value(st, depth - 1);
            no_struct_ = saved;
            if (!scrutinee) st = {Type::Int, 0};
        }
        if (!scrutinee) scrutinee = header_expr(st, depth - 1);
        auto m = node(Expr::Match, t, {scrutinee});
        m->scrutinee = st;
        if (st.kind == Type::Int || st.kind == Type::Bool) {
            int arms = 1 + pick(3);
            for (int i = 0; i < arms; ++i) {
                bool guard = chance(20);
                Pat p = scalar_pat(st, !guard, true);
                if (guard) {
                    p.kind = Pat::Bind;
                    p.name = fresh("b");
                }
                add_arm(m, std::move(p), st, t, depth, guard);
            }
            add_arm(m, scalar_pat(st, false), st, t, depth, false);
            return m;
        }
        int variants =
            st.kind == Type::Enum ? static_cast<int>(program_.enums[st.id].variants.size()) : 2;
        std::vector<int> order(variants);
        for (int i = 0; i < variants; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng_);
        if (st.kind == Type::Res && chance(15)) {
            // Ok(b) | Err(b): both payloads are Ints, bound to one name.
            Pat both;
            both.kind = Pat::Or;
            Pat bound;
            bound.kind = Pat::Bind;
            bound.name = fresh("b");
            for (int tag : order) {
                Pat alternative = variant_pat(st, tag, false);
                alternative.subs = {bound};
                both.subs.push_back(std::move(alternative));
            }
            add_arm(m, std::move(both), st, t, depth, false);
            return m;
        }
        bool all = true;
        for (int tag : order) {
            if (chance(25)) {
                // A refutable arm first: a literal inside the payload or a guard.
                bool guard = chance(50);
                add_arm(m, variant_pat(st, tag, !guard), st, t, depth, guard);
            }
            if (chance(80))
                add_arm(m, variant_pat(st, tag, false), st, t, depth, false);
            else
                all = false;
        }
        if (!all || chance(10)) add_arm(m, Pat{}, st, t, depth, false);
        return m;
    }

    std::mt19937_64 rng_;
    Program program_;
    std::vector<Var> scope_;
    int current_ = 0;
    Type ret_;
    bool in_main_ = false;
    bool closure_only_immutable_ = false;
    bool no_struct_ = false;
    int names_ = 0;
    std::size_t functions_named_ = 0;  // by function_name
    std::size_t claimed_used_ = 0;     // names taken from its list
};

}  // namespace

Program generate_program(std::uint64_t seed) {
    return Generator(seed).run();
}

}  // namespace vyrgen
