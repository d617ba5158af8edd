// Type annotations: builtin names, named and qualified types with generic
// arguments (folded into their text and kept as types), function, tuple,
// array, pointer and reference types.
#include <string_view>

#include "front/parser.h"

namespace vyr::front {
namespace {

// The builtin type names, compared exactly; every other name is Custom.
struct BuiltinName {
    std::string_view name;
    TypeKind kind;
};
constexpr BuiltinName builtin_names[] = {
    {"Int", TypeKind::Int},       {"i8", TypeKind::Int},      {"i16", TypeKind::Int},
    {"i32", TypeKind::Int},       {"i64", TypeKind::Int},     {"u8", TypeKind::Int},
    {"u16", TypeKind::Int},       {"u32", TypeKind::Int},     {"u64", TypeKind::Int},
    {"usize", TypeKind::Int},     {"Float", TypeKind::Float}, {"f32", TypeKind::Float},
    {"f64", TypeKind::Float},     {"Bool", TypeKind::Bool},   {"Char", TypeKind::Char},
    {"String", TypeKind::String}, {"Void", TypeKind::Void},   {"void", TypeKind::Void},
};

std::optional<Type> builtin_type(std::string_view name) {
    for (const auto& entry : builtin_names) {
        if (entry.name != name) continue;
        switch (entry.kind) {
            case TypeKind::Int:
                return Type::Int{};
            case TypeKind::Float:
                return Type::Float{};
            case TypeKind::Bool:
                return Type::Bool{};
            case TypeKind::Char:
                return Type::Char{};
            case TypeKind::String:
                return Type::String{};
            default:
                return Type::Void{};
        }
    }
    return std::nullopt;
}

}  // namespace

// type_args = type ("," type)*   (read until a token other than ",")
[[gnu::noinline]] static std::vector<Type> parse_type_list(Parser& parser) {
    std::vector<Type> types;
    types.push_back(parser.parse_type());
    while (parser.at(TokenKind::Comma)) {
        parser.advance();
        types.push_back(parser.parse_type());
    }
    return types;
}

// named_type = NAME ("." NAME)* ("<" type_args ">")?
[[gnu::noinline]] static Type parse_named_type(Parser& parser, std::string name) {
    std::optional<Type> builtin = builtin_type(name);
    std::string text = builtin ? std::string() : std::move(name);
    parser.advance();
    while (parser.at(TokenKind::Dot)) {
        parser.advance();
        std::string segment = parser.expect_identifier();
        text = text.empty() ? segment : text + "." + segment;
    }
    Type type = text.empty() ? *builtin : Type::custom(text);
    if (!parser.at(TokenKind::Lt)) return type;
    parser.advance();
    std::vector<Type> args = parse_type_list(parser);
    parser.expect_closing_angle();
    if (text.empty()) return type;  // Int<T> is Int: a builtin drops its arguments
    std::string joined;
    for (const auto& arg : args) {
        if (!joined.empty()) joined += ',';
        joined += type_display_name(arg);
    }
    return Type::custom(text + "<" + joined + ">", std::move(args));
}

// fn_type = "fn" "(" (type ("," type)*)? ")" ("->" type)?
[[gnu::noinline]] static Type parse_function_type(Parser& parser) {
    parser.advance();
    parser.expect_token(TokenKind::LParen);
    std::vector<Type> params;
    if (!parser.at(TokenKind::RParen)) params = parse_type_list(parser);
    parser.expect_token(TokenKind::RParen);
    Type ret = Type::Void{};
    if (parser.at(TokenKind::Arrow)) {
        parser.advance();
        ret = parser.parse_type();
    }
    return Type::func(std::move(params), std::move(ret));
}

// tuple_type = "(" (type ("," type)*)? ")"
[[gnu::noinline]] static Type parse_tuple_type(Parser& parser) {
    parser.advance();
    std::vector<Type> elements;
    if (!parser.at(TokenKind::RParen)) elements = parse_type_list(parser);
    parser.expect_token(TokenKind::RParen);
    return Type::tuple(std::move(elements));
}

// array_type = "[" type "]"
static Type parse_array_type(Parser& parser) {
    parser.advance();
    Type element = parser.parse_type();
    parser.expect_token(TokenKind::RBracket);
    return Type::array(std::move(element));
}

// pointer_type = "*" ("mut" | "const")? type
// ref_type     = "&" "mut"? type
static Type parse_indirect_type(Parser& parser, bool pointer) {
    parser.advance();
    if (parser.at(TokenKind::Mut) || (pointer && parser.at(TokenKind::Const))) parser.advance();
    Type inner = parser.parse_type();
    return pointer ? Type::ptr(std::move(inner)) : Type::ref(std::move(inner));
}

// The forms with many locals stay out of line, so each level of a nested
// type costs the stack only parse_type's small frame and its form's.
// type = named_type | fn_type | tuple_type | array_type | pointer_type
//      | ref_type | "async"
Type Parser::parse_type() {
    NestingGuard guard(*this);
    if (guard.too_deep()) return Type::Unknown{};
    if (current) {
        switch (current->kind) {
            case TokenKind::Ident:
                return parse_named_type(*this, std::string(current->text));
            case TokenKind::Fn:
                return parse_function_type(*this);
            case TokenKind::LParen:
                return parse_tuple_type(*this);
            case TokenKind::LBracket:
                return parse_array_type(*this);
            case TokenKind::Star:
                return parse_indirect_type(*this, true);
            case TokenKind::Ampersand:
                return parse_indirect_type(*this, false);
            case TokenKind::Async:
                advance();
                return Type::Void{};
            default:
                break;
        }
    }
    // A rejected token is taken away: the parser is at apparent end of input.
    take_current();
    error("Expected type");
    return Type::Unknown{};
}

std::string type_display_name(const Type& type) {
    switch (type.kind()) {
        case TypeKind::Int:
            return "Int";
        case TypeKind::Float:
            return "Float";
        case TypeKind::Bool:
            return "Bool";
        case TypeKind::String:
            return "String";
        case TypeKind::Char:
            return "Char";
        case TypeKind::Void:
            return "Void";
        case TypeKind::Custom:
            return type.as<Type::Custom>().name;
        case TypeKind::Generic:
            return type.as<Type::Generic>().name;
        case TypeKind::Ref:
            return std::string("&").append(type_display_name(*type.as<Type::Ref>().inner));
        case TypeKind::Array:
            return "Vec<" + type_display_name(*type.as<Type::Array>().element) + ">";
        default:
            return "?";
    }
}

}  // namespace vyr::front
