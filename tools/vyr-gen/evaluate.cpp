// Evaluates a generated program the way the language defines it, giving the
// exact text the built program must print. Arithmetic that would leave the
// 64-bit range, an out-of-range step count or a failing `?` outside a
// Result function reject the program instead of guessing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "program.h"

namespace vyrgen {
namespace {

// Declared ahead because the two types refer to each other: a Value points to a Closure, and a
// Closure holds an Env full of Values.
struct Closure;

// Int and Bool use `i`; structs, enum payloads, Option, Result and vectors
// use `items` (with `tag` for the variant); fn values use `fn`; Strings `s`;
// Floats `f`. Tuples keep their elements in `items`.
struct Value {
    // For a Bool this is 0 or 1.
    i64 i = 0;
    double f = 0;
    // Option uses 0 for None and 1 for Some; Result uses 0 for Ok and 1 for Err.
    int tag = 0;
    std::vector<Value> items;
    // Copies of a function value share one closure. That works because a closure is not changed
    // once it has been built; each call works on a copy of what it captured.
    std::shared_ptr<Closure> fn;
    std::string s;
};

// Value equality: the same variant holding equal parts, element by element.
bool same_value(const Value& a, const Value& b) {
    // Fields that a type doesn't use keep their defaults on both sides, so comparing them all is
    // right for every type that uses them. `fn` is not compared, so this can't tell two function
    // values apart.
    if (a.i != b.i || a.f != b.f || a.tag != b.tag || a.s != b.s ||
        a.items.size() != b.items.size()) {
        return false;
    }
    for (std::size_t n = 0; n < a.items.size(); ++n) {
        if (!same_value(a.items[n], b.items[n])) return false;
    }
    return true;
}

// The types whose == and != go through same_value. Int, Bool, Float and String have their own
// comparisons in eval.
bool is_composite(const Type& t) {
    return t.kind == Type::Struct || t.kind == Type::Enum || t.kind == Type::Opt ||
           t.kind == Type::Res || t.kind == Type::Vec || t.kind == Type::Tup ||
           t.kind == Type::VecF || t.kind == Type::Mat;
}

using Env = std::map<std::string, Value>;

// Stands for either a named function or a lambda. `function` is an index into the program's
// functions when it is 0 or more; otherwise `lambda` has to be set.
struct Closure {
    // Points into the program's tree, which has to outlive the value.
    const Expr* lambda = nullptr;  // null for a named function
    int function = -1;
    Env captured;
};

// Thrown from any depth to give up on the program; evaluate_program turns it into false.
struct Reject {};
// Carries the failed Result of a `?` up to the nearest call(), which returns it as that function's
// result.
struct EarlyReturn {
    Value value;
};

// A total for the whole run, shared by all calls, and not a limit per function or loop.
constexpr long kStepLimit = 3000000;

// Walks the same tree that Emitter writes, so every form here has to give what the emitted text
// means. Each function call gets its own Env, while the output text and the step count are shared
// by the whole run. Values carry no type, so the static types in the tree decide which field of a
// Value is read.
class Evaluator {
  public:
    explicit Evaluator(const Program& program) : program_(program) {}

    std::string run() {
        // The entry point is the last function of the list, called without self or arguments, so
        // the list must not be empty and its order matters.
        call(static_cast<int>(program_.functions.size()) - 1, nullptr, {});
        return out_;
    }

  private:
    // Counts each statement, expression and loop pass. The increment comes first, so exactly
    // kStepLimit steps are allowed and the next one rejects.
    void step() {
        if (++steps_ > kStepLimit) throw Reject{};
    }

    // The builtin reports overflow instead of letting signed arithmetic overflow, which C++ leaves
    // undefined. The largest Int plus 1 therefore rejects the program; sub and mul work the same
    // way.
    static i64 add(i64 a, i64 b) {
        i64 r = 0;
        if (__builtin_add_overflow(a, b, &r)) throw Reject{};
        return r;
    }
    static i64 sub(i64 a, i64 b) {
        i64 r = 0;
        if (__builtin_sub_overflow(a, b, &r)) throw Reject{};
        return r;
    }
    static i64 mul(i64 a, i64 b) {
        i64 r = 0;
        if (__builtin_mul_overflow(a, b, &r)) throw Reject{};
        return r;
    }

    // Runs a function in a new Env holding only self and its parameters, so it can't see the
    // caller's variables. Arguments are matched to parameters by position, and there must be at
    // least as many of them.
    Value call(int index, const Value* self, std::vector<Value> args) {
        const Function& f = program_.functions[index];
        Env env;
        // The receiver is copied, so nothing a method does reaches the caller's value.
        if (self) env["self"] = *self;
        for (std::size_t i = 0; i < f.params.size(); ++i)
            env[f.params[i].name] = std::move(args[i]);
        try {
            exec_block(f.body, env);
            // A function without a tail gives an empty Value.
            if (!f.tail) return Value{};
            return eval(*f.tail, env);
        } catch (EarlyReturn& r) {
            // A `?` in the body or the tail ends up here, and the failed Result becomes the value
            // of the call.
            return r.value;
        }
    }

    // A named function goes through call(). A lambda is evaluated in a copy of its captured
    // variables, so what one call binds is gone before the next. The parameter is put in last and
    // hides a captured variable of the same name.
    Value call_value(const Value& fn, Value arg) {
        if (fn.fn->function >= 0) return call(fn.fn->function, nullptr, {std::move(arg)});
        Env env = fn.fn->captured;
        env[fn.fn->lambda->name] = std::move(arg);
        return eval(*fn.fn->lambda->kids[0], env);
    }

    // A block has no scope of its own: its variables go into the function's Env and stay there.
    // This relies on names not being reused within a function for a different variable.
    void exec_block(const Block& block, Env& env) {
        for (const Stmt& s : block) exec(s, env);
    }

    // The extra step makes a loop with an empty body count towards the limit too.
    void loop_body(const Block& body, Env& env) {
        step();
        exec_block(body, env);
    }

    void exec(const Stmt& s, Env& env) {
        step();
        switch (s.kind) {
            case Stmt::Let:
            case Stmt::Assign:
                // A declaration and an assignment come to the same thing here, as both set the
                // entry under the name.
                env[s.name] = eval(*s.expr, env);
                break;
            case Stmt::Print: {
                Value v = eval(*s.expr, env);
                // The trace goes to standard error and stays out of the expected output. It shows
                // only the integer field, which is meaningful for Int and Bool values.
                if (trace_)
                    std::fprintf(stderr, "print %s = %lld\n", emit_expr(program_, *s.expr).c_str(),
                                 static_cast<long long>(v.i));
                // The type is taken from the expression. A String printed on its own gets no
                // quotes, hence the false.
                out_ += show(v, s.expr->type, false) + "\n";
                break;
            }
            case Stmt::Push:
                // References into a std::map stay valid when entries are added, so evaluating the
                // argument may bind new names without disturbing the vector found here.
                env[s.name].items.push_back(eval(*s.expr, env));
                break;
            case Stmt::If:
                if (eval(*s.expr, env).i)
                    exec_block(s.body, env);
                else
                    exec_block(s.other, env);
                break;
            // Follows the emitted loop: the body sees 0 up to count - 1, and afterwards the
            // counter holds the count. The count must not be negative, as the emitted counter
            // would then stay at 0.
            case Stmt::While:
                for (i64 n = 0; n < s.count; ++n) {
                    env[s.name].i = n;
                    loop_body(s.body, env);
                }
                env[s.name].i = s.count;
                break;
            // The emitted loop raises its counter before the body, so the passes are numbered 1 to
            // count. After the last pass the counter still equals the count.
            case Stmt::Loop:
                for (i64 n = 1; n <= s.count; ++n) {
                    env[s.name].i = n;
                    loop_body(s.body, env);
                }
                env[s.name].i = s.count;
                break;
            // Both bounds are evaluated once, before the first pass. An inclusive end becomes an
            // exclusive one by adding 1, and a range whose start is at or past its end runs no
            // pass.
            case Stmt::ForRange: {
                i64 from = eval(*s.expr, env).i;
                i64 to = eval(*s.expr2, env).i;
                if (s.inclusive) to = add(to, 1);
                // A longer range is rejected before any pass has run.
                if (to - from > 100000) throw Reject{};
                for (i64 n = from; n < to; ++n) {
                    // Counts down from the last value: for 0..3 the passes get 2, 1 and 0. For
                    // 1..=3 `to` is already 4, which gives 3, 2 and 1.
                    env[s.name].i = s.reversed ? to - 1 - (n - from) : n;
                    loop_body(s.body, env);
                }
                break;
            }
            case Stmt::ForVec: {
                // The loop runs over a copy, so a push to the same vector inside the body doesn't
                // change the number of passes.
                Value v = eval(*s.expr, env);
                for (std::size_t n = 0; n < v.items.size(); ++n) {
                    // Only the enumerate form has a position to bind; the other two forms behave
                    // alike here.
                    if (s.walk == 2) env[s.key].i = static_cast<i64>(n);
                    env[s.name] = v.items[n];
                    loop_body(s.body, env);
                }
                break;
            }
            case Stmt::ForRows: {
                Value v = eval(*s.expr, env);
                for (const Value& item : v.items) {
                    if (s.type.kind == Type::VecF) {
                        env[s.key] = item;
                        loop_body(s.body, env);
                        continue;
                    }
                    // Each row costs a step of its own, so empty rows count as well.
                    step();
                    env[s.name] = item;
                    for (const Value& x : item.items) {
                        env[s.key] = x;
                        loop_body(s.body, env);
                    }
                }
                break;
            }
            case Stmt::ForMap: {
                // Keys in the order they were first inserted.
                std::vector<std::pair<i64, Value>> entries;
                // A repeated key keeps its first place but takes the latest value: inserting k1 =
                // 5, k2 = 6 and k1 = 7 gives k1 = 7 and then k2 = 6. The map's own variable is
                // never put in env, so the body must not read it.
                for (std::size_t i = 0; i < s.keys.size(); ++i) {
                    Value v = eval(*s.values[i], env);
                    auto found = std::find_if(entries.begin(), entries.end(),
                                              [&](const auto& e) { return e.first == s.keys[i]; });
                    if (found != entries.end())
                        found->second = v;
                    else
                        entries.emplace_back(s.keys[i], v);
                }
                for (const auto& [key, value] : entries) {
                    env[s.name] = value;
                    if (s.print_key) out_ += "k" + std::to_string(key) + "\n";
                    loop_body(s.body, env);
                }
                break;
            }
        }
    }

    // Evaluates strictly from left to right, which fixes the order of anything the kids print
    // through calls.
    std::vector<Value> eval_all(const std::vector<ExprP>& kids, Env& env, std::size_t from = 0) {
        std::vector<Value> values;
        for (std::size_t i = from; i < kids.size(); ++i) values.push_back(eval(*kids[i], env));
        return values;
    }

    static Value make_int(i64 v) {
        Value value;
        value.i = v;
        return value;
    }

    // Float results stay modest, so that the C program's "%f" text is
    // the evaluator's whatever the rounding of larger values.
    static Value make_float(double v) {
        // Written as a negated comparison so that a NaN, for which every ordering test is false,
        // is rejected together with infinities and large values.
        if (!(std::fabs(v) <= 1e9)) throw Reject{};
        Value value;
        value.f = v;
        return value;
    }

    // A branch's value of type `from` as the value of type `to` its if or
    // match gives: an Int made a Float, a Float cut towards zero to an Int.
    static Value as_type(Value v, const Type& from, const Type& to) {
        // Only these two pairs convert; all other values pass through unchanged. The cut to an Int
        // can't overflow, because make_float keeps values within 1e9.
        if (from.kind == Type::Int && to.kind == Type::Float)
            return make_float(static_cast<double>(v.i));
        if (from.kind == Type::Float && to.kind == Type::Int)
            return make_int(static_cast<i64>(v.f));
        return v;
    }

    // Arithmetic gives a Float and goes through the range check, while comparisons give a Bool as
    // 0 or 1.
    static Value float_binary(const std::string& op, double a, double b) {
        if (op == "+") return make_float(a + b);
        if (op == "-") return make_float(a - b);
        if (op == "*") return make_float(a * b);
        // Dividing by zero gives an infinity or a NaN, and make_float rejects both.
        if (op == "/") return make_float(a / b);
        if (op == "<") return make_int(a < b);
        if (op == "<=") return make_int(a <= b);
        if (op == ">") return make_int(a > b);
        if (op == ">=") return make_int(a >= b);
        if (op == "==") return make_int(a == b);
        if (op == "!=") return make_int(a != b);
        throw Reject{};
    }

    // The element at `index` folded into the vector's range, as the
    // program writes its indexes.
    static const Value& folded(const Value& v, i64 index) {
        // The size is made signed first, since otherwise a negative index would be converted to a
        // huge unsigned number. With 3 elements, -4 % 3 is -1, plus 3 is 2, so the last element is
        // chosen. The result refers into `v`, so the caller has to keep `v` alive until it has
        // copied the element.
        i64 n = static_cast<i64>(v.items.size());
        if (n == 0) throw Reject{};
        return v.items[((index % n) + n) % n];
    }

    // Builds all values with parts. Structs, tuples and vectors have no variants and pass 0 as the
    // tag.
    static Value make_tagged(int tag, std::vector<Value> items) {
        Value value;
        value.tag = tag;
        value.items = std::move(items);
        return value;
    }

    // `&&` and `||` are missing here because eval handles them first: both operands have already
    // been evaluated by the time this runs.
    static i64 binary(const std::string& op, i64 a, i64 b) {
        if (op == "+") return add(a, b);
        if (op == "-") return sub(a, b);
        if (op == "*") return mul(a, b);
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        throw Reject{};
    }

    // Tests a value and binds the pattern's names directly in env, where a guard and the arm's
    // body find them. Bindings made before a later part fails are not undone.
    bool matches(const Pat& p, const Value& v, Env& env) {
        switch (p.kind) {
            case Pat::Wild:
                return true;
            case Pat::Bind:
                env[p.name] = v;
                return true;
            case Pat::IntLit:
            case Pat::BoolLit:
                return v.i == p.lo;
            case Pat::Range:
                return v.i >= p.lo && v.i <= p.hi;
            // Alternatives are tried from left to right and the first one that fits wins. `alts`
            // holds plain integers and is compared with `i`.
            case Pat::Or:
                for (const Pat& alternative : p.subs) {
                    if (matches(alternative, v, env)) return true;
                }
                for (i64 a : p.alts) {
                    if (v.i == a) return true;
                }
                return false;
            case Pat::Variant:
                // The tag has to be checked before the parts, since another variant may have fewer
                // items than the pattern has sub-patterns.
                if (v.tag != p.tag) return false;
                for (std::size_t i = 0; i < p.subs.size(); ++i) {
                    if (!matches(p.subs[i], v.items[i], env)) return false;
                }
                return true;
        }
        return false;
    }

    // The scrutinee is evaluated once and the arms are tried in order. The first arm whose pattern
    // fits and whose guard holds gives the result.
    Value eval_match(const Expr& e, Env& env) {
        Value scrutinee = eval(*e.kids[0], env);
        for (const Arm& a : e.arms) {
            if (!matches(a.pat, scrutinee, env)) continue;
            // The guard runs after the pattern has bound its names, because it may use them. A
            // false guard moves on to the next arm.
            if (a.guard && !eval(*a.guard, env).i) continue;
            return as_type(eval(*a.body, env), a.body->type, e.type);
        }
        throw Reject{};  // the generator always ends a match with a catch-all
    }

    // The same divisor that Emitter writes for SafeDiv and SafeRem, so the two must change
    // together. It lies between 2 and 14; a `b` of -10 gives -3 + 8 = 5.
    static i64 divisor(i64 b) { return b % 7 + 8; }

    // Evaluates one node by its kind, recursing into the kids in the order the program would.
    // Names are read from env, and patterns may add to it.
    Value eval(const Expr& e, Env& env) {
        step();
        const auto& k = e.kids;
        switch (e.kind) {
            case Expr::IntLit:
            case Expr::BoolLit:
                return make_int(e.value);
            case Expr::Var:
                // Every name has to be bound before it is read: at() throws std::out_of_range for
                // an unknown one, and evaluate_program catches only Reject.
                return env.at(e.name);
            case Expr::FnRef: {
                Value v;
                v.fn = std::make_shared<Closure>();
                v.fn->function = e.id;
                return v;
            }
            case Expr::StrLit: {
                Value v;
                v.s = e.name;
                return v;
            }
            // The left operand's type chooses the kind of arithmetic. The node's own type wouldn't
            // do, since every comparison gives a Bool.
            case Expr::Binary: {
                if (k[0]->type.kind == Type::Str) return string_binary(e.name, *k[0], *k[1], env);
                if (k[0]->type.kind == Type::Float) {
                    // The left side is stored first because C++ doesn't fix the order in which
                    // function arguments are evaluated.
                    double a = eval(*k[0], env).f;
                    return float_binary(e.name, a, eval(*k[1], env).f);
                }
                if (is_composite(k[0]->type)) {
                    const bool equal = same_value(eval(*k[0], env), eval(*k[1], env));
                    return make_int(e.name == "==" ? equal : !equal);
                }
                // The C++ operators skip the right side once the left side decides, so calls in it
                // print nothing and can't reject, just as in the program.
                if (e.name == "&&") return make_int(eval(*k[0], env).i && eval(*k[1], env).i);
                if (e.name == "||") return make_int(eval(*k[0], env).i || eval(*k[1], env).i);
                i64 a = eval(*k[0], env).i;
                i64 b = eval(*k[1], env).i;
                return make_int(binary(e.name, a, b));
            }
            case Expr::SafeDiv: {
                // The left operand is evaluated first. With a divisor of at least 2 the division
                // can't overflow.
                i64 a = eval(*k[0], env).i;
                return make_int(a / divisor(eval(*k[1], env).i));
            }
            case Expr::SafeRem: {
                i64 a = eval(*k[0], env).i;
                return make_int(a % divisor(eval(*k[1], env).i));
            }
            case Expr::Not:
                return make_int(!eval(*k[0], env).i);
            case Expr::Neg:
                if (e.type.kind == Type::Float) return make_float(-eval(*k[0], env).f);
                // Subtracting from 0 with the overflow check rejects the smallest Int, which has
                // no positive counterpart.
                return make_int(sub(0, eval(*k[0], env).i));
            case Expr::If: {
                // Only the chosen branch is evaluated. Its type may differ from that of the whole
                // if, which is why as_type follows.
                const Expr& branch = *k[eval(*k[0], env).i ? 1 : 2];
                return as_type(eval(branch, env), branch.type, e.type);
            }
            case Expr::Call:
                return call(e.id, nullptr, eval_all(k, env));
            case Expr::MethodCall: {
                // The receiver is evaluated before the arguments, which start at kid 1.
                Value self = eval(*k[0], env);
                return call(e.id, &self, eval_all(k, env, 1));
            }
            case Expr::VecMap: {
                Value v = eval(*k[0], env);
                Value fn = eval(*k[1], env);
                // The elements are replaced in a copy, in order, so the original vector keeps its
                // contents.
                for (Value& item : v.items) item = call_value(fn, item);
                return v;
            }
            case Expr::VecFilter: {
                Value v = eval(*k[0], env);
                std::vector<Value> kept;
                // One copy of the environment serves the whole filter. The parameter is set anew
                // for each element and never shows up in the surrounding function.
                Env inner = env;
                for (const Value& item : v.items) {
                    inner[e.name] = item;
                    if (eval(*k[1], inner).i != 0) kept.push_back(item);
                }
                v.items = std::move(kept);
                return v;
            }
            case Expr::CallValue: {
                Value fn = env.at(e.name);
                return call_value(fn, eval(*k[0], env));
            }
            case Expr::StructLit:
            case Expr::VecLit:
                return make_tagged(0, eval_all(k, env));
            case Expr::Field:
                // `id` is the field's position, which matches the order in which StructLit
                // evaluated its kids.
                return eval(*k[0], env).items[e.id];
            case Expr::EnumCtor:
                return make_tagged(e.tag, eval_all(k, env));
            case Expr::Match:
                return eval_match(e, env);
            case Expr::SomeE:
                // The tags given here for Some, None, Ok and Err are relied on by matches, show,
                // Try and the is_ tests.
                return make_tagged(1, eval_all(k, env));
            case Expr::NoneE:
                return make_tagged(0, {});
            case Expr::OkE:
                return make_tagged(0, eval_all(k, env));
            case Expr::ErrE:
                return make_tagged(1, eval_all(k, env));
            case Expr::Index: {
                Value v = eval(*k[0], env);
                return folded(v, eval(*k[1], env).i);
            }
            case Expr::Index2: {
                Value m = eval(*k[0], env);
                // `row` points into `m`, so the matrix stays in a local variable until the element
                // has been copied.
                const Value& row = folded(m, eval(*k[1], env).i);
                return folded(row, eval(*k[2], env).i);
            }
            case Expr::FloatLit:
                return make_float(e.real);
            case Expr::ToFloat:
                // An Int beyond 1e9 either way is rejected by the range check.
                return make_float(static_cast<double>(eval(*k[0], env).i));
            case Expr::ToInt:
                return make_int(static_cast<i64>(eval(*k[0], env).f));
            case Expr::TupleLit:
                return make_tagged(0, eval_all(k, env));
            case Expr::TupleField:
                return eval(*k[0], env).items[e.id];
            case Expr::Len:
                // Counts `items`, so the operand has to be a vector; a String keeps its text
                // elsewhere.
                return make_int(static_cast<i64>(eval(*k[0], env).items.size()));
            case Expr::Closure: {
                Value v;
                v.fn = std::make_shared<Closure>();
                v.fn->lambda = &e;
                // Captures a copy of all variables as they are now. If x is 1 here and later
                // becomes 2, the closure still sees 1.
                v.fn->captured = env;
                return v;
            }
            case Expr::IsSome:
                return make_int(eval(*k[0], env).tag == 1);
            case Expr::IsNone:
                return make_int(eval(*k[0], env).tag == 0);
            case Expr::IsOk:
                return make_int(eval(*k[0], env).tag == 0);
            case Expr::IsErr:
                return make_int(eval(*k[0], env).tag == 1);
            // Gives the results of the generic functions directly, without running their text, so
            // each name here depends on both their bodies and the kid order in Emitter's
            // generic_call. All arguments are evaluated first, including defaults that are not
            // chosen, as in any call.
            case Expr::GenericCall: {
                std::vector<Value> args = eval_all(k, env);
                if (e.name == "gen_map") return call_value(args[1], args[0]);
                // Neither result depends on kid 0: put replaces the content of the box, and
                // gen_none_of always falls back to its default.
                if (e.name == "gen_put" || e.name == "gen_none_of") return args[1];
                if (e.name == "gen_vec_just") return args[0];  // the first Just, else the default
                if (e.name == "gen_same" || e.name == "gen_unbox" || e.name == "gen_just" ||
                    e.name == "gen_nothing")
                    return args[0];
                if (e.name == "gen_pick") {
                    // `b` may be an Int where `a` bound T to Float.
                    return args[0].i ? args[1] : as_type(args[2], k[2]->type, e.type);
                }
                // The third argument is the condition, and true selects the left part.
                if (e.name == "gen_pair") return args[args[2].i ? 0 : 1];
                // What remains is gen_first_or, which gives the default in the second argument for
                // an empty vector.
                return args[0].items.empty() ? args[1] : args[0].items.front();
            }
            case Expr::First:
            case Expr::Last: {
                Value v = eval(*k[0], env);
                // An empty vector gives None instead of rejecting.
                if (v.items.empty()) return make_tagged(0, {});
                return make_tagged(1, {e.kind == Expr::First ? v.items.front() : v.items.back()});
            }
            case Expr::Try: {
                Value r = eval(*k[0], env);
                // The complete Err value is thrown, so the function returns it unchanged. An Ok
                // gives its content to the surrounding expression.
                if (r.tag == 1) throw EarlyReturn{r};
                return r.items[0];
            }
        }
        throw Reject{};
    }

    Value string_binary(const std::string& op, const Expr& a, const Expr& b, Env& env) {
        Value left = eval(a, env);
        Value right = eval(b, env);
        if (op == "+") {
            // `left` is already a copy, so appending to it doesn't alter the variable it came
            // from.
            left.s += right.s;
            return left;
        }
        // Byte order, a shorter prefix first.
        const int c = left.s.compare(right.s);
        if (op == "<") return make_int(c < 0);
        if (op == "<=") return make_int(c <= 0);
        if (op == ">") return make_int(c > 0);
        if (op == ">=") return make_int(c >= 0);
        if (op == "==") return make_int(c == 0);
        // Any operator not listed above is taken as !=, whereas the Int and Float versions reject
        // an unknown one.
        return make_int(c != 0);
    }

    // The text println writes for a value: composite values by their
    // contents, Strings inside them in double quotes.
    std::string show(const Value& v, const Type& t, bool inside) const {
        // Joins the parts of a composite value, with a label before each one if labels are given.
        // There must be an item for each type. Passing true for `inside` is what puts quotes
        // around nested Strings.
        auto parts = [&](const std::vector<Type>& types, const std::vector<std::string>* labels) {
            std::string text;
            for (std::size_t n = 0; n < types.size(); ++n) {
                if (n) text += ", ";
                if (labels) text += (*labels)[n] + ": ";
                text += show(v.items[n], types[n], true);
            }
            return text;
        };
        switch (t.kind) {
            case Type::Int:
                return std::to_string(v.i);
            case Type::Bool:
                return v.i ? "true" : "false";
            case Type::Str:
                // A String hi is printed as it is, but as "hi" when it is part of a struct, a
                // tuple or an enum.
                return inside ? "\"" + v.s + "\"" : v.s;
            case Type::Struct: {
                const StructDef& def = program_.structs[t.id];
                std::vector<Type> types;
                std::vector<std::string> labels;
                for (const Field& f : def.fields) {
                    types.push_back(f.type);
                    labels.push_back(f.name);
                }
                return def.name + " { " + parts(types, &labels) + " }";
            }
            case Type::Enum: {
                // The tag selects the variant. Its name is printed without the enum's name in
                // front.
                const Variant& variant = program_.enums[t.id].variants[v.tag];
                if (variant.payload.empty()) return variant.name;
                return variant.name + "(" + parts(variant.payload, nullptr) + ")";
            }
            case Type::Opt:
                return v.tag ? "Some(" + parts({{Type::Int, 0}}, nullptr) + ")" : "None";
            case Type::Res:
                return (v.tag ? "Err(" : "Ok(") + parts({{Type::Int, 0}}, nullptr) + ")";
            case Type::Vec:
            case Type::VecF:
            case Type::Mat:
                // Vectors show only their length, so a vector of three elements prints as
                // VyrVec(len=3) whatever it holds.
                return "VyrVec(len=" + std::to_string(v.items.size()) + ")";
            case Type::Float: {
                char text[64];
                // "%f" always writes six decimals, so 0.125 prints as 0.125000. Values stay within
                // 1e9, so the text fits easily in the buffer.
                std::snprintf(text, sizeof text, "%f", v.f);
                return text;
            }
            case Type::Tup:
                return "(" + parts(tuple_shape(t.id), nullptr) + ")";
            // A function value has no printed form, so printing one rejects the program.
            case Type::Fn:
                break;
        }
        throw Reject{};
    }

    const Program& program_;
    std::string out_;
    long steps_ = 0;
    // Read once when the evaluator is built; the variable only has to exist, whatever its value.
    bool trace_ = std::getenv("VYR_GEN_TRACE") != nullptr;
};

}  // namespace

// Gives true and the expected output, or false if the program was rejected. On false `output`
// keeps its old contents, because it is assigned only after the run has finished.
bool evaluate_program(const Program& program, std::string& output) {
    try {
        output = Evaluator(program).run();
        return true;
    } catch (const Reject&) {
        return false;
    }
}

}  // namespace vyrgen
