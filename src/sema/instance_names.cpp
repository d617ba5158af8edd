// The C names of instances and the names a program already declares.
#include "sema/instance_names.h"

#include <algorithm>
#include <cctype>

#include "sema/monomorphiser.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Type;
using front::TypeKind;

namespace {

// Type text as a C identifier part: letters, digits, '_' and bytes of
// non-ASCII letters are kept; '&' and '*' become words; every other run of
// characters ("<", ", ", ">") becomes one '_', none at either end.
std::string identifier_text(const std::string& text) {
    std::string out;
    // A separator is only noted here and written just before the next kept part, so a trailing one
    // is dropped. "Pair<Foo, &Bar>" gives "Pair", "_Foo", "_Ref", "_Bar", and the final ">" leaves
    // nothing behind.
    bool separator = false;
    auto append = [&](const std::string& part) {
        if (separator && !out.empty()) out += '_';
        separator = false;
        out += part;
    };
    for (const char c : text) {
        // std::isalnum is undefined for negative values other than EOF, and a plain char may be
        // negative for non-ASCII bytes, hence the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '_' || byte >= 0x80) {
            append(std::string(1, c));
        } else if (c == '&' || c == '*') {
            append(c == '&' ? "Ref" : "Ptr");
            // Sets the word apart from what follows: "&Foo" becomes "Ref_Foo", not "RefFoo".
            separator = true;
        } else {
            separator = true;
        }
    }
    // Text without a single kept character still yields a part, so a name never ends in a bare
    // "_".
    return out.empty() ? "T" : out;
}

// Each part brings its own leading "_", so an empty list adds nothing. Calls type_arg_name, which
// calls back here for nested arguments.
std::string joined_names(const std::vector<Type>& types) {
    std::string out;
    for (const Type& type : types) out += "_" + type_arg_name(type);
    return out;
}

}  // namespace

// Different arguments can give the same name: a reference to Foo and a type named Ref_Foo both
// make "id_Ref_Foo" from "id". instance_name_clashes finds such cases.
std::string instance_name(const std::string& function, const std::vector<Type>& type_args) {
    return function + joined_names(type_args);
}

// The C names the program's items define: functions, methods as
// "Type_method", extern functions, structs, enums and constants.
std::vector<std::string> declared_names(const std::vector<front::Item>& items) {
    // Names stay in item order and duplicates are kept; callers only search the list.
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

std::string type_arg_name(const Type& type) {
    switch (type.kind()) {
        case TypeKind::Custom: {
            const auto& custom = type.as<Type::Custom>();
            if (custom.args.empty()) return identifier_text(custom.name);
            // The type's text already includes its arguments, so only the base is taken from it;
            // using the whole text would write them twice.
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
            // The count shows where a nested tuple ends: ((A), B) gives "Tuple2_Tuple1_A_B", ((A,
            // B)) gives "Tuple1_Tuple2_A_B".
            return "Tuple" + std::to_string(elements.size()) + joined_names(elements);
        }
        case TypeKind::Func: {
            const auto& func = type.as<Type::Func>();
            // The return type comes last, after as many parameters as the count says: two
            // parameters A and B returning C give "Fn2_A_B_C", none gives "Fn0_C".
            return "Fn" + std::to_string(func.params.size()) + joined_names(func.params) + "_" +
                   type_arg_name(*func.ret);
        }
        default:
            return front::kind_name(type.kind());
    }
}

// Adds at most one message per instance, in instance order; an empty result means no clash. Every
// instance must hold a Function item.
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
            // A clash with a declared name is reported alone, without comparing this instance to
            // the others.
            continue;
        }
        // Looking only at earlier instances reports a shared name at the later one: if instances
        // 0, 1 and 2 share a name, 1 and 2 get a message each.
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
