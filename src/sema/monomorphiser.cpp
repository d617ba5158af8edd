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
#include "sema/instance_names.h"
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
        : files_(files), monomorphizer_(monomorphizer), decls_(decls), checker_(decls) {
        checker_.record_into(&record_);
        checker_.allow_undeclared_calls();
        for (std::size_t home = 0; home < files_.size(); ++home) {
            for (const front::Item& item : *files_[home]) {
                const auto* s = item.get_if<front::Item::Struct>();
                const auto* e = item.get_if<front::Item::Enum>();
                if (s && !s->generics.empty()) generic_types_.push_back({&item, home});
                if (e && !e->generics.empty()) generic_types_.push_back({&item, home});
            }
        }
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
        // Instances made while the loops run are appended and met in turn:
        // a function instance may use a struct instance, whose methods may
        // call further function instances.
        for (std::size_t i = 0; i < files_.size() && errors_.empty(); ++i) {
            for (front::Item& item : *files_[i])
                if (!is_generic(item)) rewrite_item(item, 1);
        }
        std::size_t functions_done = 0;
        while (errors_.empty()) {
            for (std::size_t i = functions_done;
                 i < monomorphizer_.instances.size() && errors_.empty(); ++i) {
                front::Item& instance = monomorphizer_.instances[i].instance;
                check(instance);
                point_calls(instance.as<front::Item::Function>().body, depths_[i] + 1);
            }
            const std::size_t checked = monomorphizer_.instances.size();
            for (std::size_t i = functions_done; i < checked && errors_.empty(); ++i)
                rewrite_item(monomorphizer_.instances[i].instance, depths_[i] + 1);
            functions_done = checked;
            // A method instance is checked as a method of its receiver's
            // instance, which is made first.
            if (types_made_ != type_instances_.size()) {
                make_type_instances();
                continue;
            }
            make_method_instances();
            if (types_made_ == type_instances_.size() &&
                checked == monomorphizer_.instances.size() && methods_made_ == method_items_.size())
                break;
        }
        return std::move(errors_);
    }

    // The file each instance belongs to: its generic function's.
    const std::vector<std::size_t>& homes() const { return homes_; }

    // The structs, enums and impls made for instances of generic types, each
    // with the file of its generic type.
    const std::deque<std::pair<front::Item, std::size_t>>& type_items() const {
        return type_items_;
    }

    // One clash per instance of a generic type whose name an item of the
    // program, a function instance or another type instance has.
    std::vector<NameClash> type_name_clashes() const {
        std::vector<std::string> taken;
        for (const std::vector<front::Item>* file : files_)
            for (std::string& name : declared_names(*file)) taken.push_back(std::move(name));
        for (const auto& [key, name] : monomorphizer_.instance_names) taken.push_back(name);
        std::vector<NameClash> clashes;
        for (const TypeInstance& instance : type_instances_) {
            if (std::find(taken.begin(), taken.end(), instance.name) != taken.end())
                clashes.push_back({"Instance " + instance.name + " of generic type " +
                                       instance.generic->name() +
                                       " clashes with another definition of " + instance.name,
                                   instance.generic->item->pos});
            taken.push_back(instance.name);
        }
        return clashes;
    }

  private:
    // A generic function, or an impl of a generic type: only their
    // instances are checked for calls.
    static bool is_generic(const front::Item& item) {
        const auto* function = item.get_if<front::Item::Function>();
        const auto* impl = item.get_if<front::Item::Impl>();
        return (function && !function->generics.empty()) || (impl && !impl->generics.empty());
    }

    // The bodies of a function or an impl's methods; a method with type
    // parameters of its own is met only as its instances.
    template <class Visit>
    static void for_each_body(front::Item& item, Visit visit) {
        if (auto* function = item.get_if<front::Item::Function>()) visit(function->body);
        if (auto* impl = item.get_if<front::Item::Impl>()) {
            for (front::Item& method : impl->methods)
                if (auto* m = method.get_if<front::Item::Function>(); m && m->generics.empty())
                    visit(m->body);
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
                if (expr.is<Expr::Call>() || expr.is<Expr::MethodCall>()) calls.push_back(&expr);
            },
            [](Stmt::Let&) {});
        for (Expr* call : calls) {
            if (!errors_.empty()) return;
            if (auto* method = call->get_if<Expr::MethodCall>())
                point_method_call(*method, call->pos, depth);
            else
                point_call(call->as<Expr::Call>(), call->pos, depth);
        }
    }

    // A method with type parameters of its own, where its impl is written:
    // the C name of the type it is a method of, the file, and the impl's
    // parameters with the receiver's arguments for them (none when the
    // receiver's type is no generic instance).
    struct MethodSource {
        const front::Item::Function* method = nullptr;
        std::string type_name;
        std::size_t home = 0;
        front::SourcePos pos;
        std::vector<std::string> impl_generics;
        std::vector<Type> impl_args;
    };

    MethodSource method_source(const Type& receiver, const std::string& method_name,
                               std::size_t depth, front::SourcePos pos) {
        MethodSource source;
        const Type& value = without_refs(receiver);
        const auto* custom = value.get_if<Type::Custom>();
        if (!custom) return source;
        auto own_generic = [&](const front::Item& item) -> const front::Item::Function* {
            for (const front::Item& member : item.as<front::Item::Impl>().methods) {
                const auto* m = member.get_if<front::Item::Function>();
                if (m && m->name == method_name && !m->generics.empty()) return m;
            }
            return nullptr;
        };
        if (!custom->args.empty()) {
            const GenericType* generic = generic_type_named(generic_base(value));
            if (!generic) return source;
            const std::optional<std::string> name = instance_named(&value, *generic, depth, pos);
            if (!name) return source;
            for (const front::Item& item : *files_[generic->home]) {
                const auto* impl = item.get_if<front::Item::Impl>();
                if (!impl || impl->generics.empty() || impl->type_name != generic->name()) continue;
                if (const front::Item::Function* m = own_generic(item)) {
                    source = {m,
                              *name,
                              generic->home,
                              item.pos,
                              impl->generics.size() == custom->args.size() ? impl->generics
                                                                           : generic->generics(),
                              custom->args};
                    return source;
                }
            }
            return source;
        }
        auto plain_impl = [&](const front::Item& item) {
            const auto* impl = item.get_if<front::Item::Impl>();
            return impl && impl->generics.empty() && impl->type_name == custom->name;
        };
        for (std::size_t home = 0; home < files_.size(); ++home)
            for (const front::Item& item : *files_[home])
                if (plain_impl(item))
                    if (const front::Item::Function* m = own_generic(item))
                        return {m, custom->name, home, item.pos, {}, {}};
        for (const auto& [item, home] : type_items_)
            if (plain_impl(item))
                if (const front::Item::Function* m = own_generic(item))
                    return {m, custom->name, home, item.pos, {}, {}};
        return source;
    }

    // Points a call of a method with type parameters of its own at the
    // instance of the method for its receiver's type and type arguments,
    // made in an impl of its own at `depth` when it is new.
    void point_method_call(Expr::MethodCall& call, front::SourcePos pos, std::size_t depth) {
        const std::vector<Type>* type_args = record_.find_call_type_args(call);
        const Type* receiver = call.receiver ? record_.find(*call.receiver) : nullptr;
        if (!type_args || !receiver) return;
        const MethodSource source = method_source(*receiver, call.method, depth, pos);
        if (!source.method || type_args->size() != source.method->generics.size()) return;
        if (refuse_open_closure(call.method, *type_args, pos)) return;
        for (const Type& arg : *type_args) {
            if (!is_open_type(arg, source.method->generics)) continue;
            errors_.push_back({"the type arguments of this call of method `" + call.method +
                                   "` cannot be inferred from its arguments; write them, as in " +
                                   call.method + "::<...>(...)",
                               pos});
            return;
        }
        const std::string name = instance_name(call.method, *type_args);
        const std::string key = source.type_name + "::" + name;
        if (std::find(method_keys_.begin(), method_keys_.end(), key) == method_keys_.end()) {
            if (depth > max_instance_depth) {
                errors_.push_back({"generic method `" + call.method +
                                       "` calls itself with ever larger type arguments "
                                       "(polymorphic recursion): instances nest deeper than " +
                                       std::to_string(max_instance_depth) + " levels",
                                   pos});
                return;
            }
            std::vector<std::string> generics = source.impl_generics;
            generics.insert(generics.end(), source.method->generics.begin(),
                            source.method->generics.end());
            std::vector<Type> args = source.impl_args;
            args.insert(args.end(), type_args->begin(), type_args->end());
            front::Item::Function instance = *source.method;
            instance.name = name;
            instance.generics.clear();
            for (front::Param& param : instance.params)
                param.ty = substitute_type_params(param.ty, generics, args);
            instance.return_type = substitute_type_params(instance.return_type, generics, args);
            substitute_in_body(instance.body, generics, args);
            FunctionSignature signature = signature_of(instance);
            signature.name = key;
            decls_.functions.insert_or_assign(key, std::move(signature));
            front::Item::Impl impl{source.type_name, std::nullopt, {}, {}};
            impl.methods.emplace_back(std::move(instance));
            front::Item item(std::move(impl));
            item.pos = source.pos;
            type_items_.emplace_back(std::move(item), source.home);
            method_items_.push_back({&type_items_.back().first, depth});
            method_keys_.push_back(key);
        }
        call.method = name;
        call.type_args.clear();
    }

    // The impls of the method instances made since the last call, each
    // checked, its calls pointed at their instances, and rewritten.
    void make_method_instances() {
        const std::size_t first = methods_made_;
        // The instances their calls make wait for the next round, after
        // the types those calls name.
        const std::size_t checked = method_items_.size();
        for (std::size_t i = first; i < checked && errors_.empty(); ++i) {
            check(*method_items_[i].first);
            const std::size_t depth = method_items_[i].second;
            for_each_body(*method_items_[i].first,
                          [&](Expr& body) { point_calls(body, depth + 1); });
        }
        for (std::size_t i = first; i < checked && errors_.empty(); ++i)
            rewrite_item(*method_items_[i].first, method_items_[i].second + 1);
        methods_made_ = checked;
    }

    // A closure whose parameter types neither it nor where the call's value
    // goes says gives a type argument of no C form: the call is refused.
    bool refuse_open_closure(const std::string& name, const std::vector<Type>& type_args,
                             front::SourcePos pos) {
        if (std::none_of(type_args.begin(), type_args.end(), holds_open_function)) return false;
        errors_.push_back({"this call of `" + name +
                               "` is given a closure whose parameter types are not known here: "
                               "write them on the closure (|x: Int| ...) or give the call's "
                               "value a declared type (let f: fn(Int) -> Int = ...)",
                           pos});
        return true;
    }

    void point_call(Expr::Call& call, front::SourcePos pos, std::size_t depth) {
        const std::vector<Type>* type_args = record_.find_call_type_args(call);
        std::optional<std::string> name = called_name(call.callee);
        if (!type_args || !name) return;
        // A method of a generic type (Pair::new) is made with its impl.
        if (const auto* path = call.callee->get_if<Expr::Path>();
            path && path->segments.size() >= 2 && generic_type_named(path->segments.front()))
            return;
        const front::Item::Function* generic = nullptr;
        std::size_t home = 0;
        for (; home < files_.size(); ++home) {
            generic = generic_function(*name, *files_[home]);
            if (generic) break;
        }
        if (!generic) return;
        if (refuse_open_closure(*name, *type_args, pos)) return;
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

    // A generic struct or enum of the program, in the file `home`.
    struct GenericType {
        const front::Item* item;
        std::size_t home;
        const std::string& name() const {
            if (const auto* s = item->get_if<front::Item::Struct>()) return s->name;
            return item->as<front::Item::Enum>().name;
        }
        const std::vector<std::string>& generics() const {
            if (const auto* s = item->get_if<front::Item::Struct>()) return s->generics;
            return item->as<front::Item::Enum>().generics;
        }
    };
    struct TypeInstance {
        const GenericType* generic;
        std::vector<Type> type_args;
        std::string name;
        std::size_t depth;
    };

    const GenericType* generic_type_named(std::string_view name) const {
        for (const GenericType& generic : generic_types_)
            if (generic.name() == name) return &generic;
        return nullptr;
    }

    // `type` with every instance of a generic struct or enum in it named by
    // its instance (Vec<Pair<Int>> is Vec<Pair_Int>), made at `depth` when new.
    // Arguments that are still open leave the generic type as it is.
    Type renamed(const Type& type, std::size_t depth, front::SourcePos pos) {
        std::function<std::optional<Type>(const Type&)> replace;
        replace = [&](const Type& part) -> std::optional<Type> {
            const auto* custom = part.get_if<Type::Custom>();
            if (!custom || custom->args.empty()) return std::nullopt;
            std::vector<Type> args;
            for (const Type& arg : custom->args) args.push_back(replace_in_type(arg, replace));
            const GenericType* generic = generic_type_named(generic_base(part));
            const bool closed = std::none_of(args.begin(), args.end(),
                                             [](const Type& arg) { return is_open_type(arg, {}); });
            if (!generic || !closed || args.size() != generic->generics().size())
                return generic_type(generic_base(part), std::move(args));
            return Type::custom(type_instance(*generic, std::move(args), depth, pos));
        };
        return replace_in_type(type, replace);
    }

    // The name of the instance of `generic` for `args`, recorded for making
    // when it is new.
    std::string type_instance(const GenericType& generic, std::vector<Type> args, std::size_t depth,
                              front::SourcePos pos) {
        // A vector literal's type and a written Vec<T> are one type.
        std::function<std::optional<Type>(const Type&)> as_vec;
        as_vec = [&](const Type& part) -> std::optional<Type> {
            const auto* array = part.get_if<Type::Array>();
            if (!array) return std::nullopt;
            return generic_type("Vec", {replace_in_type(*array->element, as_vec)});
        };
        for (Type& arg : args) arg = replace_in_type(arg, as_vec);
        for (const TypeInstance& made : type_instances_)
            if (made.generic == &generic && made.type_args == args) return made.name;
        std::string name = instance_name(generic.name(), args);
        if (depth > max_instance_depth && errors_.empty()) {
            errors_.push_back({"generic type `" + generic.name() +
                                   "` holds itself with ever larger type arguments: instances "
                                   "nest deeper than " +
                                   std::to_string(max_instance_depth) + " levels",
                               pos});
            return name;
        }
        if (depth > max_instance_depth) return name;
        type_instances_.push_back({&generic, std::move(args), name, depth});
        return name;
    }

    // The instance `type` names when it is an instance of `generic`'s type
    // with every argument known; none otherwise.
    std::optional<std::string> instance_named(const Type* type, const GenericType& generic,
                                              std::size_t depth, front::SourcePos pos) {
        if (!type) return std::nullopt;
        const Type& value = without_refs(*type);
        // Inside an instance's own methods the value is of the instance.
        for (const TypeInstance& made : type_instances_)
            if (made.generic == &generic && value == Type::custom(made.name)) return made.name;
        if (generic_base(value) != generic.name() || !generic_args(value)) return std::nullopt;
        const Type named = renamed(value, depth, pos);
        const auto* custom = named.get_if<Type::Custom>();
        if (!custom || !custom->args.empty()) return std::nullopt;
        return custom->name;
    }

    void cannot_infer(const GenericType& generic, front::SourcePos pos) {
        if (!errors_.empty()) return;
        errors_.push_back({"the type arguments of generic type `" + generic.name() +
                               "` cannot be inferred here; annotate the value's type, as in "
                               "let x: " +
                               generic.name() + "<...> = ...",
                           pos});
    }

    // The annotations, literals, variants and patterns of a checked item
    // that name an instance of a generic type, rewritten to name it.
    void rewrite_item(front::Item& item, std::size_t depth) {
        const front::SourcePos pos = item.pos;
        auto rename = [&](Type& type) { type = renamed(type, depth, pos); };
        auto function = [&](front::Item::Function& f) {
            if (!f.generics.empty()) return;
            for (front::Param& param : f.params) rename(param.ty);
            rename(f.return_type);
            rewrite_body(f.body, depth);
        };
        if (auto* f = item.get_if<front::Item::Function>()) function(*f);
        if (auto* impl = item.get_if<front::Item::Impl>(); impl && impl->generics.empty()) {
            for (front::Item& method : impl->methods)
                if (auto* m = method.get_if<front::Item::Function>()) function(*m);
        }
        if (auto* st = item.get_if<front::Item::Struct>(); st && st->generics.empty()) {
            for (front::Param& field : st->fields) rename(field.ty);
        }
        if (auto* en = item.get_if<front::Item::Enum>(); en && en->generics.empty()) {
            for (auto& [variant, payloads] : en->variants)
                for (Type& payload : payloads) rename(payload);
        }
        if (auto* constant = item.get_if<front::Item::Const>()) rename(constant->ty);
    }

    void rewrite_body(Expr& body, std::size_t depth) {
        walk_body(
            body, [&](Expr& expr) { rewrite_expr(expr, depth); },
            [&](Stmt::Let& let) {
                if (let.ty) let.ty = renamed(*let.ty, depth, let.value.pos);
            });
    }

    void rewrite_expr(Expr& expr, std::size_t depth) {
        auto rename = [&](Type& type) { type = renamed(type, depth, expr.pos); };
        if (auto* lambda = expr.get_if<Expr::Lambda>())
            for (front::Param& param : lambda->params) rename(param.ty);
        if (auto* cast = expr.get_if<Expr::Cast>()) rename(cast->target_type);
        if (auto* call = expr.get_if<Expr::Call>()) {
            for (Type& t : call->type_args) rename(t);
            rewrite_path_call(expr, *call, depth);
        }
        if (auto* lit = expr.get_if<Expr::StructLit>()) {
            const std::size_t cut = lit->name.rfind("::");
            const std::string short_name =
                cut == std::string::npos ? lit->name : lit->name.substr(cut + 2);
            if (const GenericType* generic = generic_type_named(short_name);
                generic && generic->item->is<front::Item::Struct>()) {
                std::optional<std::string> name =
                    instance_named(record_.find(expr), *generic, depth, expr.pos);
                if (!name) return cannot_infer(*generic, expr.pos);
                lit->name = *name;
            }
        }
        // Maybe::Nothing as a value (a call's callee path is no value and
        // has no type of its own).
        if (auto* path = expr.get_if<Expr::Path>(); path && path->segments.size() == 2) {
            const GenericType* generic = generic_type_named(path->segments[0]);
            const Type* type = record_.find(expr);
            if (generic && generic->item->is<front::Item::Enum>() && type) {
                std::optional<std::string> name = instance_named(type, *generic, depth, expr.pos);
                if (!name) return cannot_infer(*generic, expr.pos);
                path->segments[0] = *name;
            }
        }
        // Maybe.Just(4) and Maybe.Nothing: the enum's name is the receiver.
        Expr* owner = nullptr;
        if (auto* call = expr.get_if<Expr::MethodCall>()) owner = call->receiver.get();
        if (auto* field = expr.get_if<Expr::Field>()) owner = field->object.get();
        if (auto* ident = owner ? owner->get_if<Expr::Ident>() : nullptr) {
            const GenericType* generic = generic_type_named(ident->name);
            const Type* owner_type = record_.find(*owner);
            if (generic && generic->item->is<front::Item::Enum>() && owner_type &&
                *owner_type == Type::custom(ident->name)) {
                std::optional<std::string> name =
                    instance_named(record_.find(expr), *generic, depth, expr.pos);
                if (!name) return cannot_infer(*generic, expr.pos);
                ident->name = *name;
            }
        }
        auto patterns = [&](front::Pattern& pattern) { rewrite_pattern(pattern, depth); };
        if (auto* match = expr.get_if<Expr::Match>())
            for (front::MatchArm& arm : match->arms) patterns(arm.pattern);
        if (auto* if_let = expr.get_if<Expr::IfLet>()) patterns(if_let->pattern);
        if (auto* while_let = expr.get_if<Expr::WhileLet>()) patterns(while_let->pattern);
    }

    // Maybe::Just(4) names the instance its value is of; Pair::new(1, 2)
    // the instance its call's type arguments fix.
    void rewrite_path_call(const Expr& expr, Expr::Call& call, std::size_t depth) {
        auto* path = call.callee ? call.callee->get_if<Expr::Path>() : nullptr;
        if (!path || path->segments.size() != 2) return;
        const GenericType* generic = generic_type_named(path->segments[0]);
        if (!generic) return;
        std::optional<std::string> name;
        if (const std::vector<Type>* args = record_.find_call_type_args(call);
            args && args->size() >= generic->generics().size()) {
            const Type type = generic_type(
                generic->name(),
                std::vector<Type>(args->begin(), args->begin() + generic->generics().size()));
            name = instance_named(&type, *generic, depth, expr.pos);
        } else {
            name = instance_named(record_.find(expr), *generic, depth, expr.pos);
        }
        if (!name) return cannot_infer(*generic, expr.pos);
        path->segments[0] = *name;
    }

    // Variant and struct patterns name the instance of the value they are
    // matched against.
    void rewrite_pattern(front::Pattern& root, std::size_t depth) {
        std::vector<front::Pattern*> work{&root};
        while (!work.empty()) {
            front::Pattern& pattern = *work.back();
            work.pop_back();
            auto rename_owner = [&](std::string& text, const char* separator) {
                const std::size_t cut = text.find(separator);
                const std::string owner = text.substr(0, cut);
                const GenericType* generic = generic_type_named(owner);
                if (!generic) return;
                std::optional<std::string> name =
                    instance_named(record_.find_matched(pattern), *generic, depth, pattern.pos);
                if (!name) return cannot_infer(*generic, pattern.pos);
                text.replace(0, owner.size(), *name);
            };
            if (auto* variant = pattern.get_if<front::Pattern::TupleStruct>()) {
                if (!variant->enum_name.empty()) rename_owner(variant->enum_name, "::");
                for (front::Pattern& sub : variant->subpatterns) work.push_back(&sub);
            } else if (auto* st = pattern.get_if<front::Pattern::Struct>()) {
                rename_owner(st->name, st->name.find("::") != std::string::npos ? "::" : ".");
                for (auto& [field, sub] : st->fields) work.push_back(&sub);
            } else if (auto* ident = pattern.get_if<front::Pattern::Ident>()) {
                if (ident->name.find('.') != std::string::npos) rename_owner(ident->name, ".");
            } else if (auto* tuple = pattern.get_if<front::Pattern::Tuple>()) {
                for (front::Pattern& element : tuple->elements) work.push_back(&element);
            } else if (auto* alternatives = pattern.get_if<front::Pattern::Or>()) {
                for (front::Pattern& alternative : alternatives->alternatives)
                    work.push_back(&alternative);
            }
        }
    }

    // The structs or enums of the instances recorded since the last call,
    // and the impls of their generic types, each checked and rewritten.
    void make_type_instances() {
        std::vector<front::Item*> impls;
        for (; types_made_ < type_instances_.size() && errors_.empty(); ++types_made_) {
            // A copy: making the item may record further instances.
            const TypeInstance instance = type_instances_[types_made_];
            const GenericType& generic = *instance.generic;
            const std::vector<std::string>& generics = generic.generics();
            auto sub = [&](const Type& t) {
                return substitute_type_params(t, generics, instance.type_args);
            };
            auto rename = [&](const Type& t) {
                return renamed(t, instance.depth + 1, generic.item->pos);
            };
            front::Item item = *generic.item;
            if (auto* st = item.get_if<front::Item::Struct>()) {
                StructDeclaration decl;
                st->name = instance.name;
                st->generics.clear();
                for (front::Param& field : st->fields) {
                    field.ty = sub(field.ty);
                    decl.fields.emplace_back(field.name, field.ty);
                    field.ty = rename(field.ty);
                }
                decls_.structs.insert_or_assign(instance.name, std::move(decl));
            } else {
                auto& en = item.as<front::Item::Enum>();
                EnumDeclaration decl;
                en.name = instance.name;
                en.generics.clear();
                for (auto& [variant, payloads] : en.variants) {
                    for (Type& payload : payloads) payload = sub(payload);
                    decl.variants.emplace_back(variant, payloads);
                    for (Type& payload : payloads) payload = rename(payload);
                }
                decl.variant_fields = en.variant_fields;
                decls_.enums.insert_or_assign(instance.name, std::move(decl));
            }
            type_items_.emplace_back(std::move(item), generic.home);
            for (const std::vector<front::Item>* file : files_) {
                for (const front::Item& written : *file) {
                    const auto* impl = written.get_if<front::Item::Impl>();
                    if (!impl || impl->generics.empty() || impl->type_name != generic.name())
                        continue;
                    type_items_.emplace_back(impl_instance(written, instance), generic.home);
                    impls.push_back(&type_items_.back().first);
                    impl_depths_.push_back(instance.depth);
                }
            }
        }
        for (std::size_t i = 0; i < impls.size() && errors_.empty(); ++i) {
            check(*impls[i]);
            for_each_body(*impls[i], [&](Expr& body) { point_calls(body, 1); });
        }
        for (std::size_t i = 0; i < impls.size() && errors_.empty(); ++i)
            rewrite_item(*impls[i], impl_depths_[impl_depths_.size() - impls.size() + i] + 1);
    }

    // A generic impl of `instance`'s generic type for the instance: its
    // methods' types take the instance's arguments (the impl's own names
    // for the parameters, or the type's when the counts differ), and their
    // signatures are declared under the instance's name.
    front::Item impl_instance(const front::Item& written, const TypeInstance& instance) {
        front::Item item = written;
        auto& impl = item.as<front::Item::Impl>();
        const std::vector<std::string> generics = impl.generics.size() == instance.type_args.size()
                                                      ? impl.generics
                                                      : instance.generic->generics();
        impl.type_name = instance.name;
        impl.generics.clear();
        for (front::Item& method : impl.methods) {
            auto* m = method.get_if<front::Item::Function>();
            if (!m) continue;
            for (front::Param& param : m->params)
                param.ty = substitute_type_params(param.ty, generics, instance.type_args);
            m->return_type = substitute_type_params(m->return_type, generics, instance.type_args);
            substitute_in_body(m->body, generics, instance.type_args);
            FunctionSignature signature = signature_of(*m);
            // The key is built apart: the order in which a call's arguments
            // are made is open, so the signature may be moved from first.
            std::string key = instance.name + "::" + m->name;
            signature.name = key;
            decls_.functions.insert_or_assign(std::move(key), std::move(signature));
        }
        return item;
    }

    const std::vector<std::vector<front::Item>*>& files_;
    Monomorphizer& monomorphizer_;
    DeclarationTable& decls_;
    std::vector<GenericType> generic_types_;
    std::vector<TypeInstance> type_instances_;  // in creation order
    std::size_t types_made_ = 0;                // of type_instances_, made into items
    std::deque<std::pair<front::Item, std::size_t>> type_items_;
    std::vector<std::size_t> impl_depths_;
    // The impls holding instances of methods with type parameters of their
    // own (in type_items_) with the depth each was made at, and their
    // "Type::method_Args" keys.
    std::vector<std::pair<front::Item*, std::size_t>> method_items_;
    std::vector<std::string> method_keys_;
    std::size_t methods_made_ = 0;  // of method_items_, checked and rewritten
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
    instance.holds_closure = generic->holds_closure;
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
    for (NameClash& clash : maker.type_name_clashes()) errors.clashes.push_back(std::move(clash));
    for (std::size_t i = 0; i < monomorphizer.instances.size(); ++i)
        files[maker.homes()[i]]->push_back(monomorphizer.instances[i].instance);
    for (const auto& [item, home] : maker.type_items()) files[home]->push_back(item);
    return errors;
}

MonomorphiseErrors monomorphise_program(DeclarationTable& decls, std::vector<front::Item>& items,
                                        Monomorphizer& monomorphizer) {
    return monomorphise_program(decls, std::vector<std::vector<front::Item>*>{&items},
                                monomorphizer);
}

}  // namespace vyr::sema
