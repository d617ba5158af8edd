// The item loop and every top-level item: functions (also the methods of
// impl blocks), structs, enums, traits, impl blocks, imports, modules,
// extern blocks, constants and type aliases.
//
// None of these routines skips tokens when one is missing: expect_token
// reports and leaves the parser where it is. Only the item loop skips, one
// stray token per report.
#include "front/parser.h"

namespace vyr::front {
namespace {

void skip_if(Parser& parser, TokenKind kind) {
    if (parser.at(kind)) parser.advance();
}

// generic_params = ("<" NAME ("," NAME)* ">")?
std::vector<std::string> parse_generic_params(Parser& parser) {
    std::vector<std::string> names;
    if (!parser.at(TokenKind::Lt)) return names;
    parser.advance();
    names.push_back(parser.expect_identifier());
    while (parser.at(TokenKind::Comma)) {
        parser.advance();
        names.push_back(parser.expect_identifier());
    }
    parser.expect_token(TokenKind::Gt);
    return names;
}

// one_generic = ("<" NAME ">")?   (traits' methods and impl headers)
std::vector<std::string> parse_one_generic(Parser& parser) {
    std::vector<std::string> names;
    if (!parser.at(TokenKind::Lt)) return names;
    parser.advance();
    names.push_back(parser.expect_identifier());
    parser.expect_token(TokenKind::Gt);
    return names;
}

// return_type = ("->" type)?
Type parse_return_type(Parser& parser) {
    if (!parser.at(TokenKind::Arrow)) return Type::Void{};
    parser.advance();
    return parser.parse_type();
}

// signature = "fn" NAME one_generic? "(" (NAME ":" type ("," ...)*)? ")" return_type
// Parameter names are read and dropped. Trait methods may have one generic
// parameter (`generics` given); extern functions have none.
void parse_signature(Parser& parser, std::string& name, std::vector<Type>& param_types,
                     Type& return_type, std::vector<std::string>* generics) {
    parser.expect_token(TokenKind::Fn);
    name = parser.expect_identifier();
    if (generics != nullptr) *generics = parse_one_generic(parser);
    parser.expect_token(TokenKind::LParen);
    // After a "," another parameter is required: a trailing comma is an error.
    for (bool more = !parser.at(TokenKind::RParen); more;) {
        parser.expect_identifier();
        parser.expect_token(TokenKind::Colon);
        param_types.push_back(parser.parse_type());
        more = parser.at(TokenKind::Comma);
        if (more) parser.advance();
    }
    parser.expect_token(TokenKind::RParen);
    return_type = parse_return_type(parser);
}

// A receiver: "self" with an optional ": type", the type Custom "self" without it.
Param parse_self_param(Parser& parser) {
    parser.advance();
    if (!parser.at(TokenKind::Colon)) return Param{"self", Type::custom("self")};
    parser.advance();
    return Param{"self", parser.parse_type()};
}

// ref_param = "&" "mut"? ("self" | NAME ":" type)
Param parse_ref_param(Parser& parser) {
    parser.advance();
    skip_if(parser, TokenKind::Mut);
    if (parser.at(TokenKind::SelfKw)) {
        parser.advance();
        return Param{"self", Type::custom("&self")};
    }
    std::string name = parser.expect_identifier();
    parser.expect_token(TokenKind::Colon);
    return Param{std::move(name), Type::ref(parser.parse_type())};
}

// param = ref_param | "mut"? "self" (":" type)? | "mut"? NAME ":" type
Param parse_param(Parser& parser) {
    if (parser.at(TokenKind::Ampersand)) return parse_ref_param(parser);
    skip_if(parser, TokenKind::Mut);
    if (parser.at(TokenKind::SelfKw)) return parse_self_param(parser);
    std::string name = parser.expect_identifier();
    parser.expect_token(TokenKind::Colon);
    return Param{std::move(name), parser.parse_type()};
}

// A function with a result type whose body ends with an expression statement
// returns that expression.
void make_implicit_return(const Type& return_type, std::vector<Stmt>& body) {
    if (return_type.is<Type::Void>() || body.empty()) return;
    auto* last = body.back().get_if<Stmt::Expr>();
    if (last == nullptr) return;
    Expr value = std::move(last->expr);
    const SourcePos pos = body.back().pos;
    body.back() = Stmt::Return{make_box(std::move(value))};
    body.back().pos = pos;
}

// struct = "struct" NAME generic_params "{" ("pub"? NAME ":" type ","?)* "}"
Item parse_struct(Parser& parser) {
    Item::Struct item;
    parser.expect_token(TokenKind::Struct);
    item.name = parser.expect_identifier();
    item.generics = parse_generic_params(parser);
    parser.expect_token(TokenKind::LBrace);
    while (parser.current && !parser.at(TokenKind::RBrace)) {
        skip_if(parser, TokenKind::Pub);
        std::string name = parser.expect_identifier();
        parser.expect_token(TokenKind::Colon);
        item.fields.push_back(Param{std::move(name), parser.parse_type()});
        skip_if(parser, TokenKind::Comma);
    }
    parser.expect_token(TokenKind::RBrace);
    return item;
}

// variant = NAME ( "{" ("pub"? NAME ":" type ","?)* "}"
//                | "(" (type ("," type)*)? ")" )?
void parse_variant(Parser& parser, Item::Enum& item) {
    std::string name = parser.expect_identifier();
    std::vector<Type> types;
    std::vector<std::string> fields;
    if (parser.at(TokenKind::LBrace)) {
        parser.advance();
        while (parser.current && !parser.at(TokenKind::RBrace)) {
            skip_if(parser, TokenKind::Pub);
            fields.push_back(parser.expect_identifier());
            parser.expect_token(TokenKind::Colon);
            types.push_back(parser.parse_type());
            skip_if(parser, TokenKind::Comma);
        }
        parser.expect_token(TokenKind::RBrace);
    } else if (parser.at(TokenKind::LParen)) {
        parser.advance();
        for (bool more = !parser.at(TokenKind::RParen); more;) {
            types.push_back(parser.parse_type());
            fields.push_back(std::string("f").append(std::to_string(fields.size())));
            more = parser.at(TokenKind::Comma);
            if (more) parser.advance();
        }
        parser.expect_token(TokenKind::RParen);
    }
    item.variants.emplace_back(name, std::move(types));
    item.variant_fields.emplace_back(std::move(name), std::move(fields));
}

// enum = "enum" NAME generic_params "{" (variant ","?)* "}"
Item parse_enum(Parser& parser) {
    Item::Enum item;
    parser.expect_token(TokenKind::Enum);
    item.name = parser.expect_identifier();
    item.generics = parse_generic_params(parser);
    parser.expect_token(TokenKind::LBrace);
    while (parser.current && !parser.at(TokenKind::RBrace)) {
        parse_variant(parser, item);
        skip_if(parser, TokenKind::Comma);
    }
    parser.expect_token(TokenKind::RBrace);
    return item;
}

// trait = "trait" NAME "{" (signature ";"?)* "}"
Item parse_trait(Parser& parser) {
    Item::Trait item;
    parser.expect_token(TokenKind::Trait);
    item.name = parser.expect_identifier();
    parser.expect_token(TokenKind::LBrace);
    while (parser.current && !parser.at(TokenKind::RBrace)) {
        TraitMethod method;
        parse_signature(parser, method.name, method.param_types, method.return_type,
                        &method.generics);
        item.methods.push_back(std::move(method));
        skip_if(parser, TokenKind::Semicolon);
    }
    parser.expect_token(TokenKind::RBrace);
    return item;
}

// Skips the generic arguments after an impl's first name; stops early at
// "}", ">>" or the end of input, leaving that token current.
void skip_impl_type_args(Parser& parser) {
    parser.advance();
    int depth = 1;
    while (depth > 0) {
        if (!parser.current || parser.at(TokenKind::RBrace) || parser.at(TokenKind::Shr)) return;
        if (parser.at(TokenKind::Lt)) ++depth;
        if (parser.at(TokenKind::Gt)) --depth;
        parser.advance();
    }
}

// impl = "impl" one_generic NAME type_args? ("for" NAME)? "{" ("pub"? "async"? function)* "}"
Item parse_impl(Parser& parser) {
    Item::Impl item;
    parser.expect_token(TokenKind::Impl);
    item.generics = parse_one_generic(parser);
    std::string first = parser.expect_identifier();
    if (parser.at(TokenKind::Lt)) skip_impl_type_args(parser);
    if (parser.at(TokenKind::For)) {
        parser.advance();
        item.trait_name = std::move(first);
        item.type_name = parser.expect_identifier();
    } else {
        item.type_name = std::move(first);
    }
    parser.expect_token(TokenKind::LBrace);
    while (true) {
        skip_if(parser, TokenKind::Pub);
        if (parser.at(TokenKind::Async)) {
            parser.advance();
            item.methods.push_back(parser.parse_function(true));
        } else if (parser.at(TokenKind::Fn)) {
            item.methods.push_back(parser.parse_function(false));
        } else {
            break;
        }
    }
    parser.expect_token(TokenKind::RBrace);
    return item;
}

// import = ("import" | "use") NAME ("." (NAME | "*"))* ";"?
Item parse_import(Parser& parser) {
    Item::Import item;
    parser.advance();
    item.path.push_back(parser.expect_identifier());
    while (parser.at(TokenKind::Dot)) {
        parser.advance();
        if (parser.at(TokenKind::Star)) {
            item.path.push_back("*");
            parser.advance();
            break;
        }
        item.path.push_back(parser.expect_identifier());
    }
    skip_if(parser, TokenKind::Semicolon);
    return item;
}

// module = "module" NAME ("." NAME)* ";"?
Item parse_module(Parser& parser) {
    Item::Module item;
    parser.advance();
    item.name = parser.expect_identifier();
    while (parser.at(TokenKind::Dot)) {
        parser.advance();
        item.name.append(".").append(parser.expect_identifier());
    }
    skip_if(parser, TokenKind::Semicolon);
    return item;
}

// extern = "extern" STRING "{" (signature ";"?)* "}"   (the ABI is always "C")
Item parse_extern(Parser& parser) {
    Item::Extern item;
    parser.expect_token(TokenKind::Extern);
    parser.expect_token(TokenKind::StringLit);
    parser.expect_token(TokenKind::LBrace);
    while (parser.current && !parser.at(TokenKind::RBrace)) {
        ExternFn fn;
        parse_signature(parser, fn.name, fn.param_types, fn.return_type, nullptr);
        item.functions.push_back(std::move(fn));
        skip_if(parser, TokenKind::Semicolon);
    }
    parser.expect_token(TokenKind::RBrace);
    return item;
}

// const = "const" NAME ":" type "=" expr ";"?
Item parse_const(Parser& parser) {
    Item::Const item;
    parser.advance();
    item.name = parser.expect_identifier();
    parser.expect_token(TokenKind::Colon);
    item.ty = parser.parse_type();
    parser.expect_token(TokenKind::Equals);
    item.value = parser.parse_expression(0);
    skip_if(parser, TokenKind::Semicolon);
    return item;
}

// type_alias = "type" NAME "=" type ";"?
Item parse_type_alias(Parser& parser) {
    Item::TypeAlias item;
    parser.expect_token(TokenKind::Type);
    item.name = parser.expect_identifier();
    parser.expect_token(TokenKind::Equals);
    item.ty = parser.parse_type();
    skip_if(parser, TokenKind::Semicolon);
    return item;
}

using ItemReader = Item (*)(Parser&);
struct ItemForm {
    TokenKind keyword;
    ItemReader read;
};
constexpr ItemForm item_forms[] = {
    {TokenKind::Struct, parse_struct}, {TokenKind::Enum, parse_enum},
    {TokenKind::Trait, parse_trait},   {TokenKind::Impl, parse_impl},
    {TokenKind::Import, parse_import}, {TokenKind::Use, parse_import},
    {TokenKind::Module, parse_module}, {TokenKind::Extern, parse_extern},
    {TokenKind::Const, parse_const},   {TokenKind::Type, parse_type_alias},
};

}  // namespace

// program = item*
std::vector<Item> Parser::parse_program() {
    std::vector<Item> items;
    while (current) {
        if (std::optional<Item> item = parse_item()) items.push_back(std::move(*item));
    }
    return items;
}

std::vector<Item> Parser::parse_program_outline(std::vector<DeferredFunction>& deferred) {
    std::vector<Item> items;
    while (current) {
        const bool function = at(TokenKind::Fn) || at(TokenKind::Async);
        const std::uint64_t start = span.start;
        skip_function_body = function;
        std::optional<Item> item = parse_item();
        skip_function_body = false;
        if (!item) continue;
        if (function && item->is<Item::Function>()) {
            deferred.push_back({items.size(), start, prev_end, skipped_body_start});
        }
        items.push_back(std::move(*item));
    }
    return items;
}

// item = "pub" | "@" NAME? | "async"? function | struct | enum | trait | impl
//      | import | module | extern | const | type_alias
// Returns nothing for a token that is skipped (a `pub`, an attribute, a stray
// token, reported as unexpected).
std::optional<Item> Parser::parse_item() {
    const SourcePos start = here();
    std::optional<Item> item = parse_item_form();
    if (item && !item->pos.known()) item->pos = start;
    return item;
}

std::optional<Item> Parser::parse_item_form() {
    if (!current) return std::nullopt;
    switch (current->kind) {
        case TokenKind::Pub:
            advance();
            return std::nullopt;
        case TokenKind::At:
            advance();
            if (at(TokenKind::Ident)) advance();
            return std::nullopt;
        case TokenKind::Fn:
            return parse_function(false);
        case TokenKind::Async:
            advance();
            return parse_function(true);
        default:
            break;
    }
    for (const auto& form : item_forms) {
        if (at(form.keyword)) return form.read(*this);
    }
    error("Unexpected token " + debug_text(current));
    advance();
    return std::nullopt;
}

// function = "fn" NAME generic_params "(" (param ("," param)*)? ")"
//            ("->" type)? ("where" ...)? "{" block "}"
Item Parser::parse_function(bool is_async) {
    const SourcePos start = here();
    Item result = Item::Function{};
    result.pos = start;
    auto& item = result.as<Item::Function>();
    item.is_async = is_async;
    expect_token(TokenKind::Fn);
    item.name = expect_identifier();
    item.generics = parse_generic_params(*this);
    expect_token(TokenKind::LParen);
    // After a "," another parameter is required: a trailing comma is an error.
    for (bool more = !at(TokenKind::RParen); more;) {
        item.params.push_back(parse_param(*this));
        more = at(TokenKind::Comma);
        if (more) advance();
    }
    expect_token(TokenKind::RParen);
    item.return_type = parse_return_type(*this);
    if (at(TokenKind::Where)) {
        // A where clause is read and ignored.
        while (current && !at(TokenKind::LBrace)) advance();
    }
    if (skip_function_body && at(TokenKind::LBrace)) {
        skip_function_body = false;
        skipped_body_start = span.start;
        // The next token read is the closing brace, or none at the end.
        const std::size_t close = matching_close_brace(lexer.source, span.end);
        lexer.token_end = close == std::string_view::npos ? lexer.source.size() : close;
        advance();
        expect_token(TokenKind::RBrace);
        item.body = Expr::Block{};
        return result;
    }
    parse_function_body(item);
    return result;
}

void Parser::parse_function_body(Item::Function& function) {
    const SourcePos open = here();
    const std::size_t closures_before = closures_parsed;
    expect_token(TokenKind::LBrace);
    std::vector<Stmt> body = parse_block();
    function.holds_closure = closures_parsed != closures_before;
    expect_token(TokenKind::RBrace);
    make_implicit_return(function.return_type, body);
    function.body = Expr::Block{std::move(body)};
    function.body.pos = open;
}

}  // namespace vyr::front
