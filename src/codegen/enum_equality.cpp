// Enum equality compares the tags and then, in the matching variant, every
// payload field: numbers, Bool and Char with ==, strings by their bytes,
// structs field by field and enums by this same rule.
#include "codegen/enum_equality.h"

#include "codegen/c_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

// Structs and enums held by value nest only as deep as their declarations;
// the limit guards against a table that names a type inside itself.
constexpr int max_nesting = 32;

// Declared ahead because the enum and struct comparisons below call it and it calls them back. The
// texts `a` and `b` are pasted in once per field, so they must be cheap C expressions without side
// effects.
std::string values_equal(const std::string& t, const std::string& a, const std::string& b,
                         int depth);

// For an enum Shape whose Circle holds one int64_t, operands x and y at depth 0 give `(((x).tag ==
// (y).tag) && ({ int _eq0 = 1; switch ((x).tag) { case TAG_Shape_Circle: _eq0 =
// ((x).data.Circle.f0 == (y).data.Circle.f0); break; default: break; } _eq0; }))`.
std::string enum_values_equal(const std::string& e, const std::string& a, const std::string& b,
                              int depth) {
    const auto variants = enum_variants(e);
    if (!variants) refuse("`==` on values of the unknown enum " + e);
    // The depth keeps a nested enum's flag distinct from the flag of the comparison around it.
    const std::string flag = "_eq" + std::to_string(depth);
    std::string cases;
    for (const auto& [variant, payloads] : *variants) {
        // A variant without payloads falls to `default`, where the flag stays 1 and equal tags
        // decide.
        if (payloads.empty()) continue;
        std::string all;
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            const std::string field = ".data." + variant + ".f" + std::to_string(i);
            const std::string t = enum_payload_field_c_type(e, variant, i);
            if (!all.empty()) all += " && ";
            all += values_equal(t, "(" + a + ")" + field, "(" + b + ")" + field, depth + 1);
        }
        cases += "case TAG_" + e + "_" + variant + ": " + flag + " = " + all + "; break; ";
    }
    const std::string tags = "((" + a + ").tag == (" + b + ").tag)";
    if (cases.empty()) return tags;
    // `&&` stops at unequal tags, so payloads are read only in the variant both sides hold.
    return "(" + tags + " && ({ int " + flag + " = 1; switch ((" + a + ").tag) { " + cases +
           "default: break; } " + flag + "; }))";
}

std::string struct_values_equal(const std::string& s, const std::string& a, const std::string& b,
                                int depth) {
    const auto fields = struct_defs_fields(s);
    std::string all;
    // The dereference relies on `values_equal` having found `s` in the struct table first.
    for (const auto& [name, type] : *fields) {
        if (!all.empty()) all += " && ";
        const std::string t(c_type_name(type));
        all += values_equal(t, a + "." + name, b + "." + name, depth + 1);
    }
    // A struct without fields has nothing to differ in, so it compares equal.
    return all.empty() ? "1" : "(" + all + ")";
}

std::string values_equal(const std::string& t, const std::string& a, const std::string& b,
                         int depth) {
    // The outer enum is depth 0 and its payloads depth 1, so depth 33 is the first refused; this
    // ends the recursion for a type that contains itself.
    if (depth > max_nesting)
        refuse("`==` on values nested deeper than " + std::to_string(max_nesting) + " types");
    if (payload_slot(t) == PayloadSlot::Int || payload_slot(t) == PayloadSlot::Float) {
        return "(" + a + " == " + b + ")";
    }
    if (t == "rt_string_t") return "rt_string_eq(" + a + ", " + b + ")";
    // The C names VyrOption and VyrResult don't tell the payload's type, so the walk by variants
    // can't serve them.
    if (enum_defs_contains(t) && t != "VyrOption" && t != "VyrResult") {
        return enum_values_equal(t, a, b, depth);
    }
    if (struct_defs_contains(t)) return struct_values_equal(t, a, b, depth);
    refuse("`==` on enum values whose payload is of C type " + t);
}

}  // namespace

EnumEqualityText enum_equality_text(const std::string& enum_name, bool left_pointer,
                                    bool right_pointer, bool negated) {
    // The fresh number keeps these temporaries apart from those of another comparison inside an
    // operand.
    const std::string k = std::to_string(temp_counter_next());
    const std::string a = "_eql_" + k, b = "_eqr_" + k;
    const std::string compare = enum_values_equal(enum_name, a, b, 0);
    // `compare` is parenthesized in both its forms, so the `!` negates the whole test.
    return {"({ " + enum_name + " " + a + " = " + (left_pointer ? "*(" : "("),
            "); " + enum_name + " " + b + " = " + (right_pointer ? "*(" : "("),
            "); " + std::string(negated ? "!" : "") + compare + "; })"};
}

}  // namespace vyr::codegen
