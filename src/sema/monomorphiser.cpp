// The monomorphiser.
//
// The walks over bodies use work lists instead of recursion: operator, call
// and method chains can be as long as the input. Instances are made in the
// order their calls are met, so the output is the same on every run.
#include "sema/monomorphiser.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "front/ast_children.h"
#include "front/parser.h"
#include "sema/expr_children.h"
#include "sema/generic_args.h"
#include "sema/type_checker.h"
#include "sema/type_compat.h"
#include "sema/type_record.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Expr;
using front::Stmt;
using front::Type;
using front::TypeKind;

namespace {

// The name a request calls: an Ident's name or a Path's last segment.
std::optional<std::string> called_name(const front::Box<Expr>& callee) {
    if (!callee) return std::nullopt;
    if (const auto* ident = callee->get_if<Expr::Ident>()) return ident->name;
    if (const auto* path = callee->get_if<Expr::Path>()) {
        if (!path->segments.empty()) return path->segments.back();
    }
    return std::nullopt;
}

// The first top-level generic function of the name, in declaration order.
const front::Item::Function* generic_function(const std::string& name,
                                              const std::vector<front::Item>& items) {
    for (const front::Item& item : items) {
        const auto* function = item.get_if<front::Item::Function>();
        if (function && function->name == name && !function->generics.empty()) return function;
    }
    return nullptr;
}

// Type text as a C identifier part: letters, digits, '_' and bytes of
// non-ASCII letters are kept; '&' and '*' become words; every other run of
// characters ("<", ", ", ">") becomes one '_', none at either end.
std::string identifier_text(const std::string& text) {
    std::string out;
    bool separator = false;
    auto append = [&](const std::string& part) {
        if (separator && !out.empty()) out += '_';
        separator = false;
        out += part;
    };
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '_' || byte >= 0x80) {
            append(std::string(1, c));
        } else if (c == '&' || c == '*') {
            append(c == '&' ? "Ref" : "Ptr");
            separator = true;
        } else {
            separator = true;
        }
    }
    return out.empty() ? "T" : out;
}

std::string joined_names(const std::vector<Type>& types) {
    std::string out;
    for (const Type& type : types) out += "_" + type_arg_name(type);
    return out;
}

std::string instance_name(const std::string& function, const std::vector<Type>& type_args) {
    return function + joined_names(type_args);
}

// The C names the program's items define: functions, methods as
// "Type_method", extern functions, structs, enums and constants.
std::vector<std::string> declared_names(const std::vector<front::Item>& items) {
    std::vector<std::string> names;
    for (const front::Item& item : items) {
        if (const auto* f = item.get_if<front::Item::Function>()) names.push_back(f->name);
        if (const auto* s = item.get_if<front::Item::Struct>()) names.push_back(s->name);
        if (const auto* e = item.get_if<front::Item::Enum>()) names.push_back(e->name);
        if (const auto* c = item.get_if<front::Item::Const>()) names.push_back(c->name);
        if (const auto* x = item.get_if<front::Item::Extern>()) {
            for (const front::ExternFn& fn : x->functions) names.push_back(fn.name);
        }
        if (const auto* impl = item.get_if<front::Item::Impl>()) {
            for (const front::Item& method : impl->methods) {
                const auto* m = method.get_if<front::Item::Function>();
                if (m) names.push_back(impl->type_name + "_" + m->name);
            }
        }
    }
    return names;
}

// Every child expression, the expressions of the statements in bodies and
// closure bodies included.
void push_all_children(std::vector<Expr*>& out, Expr& expr) {
    auto push = [&](const front::MutableChild& child) {
        if (child.expr) out.push_back(child.expr);
    };
    front::for_each_child(expr, [&](const front::MutableChild& child) {
        push(child);
        if (!child.stmts) return;
        for (Stmt& stmt : *child.stmts) front::for_each_child(stmt, push);
    });
}

// Calls `visit` with every expression of a body in source order (a parent
// before its children), nested bodies and closure bodies included, and
// `visit_let` with every `let` statement.
template <class Visit, class VisitLet>
void walk_body(Expr& body, Visit visit, VisitLet visit_let) {
    std::vector<Expr*> work{&body};
    std::vector<Expr*> children;
    while (!work.empty()) {
        Expr* expr = work.back();
        work.pop_back();
        visit(*expr);
        front::for_each_child(*expr, [&](const front::MutableChild& child) {
            if (!child.stmts) return;
            for (Stmt& stmt : *child.stmts) {
                if (auto* let = stmt.get_if<Stmt::Let>()) visit_let(*let);
            }
        });
        children.clear();
        push_all_children(children, *expr);
        work.insert(work.end(), children.rbegin(), children.rend());
    }
}

// The types written inside a generic function's body (`let` annotations,
// closure parameters, casts, type arguments of calls) with the instance's
// type arguments in place of its generic parameters.
void substitute_in_body(Expr& body, const std::vector<std::string>& generics,
                        const std::vector<Type>& type_args) {
    auto sub = [&](Type& type) { type = substitute_type_params(type, generics, type_args); };
    auto visit = [&](Expr& expr) {
        if (auto* call = expr.get_if<Expr::Call>())
            for (Type& t : call->type_args) sub(t);
        if (auto* call = expr.get_if<Expr::MethodCall>())
            for (Type& t : call->type_args) sub(t);
        if (auto* lambda = expr.get_if<Expr::Lambda>())
            for (front::Param& param : lambda->params) sub(param.ty);
        if (auto* cast = expr.get_if<Expr::Cast>()) sub(cast->target_type);
    };
    walk_body(body, visit, [&](Stmt::Let& let) {
        if (let.ty) sub(*let.ty);
    });
}

// Makes the instances a program's calls need, transitively, checking each
// new instance with one checker that knows the whole program's globals, so
// the calls in an instance get concrete type arguments of their own.
class InstanceMaker {
  public:
    InstanceMaker(DeclarationTable& decls, const std::vector<std::vector<front::Item>*>& files,
                  Monomorphizer& monomorphizer)
        : files_(files), monomorphizer_(monomorphizer), checker_(decls) {
        checker_.record_into(&record_);
        checker_.allow_undeclared_calls();
    }

    std::vector<NameClash> run() {
        for (const std::vector<front::Item>* file : files_) {
            try {
                checker_.bind_program_globals(*file);
            } catch (const TypeError&) {
                return {};  // the check of the program reports it
            }
        }
        for (std::vector<front::Item>* file : files_) {
            for (front::Item& item : *file) {
                if (is_generic(item)) continue;
                check(item);
                for_each_body(item, [&](Expr& body) { point_calls(body, 1); });
            }
        }
        // Instances made while the loop runs are appended and met in turn.
        for (std::size_t i = 0; i < monomorphizer_.instances.size() && errors_.empty(); ++i) {
            front::Item& instance = monomorphizer_.instances[i].instance;
            check(instance);
            point_calls(instance.as<front::Item::Function>().body, depths_[i] + 1);
        }
        return std::move(errors_);
    }

    // The file each instance belongs to: its generic function's.
    const std::vector<std::size_t>& homes() const { return homes_; }

  private:
    static bool is_generic(const front::Item& item) {
        const auto* function = item.get_if<front::Item::Function>();
        return function && !function->generics.empty();
    }

    template <class Visit>
    static void for_each_body(front::Item& item, Visit visit) {
        if (auto* function = item.get_if<front::Item::Function>()) visit(function->body);
        if (auto* impl = item.get_if<front::Item::Impl>()) {
            for (front::Item& method : impl->methods)
                if (auto* m = method.get_if<front::Item::Function>()) visit(m->body);
        }
    }

    void check(const front::Item& item) {
        try {
            checker_.check_item(item);
        } catch (const TypeError&) {
            // The calls checked before the error keep their type arguments.
        }
    }

    // Points every call of a generic function in `body` at its instance,
    // made at `depth` when it is new.
    void point_calls(Expr& body, std::size_t depth) {
        std::vector<Expr*> calls;
        walk_body(
            body,
            [&](Expr& expr) {
                if (expr.is<Expr::Call>()) calls.push_back(&expr);
            },
            [](Stmt::Let&) {});
        for (Expr* call : calls) {
            if (!errors_.empty()) return;
            point_call(call->as<Expr::Call>(), call->pos, depth);
        }
    }

    void point_call(Expr::Call& call, front::SourcePos pos, std::size_t depth) {
        const std::vector<Type>* type_args = record_.find_call_type_args(call);
        std::optional<std::string> name = called_name(call.callee);
        if (!type_args || !name) return;
        const front::Item::Function* generic = nullptr;
        std::size_t home = 0;
        for (; home < files_.size(); ++home) {
            generic = generic_function(*name, *files_[home]);
            if (generic) break;
        }
        if (!generic) return;
        for (const Type& arg : *type_args) {
            if (!is_open_type(arg, generic->generics)) continue;
            errors_.push_back({"the type arguments of this call of generic function `" + *name +
                                   "` cannot be inferred from its arguments; write them, as in " +
                                   *name + "::<...>(...)",
                               pos});
            return;
        }
        if (depth > max_instance_depth && !made(*name, *type_args)) {
            errors_.push_back({"generic function `" + *name +
                                   "` calls itself with ever larger type arguments "
                                   "(polymorphic recursion): instances nest deeper than " +
                                   std::to_string(max_instance_depth) + " levels",
                               pos});
            return;
        }
        const std::size_t before = monomorphizer_.instances.size();
        std::optional<std::string> instance =
            instantiate_generic(monomorphizer_, *name, *type_args, *files_[home]);
        if (!instance) return;
        if (monomorphizer_.instances.size() != before) {
            depths_.push_back(depth);
            homes_.push_back(home);
        }
        const front::SourcePos callee_pos = call.callee->pos;
        call.callee = front::make_box(Expr(Expr::Ident{*instance}));
        call.callee->pos = callee_pos;
        call.type_args.clear();
    }

    bool made(const std::string& name, const std::vector<Type>& type_args) const {
        for (const auto& [key, instance] : monomorphizer_.instance_names)
            if (key.name == name && key.type_args == type_args) return true;
        return false;
    }

    const std::vector<std::vector<front::Item>*>& files_;
    Monomorphizer& monomorphizer_;
    TypeRecord record_;
    TypeChecker checker_;
    std::vector<std::size_t> depths_;  // of each instance, in creation order
    std::vector<std::size_t> homes_;   // the file of each instance's generic function
    std::vector<NameClash> errors_;
};

}  // namespace

std::optional<std::string> instantiate_generic(Monomorphizer& monomorphizer,
                                               const std::string& name,
                                               const std::vector<Type>& type_args,
                                               const std::vector<front::Item>& items) {
    for (const auto& [key, instance] : monomorphizer.instance_names) {
        if (key.name == name && key.type_args == type_args) return instance;
    }
    const front::Item::Function* generic = generic_function(name, items);
    if (!generic || generic->generics.size() != type_args.size()) return std::nullopt;
    front::Item::Function instance;
    instance.name = instance_name(name, type_args);
    for (const front::Param& param : generic->params) {
        instance.params.push_back(
            {param.name, substitute_type_params(param.ty, generic->generics, type_args)});
    }
    instance.return_type =
        substitute_type_params(generic->return_type, generic->generics, type_args);
    instance.body = generic->body;
    substitute_in_body(instance.body, generic->generics, type_args);
    instance.is_async = generic->is_async;
    std::string instance_name_text = instance.name;
    front::Item item(std::move(instance));
    // The instance is placed where its generic function is written.
    for (const front::Item& written : items) {
        if (written.get_if<front::Item::Function>() == generic) item.pos = written.pos;
    }
    monomorphizer.instances.push_back({name, type_args, std::move(item)});
    monomorphizer.instance_names.push_back({{name, type_args}, instance_name_text});
    return instance_name_text;
}

Type substitute_type_params(const Type& type, const std::vector<std::string>& generic_names,
                            const std::vector<Type>& type_args) {
    // Without names or arguments nothing is replaced: the result is a copy.
    if (generic_names.empty() || type_args.empty()) return type;
    auto parameter = [&](const std::string& name) -> std::optional<Type> {
        auto it = std::find(generic_names.begin(), generic_names.end(), name);
        const auto index = static_cast<std::size_t>(it - generic_names.begin());
        if (it == generic_names.end() || index >= type_args.size()) return std::nullopt;
        return type_args[index];
    };
    std::function<std::optional<Type>(const Type&)> replace;
    replace = [&](const Type& part) -> std::optional<Type> {
        if (part.kind() == TypeKind::Generic) return parameter(part.as<Type::Generic>().name);
        const auto* custom = part.get_if<Type::Custom>();
        if (!custom) return std::nullopt;
        if (custom->args.empty()) return parameter(custom->name);
        // A generic type's arguments, and so its text, take the arguments too.
        std::vector<Type> args;
        for (const Type& arg : custom->args) args.push_back(replace_in_type(arg, replace));
        return generic_type(generic_base(part), std::move(args));
    };
    return replace_in_type(type, replace);
}

MonomorphiseErrors monomorphise_program(DeclarationTable& decls,
                                        const std::vector<std::vector<front::Item>*>& files,
                                        Monomorphizer& monomorphizer) {
    MonomorphiseErrors errors;
    InstanceMaker maker(decls, files, monomorphizer);
    errors.no_instance = maker.run();
    for (const std::vector<front::Item>* file : files)
        for (NameClash& clash : instance_name_clashes(monomorphizer, *file))
            errors.clashes.push_back(std::move(clash));
    for (std::size_t i = 0; i < monomorphizer.instances.size(); ++i)
        files[maker.homes()[i]]->push_back(monomorphizer.instances[i].instance);
    return errors;
}

MonomorphiseErrors monomorphise_program(DeclarationTable& decls, std::vector<front::Item>& items,
                                        Monomorphizer& monomorphizer) {
    return monomorphise_program(decls, std::vector<std::vector<front::Item>*>{&items},
                                monomorphizer);
}

std::string type_arg_name(const Type& type) {
    switch (type.kind()) {
        case TypeKind::Custom: {
            const auto& custom = type.as<Type::Custom>();
            if (custom.args.empty()) return identifier_text(custom.name);
            return identifier_text(std::string(generic_base(type))) + joined_names(custom.args);
        }
        case TypeKind::Generic:
            return identifier_text(type.as<Type::Generic>().name);
        case TypeKind::Ref:
            return "Ref_" + type_arg_name(*type.as<Type::Ref>().inner);
        case TypeKind::Ptr:
            return "Ptr_" + type_arg_name(*type.as<Type::Ptr>().inner);
        case TypeKind::Array:
            return "Array_" + type_arg_name(*type.as<Type::Array>().element);
        case TypeKind::Optional:
            return "Optional_" + type_arg_name(*type.as<Type::Optional>().inner);
        case TypeKind::Tuple: {
            const auto& elements = type.as<Type::Tuple>().elements;
            return "Tuple" + std::to_string(elements.size()) + joined_names(elements);
        }
        case TypeKind::Func: {
            const auto& func = type.as<Type::Func>();
            return "Fn" + std::to_string(func.params.size()) + joined_names(func.params) + "_" +
                   type_arg_name(*func.ret);
        }
        default:
            return front::kind_name(type.kind());
    }
}

std::vector<NameClash> instance_name_clashes(const Monomorphizer& monomorphizer,
                                             const std::vector<front::Item>& items) {
    const std::vector<std::string> declared = declared_names(items);
    std::vector<NameClash> messages;
    const auto& instances = monomorphizer.instances;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const std::string& name = instances[i].instance.as<front::Item::Function>().name;
        if (std::find(declared.begin(), declared.end(), name) != declared.end()) {
            messages.push_back({"Instance " + name + " of generic function " +
                                    instances[i].generic_name + " clashes with a declared name " +
                                    name,
                                instances[i].instance.pos});
            continue;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (instances[j].instance.as<front::Item::Function>().name != name) continue;
            messages.push_back({"Instances of generic function " + instances[i].generic_name +
                                    " for different type arguments share the name " + name,
                                instances[i].instance.pos});
            break;
        }
    }
    return messages;
}

}  // namespace vyr::sema
