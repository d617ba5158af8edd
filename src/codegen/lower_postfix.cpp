// Postfix and prefix forms written around one first child: unary operators,
// field access, indexing, casts, `?` and await.
//
// The parser builds postfix chains (a.b.c..., v[0][1]..., x???) with loops,
// so a chain can be as long as the input. Each form is therefore described
// as the text before its child and what follows it, and a chain is written
// without recursion: every link's opening text from the outside in, the
// innermost expression, then every link's closing part from the inside out.
// The links' C types are all inferred before anything is written, as the
// recursive order would infer them, with the chain's answers shared.
#include <functional>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/future_owner.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/lower_match.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

// How one form is written around its first child. A form that does not
// write its child at all (a variant name, a field of a plain local) has
// `uses_child` false and its whole text in `before` and `after`.
struct LinkText {
    bool uses_child = true;
    std::string before;
    std::function<void(CSink&)> after;
};

LinkText text_after(std::string before, std::string after) {
    return {true, std::move(before), [after = std::move(after)](CSink& out) { out << after; }};
}

LinkText whole_text(std::string text) {
    return {false, std::move(text), nullptr};
}

LinkText unary_link(GenerationContext& cx, const Expr::Unary& unary) {
    using front::UnaryOp;
    const Expr& operand = *unary.operand;
    switch (unary.op) {
        case UnaryOp::Neg:
            return text_after("(-", ")");
        case UnaryOp::Not:
            return text_after("(!", ")");
        case UnaryOp::Deref:
            if (!reached_through_pointer(cx, operand)) return text_after("", "");
            return text_after("(*(", "))");
        default:  // a reference: addressable operands directly, others through a heap copy
            if (operand.is<Expr::Ident>() || operand.is<Expr::Field>() ||
                operand.is<Expr::Index>()) {
                return text_after("(&(", "))");
            }
            // The reference outlives the expression that made it, so the value
            // is copied to the heap rather than into a block that ends.
            return text_after("((" + infer_c_type(cx, operand, "int64_t") + "*)" +
                                  heap_spill_opening(infer_c_type(cx, operand, "int64_t")),
                              std::string(heap_spill_closing) + ")");
    }
}

}  // namespace

std::string member_name(const std::string& field) {
    std::size_t start = 0;
    while (start < field.size() && field[start] == '.') ++start;
    const std::string_view name = std::string_view(field).substr(start);
    const bool digits =
        !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits) return "f" + std::string(name);
    return c_ident(start == 0 ? field : std::string(name));
}

namespace {

std::optional<std::string> type_name_of(const Expr& object) {
    if (const auto* ident = object.get_if<Expr::Ident>()) return ident->name;
    if (const auto* field = object.get_if<Expr::Field>()) return member_name(field->field);
    if (const auto* path = object.get_if<Expr::Path>()) {
        if (!path->segments.empty()) return path->segments.back();
    }
    return std::nullopt;
}

bool is_runtime_enum_name(const std::string& name) {
    return names_option(name) || names_result(name);
}

// Option.None, Result.Ok and the like, when `field` names one of them.
std::optional<std::string> runtime_variant_text(const std::string& object,
                                                const std::string& field) {
    if (names_option(object)) {
        if (field == "None") return "rt_option_none()";
        if (field == "Some") return "OPTION_SOME";
    }
    if (names_result(object)) {
        if (field == "Ok") return "RESULT_OK";
        if (field == "Err") return "RESULT_ERR";
    }
    return std::nullopt;
}

}  // namespace

std::optional<front::Type> tuple_element_type(GenerationContext& cx, const Expr& object,
                                              const std::string& field) {
    // The parser names the fields of t.0, t.1 ".0", ".1"; any other name
    // reads no tuple element, whatever the object's type.
    if (field.size() < 2 || field.size() > 3 || field[0] != '.' ||
        field.find_first_not_of("0123456789", 1) != std::string::npos)
        return std::nullopt;
    // A reference to a tuple is not spelled by the record; its declared
    // type tells the elements.
    const front::Type* recorded = recorded_type(cx, object);
    if (!recorded) recorded = recorded_tuple_type(cx, object);
    std::optional<front::Type> declared;
    if (!recorded && (declared = lang_type_of(cx, object))) recorded = &*declared;
    const front::Type* tuple = recorded ? &sema::without_refs(*recorded) : nullptr;
    if (!tuple || !tuple->is<front::Type::Tuple>()) return std::nullopt;
    const auto& elements = tuple->as<front::Type::Tuple>().elements;
    const std::size_t position = std::stoul(field.substr(1));
    if (position >= elements.size()) return std::nullopt;
    return elements[position];
}

namespace {

// A tuple's element is kept in an untyped slot: read as the element type
// the checker recorded for the tuple, when it did.
std::optional<std::string> recorded_tuple_element(GenerationContext& cx, const Expr::Field& field) {
    const std::optional<front::Type> element = tuple_element_type(cx, *field.object, field.field);
    if (!element) return std::nullopt;
    return std::string(c_type_name(cx, *element));
}

// The element read from slot `member` of the tuple the link's child gives
// (through the pointer the child gives, when `pointer`).
LinkText slot_link(const std::string& element, const std::string& member, bool pointer) {
    // The conversion's text, around a marker where the tuple goes.
    const std::string marker = "\x01";
    const std::string whole =
        tuple_slot_value(element, (pointer ? "(*" : "(") + marker + ")." + member);
    const std::size_t cut = whole.find(marker);
    return text_after(whole.substr(0, cut), whole.substr(cut + marker.size()));
}

// An element read from a new tuple: the tuple is held for the read, then
// its boxes are freed, with its vectors and its own Strings but the element
// read, which the read takes over (a String element so read is a new
// String).
std::optional<LinkText> fresh_tuple_slot_link(GenerationContext& cx, const Expr::Field& field,
                                              const std::string& element) {
    const std::uint64_t mask = owned_tuple_box_mask(cx, *field.object);
    if (mask == 0) return std::nullopt;
    const front::Type& type = *recorded_type(cx, *field.object);
    const std::size_t position = std::stoul(field.field.substr(1));
    if (position >= 64) return std::nullopt;
    const std::uint64_t read = std::uint64_t{1} << position;
    const std::string temp = "_ftup_" + std::to_string(temp_counter_next(cx));
    // The element read leaves its box before the box is freed, and keeps
    // what it holds.
    const std::string holder = tuple_boxes_holder(cx, temp, type, mask, true,
                                                  gives_own_tuple_strings(cx, *field.object), read);
    const std::string value = tuple_slot_value(element, temp + "." + member_name(field.field));
    return text_after("({ " + std::string(c_type_name(cx, type)) + " " + temp + " = (",
                      "); " + holder + " " + value + "; })");
}

LinkText field_link(GenerationContext& cx, const Expr::Field& field) {
    if (std::optional<std::string> element = recorded_tuple_element(cx, field)) {
        const bool pointer = reached_through_pointer(cx, *field.object);
        if (!pointer) {
            if (auto fresh = fresh_tuple_slot_link(cx, field, *element)) return *fresh;
        }
        return slot_link(*element, member_name(field.field), pointer);
    }
    const std::string member = member_name(field.field);
    const auto* ident = field.object->get_if<Expr::Ident>();
    if (ident) {
        if (auto text = runtime_variant_text(ident->name, field.field)) return whole_text(*text);
    }
    if (auto type_name = type_name_of(*field.object);
        type_name && !is_runtime_enum_name(*type_name)) {
        if (auto found = find_enum_of_variant(cx, *type_name, field.field, field.field)) {
            return whole_text("(" + found->first +
                              "){ .tag = " + variant_tag(cx, found->first, found->second) + " }");
        }
    }
    // A field of the struct a call of the program's own function or method
    // gives: the parts its release helper frees are the caller's, so all
    // but the one read out (which whoever takes it then owns) are freed at
    // once.
    if (auto owned = struct_owning_call_parts(cx, *field.object)) {
        const std::string temp = "_fo_" + std::to_string(temp_counter_next(cx));
        std::string after = "); ";
        for (const StructField& part : owned->fields) {
            if (part.c_name != member)
                after += struct_field_release_text(cx, part, temp + "." + part.c_name);
        }
        return text_after("({ " + owned->c_type + " " + temp + " = (",
                          after + temp + "." + member + "; })");
    }
    if (!ident) {
        const bool deref =
            reached_through_pointer(cx, *field.object) && !field.object->is<Expr::Index>();
        return deref ? text_after("(*(", "))." + member) : text_after("(", ")." + member);
    }
    if (enum_has_variant(cx, ident->name, field.field)) {
        return whole_text("(" + ident->name + "){ .tag = " + variant_tag(cx, ident->name, field.field) +
                          "}");
    }
    if (local_c_type_is_pointer(cx, ident->name)) {
        return whole_text("(*" + ident_text(cx, ident->name) + ")." + member);
    }
    return whole_text(ident_text(cx, ident->name) + "." + member);
}

LinkText index_link(GenerationContext& cx, const Expr::Index& index) {
    const std::string t = infer_c_type(cx, *index.object, "int64_t");
    const Expr* position = index.index.get();
    auto then = [position, &cx](std::string between, std::string close) {
        return [position, between = std::move(between), close = std::move(close), &cx](CSink& out) {
            out << between;
            emit_expr(cx, out, *position);
            out << close;
        };
    };
    // A text or a vector by the object's recorded type, else by its C type.
    const KindOfValue object = value_kind(cx, *index.object, t);
    if (object.is(ValueKind::String)) return {true, "", then(".data[", "]")};
    refuse_option_as_vector(cx, "VyrVec", t);
    if (object.is(ValueKind::Vector)) {
        std::optional<std::string> elem;
        if (const front::Type* vector = recorded_type(cx, *index.object)) {
            if (std::optional<front::Type> element = sema::vector_element(*vector))
                elem = std::string(c_type_name(cx, *element));
        }
        if (elem) {
        } else if (const auto* ident = index.object->get_if<Expr::Ident>()) {
            elem = var_elem_type_get(cx, ident->name);
        }
        // A struct field's element type by the field's declared type.
        if (!elem) elem = held_c_type(cx, *index.object);
        const std::string et = elem ? *elem : default_c_type();
        const std::string deref = object.pointer ? "*" : "";
        if (may_act(*index.object) && may_act(*position)) {
            // The vector first, then the position, as the program writes
            // them: C would leave the order of rt_vec_get's arguments open.
            // The element stays a place (the block gives its address).
            const std::string n = std::to_string(temp_counter_next(cx));
            return {
                true, "(*({ VyrVec _ixv_" + n + " = " + deref,
                then("; int64_t _ixp_" + n + " = ", "; (" + c_pointer_to(et) + ")rt_vec_get(_ixv_" +
                                                        n + ", _ixp_" + n + "); }))")};
        }
        return {true, "(*(" + c_pointer_to(et) + ")rt_vec_get(" + deref, then(", ", "))")};
    }
    return {true, "", then("[", "]")};
}

// e? : the value of Some or Ok, read by the payload convention; None or Err
// returns the whole option or result to the enclosing function's caller,
// whose declared return type must be an option or result of the same kind.
LinkText try_link(GenerationContext& cx, const Expr& whole) {
    const Expr& operand = *whole.as<Expr::Try>().operand;
    const std::optional<front::Type> lang = lang_type_of(cx, operand);
    const std::string operand_c = infer_c_type(cx, operand, "");
    const bool option = lang ? is_option_type(*lang) : c_is_option(operand_c);
    const bool result = lang ? is_result_type(*lang) : c_is_result(operand_c);
    if (!option && !result) refuse("`?` on a value that is no Option or Result");
    if (inside_lambda(cx)) refuse("`?` inside a closure");
    const auto ret = current_return_type_get(cx);
    if (!ret || (option && !is_option_type(*ret)) || (result && !is_result_type(*ret))) {
        refuse("`?` in a function that does not return an " +
               std::string(option ? "Option" : "Result"));
    }
    std::optional<front::Type> payload;
    if (lang) payload = option ? option_payload_type(*lang) : result_ok_type(*lang);
    if (!payload && is_branching(operand)) {
        // An if or a match whose branches build the Ok or Some value.
        payload = chosen_payload_type(cx, operand);
        if (!payload) refuse("`?` on an `if` or a `match` whose payload type is not known");
    }
    const std::string u = payload ? std::string(c_type_name(cx, *payload))
                                  : c_type_of_name(infer_c_type(cx, whole, "void*"));
    const std::string holder = option ? "VyrOption" : "VyrResult";
    // The early return leaves the function: its arena goes first, as before
    // every return the function writes itself.
    const std::string destroy =
        local_c_type_contains(cx, "__arena") ? "arena_destroy(__arena); " : "";
    const std::string failed = option ? "OPTION_NONE" : "RESULT_ERR";
    // The caller owns the boxes it is given: an operand that owns its own
    // (a call of the program's functions or methods or of a builtin, a
    // Some, Ok or Err made there) hands its box on and frees the
    // Some or Ok box once the payload is read out; any other operand's box
    // is copied for the caller.
    const std::optional<front::Type> owned = owned_box_type(cx, operand);
    std::string handed = owned ? "_qres" : payload_reboxed_text(cx, *ret, "_qres");
    // Its Strings too, and what a value of the program's enum in it holds:
    // an Err String the operand does not own (one no call of the program's
    // own functions gave, nor made there, as in
    // `match n { 0 => Ok(1), _ => Err("bad") }?`) is copied into the box
    // handed on.
    if (!gives_own_payload_strings(cx, operand))
        handed = payload_owned_copied_text(cx, *ret, handed);
    std::string value = payload_load(u, "_qres");
    if (owned && boxed_sides(cx, *owned)->set_size != "0") {
        value = "({ " + u + " _qv = " + value + "; rt_payload_free_set_box(&_qres); _qv; })";
    }
    return text_after("({ " + holder + " _qres = ", "; if (_qres.tag == " + failed + ") { " +
                                                        destroy + "return " + handed + "; } " +
                                                        value + "; })");
}

// `await`: the future's value, waited for by the runtime, read back by the
// C type the awaited function returns (the inverse of how an async function
// stores its result in the future).
LinkText await_link(GenerationContext& cx, const Expr& whole) {
    const Expr& awaited = *whole.as<Expr::Await>().operand;
    const std::optional<bool> future = recorded_future(cx, awaited);
    if (!(future ? *future : value_kind(cx, awaited).is(ValueKind::Future)))
        refuse("`await` of a value that is not a future");
    const std::string t = infer_c_type(cx, whole, "");
    if (t.empty()) refuse("`await` of a future whose value type is not known");
    // A future only this await holds is freed once read, with the box that
    // holds a value wider than 64 bits; a held one may be awaited again.
    const bool fresh = makes_fresh_future(cx, awaited);
    const std::string value = fresh ? "vyr_future_take(_fut)" : "vyr_future_await(_fut)";
    std::string read;
    switch (future_slot(value_kind(cx, whole, t), t)) {
        case FutureSlot::Nothing:
            read = "(void)" + value;
            break;
        case FutureSlot::Integer:
            read = "(" + t + ")" + value;
            break;
        case FutureSlot::FloatBits:
            read = "({ int64_t _bits = " + value +
                   "; double _d; memcpy(&_d, &_bits, sizeof _d); _d; })";
            break;
        case FutureSlot::Address:
            read = "(" + t + ")(intptr_t)" + value;
            break;
        case FutureSlot::Box:
            read = fresh ? "({ " + t + "* _box = (" + t + "*)(intptr_t)" + value + "; " + t +
                               " _val = *_box; free(_box); _val; })"
                         : "*(" + t + "*)(intptr_t)" + value;
            break;
    }
    return text_after("({ VyrFuture _fut = (", "); " + read + "; })");
}

LinkText link_text(GenerationContext& cx, const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Unary:
            return unary_link(cx, expr.as<Expr::Unary>());
        case front::ExprKind::Field:
            return field_link(cx, expr.as<Expr::Field>());
        case front::ExprKind::Index:
            return index_link(cx, expr.as<Expr::Index>());
        case front::ExprKind::Cast:
            if (auto converted = tuple_conversion(cx, expr.as<Expr::Cast>())) {
                return whole_text(*converted);
            }
            if (auto conversion = payload_conversion(cx, expr.as<Expr::Cast>())) {
                return text_after(conversion->before, conversion->after);
            }
            return text_after(
                "(" + std::string(c_type_name(cx, expr.as<Expr::Cast>().target_type)) + ")(", ")");
        case front::ExprKind::Try:
            return try_link(cx, expr);
        case front::ExprKind::Await:
            return await_link(cx, expr);
        default:
            refuse("this postfix form");
    }
}

}  // namespace

const Expr* postfix_child(const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Unary:
            return expr.as<Expr::Unary>().operand.get();
        case front::ExprKind::Field:
            return expr.as<Expr::Field>().object.get();
        case front::ExprKind::Index:
            return expr.as<Expr::Index>().object.get();
        case front::ExprKind::Cast:
            return expr.as<Expr::Cast>().operand.get();
        case front::ExprKind::Try:
            return expr.as<Expr::Try>().operand.get();
        case front::ExprKind::Await:
            return expr.as<Expr::Await>().operand.get();
        default:
            return nullptr;
    }
}

void emit_postfix(GenerationContext& cx, CSink& out, const Expr& expr) {
    // A field of a name (p.x) is the most common form: its link never
    // writes its child and the chain is too short to keep answers for.
    if (const auto* field = expr.get_if<Expr::Field>(); field && field->object->is<Expr::Ident>()) {
        const LinkText text = field_link(cx, *field);
        out << text.before;
        if (!text.uses_child) return;
        emit_expr(cx, out, *field->object);
        if (text.after) text.after(out);
        return;
    }
    std::vector<LinkText> texts;
    const Expr* base = nullptr;
    {
        InferenceScope scope(cx, expr);
        for (const Expr* link = &expr; link; link = postfix_child(*link)) {
            texts.push_back(link_text(cx, *link));
            if (!texts.back().uses_child) break;
            const Expr* child = postfix_child(*link);
            if (!postfix_child(*child)) {
                base = child;
                break;
            }
        }
    }
    for (const LinkText& text : texts) out << text.before;
    if (base) emit_expr(cx, out, *base);
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (text->after) text->after(out);
    }
}

}  // namespace vyr::codegen
