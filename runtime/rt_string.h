/* Strings shared by every runtime module and every generated program.
 *
 * An rt_string_t is passed by value. Its reference count lives inside the
 * value itself: copying the structure copies the count, and retain/release
 * change only the value whose address they receive. Generated code reads and
 * writes the three fields directly, so their names, types and order are fixed.
 */
#ifndef VYR_RT_STRING_H
#define VYR_RT_STRING_H

#include <stddef.h>
#include <stdint.h>

#include "rt_vec.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char* data;        /* heap text, NUL-terminated when made here; NULL after the last release */
    int64_t length;    /* bytes of text, terminator not counted; may include NUL bytes */
    int32_t ref_count; /* references this value stands for */
} rt_string_t;

/* New string copying text up to its first NUL (NULL gives ""); count 1, caller owns the text. */
rt_string_t rt_string_from(const char* text);

/* New string copying exactly length bytes of bytes (NULL or 0 gives ""), NUL bytes included;
 * a terminator is added; count 1, caller owns the text. */
rt_string_t rt_string_from_bytes(const char* bytes, size_t length);

/* New string holding a's bytes then b's; a NULL-text operand counts as empty; the operands
 * are neither released nor changed; count 1, caller owns the text. */
rt_string_t rt_string_concat(rt_string_t a, rt_string_t b);

/* left's bytes then right's, in left's own block where it has room (grown by doubling
 * otherwise), so a run of appends to one string costs time linear in the bytes appended.
 * The caller gives left up: it must be a heap string it alone holds, not read again; with a
 * count other than 1 the result is a new string and left is released. right is neither
 * released nor changed and may read left's text. */
rt_string_t rt_string_append(rt_string_t left, rt_string_t right);
/* New string holding s's bytes (NULL text gives ""); count 1, caller owns the text. */
rt_string_t rt_string_copy(rt_string_t s);

/* Adds one to s's count; NULL is ignored. */
void rt_string_retain(rt_string_t* s);

/* Takes one from s's count and frees the text when it reaches zero (data NULL, length 0,
 * count 0 afterwards); NULL or a value with NULL text is ignored. */
void rt_string_release(rt_string_t* s);

/* rt_string_release of the String *at points to (a field of a struct), for a cleanup run on
 * a pointer that outlives nothing it points into; NULL is ignored. */
void rt_string_release_at(rt_string_t** at);

/* 1 when a and b hold the same bytes (compared by length, NUL bytes included), else 0;
 * NULL text counts as empty. */
int rt_string_eq(rt_string_t a, rt_string_t b);

/* The functions of the language's string module (string.len, substr, contains, parse_int). */

/* Number of bytes of s (0 for NULL text). */
int64_t rt_string_len(rt_string_t s);

/* New string of up to count bytes of s starting at byte start; the range is clipped to the
 * text, so a start past the end or a negative count gives ""; count 1, caller owns the text. */
rt_string_t rt_string_substr(rt_string_t s, int64_t start, int64_t count);

/* 1 when needle's bytes occur in s (an empty needle always does), else 0. */
int rt_string_contains(rt_string_t s, rt_string_t needle);

/* The decimal integer that is all of s after surrounding blanks (optional sign, digits);
 * 0 when s is not such a number or does not fit 64 bits. */
int64_t rt_string_parse_int(rt_string_t s);

/* The string methods. Each result is a new value with count 1 that the caller owns; the
 * receiver and arguments are not changed. Case mapping changes ASCII letters only. */

/* s without leading and trailing blanks (space, tab, CR, LF). */
rt_string_t rt_string_trim(rt_string_t s);
rt_string_t rt_string_to_upper(rt_string_t s);
rt_string_t rt_string_to_lower(rt_string_t s);
/* s with its UTF-8 characters in reverse order. */
rt_string_t rt_string_reverse(rt_string_t s);
/* 1 when s begins (ends) with the bytes of the second string, else 0; "" always does. */
int rt_string_starts_with(rt_string_t s, rt_string_t prefix);
int rt_string_ends_with(rt_string_t s, rt_string_t suffix);
/* s with every non-overlapping occurrence of from, left to right, replaced by to; an empty
 * from changes nothing. */
rt_string_t rt_string_replace(rt_string_t s, rt_string_t from, rt_string_t to);
/* The pieces of s between occurrences of separator, as a vector of rt_string_t (always at
 * least one piece; an empty separator gives s whole). */
VyrVec rt_string_split(rt_string_t s, rt_string_t separator);
/* The number that is all of s after blanks; 0 when s is not such a number. */
double rt_string_parse_float(rt_string_t s);

/* Characters. A Char is one byte: chars and char_at work on bytes, and the character tests
 * know ASCII only (no byte of a multi-byte UTF-8 character is a digit, letter or space). */

/* The bytes of s as a vector of char (1-byte elements); the caller owns it. */
VyrVec rt_string_chars(rt_string_t s);

/* The byte at index; an index outside 0 to length - 1 ends the program with a message. */
char rt_string_char_at(rt_string_t s, int64_t index);

/* The lines of s as a vector of rt_string_t: split at each "\n", a "\r" before it dropped;
 * a final "\n" ends the last line rather than starting an empty one, so "" gives none. */
VyrVec rt_string_lines(rt_string_t s);

/* The bytes of s as a byte vector (one int64_t element, 0 to 255, per byte). */
VyrVec rt_string_as_bytes(rt_string_t s);

/* A one-character string holding c; count 1, caller owns the text. */
rt_string_t rt_string_from_char(char c);

/* The characters of a vector of Chars (one byte each) as one string, in order; count 1, caller
 * owns the text. */
rt_string_t rt_string_from_chars(VyrVec chars);

/* The character with code 0 to 255 (Int.to_char); any other code ends the program with a
 * message. */
char rt_int_to_char(int64_t code);

/* 1 when c is an ASCII digit, letter, letter or digit, white space (space, tab, newline,
 * carriage return, vertical tab, form feed), or any ASCII character; else 0. */
int char_is_digit(char c);
int char_is_alphabetic(char c);
int char_is_alphanumeric(char c);
int char_is_whitespace(char c);
int char_is_ascii(char c);

/* Vector methods over strings (the rest live in rt_vec.h). */

/* Sorts a vector of rt_string_t in place by their bytes, keeping equal strings in order. */
void rt_vec_sort_string(VyrVec* v);

/* 1 when an element of the vector of rt_string_t holds x's bytes, else 0. */
int rt_vec_contains_string(VyrVec v, rt_string_t x);

/* Releases every string of a vector of rt_string_t that owns them, then frees its block as
 * rt_vec_release does; a NULL pointer or a vector without a block is left alone. */
void rt_vec_release_strings(VyrVec* v);

/* The cleanup of a tuple's boxes (VyrTupleBoxes, rt_vec.h). */
static inline void rt_tuple_free_boxes(VyrTupleBoxes* holder) {
    for (unsigned i = 0; i < 64; ++i) {
        if (!((holder->boxed >> i) & 1u) || holder->slots[i] == NULL) continue;
        if ((holder->vectors >> i) & 1u) rt_vec_release((VyrVec*)holder->slots[i]);
        if ((holder->strings >> i) & 1u) rt_string_release((rt_string_t*)holder->slots[i]);
        free(holder->slots[i]);
        holder->slots[i] = NULL;
    }
}

/* The boxes of the tuples a vector variable alone holds, as VyrTupleBoxes marks them for
 * each: as a cleanup, declared after the vector, it frees them in every tuple the vector
 * holds then (a vector handed on, whose block is gone, is left alone). */
typedef struct {
    VyrVec* vector;
    uint64_t boxed;
    uint64_t vectors;
    uint64_t strings;
} VyrVecTupleBoxes;
static inline void rt_vec_free_tuple_boxes(VyrVecTupleBoxes* holder) {
    if (holder->vector == NULL || holder->vector->data == NULL) return;
    for (uint64_t i = 0; i < holder->vector->len; ++i) {
        VyrTupleBoxes boxes = {(void**)((char*)holder->vector->data + i * holder->vector->elem_size),
                               holder->boxed, holder->vectors, holder->strings};
        rt_tuple_free_boxes(&boxes);
    }
}

/* The String in the payload box of the side `string_tag` names (OPTION_SOME or RESULT_OK for
 * Some or Ok, RESULT_ERR for Err) of a VyrOption or VyrResult whose tag and payload are given,
 * replaced by a copy of its own; the box must be its holder's own. Another side, or a side
 * without a box, is left alone. */
static inline void rt_payload_copy_string_when(int32_t tag, VyrPayload* data, int32_t string_tag) {
    if (tag == string_tag && data->ptr_val != NULL) {
        *(rt_string_t*)data->ptr_val = rt_string_copy(*(rt_string_t*)data->ptr_val);
    }
}

/* Cleanups for a VyrOption or VyrResult variable that alone holds its payload box and the
 * String in it: the String of the side that holds one is released, then the box is freed as
 * rt_payload_free_set_box, rt_payload_free_clear_box or rt_payload_free_either_box does. */
static inline void rt_payload_release_string_when(const void* holder, int32_t string_tag) {
    VyrOption value;
    __builtin_memcpy(&value, holder, sizeof value);
    if (value.tag == string_tag && value.data.ptr_val != NULL) {
        rt_string_release((rt_string_t*)value.data.ptr_val);
    }
}
/* Option<String>, or a Result whose Ok alone is boxed and a String. */
static inline void rt_payload_free_set_string_box(const void* holder) {
    rt_payload_release_string_when(holder, OPTION_SOME);
    rt_payload_free_set_box(holder);
}
/* A Result whose Err alone is boxed and a String. */
static inline void rt_payload_free_clear_string_box(const void* holder) {
    rt_payload_release_string_when(holder, RESULT_ERR);
    rt_payload_free_clear_box(holder);
}
/* A Result with both sides boxed: Ok a String, Err not. */
static inline void rt_payload_free_either_box_set_string(const void* holder) {
    rt_payload_release_string_when(holder, RESULT_OK);
    rt_payload_free_either_box(holder);
}
/* A Result with both sides boxed: Err a String, Ok not. */
static inline void rt_payload_free_either_box_clear_string(const void* holder) {
    rt_payload_release_string_when(holder, RESULT_ERR);
    rt_payload_free_either_box(holder);
}
/* A Result whose Ok and Err are both Strings. */
static inline void rt_payload_free_either_string_box(const void* holder) {
    rt_payload_release_string_when(holder, RESULT_OK);
    rt_payload_release_string_when(holder, RESULT_ERR);
    rt_payload_free_either_box(holder);
}

/* v, whose block its caller owns, with each string replaced by a copy of its own, so the
 * vector owns its strings; the strings it held are left to their holders. */
VyrVec rt_vec_own_strings(VyrVec v);

/* The strings of v with separator between each two; a new string the caller owns. */
rt_string_t rt_vec_join(VyrVec v, rt_string_t separator);

/* The elements as "[1, 2, 3]": integers (1-, 2-, 4- or 8-byte elements), floats with six
 * decimals, booleans as true and false, characters as 'c', strings as "text"; a new string
 * the caller owns. A vector whose element size does not fit ends the program with a
 * message. */
rt_string_t rt_vec_to_string_int(VyrVec v);
rt_string_t rt_vec_to_string_float(VyrVec v);
rt_string_t rt_vec_to_string_bool(VyrVec v);
rt_string_t rt_vec_to_string_char(VyrVec v);
rt_string_t rt_vec_to_string_string(VyrVec v);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_STRING_H */
