// The per-module renaming pass (see module_names.h). Bodies are walked with
// a work list, never by recursion, so no input depth reaches the stack.
#include "sema/module_names.h"

#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "front/ast_children.h"
#include "sema/claimed_names.h"
#include "sema/type_shape.h"

namespace vyr::sema {
namespace {

using front::Expr;
using front::Item;
using front::Pattern;
using front::Stmt;
using front::Type;

using NameMap = std::unordered_map<std::string, std::string>;
using NameSet = std::unordered_set<std::string>;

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
// renamed one is also added to `renamed`, in item order. A type's
// program-wide name is also its C name: one that C or the prelude claims
// gets its prefix here (type_c_name), the main program's types included.
// The main program may name a function and a type alike (`fn main` and
// `struct main`): the type's C name is then renamed and the function's kept,
// and `kept` holds the name.
NameMap defined_names(const std::vector<Item>& items, const std::string& module,
                      std::vector<RenamedItem>& renamed, NameSet* kept = nullptr) {
    NameMap names;
    auto define = [&](const std::string& name, bool type) {
        std::string program_name = module.empty() ? name : module_item_name(module, name);
        if (type) program_name = type_c_name(program_name);
        const auto [at, added] = names.emplace(name, program_name);
        if (added && program_name != name) renamed.push_back({program_name, name, module});
        if (!added && !type && kept && at->second != name) kept->insert(name);
    };
    for (const Item& item : items) {
        if (const auto* s = item.get_if<Item::Struct>()) define(s->name, true);
        if (const auto* e = item.get_if<Item::Enum>()) define(e->name, true);
        if (const auto* a = item.get_if<Item::TypeAlias>()) define(a->name, true);
    }
    for (const Item& item : items) {
        if (const auto* f = item.get_if<Item::Function>()) define(f->name, false);
        if (const auto* c = item.get_if<Item::Const>()) define(c->name, false);
    }
    return names;
}

// The program-wide names as one file sees them, and the modules it may name.
class FileScope {
  public:
    FileScope(const NameMap& own, const std::vector<NameMap>& modules,
              const std::vector<ModuleNames>& units, NameSet kept = {})
        : kept_(std::move(kept)), modules_(modules) {
        plain_ = own;
        for (const NameMap& module : modules) {
            for (const auto& entry : module) plain_.insert(entry);
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            for (const std::string& alias : units[i].aliases) {
                module_index_.emplace(alias, i);
                module_index_.emplace(split(alias, ".").back(), i);
                roots_.insert(split(alias, ".").front());
            }
        }
    }

    // A function or constant of the file's own that keeps its name though
    // a type of that name is renamed.
    bool kept(const std::string& name) const { return kept_.contains(name); }
    const std::string* plain(const std::string& name) const {
        auto found = plain_.find(name);
        return found == plain_.end() ? nullptr : &found->second;
    }
    std::optional<std::size_t> module(const std::string& name) const {
        auto found = module_index_.find(name);
        if (found == module_index_.end()) return std::nullopt;
        return found->second;
    }
    // Whether a local of this name hides something: an item, or a module
    // (or the first part of a dotted module's name).
    bool can_hide(const std::string& name) const {
        return plain_.contains(name) || module_index_.contains(name) || roots_.contains(name);
    }
    const std::string* in_module(std::size_t module, const std::string& name) const {
        auto found = modules_[module].find(name);
        return found == modules_[module].end() ? nullptr : &found->second;
    }

  private:
    NameSet kept_;
    NameMap plain_;
    std::unordered_map<std::string, std::size_t> module_index_;
    std::unordered_set<std::string> roots_;
    const std::vector<NameMap>& modules_;
};

// A name a local binds, linked to the bindings around it: a chain from the
// innermost binding outwards. Only names that hide an item or a module are
// kept, so a chain stays short however many locals a function has.
struct Binding {
    std::string name;
    const Binding* outer;
};

// Rewrites the names of one file's items and bodies. A local hides an item
// of its name where it is in scope: after its `let` in the rest of its
// statement list, a parameter in its function or closure, a loop variable
// in the loop's body, a pattern's names in the guard and body of its arm or
// the branch of its `if let` or `while let`.
class Renamer {
  public:
    explicit Renamer(const FileScope& scope) : scope_(scope) {}

    void item(Item& item);

  private:
    // An expression or a pattern still to be walked, with the bindings in
    // scope there.
    struct Pending {
        Expr* expr;
        Pattern* pattern;
        const Binding* scope;
    };

    void function(Item::Function& function);
    void type(Type& type);
    void body(Expr& body, const Binding* scope);
    void children(Expr& e, const Binding* scope, std::vector<Pending>& work);
    void statements(std::vector<Stmt>& list, const Binding* scope, std::vector<Pending>& work);
    void expr(Expr& expr);
    void pattern(Pattern& pattern);
    const Binding* bind(const Binding* outer, const std::string& name);
    const Binding* bind_pattern(const Binding* outer, const Pattern& pattern);
    bool is_local(const std::string& name) const {
        for (const Binding* b = in_scope_; b != nullptr; b = b->outer)
            if (b->name == name) return true;
        return false;
    }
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
    std::deque<Binding> bindings_;       // of the item being renamed
    const Binding* in_scope_ = nullptr;  // where the node being renamed stands
};

void Renamer::item(Item& item) {
    auto rename = [&](std::string& name) {
        if (const std::string* renamed = scope_.plain(name)) name = *renamed;
    };
    auto rename_value = [&](std::string& name) {
        if (!scope_.kept(name)) rename(name);
    };
    bindings_.clear();
    in_scope_ = nullptr;
    switch (item.kind()) {
        case front::ItemKind::Function: {
            auto& f = item.as<Item::Function>();
            rename_value(f.name);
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
            rename_value(constant.name);
            type(constant.ty);
            body(constant.value, nullptr);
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
    const Binding* params = nullptr;
    for (const front::Param& param : function.params) params = bind(params, param.name);
    in_scope_ = params;
    for (front::Param& param : function.params) type(param.ty);
    type(function.return_type);
    body(function.body, params);
}

const Binding* Renamer::bind(const Binding* outer, const std::string& name) {
    if (!scope_.can_hide(name)) return outer;
    bindings_.push_back(Binding{name, outer});
    return &bindings_.back();
}

// The names a pattern binds; a dotted name is a path to a variant.
const Binding* Renamer::bind_pattern(const Binding* outer, const Pattern& pattern) {
    for_each_bound_name(pattern, [&](const std::string& name) {
        if (name.find('.') == std::string::npos) outer = bind(outer, name);
    });
    return outer;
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

void Renamer::body(Expr& body, const Binding* scope) {
    std::vector<Pending> work{{&body, nullptr, scope}};
    while (!work.empty()) {
        const Pending next = work.back();
        work.pop_back();
        in_scope_ = next.scope;
        if (Pattern* p = next.pattern) {
            pattern(*p);
            if (auto* tuple = p->get_if<Pattern::Tuple>()) {
                for (Pattern& e : tuple->elements) work.push_back({nullptr, &e, next.scope});
            } else if (auto* s = p->get_if<Pattern::Struct>()) {
                for (auto& field : s->fields) work.push_back({nullptr, &field.second, next.scope});
            } else if (auto* ts = p->get_if<Pattern::TupleStruct>()) {
                for (Pattern& e : ts->subpatterns) work.push_back({nullptr, &e, next.scope});
            } else if (auto* alternatives = p->get_if<Pattern::Or>()) {
                for (Pattern& e : alternatives->alternatives)
                    work.push_back({nullptr, &e, next.scope});
            } else if (auto* range = p->get_if<Pattern::Range>()) {
                if (range->start) work.push_back({nullptr, &*range->start, next.scope});
                if (range->end) work.push_back({nullptr, &*range->end, next.scope});
            }
            continue;
        }
        expr(*next.expr);
        children(*next.expr, next.scope, work);
    }
}

// Queues the children of `e` with the bindings in scope in each: a loop's
// variables in its body, a closure's parameters in its body, a pattern's
// names in what it guards (up to and including the body that follows it).
void Renamer::children(Expr& e, const Binding* scope, std::vector<Pending>& work) {
    const Binding* inner = scope;  // after a pattern: its names too
    const Binding* own = scope;    // a loop's variables or a closure's parameters
    if (const auto* loop = e.get_if<Expr::For>()) {
        for (const std::string& var : loop->vars) own = bind(own, var);
    } else if (const auto* lambda = e.get_if<Expr::Lambda>()) {
        for (const front::Param& param : lambda->params) own = bind(own, param.name);
    }
    front::for_each_child(e, [&](const front::MutableChild& child) {
        const Binding* at = scope;
        switch (child.slot) {
            case front::Slot::Pattern:
                inner = bind_pattern(scope, *child.pattern);
                break;
            case front::Slot::Guard:
                at = inner;
                break;
            case front::Slot::ArmBody:
            case front::Slot::Branch:
            case front::Slot::LoopBody:
                at = e.is<Expr::For>() ? own : inner;
                inner = scope;
                break;
            case front::Slot::Body:
                at = own;
                break;
            default:
                break;
        }
        if (child.pattern) work.push_back({nullptr, child.pattern, scope});
        if (child.expr) work.push_back({child.expr, nullptr, at});
        if (child.stmts) statements(*child.stmts, at, work);
    });
}

// A statement list: each `let` binds its names for the statements after it
// (its own value still sees the item: `let area = area(2)`).
void Renamer::statements(std::vector<Stmt>& list, const Binding* scope,
                         std::vector<Pending>& work) {
    for (Stmt& stmt : list) {
        in_scope_ = scope;
        if (auto* let = stmt.get_if<Stmt::Let>(); let && let->ty) type(*let->ty);
        if (auto* block = stmt.get_if<Stmt::ExternBlock>()) {
            for (front::ExternFn& f : block->functions) {
                for (Type& param : f.param_types) type(param);
                type(f.return_type);
            }
        }
        front::for_each_child(stmt, [&](const front::MutableChild& child) {
            if (child.expr) work.push_back({child.expr, nullptr, scope});
            if (child.pattern) work.push_back({nullptr, child.pattern, scope});
            if (child.stmts) statements(*child.stmts, scope, work);
        });
        if (const auto* let = stmt.get_if<Stmt::Let>()) scope = bind(scope, let->name);
        if (const auto* let = stmt.get_if<Stmt::LetTuple>()) {
            for (const std::string& name : let->names) scope = bind(scope, name);
        }
    }
}

// One node, before its children are walked: a module path becomes the
// module's own spelling of the item, a plain name its program-wide name.
void Renamer::expr(Expr& e) {
    // The receiver of `main.new()` or `EOF.Done` names the type where a
    // function keeps the name.
    auto type_receiver = [&](Expr& receiver) {
        auto* ident = receiver.get_if<Expr::Ident>();
        if (!ident || !scope_.kept(ident->name) || is_local(ident->name)) return;
        if (const std::string* renamed = scope_.plain(ident->name)) ident->name = *renamed;
    };
    if (auto* ident = e.get_if<Expr::Ident>()) {
        if (scope_.kept(ident->name)) return;
        if (const std::string* renamed = plain_name(ident->name)) ident->name = *renamed;
    } else if (auto* field = e.get_if<Expr::Field>()) {
        type_receiver(*field->object);
        if (std::optional<std::size_t> module = module_of(*field->object)) {
            if (const std::string* renamed = scope_.in_module(*module, field->field)) {
                e = Expr(Expr::Ident{*renamed});
            }
        }
    } else if (auto* call = e.get_if<Expr::MethodCall>()) {
        type_receiver(*call->receiver);
        for (Type& arg : call->type_args) type(arg);
        std::optional<std::size_t> module = module_of(*call->receiver);
        const std::string* renamed = module ? scope_.in_module(*module, call->method) : nullptr;
        if (renamed) {
            Expr::Call plain{front::make_box(Expr(Expr::Ident{*renamed})),
                             std::move(call->type_args), std::move(call->args)};
            e = Expr(std::move(plain));
        }
    } else if (auto* path = e.get_if<Expr::Path>()) {
        if (path->segments.size() == 1 && scope_.kept(path->segments[0])) return;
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
    std::vector<NameMap> defined;
    for (const ModuleNames& module : modules) {
        defined.push_back(defined_names(*module.items, module.name, renamed));
    }
    NameSet kept;
    NameMap own = defined_names(main_items, "", renamed, &kept);
    if (renamed.empty()) return renamed;
    {
        const FileScope scope(own, defined, modules, std::move(kept));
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
        if (found == by_name.end()) {
            text += word;
        } else if (found->second->module.empty()) {
            text += found->second->source_name;
        } else {
            text += found->second->module + "." + found->second->source_name;
        }
        i = end;
    }
    return text;
}

}  // namespace vyr::sema
