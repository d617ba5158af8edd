// The monomorphiser.
//
// The request search uses a work list instead of recursion: operator, call
// and method chains can be as long as the input. Children are pushed in
// reverse, so requests come out in source order.
#include "sema/monomorphiser.h"

#include <algorithm>
#include <cctype>

#include "front/ast_children.h"
#include "sema/expr_children.h"
#include "sema/type_compat.h"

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

void add_request(std::vector<InstantiationRequest>& requests, std::string name,
                 const std::vector<Type>& type_args) {
    for (const InstantiationRequest& request : requests) {
        if (request.name == name && request.type_args == type_args) return;
    }
    requests.push_back({std::move(name), type_args});
}

// The parts of `expr` that the search goes through, in source order. A call
// with type arguments makes its request here; a call's arguments are not
// searched.
std::vector<const Expr*> searched_children(const Expr& expr,
                                           std::vector<InstantiationRequest>& requests) {
    const auto* call = expr.get_if<Expr::Call>();
    if (!call) return child_exprs(expr);
    std::vector<const Expr*> out;
    if (!call->type_args.empty()) {
        std::optional<std::string> name = called_name(call->callee);
        if (!name) return out;
        add_request(requests, std::move(*name), call->type_args);
    }
    if (call->callee) out.push_back(call->callee.get());
    return out;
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

const std::string* instance_for(const Monomorphizer& monomorphizer, const Expr::Call& call) {
    if (call.type_args.empty()) return nullptr;
    std::optional<std::string> name = called_name(call.callee);
    if (!name) return nullptr;
    for (const auto& [key, instance] : monomorphizer.instance_names) {
        if (key.name == *name && key.type_args == call.type_args) return &instance;
    }
    return nullptr;
}

void redirect_in(const Monomorphizer& monomorphizer, Expr& body) {
    std::vector<Expr*> work{&body};
    while (!work.empty()) {
        Expr* expr = work.back();
        work.pop_back();
        if (auto* call = expr->get_if<Expr::Call>()) {
            if (const std::string* instance = instance_for(monomorphizer, *call)) {
                call->callee = front::make_box(Expr(Expr::Ident{*instance}));
                call->type_args.clear();
            }
        }
        push_all_children(work, *expr);
    }
}

// A type argument as it is written inside a generic type's text: the
// builtin scalars and String by their names, a user type by its plain name.
// Other arguments (tuples, references, generic types) give no text.
const std::string* argument_text(const Type& type) {
    static const std::string names[] = {"Int", "Float", "Bool", "String", "Char"};
    switch (type.kind()) {
        case TypeKind::Int:
            return &names[0];
        case TypeKind::Float:
            return &names[1];
        case TypeKind::Bool:
            return &names[2];
        case TypeKind::String:
            return &names[3];
        case TypeKind::Char:
            return &names[4];
        case TypeKind::Custom: {
            const std::string& name = type.as<Type::Custom>().name;
            return name.find_first_of("<>,") == std::string::npos ? &name : nullptr;
        }
        default:
            return nullptr;
    }
}

// The type parameters inside an Option or Result written as text
// ("Option<T>", "Result<Option<T>, E>", "Vec<Option<T>>") replaced by the instance's type
// arguments that `argument_text` spells, so an instance knows which type its
// payloads hold. Other arguments and other generic types are left as written.
Type with_payload_arguments(const Type& type, const std::vector<std::string>& generic_names,
                            const std::vector<Type>& type_args) {
    const auto* custom = type.get_if<Type::Custom>();
    if (!custom) return type;
    const std::string& text = custom->name;
    if (text.find("Option<") == std::string::npos && text.find("Result<") == std::string::npos)
        return type;
    auto spelled = [&](const std::string& word) -> const std::string* {
        auto it = std::find(generic_names.begin(), generic_names.end(), word);
        const auto index = static_cast<std::size_t>(it - generic_names.begin());
        if (it == generic_names.end() || index >= type_args.size()) return nullptr;
        return argument_text(type_args[index]);
    };
    // One entry per open '<': whether its arguments lie inside an Option or
    // a Result, so `Vec<T>` in "Vec<Option<T>>" keeps T but "Option<Vec<T>>"
    // does not.
    std::vector<bool> inside;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(byte) && text[i] != '_' && byte < 0x80) {
            if (text[i] == '>' && !inside.empty()) inside.pop_back();
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size()) {
            const auto b = static_cast<unsigned char>(text[end]);
            if (!std::isalnum(b) && text[end] != '_' && b < 0x80) break;
            ++end;
        }
        const std::string word = text.substr(i, end - i);
        const bool within = !inside.empty() && inside.back();
        if (end < text.size() && text[end] == '<') {
            inside.push_back(within || word == "Option" || word == "Result");
            out += word;
        } else {
            const std::string* replacement = within ? spelled(word) : nullptr;
            out += replacement ? *replacement : word;
        }
        i = end;
    }
    return Type::custom(std::move(out));
}

// A parameter, result or annotation type of an instance: the type parameters
// replaced where they stand alone or inside Ref, Array, Optional, Tuple and
// Func, and inside an Option or Result text (on its own or within another
// generic type's text) when they have a plain name.
Type instance_type(const Type& type, const std::vector<std::string>& generic_names,
                   const std::vector<Type>& type_args) {
    const Type whole = substitute_type_params(type, generic_names, type_args);
    return replace_in_type(whole, [&](const Type& part) -> std::optional<Type> {
        if (!part.is<Type::Custom>()) return std::nullopt;
        return with_payload_arguments(part, generic_names, type_args);
    });
}

// The Option and Result annotations of the `let` statements in an
// instance's body given the instance's type arguments.
void annotate_instance_lets(Expr& body, const std::vector<std::string>& generic_names,
                            const std::vector<Type>& type_args) {
    std::vector<Expr*> work{&body};
    auto annotate = [&](std::vector<Stmt>& stmts) {
        for (Stmt& stmt : stmts) {
            auto* let = stmt.get_if<Stmt::Let>();
            if (let && let->ty) {
                let->ty = replace_in_type(*let->ty, [&](const Type& part) -> std::optional<Type> {
                    if (!part.is<Type::Custom>()) return std::nullopt;
                    return with_payload_arguments(part, generic_names, type_args);
                });
            }
        }
    };
    while (!work.empty()) {
        Expr* expr = work.back();
        work.pop_back();
        front::for_each_child(*expr, [&](const front::MutableChild& child) {
            if (child.stmts) annotate(*child.stmts);
        });
        push_all_children(work, *expr);
    }
}

}  // namespace

void redirect_instance_calls(const Monomorphizer& monomorphizer, std::vector<front::Item>& items) {
    for (front::Item& item : items) {
        if (auto* function = item.get_if<front::Item::Function>())
            redirect_in(monomorphizer, function->body);
        if (auto* impl = item.get_if<front::Item::Impl>()) {
            for (front::Item& method : impl->methods) {
                auto* m = method.get_if<front::Item::Function>();
                if (m) redirect_in(monomorphizer, m->body);
            }
        }
    }
}

void collect_instantiations(const Expr& expr, std::vector<InstantiationRequest>& requests) {
    std::vector<const Expr*> work{&expr};
    while (!work.empty()) {
        const Expr* current = work.back();
        work.pop_back();
        std::vector<const Expr*> children = searched_children(*current, requests);
        work.insert(work.end(), children.rbegin(), children.rend());
    }
}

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
            {param.name, instance_type(param.ty, generic->generics, type_args)});
    }
    instance.return_type = instance_type(generic->return_type, generic->generics, type_args);
    instance.body = generic->body;
    annotate_instance_lets(instance.body, generic->generics, type_args);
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
    return replace_in_type(type, [&](const Type& part) -> std::optional<Type> {
        if (part.kind() == TypeKind::Generic) return parameter(part.as<Type::Generic>().name);
        if (part.kind() == TypeKind::Custom) return parameter(part.as<Type::Custom>().name);
        return std::nullopt;
    });
}

std::string type_arg_name(const Type& type) {
    switch (type.kind()) {
        case TypeKind::Custom:
            return identifier_text(type.as<Type::Custom>().name);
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
