// The syntax-tree dump. Items, statements and expressions are written one
// node per line, children indented below their parent; types, patterns and
// literals are written on one line inside their parent's line.
//
// The walk keeps its own stack of pending work instead of recursing, so a
// left-deep chain of 100,000 operators dumps like any other tree, and the
// indentation stops growing past `max_indent_depth` so such a chain does not
// make the output quadratic (the parentheses still show the structure).
#include "front/ast_dump.h"

#include <variant>

#include "front/token.h"

namespace vyr::front {
namespace {

// Together with the factor of two in write_line this caps the indentation at 80 spaces. Only the
// printed indentation is clamped: task depths keep counting, so a node at depth 41 or deeper lines
// up with one at depth 40.
constexpr int max_indent_depth = 40;

// ------------------------------------------------------------ one-line forms

std::string join_types(const std::vector<Type>& types) {
    // An empty list gives an empty string, which list() then turns into a bare "(label)".
    std::string out;
    for (const auto& type : types) {
        if (!out.empty()) out += ' ';
        out += dump_type(type);
    }
    return out;
}

std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

// Puts the space before each pattern instead of between them, so a caller appends the result
// straight after a kind name and an empty list leaves no stray space.
std::string join_patterns(const std::vector<Pattern>& patterns) {
    std::string out;
    for (const auto& pattern : patterns) out += ' ' + dump_pattern(pattern);
    return out;
}

std::string quoted(std::string_view text) {
    std::string out;
    write_quoted_text(out, text);
    return out;
}

// "(label a b c)", or "(label)" for an empty list.
std::string list(std::string_view label, const std::string& body) {
    std::string out = std::string("(").append(label);
    if (!body.empty()) out += ' ' + body;
    return out + ")";
}

// Writes each parameter as "(name type)", so two parameters give "(params (a T) (b U))" with the
// dumped types in place of T and U. Function items and lambdas use this form; signature_text lists
// types only.
std::string params_text(const std::vector<Param>& params) {
    std::string body;
    for (const auto& param : params) {
        if (!body.empty()) body += ' ';
        body += "(" + param.name + " " + dump_type(param.ty) + ")";
    }
    return list("params", body);
}

// "(fn name (params T ...) (ret R))": trait methods and extern functions.
std::string signature_text(std::string_view head, const std::string& name,
                           const std::vector<std::string>& generics,
                           const std::vector<Type>& params, const Type& ret) {
    // The generics group is left out when there are none, while the params group is written even
    // when empty, as "(params)". Extern functions pass an empty generics list and so never show
    // the group.
    std::string out = std::string("(").append(head).append(" ").append(name);
    if (!generics.empty()) out.append(" ").append(list("generics", join_names(generics)));
    out.append(" ").append(list("params", join_types(params)));
    return out + " (ret " + dump_type(ret) + "))";
}

// -------------------------------------------------------------- node walker

class Dumper {
  public:
    std::string run(const std::vector<Item>& items) {
        // Pushed last to first, because the stack pops from the back and the first item has to be
        // written first.
        for (auto it = items.rbegin(); it != items.rend(); ++it) push_node(&*it, 0);
        while (!stack_.empty()) {
            // The task is moved out before the pop because perform pushes onto stack_, and a
            // reference into the vector would dangle once it is popped or the vector reallocates.
            Task task = std::move(stack_.back());
            stack_.pop_back();
            perform(task);
        }
        // write_line puts a line feed in front of each line but the first, so the last line still
        // needs its own. An empty item list stays an empty string.
        if (!out_.empty()) out_ += '\n';
        // out_ is a member, so the return would copy it without the explicit move. The buffer is
        // given away here, which makes a Dumper good for one run.
        return std::move(out_);
    }

  private:
    using Node = std::variant<const Item*, const Stmt*, const Expr*>;
    // One piece of pending output. Node tasks use `node`, Line tasks use `text`, and Close tasks
    // use neither. The node pointers refer into the caller's tree, so that tree has to stay alive
    // and unmoved until run returns.
    struct Task {
        enum class Kind { Node, Line, Close } kind;
        Node node{};
        std::string text;
        int depth = 0;
    };

    // The children of the node being opened, in order, with their depths.
    class Children {
      public:
        // Collects tasks in reading order without touching the output or the walker's stack;
        // perform moves them over afterwards. The depth passed in is that of the direct children,
        // already one more than the parent's.
        explicit Children(int depth) : depth_(depth) {}
        void node(Node n) { tasks.push_back({Task::Kind::Node, n, {}, depth_}); }
        void expr(const Expr& e) { node(&e); }
        // An absent child still takes a line, "None", so that the position of the lines keeps
        // telling the children apart. Kinds whose only child is optional, such as Return and
        // Break, skip the line instead of calling this.
        void opt_expr(const Box<Expr>& e) {
            if (e)
                expr(*e);
            else
                line("None");
        }
        void line(std::string text) {
            tasks.push_back({Task::Kind::Line, {}, std::move(text), depth_});
        }
        // Starts a labelled group that has no tree node of its own. The parenthesis stays open and
        // later tasks go one level deeper, so each open needs a matching close, or both the
        // parentheses and the depth of the following siblings go wrong.
        void open(std::string text) {
            line(std::string("(").append(text));
            ++depth_;
        }
        // Queues only the closing parenthesis, which lands at the end of whatever line was written
        // last. An open followed directly by a close therefore reads "(args)" on one line.
        void close() {
            tasks.push_back({Task::Kind::Close, {}, {}, depth_});
            --depth_;
        }
        void exprs(std::string label, const std::vector<Expr>& list) {
            open(std::move(label));
            for (const auto& e : list) expr(e);
            close();
        }
        // Only pointers to the statements are queued, so `list` must be a vector inside the tree
        // and not a temporary.
        void stmts(std::string label, const std::vector<Stmt>& list) {
            open(std::move(label));
            for (const auto& s : list) node(&s);
            close();
        }
        std::vector<Task> tasks;

      private:
        int depth_;
    };

    // Seeds the stack with the top-level items; deeper nodes arrive through Children instead.
    void push_node(Node node, int depth) { stack_.push_back({Task::Kind::Node, node, {}, depth}); }

    void write_line(const std::string& text, int depth) {
        // The line feed goes before the line, not after it, which leaves the end of the current
        // line open for the parentheses that Close tasks append.
        if (!out_.empty()) out_ += '\n';
        // Two spaces per level: depth 3 gives 6 spaces, and depth 100 is clamped to 40 and gives
        // 80.
        out_.append(2 * static_cast<std::size_t>(std::min(depth, max_indent_depth)), ' ');
        out_ += text;
    }

    // Carries out one task. A Node writes its opening line and replaces itself on the stack with
    // its children and a Close; the other two kinds only append text. For a binary node with
    // operands a and b the output is the head line, the line for a, the line for b, and then the
    // node's ")" right after b's own.
    void perform(const Task& task) {
        switch (task.kind) {
            case Task::Kind::Line:
                write_line(task.text, task.depth);
                return;
            case Task::Kind::Close:
                out_ += ')';
                return;
            case Task::Kind::Node:
                break;
        }
        Children children(task.depth + 1);
        // The visit picks the describe overload from the pointer type held in the variant. It must
        // run before write_line, since the head text is its return value; the children it queues
        // are not written until later.
        std::string head = std::visit([&](auto* n) { return describe(*n, children); }, task.node);
        write_line("(" + head, task.depth);
        // Pushed before the children so that it lies beneath them and pops only when the whole
        // subtree has been written. A node without children gets its ")" at once, on its own line.
        stack_.push_back({Task::Kind::Close, {}, {}, task.depth});
        // Reversed for the same reason as in run: the first child must end up on top of the stack.
        for (auto it = children.tasks.rbegin(); it != children.tasks.rend(); ++it) {
            stack_.push_back(std::move(*it));
        }
    }

    // Each overload returns the text of the node's own line, without the opening parenthesis, and
    // queues the rest in `c`. The order of the calls on `c` is the order of the output. None of
    // them recurses into a child expression or statement; that is what keeps deep trees off the
    // call stack.
    std::string describe(const Item& item, Children& c);
    std::string describe(const Stmt& stmt, Children& c);
    std::string describe(const Expr& expr, Children& c);

    std::vector<Task> stack_;
    std::string out_;
};

// ------------------------------------------------------------------- items

std::string Dumper::describe(const Item& item, Children& c) {
    // What is appended to `head` stays on the item's line, and what goes through `c` gets a line
    // of its own below it.
    std::string head = kind_name(item.kind());
    if (auto* f = item.get_if<Item::Function>()) {
        head.append(" ").append(f->name);
        if (f->is_async) c.line("(async)");
        if (!f->generics.empty()) c.line(list("generics", join_names(f->generics)));
        c.line(params_text(f->params));
        c.line("(ret " + dump_type(f->return_type) + ")");
        c.expr(f->body);
    } else if (auto* s = item.get_if<Item::Struct>()) {
        head.append(" ").append(s->name);
        if (!s->generics.empty()) c.line(list("generics", join_names(s->generics)));
        for (const auto& field : s->fields) {
            c.line("(field " + field.name + " " + dump_type(field.ty) + ")");
        }
    } else if (auto* e = item.get_if<Item::Enum>()) {
        head.append(" ").append(e->name);
        if (!e->generics.empty()) c.line(list("generics", join_names(e->generics)));
        for (std::size_t i = 0; i < e->variants.size(); ++i) {
            // variant_fields is matched to variants by index and may be the shorter of the two.
            // With two variants and one entry in variant_fields, the second variant gets an empty
            // "(fields)".
            std::string fields =
                i < e->variant_fields.size() ? join_names(e->variant_fields[i].second) : "";
            // Both groups are written even when empty, so a variant A without a payload reads
            // "(variant A (types) (fields))" and the shape of the line does not vary.
            c.line("(variant " + e->variants[i].first + " " +
                   list("types", join_types(e->variants[i].second)) + " " + list("fields", fields) +
                   ")");
        }
    } else if (auto* t = item.get_if<Item::Trait>()) {
        head.append(" ").append(t->name);
        for (const auto& m : t->methods) {
            c.line(signature_text("method", m.name, m.generics, m.param_types, m.return_type));
        }
    } else if (auto* i = item.get_if<Item::Impl>()) {
        head.append(" ").append(i->type_name);
        if (i->trait_name) head += " (trait " + *i->trait_name + ")";
        // An impl's generics go on the head line, after the optional trait group, whereas
        // functions, structs and enums give them a child line.
        if (!i->generics.empty())
            head.append(" ").append(list("generics", join_names(i->generics)));
        // Methods are queued as nodes and so are dumped in full, bodies included, unlike a trait's
        // methods, which are one-line signatures.
        for (const auto& method : i->methods) c.node(&method);
    } else if (auto* m = item.get_if<Item::Module>()) {
        head.append(" ").append(m->name);
    } else if (auto* im = item.get_if<Item::Import>()) {
        // The path segments are separated by spaces; an empty path adds nothing, not even a
        // trailing space.
        if (!im->path.empty()) head.append(" ").append(join_names(im->path));
    } else if (auto* ex = item.get_if<Item::Extern>()) {
        head.append(" ").append(quoted(ex->abi));
        for (const auto& fn : ex->functions) {
            c.line(signature_text("fn", fn.name, {}, fn.param_types, fn.return_type));
        }
    } else if (auto* a = item.get_if<Item::TypeAlias>()) {
        head.append(" ").append(a->name + " " + dump_type(a->ty));
    } else if (auto* k = item.get_if<Item::Const>()) {
        head.append(" ").append(k->name + " : " + dump_type(k->ty));
        c.expr(k->value);
    }
    return head;
}

// -------------------------------------------------------------- statements

std::string Dumper::describe(const Stmt& stmt, Children& c) {
    std::string head = kind_name(stmt.kind());
    if (auto* let = stmt.get_if<Stmt::Let>()) {
        if (let->is_mutable) head += " mut";
        head.append(" ").append(let->name);
        // A binding without a declared type simply lacks the " : type" part; no "None" stands in
        // for it.
        if (let->ty) head += " : " + dump_type(*let->ty);
        c.expr(let->value);
    } else if (auto* tuple = stmt.get_if<Stmt::LetTuple>()) {
        if (tuple->is_mutable) head += " mut";
        // The names are grouped in parentheses, which keeps them apart from the kind name and from
        // "mut".
        head += " (" + join_names(tuple->names) + ")";
        c.expr(tuple->value);
    } else if (auto* e = stmt.get_if<Stmt::Expr>()) {
        c.expr(e->expr);
    } else if (auto* r = stmt.get_if<Stmt::Return>()) {
        // A bare return adds no child line, so the statement closes on its own line.
        if (r->value) c.expr(*r->value);
    } else if (auto* d = stmt.get_if<Stmt::DerefAssign>()) {
        c.expr(d->target);
        c.expr(d->value);
    } else if (auto* block = stmt.get_if<Stmt::ExternBlock>()) {
        head.append(" ").append(quoted(block->abi));
        for (const auto& fn : block->functions) {
            c.line(signature_text("fn", fn.name, {}, fn.param_types, fn.return_type));
        }
    }
    return head;
}

// ------------------------------------------------------------- expressions

void else_chain(const std::vector<ElseIfBranch>& else_ifs,
                const std::optional<std::vector<Stmt>>& else_body, auto& c) {
    // Shared by If and IfLet. The `auto&` parameter is what lets this free function take Dumper's
    // private Children type without naming it. Each link becomes a group holding its condition and
    // a "body" group. A plain `else if` also shows its pattern, which is then a Wildcard, and that
    // is what sets it apart from `else if let`.
    for (const auto& branch : else_ifs) {
        c.open(std::string("ElseIf ").append(dump_pattern(branch.pattern)));
        c.expr(branch.cond);
        c.stmts("body", branch.body);
        c.close();
    }
    // No else prints nothing, while an else with an empty body prints "(else)", so the two stay
    // distinguishable.
    if (else_body) c.stmts("else", *else_body);
}

std::string Dumper::describe(const Expr& expr, Children& c) {
    std::string head = kind_name(expr.kind());
    // The lambda is instantiated once per expression kind, and `if constexpr` discards the
    // branches of the other kinds, so a branch may name members that only its own kind has. A kind
    // without a branch still compiles and is dumped as its name alone, so nothing here reports a
    // kind that was forgotten.
    visit(
        [&](const auto& n) {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, Expr::Literal>) {
                head.append(" ").append(dump_literal(n.value));
            } else if constexpr (std::is_same_v<N, Expr::Ident>) {
                head.append(" ").append(n.name);
            } else if constexpr (std::is_same_v<N, Expr::Binary>) {
                head += std::string(" ") + op_text(n.op);
                c.opt_expr(n.left);
                c.opt_expr(n.right);
            } else if constexpr (std::is_same_v<N, Expr::Unary>) {
                head += std::string(" ") + op_text(n.op);
                c.opt_expr(n.operand);
            } else if constexpr (std::is_same_v<N, Expr::Call>) {
                c.opt_expr(n.callee);
                // Type arguments appear between the callee and the arguments, and only when there
                // are some. The args group is written even for a call without arguments, as
                // "(args)".
                if (!n.type_args.empty()) c.line(list("type_args", join_types(n.type_args)));
                c.exprs("args", n.args);
            } else if constexpr (std::is_same_v<N, Expr::MethodCall>) {
                head.append(" ").append(n.method);
                c.opt_expr(n.receiver);
                if (!n.type_args.empty()) c.line(list("type_args", join_types(n.type_args)));
                c.exprs("args", n.args);
            } else if constexpr (std::is_same_v<N, Expr::If>) {
                c.opt_expr(n.cond);
                c.stmts("then", n.then_body);
                else_chain(n.else_ifs, n.else_body, c);
            } else if constexpr (std::is_same_v<N, Expr::IfLet>) {
                head.append(" ").append(dump_pattern(n.pattern));
                c.opt_expr(n.value);
                c.stmts("then", n.then_body);
                else_chain(n.else_ifs, n.else_body, c);
            } else if constexpr (std::is_same_v<N, Expr::While>) {
                c.opt_expr(n.cond);
                c.stmts("body", n.body);
            } else if constexpr (std::is_same_v<N, Expr::WhileLet>) {
                head.append(" ").append(dump_pattern(n.pattern));
                c.opt_expr(n.value);
                c.stmts("body", n.body);
            } else if constexpr (std::is_same_v<N, Expr::For>) {
                // The loop variables sit in parentheses on the head line, so `for (k, v)` adds "
                // (k v)" and a single variable adds " (x)".
                head += " (" + join_names(n.vars) + ")";
                c.opt_expr(n.iter);
                c.stmts("body", n.body);
            } else if constexpr (std::is_same_v<N, Expr::Match>) {
                c.opt_expr(n.scrutinee);
                for (const auto& arm : n.arms) {
                    c.open(std::string("arm ").append(dump_pattern(arm.pattern)));
                    // The guard gets a group of its own so that it cannot be mistaken for the
                    // arm's body: the body is the one expression directly under the arm.
                    if (arm.guard) {
                        c.open("guard");
                        c.expr(*arm.guard);
                        c.close();
                    }
                    c.expr(arm.body);
                    c.close();
                }
            } else if constexpr (std::is_same_v<N, Expr::Block> || std::is_same_v<N, Expr::Loop>) {
                // Block and Loop differ only in the name of their statement list. The explicit
                // reference return type matters: without it the lambda would return a copy, and
                // the pointers queued below would dangle by the time the stack reaches them.
                const auto& stmts = [&]() -> const std::vector<Stmt>& {
                    if constexpr (std::is_same_v<N, Expr::Block>)
                        return n.stmts;
                    else
                        return n.body;
                }();
                for (const auto& s : stmts) c.node(&s);
            } else if constexpr (std::is_same_v<N, Expr::Return> ||
                                 std::is_same_v<N, Expr::Break>) {
                // As with the return statement, a missing value adds no line.
                if (n.value) c.expr(*n.value);
            } else if constexpr (std::is_same_v<N, Expr::Assign>) {
                head.append(" ").append(n.name);
                c.opt_expr(n.value);
            } else if constexpr (std::is_same_v<N, Expr::IndexAssign>) {
                c.opt_expr(n.object);
                c.opt_expr(n.index);
                c.opt_expr(n.value);
            } else if constexpr (std::is_same_v<N, Expr::FieldAssign>) {
                head.append(" ").append(n.field);
                c.opt_expr(n.object);
                c.opt_expr(n.value);
            } else if constexpr (std::is_same_v<N, Expr::Field>) {
                head.append(" ").append(n.field);
                c.opt_expr(n.object);
            } else if constexpr (std::is_same_v<N, Expr::Index>) {
                c.opt_expr(n.object);
                c.opt_expr(n.index);
            } else if constexpr (std::is_same_v<N, Expr::Slice>) {
                c.opt_expr(n.object);
                // Either bound may be absent. `a[..]` gives the object and then two "None" lines,
                // while `a[1..]` gives the object, the 1 and one "None", so start and end are told
                // apart by position.
                c.opt_expr(n.start);
                c.opt_expr(n.end);
            } else if constexpr (std::is_same_v<N, Expr::StructLit>) {
                head.append(" ").append(n.name);
                // Each field gets a group that ties its name to its value, in the order in which
                // the literal stores them. Binding by reference keeps `value` inside the tree, as
                // the queued pointer requires.
                for (const auto& [field, value] : n.fields) {
                    c.open(std::string("field ").append(field));
                    c.expr(value);
                    c.close();
                }
            } else if constexpr (std::is_same_v<N, Expr::Path>) {
                head.append(" ").append(join_names(n.segments));
            } else if constexpr (std::is_same_v<N, Expr::Lambda>) {
                // The parameters stay on the head line, which leaves the body as the only child.
                head.append(" ").append(params_text(n.params));
                c.opt_expr(n.body);
            } else if constexpr (std::is_same_v<N, Expr::Await> || std::is_same_v<N, Expr::Try>) {
                c.opt_expr(n.operand);
            } else if constexpr (std::is_same_v<N, Expr::Range>) {
                // The operator text alone carries the inclusive flag; absent ends become "None"
                // lines, as in a slice.
                head += n.inclusive ? " ..=" : " ..";
                c.opt_expr(n.start);
                c.opt_expr(n.end);
            } else if constexpr (std::is_same_v<N, Expr::Cast>) {
                head.append(" ").append(dump_type(n.target_type));
                c.opt_expr(n.operand);
            } else if constexpr (std::is_same_v<N, Expr::Tuple>) {
                // The elements are direct children without a label, so an empty tuple is just its
                // kind name in parentheses.
                for (const auto& e : n.elements) c.expr(e);
            } else if constexpr (std::is_same_v<N, Expr::ArrayRepeat>) {
                c.opt_expr(n.value);
                c.opt_expr(n.count);
            } else if constexpr (std::is_same_v<N, Expr::DerefAssign>) {
                c.opt_expr(n.target);
                c.opt_expr(n.value);
            }
            // Continue has nothing besides its kind.
        },
        expr);
    return head;
}

}  // namespace

// ------------------------------------------------------------ leaf forms

std::string dump_literal(const Literal& literal) {
    // The literal's kind is written in front of the value, so an integer 1 and a string "1" differ
    // by more than their quotes.
    std::string out = std::string("(").append(kind_name(literal.kind())).append(" ");
    if (auto* i = literal.get_if<Literal::Int>())
        out += std::to_string(i->value);
    else if (auto* f = literal.get_if<Literal::Float>())
        out += float_text(f->value);
    else if (auto* b = literal.get_if<Literal::Bool>())
        out += b->value ? "true" : "false";
    else if (auto* s = literal.get_if<Literal::String>())
        write_quoted_text(out, s->value);
    else if (auto* c = literal.get_if<Literal::Char>())
        write_quoted_char(out, c->value);
    return out + ")";
}

// Types nest only as deep as the parser's nesting limit allows, so the
// one-line forms recurse.
std::string dump_type(const Type& type) {
    // A kind that carries data is parenthesised with it; any kind not tested below falls through
    // to its bare name. The nested types behind `inner`, `element` and `ret` are dereferenced
    // without a test, so they must be set in the tree that is passed in.
    std::string name = kind_name(type.kind());
    if (auto* c = type.get_if<Type::Custom>()) return "(" + name + " " + c->name + ")";
    if (auto* g = type.get_if<Type::Generic>()) return "(" + name + " " + g->name + ")";
    if (auto* r = type.get_if<Type::Ref>()) return "(" + name + " " + dump_type(*r->inner) + ")";
    if (auto* p = type.get_if<Type::Ptr>()) return "(" + name + " " + dump_type(*p->inner) + ")";
    if (auto* a = type.get_if<Type::Array>()) {
        return "(" + name + " " + dump_type(*a->element) + ")";
    }
    if (auto* o = type.get_if<Type::Optional>()) {
        return "(" + name + " " + dump_type(*o->inner) + ")";
    }
    // Going through list() gives an empty tuple its parentheses, "(name)", where a kind without
    // data would be the bare name.
    if (auto* t = type.get_if<Type::Tuple>()) return list(name, join_types(t->elements));
    if (auto* f = type.get_if<Type::Func>()) {
        // The return type follows the params group directly, without the "(ret ...)" wrapper that
        // signature_text uses.
        return "(" + name + " " + list("params", join_types(f->params)) + " " + dump_type(*f->ret) +
               ")";
    }
    return name;
}

std::string dump_pattern(const Pattern& pattern) {
    // Recurses through its sub-patterns, directly or by way of join_patterns, and returns one line
    // whatever the nesting. Kinds not tested below come out as the bare kind name.
    std::string name = kind_name(pattern.kind());
    if (auto* i = pattern.get_if<Pattern::Ident>()) return "(" + name + " " + i->name + ")";
    if (auto* l = pattern.get_if<Pattern::Literal>()) {
        return "(" + name + " " + dump_literal(l->value) + ")";
    }
    if (auto* t = pattern.get_if<Pattern::Tuple>()) {
        // No space is added after the name, because join_patterns starts each element with one.
        return "(" + name + join_patterns(t->elements) + ")";
    }
    if (auto* s = pattern.get_if<Pattern::Struct>()) {
        std::string out = "(" + name + " " + s->name;
        // Each field is wrapped with its sub-pattern, so field x with sub-pattern P reads " (x
        // P)"; a struct pattern without fields ends right after its name.
        for (const auto& [field, sub] : s->fields) {
            out += " (" + field + " " + dump_pattern(sub) + ")";
        }
        return out + ")";
    }
    if (auto* ts = pattern.get_if<Pattern::TupleStruct>()) {
        return "(" + name + " " + quoted(ts->enum_name) + " " + ts->variant +
               join_patterns(ts->subpatterns) + ")";
    }
    if (auto* o = pattern.get_if<Pattern::Or>()) {
        return "(" + name + join_patterns(o->alternatives) + ")";
    }
    if (auto* r = pattern.get_if<Pattern::Range>()) {
        std::string out = "(" + name + (r->inclusive ? " ..= " : " .. ");
        // An open end is written as "None" on the same line, so `..=5` has "None" first and the
        // pattern for 5 second. The parentheses around each conditional are needed because + binds
        // tighter than ?:.
        out += (r->start ? dump_pattern(*r->start) : "None") + " ";
        return out + (r->end ? dump_pattern(*r->end) : "None") + ")";
    }
    return name;
}

std::string dump_items(const std::vector<Item>& items) {
    // Each call uses a fresh Dumper, since run hands its buffer away.
    return Dumper().run(items);
}

}  // namespace vyr::front
