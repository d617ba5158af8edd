/* JSON text to a tree of heap nodes and back.
 *
 * C code reads a tree directly through VyrJsonValue. Every node, array and
 * text of a parsed tree belongs to the tree and is freed by json_free of its
 * root: parse keeps the whole tree in a few large blocks owned by the root.
 * The parser keeps its state in the call, so parses may run on several threads
 * at once; nesting deeper than VYR_JSON_MAX_DEPTH is refused as "Parse error".
 */
#ifndef VYR_RT_JSON_H
#define VYR_RT_JSON_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The six node kinds: X(enumerator, value). */
#define VYR_JSON_KINDS(X) \
    X(VYR_JSON_NULL, 0)   \
    X(VYR_JSON_BOOL, 1)   \
    X(VYR_JSON_NUMBER, 2) \
    X(VYR_JSON_STRING, 3) \
    X(VYR_JSON_ARRAY, 4)  \
    X(VYR_JSON_OBJECT, 5)

#define VYR_JSON_KIND_ENUM(name, value) name = value,
enum { VYR_JSON_KINDS(VYR_JSON_KIND_ENUM) };
#undef VYR_JSON_KIND_ENUM

/* Arrays and objects nested deeper than this are a parse error. */
#define VYR_JSON_MAX_DEPTH 512

typedef struct VyrJsonValue VyrJsonValue;

/* One node: a kind and the payload of that kind. Texts are decoded bytes with a
 * terminator that length does not count; they may hold NUL bytes (\u0000).
 * Object keys and values correspond by index, in the order of the text;
 * duplicate keys are all kept. */
struct VyrJsonValue {
    int32_t kind;
    /* How the node's memory is held: 0 for a node made by C code (the node,
     * its arrays and texts each a heap block of its own); parse sets other
     * values. C code reads trees without looking at it. */
    int32_t storage;
    union {
        int32_t boolean; /* 1 true, 0 false */
        double number;
        rt_string_t string;
        struct {
            VyrJsonValue** items;
            int64_t count;
        } array;
        struct {
            rt_string_t* keys;
            VyrJsonValue** values;
            int64_t count;
        } object;
    } as;
};

/* The record in which stringify receives a tree: its first member is the root. */
typedef struct {
    VyrJsonValue* root;
} VyrJsonDoc;

/* Parses the text's length bytes (no terminator needed). Ok: ptr_val is the
 * root node, owned by the caller (json_free). Err: ptr_val is a new heap C text
 * owned by the caller (free): "Parse error" when no value could be read,
 * "Trailing content" when something other than white space follows it. */
VyrResult parse(rt_string_t text);

/* Frees the node and everything below it; NULL is ignored. The memory of a
 * parsed tree goes back to malloc, except for at most 1 MiB kept for the next
 * parse. For a node inside a parsed tree (not its root) nothing is freed at
 * once: its memory goes with the root's. The root of a parsed tree that
 * rt_json_retain gave further holders is freed by the last of them: each
 * json_free lets one holder go. */
void json_free(VyrJsonValue* node);

/* A parsed tree never changes once made, so holders share it instead of
 * copying it: rt_json_retain counts one more holder of the tree whose root is
 * given (and gives the root back); rt_json_release lets one go, freeing the
 * tree with the last (json_free). Any other node (NULL, a node inside a
 * tree, a tree made by C code) is left alone by both: its maker frees it. */
VyrJsonValue* rt_json_retain(VyrJsonValue* root);
void rt_json_release(VyrJsonValue* root);
/* Cleanup for a variable holding its own count of a tree: rt_json_release
 * of the tree it holds. */
void rt_json_release_held(VyrJsonValue* const* holder);
/* Cleanup for a variable pointing at a parameter that holds its own count of
 * a tree: rt_json_release of the tree the parameter holds then (none once
 * a return has handed it over and emptied the parameter). */
void rt_json_release_pointed(VyrJsonValue** const* pointer);

/* A new string (count 1, caller owns it) holding the compact JSON text of the
 * tree. Numbers are written in the shortest form that reads back to the same
 * double; non-finite numbers are written as null. */
rt_string_t stringify(VyrJsonDoc doc);

/* parse as the language's builtin gives it: the same Ok; an Err carries its text as a
 * heap rt_string_t (count 1) in ptr_val, as every builtin's Err does. */
VyrResult rt_json_parse(rt_string_t text);

/* Cleanup for a VyrResult variable holding what rt_json_parse gave and nothing else holds:
 * the tree of an Ok (its holder, rt_json_release), or the String of an Err and its box. */
void rt_json_result_free(const void* holder);

/* stringify of the tree whose root is root (the builtin stringify of a parsed value). */
rt_string_t rt_json_stringify(VyrJsonValue* root);

/* Returns its argument unchanged: same text, length and count. */
rt_string_t pretty(rt_string_t text);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_JSON_H */
