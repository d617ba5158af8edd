// Creation, registration, collection and merging of declarations.
#include "sema/declaration_table.h"

namespace vyr::sema {

using front::Item;
using front::Type;

namespace {

// An entry with neither generics nor fields makes a name known as a struct and says nothing of its
// layout. Imports, type aliases and the names of loaded modules are entered this way.
StructDeclaration opaque() {
    return {};
}

StructDeclaration struct_declaration(const Item::Struct& s) {
    StructDeclaration decl{s.generics, {}};
    for (const front::Param& field : s.fields) decl.fields.emplace_back(field.name, field.ty);
    return decl;
}

// The variants and their field names are copied as two parallel lists, so a reader that pairs them
// by index relies on the item holding both in the same order.
EnumDeclaration enum_declaration(const Item::Enum& e) {
    return {e.generics, e.variants, e.variant_fields};
}

// The generics stay empty and is_async keeps its default of false, so an extern function is
// entered as a plain, non-generic one.
FunctionSignature extern_signature(const front::ExternFn& fn) {
    return {fn.name, {}, fn.param_types, fn.return_type};
}

}  // namespace

FunctionSignature signature_of(const Item::Function& function) {
    // param_types starts empty and is filled below with the types alone; parameter names are
    // dropped. The name is the unqualified one, so a caller that files a method under its type has
    // to replace it.
    FunctionSignature sig{
        function.name, function.generics, {}, function.return_type, function.is_async};
    for (const front::Param& p : function.params) sig.param_types.push_back(p.ty);
    return sig;
}

DeclarationTable::DeclarationTable() {
    // The built-ins go in first. A program declaration of the same name then replaces them, while
    // a merged module's declaration does not, since merging enters a name only when it is absent.
    functions.insert_or_assign("println", {"println", {}, {Type::String{}}, Type::Void{}});
    structs.insert_or_assign("Option", {{"T"}, {}});
    structs.insert_or_assign("Result", {{"T", "E"}, {}});
    // A payload is a custom type named like the generic parameter, the form Binder::parameter
    // looks for when it infers type arguments. variant_fields stays empty for these two enums, so
    // a reader must not expect an entry there for each variant.
    enums.insert_or_assign("Option", {{"T"}, {{"Some", {Type::custom("T")}}, {"None", {}}}});
    enums.insert_or_assign(
        "Result", {{"T", "E"}, {{"Ok", {Type::custom("T")}}, {"Err", {Type::custom("E")}}}});
}

void register_program_declarations(DeclarationTable& table, const std::vector<Item>& items) {
    // Most items of a large program are functions.
    table.functions.reserve(table.functions.size() + items.size());
    for (const Item& item : items) {
        if (auto* fn = item.get_if<Item::Function>()) {
            table.functions.insert_or_assign(fn->name, signature_of(*fn));
        } else if (auto* s = item.get_if<Item::Struct>()) {
            table.structs.insert_or_assign(s->name, struct_declaration(*s));
        } else if (auto* e = item.get_if<Item::Enum>()) {
            table.enums.insert_or_assign(e->name, enum_declaration(*e));
        } else if (auto* t = item.get_if<Item::Trait>()) {
            table.traits.insert_or_assign(t->name, t->methods);
        } else if (auto* impl = item.get_if<Item::Impl>()) {
            // Impl blocks of one type accumulate here, while a method that repeats a
            // "Type::method" key below replaces the earlier signature.
            table.impls[impl->type_name].push_back(*impl);
            for (const Item& method : impl->methods) {
                auto* m = method.get_if<Item::Function>();
                if (!m) continue;
                // A method without generics of its own still becomes generic when its impl is:
                // impl generics {T} and method generics {} give {T}, and with method generics {U}
                // they give {T, U}.
                FunctionSignature sig = signature_of(*m);
                // A generic impl's parameters come first, then the method's own.
                sig.generics.insert(sig.generics.begin(), impl->generics.begin(),
                                    impl->generics.end());
                std::string key = impl->type_name + "::" + m->name;
                // The signature carries the same qualified name as its key. This copy has to come
                // before the key is moved into the map on the next line.
                sig.name = key;
                table.functions.insert_or_assign(std::move(key), std::move(sig));
            }
        } else if (auto* module = item.get_if<Item::Module>()) {
            table.module_name = module->name;
        } else if (auto* import = item.get_if<Item::Import>()) {
            // Only the last segment of the path becomes a known name: a path of a, b, c enters c.
            // An empty path has no last segment, and back() on it would be undefined.
            if (!import->path.empty())
                table.structs.insert_or_assign(import->path.back(), opaque());
        } else if (auto* ext = item.get_if<Item::Extern>()) {
            for (const front::ExternFn& fn : ext->functions)
                table.functions.insert_or_assign(fn.name, extern_signature(fn));
        } else if (auto* alias = item.get_if<Item::TypeAlias>()) {
            table.structs.insert_or_assign(alias->name, opaque());
        }
    }
}

std::vector<ModuleDeclaration> collect_module_declarations(const std::vector<Item>& items) {
    using Kind = ModuleDeclaration::Kind;
    // Sets the name and the kind and leaves the payload members at their defaults. Each branch
    // below then fills the one that belongs to its kind, which is the only one
    // merge_module_declarations reads.
    auto declaration = [](const std::string& name, Kind kind) {
        ModuleDeclaration d;
        d.name = name;
        d.kind = kind;
        return d;
    };
    std::vector<ModuleDeclaration> out;
    for (const Item& item : items) {
        if (auto* fn = item.get_if<Item::Function>()) {
            ModuleDeclaration d = declaration(fn->name, Kind::Function);
            d.function = signature_of(*fn);
            out.push_back(std::move(d));
        } else if (auto* s = item.get_if<Item::Struct>()) {
            ModuleDeclaration d = declaration(s->name, Kind::Struct);
            d.struct_decl = struct_declaration(*s);
            out.push_back(std::move(d));
        } else if (auto* e = item.get_if<Item::Enum>()) {
            ModuleDeclaration d = declaration(e->name, Kind::Enum);
            d.enum_decl = enum_declaration(*e);
            out.push_back(std::move(d));
        } else if (auto* t = item.get_if<Item::Trait>()) {
            ModuleDeclaration d = declaration(t->name, Kind::Trait);
            d.trait = t->methods;
            out.push_back(std::move(d));
        } else if (auto* ext = item.get_if<Item::Extern>()) {
            // An extern block yields one declaration for each of its functions, with the same kind
            // as an ordinary function, so merging treats both alike.
            for (const front::ExternFn& fn : ext->functions) {
                ModuleDeclaration d = declaration(fn.name, Kind::Function);
                d.function = extern_signature(fn);
                out.push_back(std::move(d));
            }
        }
    }
    return out;
}

namespace {

// Enters a copy under the qualified and the plain name, each only when absent.
template <class V>
void enter_both(support::OrderedMap<V>& map, const std::string& qualified, const std::string& plain,
                const V& value) {
    // The two entries are independent: when the main program already holds the plain name, the
    // module's version is still reachable under the qualified one.
    map.insert_if_absent(qualified, value);
    map.insert_if_absent(plain, value);
}

}  // namespace

void merge_module_declarations(DeclarationTable& table, const std::string& module_name,
                               const std::vector<ModuleDeclaration>& declarations) {
    using Kind = ModuleDeclaration::Kind;
    table.structs.insert_if_absent(module_name, opaque());
    for (const ModuleDeclaration& d : declarations) {
        // Module "math" with a function "sqrt" gives "math.sqrt". The dot keeps these keys apart
        // from the "Type::method" keys of impl methods.
        std::string qualified = module_name + "." + d.name;
        switch (d.kind) {
            case Kind::Function:
                // The signature's own name stays unqualified under both keys, unlike that of an
                // impl method, whose name equals its key.
                enter_both(table.functions, qualified, d.name, d.function);
                break;
            case Kind::Struct:
                enter_both(table.structs, qualified, d.name, d.struct_decl);
                break;
            case Kind::Enum:
                enter_both(table.enums, qualified, d.name, d.enum_decl);
                break;
            case Kind::Trait:
                enter_both(table.traits, qualified, d.name, d.trait);
                break;
        }
    }
}

}  // namespace vyr::sema
