// The per-module renaming pass (see module_names.h). Bodies are walked with
// a work list, never by recursion, so no input depth reaches the stack.
#include "sema/module_names.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "front/ast_children.h"
#include "sema/type_shape.h"

namespace vyr::sema {
namespace {

using front::Expr;
using front::Item;
using front::Pattern;
using front::Stmt;
using front::Type;

using NameMap = std::unordered_map<std::string, std::string>;

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from,
                   const std::string& separator) {
    std::string text;
    for (std::size_t i = from; i < parts.size(); ++i) {
        text += (i > from ? separator : "") + parts[i];
    }
    return text;
}

// The names an item list defines, each with its program-wide name; each
// renamed one is also added to `renamed`, in item order.
NameMap defined_names(const std::vector<Item>& items, const std::string& module,
                      std::vector<RenamedItem>* renamed) {
    NameMap names;
    auto define = [&](const std::string& name) {
        const std::string program_name = module.empty() ? name : module_item_name(module, name);
        if (names.emplace(name, program_name).second && renamed) {
            renamed->push_back({program_name, name, module});
        }
    };
    for (const Item& item : items) {
        if (const auto* f = item.get_if<Item::Function>()) define(f->name);
        if (const auto* s = item.get_if<Item::Struct>()) define(s->name);
        if (const auto* e = item.get_if<Item::Enum>()) define(e->name);
        if (const auto* a = item.get_if<Item::TypeAlias>()) define(a->name);
        if (const auto* c = item.get_if<Item::Const>()) define(c->name);
    }
    return names;
}

// The program-wide names as one file sees them, and the modules it may name.
class FileScope {
  public:
    FileScope(const NameMap& own, const std::vector<NameMap>& modules,
              const std::vector<ModuleNames>& units)
        : modules_(modules) {
        plain_ = own;
        for (const NameMap& module : modules) {
            for (const auto& entry : module) plain_.insert(entry);
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            for (const std::string& alias : units[i].aliases) {
                module_index_.emplace(alias, i);
                module_index_.emplace(split(alias, ".").back(), i);
            }
        }
    }

    const std::string* plain(const std::string& name) const {
        auto found = plain_.find(name);
        return found == plain_.end() ? nullptr : &found->second;
    }
    std::optional<std::size_t> module(const std::string& name) const {
        auto found = module_index_.find(name);
        if (found == module_index_.end()) return std::nullopt;
        return found->second;
    }
    const std::string* in_module(std::size_t module, const std::string& name) const {
        auto found = modules_[module].find(name);
        return found == modules_[module].end() ? nullptr : &found->second;
    }

  private:
    NameMap plain_;
    std::unordered_map<std::string, std::size_t> module_index_;
    const std::vector<NameMap>& modules_;
};

// Rewrites the names of one file's items and bodies.
class Renamer {
  public:
    explicit Renamer(const FileScope& scope) : scope_(scope) {}

    void item(Item& item);

  private:
    void function(Item::Function& function);
    void type(Type& type);
    void body(Expr& body);
    void expr(Expr& expr);
    void pattern(Pattern& pattern);
    void bind_locals(const Item::Function& function);
    bool is_local(const std::string& name) const { return locals_.count(name) > 0; }
    // A dotted text whose first part names a module or a type: the text
    // with the module dropped and the type renamed.
    std::string qualified(const std::string& text, const std::string& separator) const;
    // The module an expression spells (`geo`, `geo.point`), unless a local
    // of that name hides it.
    std::optional<std::size_t> module_of(const Expr& expr) const;
    const std::string* plain_name(const std::string& name) const {
        return is_local(name) ? nullptr : scope_.plain(name);
    }

    const FileScope& scope_;
    std::unordered_set<std::string> locals_;
};

void Renamer::item(Item& item) {
    auto rename = [&](std::string& name) {
        if (const std::string* renamed = scope_.plain(name)) name = *renamed;
    };
    locals_.clear();
    switch (item.kind()) {
        case front::ItemKind::Function: {
            auto& f = item.as<Item::Function>();
            rename(f.name);
            function(f);
            break;
        }
        case front::ItemKind::Struct: {
            auto& s = item.as<Item::Struct>();
            rename(s.name);
            for (front::Param& field : s.fields) type(field.ty);
            break;
        }
        case front::ItemKind::Enum: {
            auto& e = item.as<Item::Enum>();
            rename(e.name);
            for (auto& variant : e.variants) {
                for (Type& payload : variant.second) type(payload);
            }
            break;
        }
        case front::ItemKind::Impl: {
            auto& impl = item.as<Item::Impl>();
            impl.type_name = qualified(impl.type_name, ".");
            for (Item& method : impl.methods) {
                if (auto* m = method.get_if<Item::Function>()) function(*m);
            }
            break;
        }
        case front::ItemKind::TypeAlias: {
            auto& alias = item.as<Item::TypeAlias>();
            rename(alias.name);
            type(alias.ty);
            break;
        }
        case front::ItemKind::Const: {
            auto& constant = item.as<Item::Const>();
            rename(constant.name);
            type(constant.ty);
            body(constant.value);
            break;
        }
        case front::ItemKind::Extern:
            for (front::ExternFn& f : item.as<Item::Extern>().functions) {
                for (Type& param : f.param_types) type(param);
                type(f.return_type);
            }
            break;
        case front::ItemKind::Trait:
            for (front::TraitMethod& m : item.as<Item::Trait>().methods) {
                for (Type& param : m.param_types) type(param);
                type(m.return_type);
            }
            break;
        default:
            break;
    }
}

void Renamer::function(Item::Function& function) {
    locals_.clear();
    bind_locals(function);
    for (front::Param& param : function.params) type(param.ty);
    type(function.return_type);
    body(function.body);
}

// Every name the function binds anywhere hides an item of that name in the
// whole function: a name is renamed only where no binding could hide it.
void Renamer::bind_locals(const Item::Function& function) {
    for (const front::Param& param : function.params) locals_.insert(param.name);
    std::vector<const Expr*> work{&function.body};
    std::vector<const Pattern*> patterns;
    auto push = [&](const front::Child& child) {
        if (child.expr) work.push_back(child.expr);
        if (child.pattern) patterns.push_back(child.pattern);
    };
    while (!work.empty() || !patterns.empty()) {
        if (!patterns.empty()) {
            const Pattern* p = patterns.back();
            patterns.pop_back();
            if (const auto* ident = p->get_if<Pattern::Ident>()) {
                if (ident->name.find('.') == std::string::npos) locals_.insert(ident->name);
            } else if (const auto* tuple = p->get_if<Pattern::Tuple>()) {
                for (const Pattern& e : tuple->elements) patterns.push_back(&e);
            } else if (const auto* s = p->get_if<Pattern::Struct>()) {
                for (const auto& field : s->fields) patterns.push_back(&field.second);
            } else if (const auto* ts = p->get_if<Pattern::TupleStruct>()) {
                for (const Pattern& e : ts->subpatterns) patterns.push_back(&e);
            } else if (const auto* alternatives = p->get_if<Pattern::Or>()) {
                for (const Pattern& e : alternatives->alternatives) patterns.push_back(&e);
            }
            continue;
        }
        const Expr* e = work.back();
        work.pop_back();
        if (const auto* loop = e->get_if<Expr::For>()) {
            for (const std::string& var : loop->vars) locals_.insert(var);
        } else if (const auto* lambda = e->get_if<Expr::Lambda>()) {
            for (const front::Param& param : lambda->params) locals_.insert(param.name);
        }
        front::for_each_child(*e, [&](const front::Child& child) {
            push(child);
            if (!child.stmts) return;
            for (const Stmt& stmt : *child.stmts) {
                if (const auto* let = stmt.get_if<Stmt::Let>()) locals_.insert(let->name);
                if (const auto* let = stmt.get_if<Stmt::LetTuple>()) {
                    for (const std::string& name : let->names) locals_.insert(name);
                }
                front::for_each_child(stmt, push);
            }
        });
    }
}

void Renamer::type(Type& type) {
    std::vector<Type*> work{&type};
    while (!work.empty()) {
        Type* t = work.back();
        work.pop_back();
        switch (t->kind()) {
            case front::TypeKind::Custom: {
                auto& custom = t->as<Type::Custom>();
                if (custom.args.empty()) {
                    if (custom.name.find('<') == std::string::npos) {
                        custom.name = qualified(custom.name, ".");
                    }
                    break;
                }
                // The text folds the arguments in: it is written again
                // from the renamed base and arguments.
                const std::string base = qualified(std::string(generic_base(*t)), ".");
                std::vector<Type> args = custom.args.take();
                for (Type& arg : args) this->type(arg);
                *t = generic_type(base, std::move(args));
                break;
            }
            case front::TypeKind::Ref:
                work.push_back(&*t->as<Type::Ref>().inner);
                break;
            case front::TypeKind::Ptr:
                work.push_back(&*t->as<Type::Ptr>().inner);
                break;
            case front::TypeKind::Array:
                work.push_back(&*t->as<Type::Array>().element);
                break;
            case front::TypeKind::Optional:
                work.push_back(&*t->as<Type::Optional>().inner);
                break;
            case front::TypeKind::Tuple:
                for (Type& e : t->as<Type::Tuple>().elements) work.push_back(&e);
                break;
            case front::TypeKind::Func:
                for (Type& p : t->as<Type::Func>().params) work.push_back(&p);
                work.push_back(&*t->as<Type::Func>().ret);
                break;
            default:
                break;
        }
    }
}

std::string Renamer::qualified(const std::string& text, const std::string& separator) const {
    std::vector<std::string> parts = split(text, separator);
    // The longest run of leading parts that names a module, then an item of it.
    for (std::size_t n = parts.size() - 1; n >= 1 && !is_local(parts[0]); --n) {
        std::vector<std::string> head(parts.begin(), parts.begin() + static_cast<long>(n));
        const std::optional<std::size_t> module = scope_.module(joined(head, 0, "."));
        const std::string* renamed = module ? scope_.in_module(*module, parts[n]) : nullptr;
        if (!renamed) continue;
        parts[n] = *renamed;
        return joined(parts, n, separator);
    }
    if (const std::string* renamed = plain_name(parts[0])) parts[0] = *renamed;
    return joined(parts, 0, separator);
}

std::optional<std::size_t> Renamer::module_of(const Expr& expr) const {
    std::string text;
    const Expr* at = &expr;
    while (const auto* field = at->get_if<Expr::Field>()) {
        text = "." + field->field + text;
        at = &*field->object;
    }
    const auto* root = at->get_if<Expr::Ident>();
    if (!root || is_local(root->name)) return std::nullopt;
    return scope_.module(root->name + text);
}

void Renamer::body(Expr& body) {
    std::vector<Expr*> work{&body};
    std::vector<Pattern*> patterns;
    auto push = [&](const front::MutableChild& child) {
        if (child.expr) work.push_back(child.expr);
        if (child.pattern) patterns.push_back(child.pattern);
    };
    while (!work.empty() || !patterns.empty()) {
        if (!patterns.empty()) {
            Pattern* p = patterns.back();
            patterns.pop_back();
            pattern(*p);
            if (auto* tuple = p->get_if<Pattern::Tuple>()) {
                for (Pattern& e : tuple->elements) patterns.push_back(&e);
            } else if (auto* s = p->get_if<Pattern::Struct>()) {
                for (auto& field : s->fields) patterns.push_back(&field.second);
            } else if (auto* ts = p->get_if<Pattern::TupleStruct>()) {
                for (Pattern& e : ts->subpatterns) patterns.push_back(&e);
            } else if (auto* alternatives = p->get_if<Pattern::Or>()) {
                for (Pattern& e : alternatives->alternatives) patterns.push_back(&e);
            } else if (auto* range = p->get_if<Pattern::Range>()) {
                if (range->start) patterns.push_back(&*range->start);
                if (range->end) patterns.push_back(&*range->end);
            }
            continue;
        }
        Expr* e = work.back();
        work.pop_back();
        expr(*e);
        front::for_each_child(*e, [&](const front::MutableChild& child) {
            push(child);
            if (!child.stmts) return;
            for (Stmt& stmt : *child.stmts) {
                if (auto* let = stmt.get_if<Stmt::Let>(); let && let->ty) type(*let->ty);
                if (auto* block = stmt.get_if<Stmt::ExternBlock>()) {
                    for (front::ExternFn& f : block->functions) {
                        for (Type& param : f.param_types) type(param);
                        type(f.return_type);
                    }
                }
                front::for_each_child(stmt, push);
            }
        });
    }
}

// One node, before its children are walked: a module path becomes the
// module's own spelling of the item, a plain name its program-wide name.
void Renamer::expr(Expr& e) {
    if (auto* ident = e.get_if<Expr::Ident>()) {
        if (const std::string* renamed = plain_name(ident->name)) ident->name = *renamed;
    } else if (auto* field = e.get_if<Expr::Field>()) {
        if (std::optional<std::size_t> module = module_of(*field->object)) {
            if (const std::string* renamed = scope_.in_module(*module, field->field)) {
                e = Expr(Expr::Ident{*renamed});
            }
        }
    } else if (auto* call = e.get_if<Expr::MethodCall>()) {
        std::optional<std::size_t> module = module_of(*call->receiver);
        const std::string* renamed = module ? scope_.in_module(*module, call->method) : nullptr;
        if (renamed) {
            Expr::Call plain{front::make_box(Expr(Expr::Ident{*renamed})),
                             std::move(call->type_args), std::move(call->args)};
            e = Expr(std::move(plain));
        }
    } else if (auto* path = e.get_if<Expr::Path>()) {
        std::vector<std::string> parts =
            split(qualified(joined(path->segments, 0, "\n"), "\n"), "\n");
        if (parts.size() == 1) {
            e = Expr(Expr::Ident{parts[0]});
        } else {
            path->segments = std::move(parts);
        }
    } else if (auto* literal = e.get_if<Expr::StructLit>()) {
        literal->name = qualified(literal->name, "::");
    } else if (auto* cast = e.get_if<Expr::Cast>()) {
        type(cast->target_type);
    } else if (auto* call = e.get_if<Expr::Call>()) {
        for (Type& arg : call->type_args) type(arg);
    } else if (auto* lambda = e.get_if<Expr::Lambda>()) {
        for (front::Param& param : lambda->params) type(param.ty);
    }
}

void Renamer::pattern(Pattern& p) {
    if (auto* ident = p.get_if<Pattern::Ident>()) {
        if (ident->name.find('.') != std::string::npos) ident->name = qualified(ident->name, ".");
    } else if (auto* s = p.get_if<Pattern::Struct>()) {
        s->name = qualified(s->name, ".");
    } else if (auto* ts = p.get_if<Pattern::TupleStruct>()) {
        if (!ts->enum_name.empty()) ts->enum_name = qualified(ts->enum_name, "::");
    }
}

}  // namespace

std::string module_item_name(const std::string& module, const std::string& item) {
    std::string name = item + "__";
    for (char c : module) {
        if (c == '.') {
            name += "__";
        } else {
            name += c;
        }
    }
    return name;
}

std::vector<RenamedItem> qualify_module_names(std::vector<Item>& main_items,
                                              std::vector<ModuleNames>& modules) {
    std::vector<RenamedItem> renamed;
    if (modules.empty()) return renamed;
    std::vector<NameMap> defined;
    for (const ModuleNames& module : modules) {
        defined.push_back(defined_names(*module.items, module.name, &renamed));
    }
    {
        const FileScope scope(defined_names(main_items, "", nullptr), defined, modules);
        Renamer renamer(scope);
        for (Item& item : main_items) renamer.item(item);
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const FileScope scope(defined[i], defined, modules);
        Renamer renamer(scope);
        for (Item& item : *modules[i].items) renamer.item(item);
    }
    return renamed;
}

std::string with_source_names(const std::string& message, const std::vector<RenamedItem>& renamed) {
    if (renamed.empty()) return message;
    std::unordered_map<std::string, const RenamedItem*> by_name;
    for (const RenamedItem& item : renamed) by_name.emplace(item.program_name, &item);
    auto is_word = [](char c) {
        return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    };
    std::string text;
    std::size_t i = 0;
    while (i < message.size()) {
        if (!is_word(message[i])) {
            text += message[i++];
            continue;
        }
        std::size_t end = i;
        while (end < message.size() && is_word(message[end])) ++end;
        const std::string word = message.substr(i, end - i);
        auto found = by_name.find(word);
        text += found == by_name.end() ? word
                                       : found->second->module + "." + found->second->source_name;
        i = end;
    }
    return text;
}

}  // namespace vyr::sema
