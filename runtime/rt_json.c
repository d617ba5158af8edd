/* JSON parser and compact printer.
 *
 * The parser is recursive descent over unsigned bytes with its cursor in a
 * per-call Parser record; nesting depth is bounded so that hostile input ends
 * in "Parse error" instead of exhausting the stack. A parsed tree lives in a
 * chain of large blocks (nodes, texts and arrays bumped one after another),
 * so parsing costs a handful of allocations however many nodes it makes, and
 * a failure frees everything at once. Array and object members wait on the
 * parser's own stacks until their container closes, then move into the tree
 * in one exact-size piece. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf/strtod on MinGW: %g, %zu as on Linux */
#include "rt_json.h"

#include <float.h>
#include <math.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_sys.h"
#include "rt_panic.h"
#include "rt_result.h"

/* ---- the tree's blocks ---- */

/* Storage values of parsed nodes; 0 (made by C code) is never set here. */
enum { STORAGE_ROOT = 1, STORAGE_INNER = 2 };

/* The size of an ordinary block; a text or array larger than that gets a
 * block of its own size. */
#define BLOCK_SIZE ((size_t)64 << 10)

/* How many ordinary blocks of freed trees are kept for the next parse (1 MiB):
 * enough that a program parsing small documents in a loop never goes to
 * malloc, while the memory of a large tree goes back to malloc (and so to
 * the rest of the program) when the tree is freed. */
#define SPARE_LIMIT 16

/* A tree that has filled SPARE_LIMIT ordinary blocks goes on in large blocks,
 * which the system may back with large pages. Memory that malloc got back
 * from a freed tree may have gone back to the system, and filling fresh
 * memory costs a page fault per page: per large page that is a small part of
 * the parse, per 4 KiB page it can take longer than the parse itself. */
#define LARGE_SIZE VYR_SYS_LARGE_BLOCK

/* One block of a parsed tree. The root node is the first thing placed in the
 * first block, so json_free finds the chain from the root alone. */
typedef struct Block {
    struct Block* next;
    size_t size; /* bytes of data */
    /* In the first block of a tree: how many holders share the tree (see
     * rt_json_retain); the chain goes when the last one lets go. */
    _Atomic int64_t holders;
    _Alignas(16) unsigned char data[];
} Block;

/* The ordinary blocks of the tree freed last, waiting for the next parse. A
 * chain changes hands whole by atomic exchange, so parses and frees on several
 * threads never share a block. */
static _Atomic(Block*) spare_blocks;

typedef struct {
    Block* first;
    Block* last;
    unsigned char* cursor; /* next free byte of the last block */
    unsigned char* end;
    Block* spare; /* blocks taken from spare_blocks, used before new ones */
    int took_spare;
    int ordinary; /* ordinary blocks in the chain */
} Blocks;

static void blocks_free(Block* block) {
    while (block != NULL) {
        Block* next = block->next;
        free(block);
        block = next;
    }
}

/* Keeps up to SPARE_LIMIT ordinary blocks of the chain for later parses and
 * frees the rest, along with any chain kept before. */
static void blocks_recycle(Block* block) {
    Block* keep = NULL;
    int kept = 0;
    while (block != NULL) {
        Block* next = block->next;
        if (block->size == BLOCK_SIZE && kept < SPARE_LIMIT) {
            block->next = keep;
            keep = block;
            kept++;
        } else {
            free(block);
        }
        block = next;
    }
    blocks_free(atomic_exchange(&spare_blocks, keep));
}

/* Appends a block with room for at least n bytes: a spare one when it fits,
 * a large one once the tree has outgrown the spare blocks. */
static void blocks_grow(Blocks* b, size_t n) {
    if (!b->took_spare) {
        b->spare = atomic_exchange(&spare_blocks, NULL);
        b->took_spare = 1;
    }
    Block* block;
    if (n <= BLOCK_SIZE && b->spare != NULL) {
        block = b->spare;
        b->spare = block->next;
        b->ordinary++;
    } else if (b->ordinary >= SPARE_LIMIT && n <= LARGE_SIZE - sizeof(Block)) {
        block = (Block*)vyr_sys_alloc_large(LARGE_SIZE);
        if (block == NULL) rt_panic("out of memory (%llu bytes)", (unsigned long long)LARGE_SIZE);
        block->size = LARGE_SIZE - sizeof(Block);
    } else {
        size_t size = n > BLOCK_SIZE ? n : BLOCK_SIZE;
        if (size > SIZE_MAX - sizeof(Block)) rt_panic("JSON tree too large");
        block = (Block*)rt_xmalloc(sizeof(Block) + size);
        block->size = size;
        if (size == BLOCK_SIZE) b->ordinary++;
    }
    block->next = NULL;
    if (b->last != NULL)
        b->last->next = block;
    else
        b->first = block;
    b->last = block;
    b->cursor = block->data;
    b->end = block->data + block->size;
}

/* Room for n bytes at the cursor (8-byte aligned), not yet taken. */
static unsigned char* blocks_room(Blocks* b, size_t n) {
    if (b->cursor != NULL) {
        size_t pad = (size_t)(-(uintptr_t)b->cursor) & 7;
        size_t avail = (size_t)(b->end - b->cursor);
        if (pad <= avail && n <= avail - pad) return b->cursor + pad;
    }
    blocks_grow(b, n);
    return b->cursor;
}

/* Takes n bytes starting at p, which blocks_room just gave. */
static void blocks_take(Blocks* b, unsigned char* p, size_t n) {
    b->cursor = p + n;
}

static void* blocks_alloc(Blocks* b, size_t n) {
    unsigned char* p = blocks_room(b, n);
    blocks_take(b, p, n);
    return p;
}

/* ---- the parser ---- */

typedef struct {
    const unsigned char* text;
    size_t pos;
    size_t len;
    int depth; /* arrays and objects currently open */
    Blocks blocks;
    /* Members of the open arrays and objects, innermost last. Keys are pushed
     * for object members only. */
    VyrJsonValue** values;
    size_t value_count, value_cap;
    rt_string_t* keys;
    size_t key_count, key_cap;
} Parser;

static VyrJsonValue* parse_value(Parser* p);

static int peek(const Parser* p) {
    return p->pos < p->len ? p->text[p->pos] : -1;
}

static int is_digit(int c) {
    return c >= '0' && c <= '9';
}

/* The C locale's white space (space, \t, \n, \v, \f, \r), fixed so that no
 * locale can turn a byte of 0x80 or above into white space. */
static int is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static void skip_space(Parser* p) {
    while (p->pos < p->len && is_space(p->text[p->pos])) p->pos++;
}

static VyrJsonValue* new_node(Parser* p, int32_t kind) {
    VyrJsonValue* v = (VyrJsonValue*)blocks_alloc(&p->blocks, sizeof *v);
    memset(v, 0, sizeof *v);
    v->kind = kind;
    v->storage = STORAGE_INNER;
    return v;
}

/* Doubles a stack's capacity for elements of the given size, refusing sizes
 * that would overflow size_t. */
static size_t grow(size_t cap, size_t elem) {
    size_t next = cap == 0 ? 64 : cap * 2;
    if (next < cap || next > SIZE_MAX / elem) rt_panic("JSON container too large");
    return next;
}

static void push_value(Parser* p, VyrJsonValue* v) {
    if (p->value_count == p->value_cap) {
        p->value_cap = grow(p->value_cap, sizeof *p->values);
        p->values = (VyrJsonValue**)rt_xrealloc(p->values, p->value_cap * sizeof *p->values);
    }
    p->values[p->value_count++] = v;
}

static void push_key(Parser* p, rt_string_t key) {
    if (p->key_count == p->key_cap) {
        p->key_cap = grow(p->key_cap, sizeof *p->keys);
        p->keys = (rt_string_t*)rt_xrealloc(p->keys, p->key_cap * sizeof *p->keys);
    }
    p->keys[p->key_count++] = key;
}

/* Moves the top n entries of a stack into a new exact-size array of the tree. */
static void* pop_into_tree(Parser* p, const void* top, size_t n, size_t elem) {
    if (n == 0) return NULL;
    void* out = blocks_alloc(&p->blocks, n * elem);
    memcpy(out, (const unsigned char*)top - n * elem, n * elem);
    return out;
}

/* ---- strings ---- */

/* Reads four hex digits at t[*i] before end; -1 when they are missing or not hex. */
static long read_hex4(const unsigned char* t, size_t* i, size_t end) {
    if (end - *i < 4) return -1;
    long v = 0;
    for (int k = 0; k < 4; k++) {
        int c = t[*i + k], d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        v = v * 16 + d;
    }
    *i += 4;
    return v;
}

/* Writes code point cp (at most U+10FFFF) as UTF-8 at out; returns the end. */
static unsigned char* put_utf8(unsigned char* u, unsigned long cp) {
    if (cp < 0x80) {
        *u++ = (unsigned char)cp;
    } else if (cp < 0x800) {
        *u++ = (unsigned char)(0xC0 | cp >> 6);
        *u++ = (unsigned char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *u++ = (unsigned char)(0xE0 | cp >> 12);
        *u++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        *u++ = (unsigned char)(0x80 | (cp & 0x3F));
    } else {
        *u++ = (unsigned char)(0xF0 | cp >> 18);
        *u++ = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        *u++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        *u++ = (unsigned char)(0x80 | (cp & 0x3F));
    }
    return u;
}

/* After "\u" at t[*i]: decodes one escape, joining a high surrogate with a
 * directly following \u low surrogate. A lone surrogate becomes U+FFFD.
 * Returns the end of the bytes written, NULL on a malformed escape. Six bytes
 * of escape never decode to more than three, so the output never overtakes
 * the input. */
static unsigned char* read_unicode_escape(const unsigned char* t, size_t* i, size_t end,
                                          unsigned char* out) {
    long cp = read_hex4(t, i, end);
    if (cp < 0) return NULL;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        size_t save = *i;
        if (end - *i >= 2 && t[*i] == '\\' && t[*i + 1] == 'u') {
            *i += 2;
            long lo = read_hex4(t, i, end);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                return put_utf8(out, 0x10000 + (((unsigned long)cp - 0xD800) << 10) +
                                         ((unsigned long)lo - 0xDC00));
            }
            *i = save; /* not a low surrogate: decode it on its own */
        }
        cp = 0xFFFD;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        cp = 0xFFFD;
    }
    return put_utf8(out, (unsigned long)cp);
}

/* The byte a one-letter escape stands for; 0 when it is not one. */
static unsigned char short_escape_byte(unsigned char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '/':
            return '/';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

/* Decodes the escaped text t[start, end) (the bytes between the quotes) into
 * out; returns the end of the bytes written, NULL on a bad escape. */
static unsigned char* decode_escaped(const unsigned char* t, size_t start, size_t end,
                                     unsigned char* out) {
    size_t i = start;
    while (i < end) {
        unsigned char c = t[i++];
        if (c != '\\') {
            *out++ = c;
            continue;
        }
        if (i >= end) return NULL;
        unsigned char e = t[i++];
        if (e == 'u') {
            out = read_unicode_escape(t, &i, end, out);
            if (out == NULL) return NULL;
        } else {
            unsigned char b = short_escape_byte(e);
            if (b == 0) return NULL;
            *out++ = b;
        }
    }
    return out;
}

/* The offset of the first quote or backslash at or after i, or len. Eight
 * bytes are looked at per step. */
static size_t find_quote_or_backslash(const unsigned char* t, size_t i, size_t len) {
    const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; len - i >= 8; i += 8) {
        uint64_t w;
        memcpy(&w, t + i, 8);
        uint64_t q = w ^ (ones * '"'), b = w ^ (ones * '\\');
        /* A byte of q or b is zero where the text has that character. */
        uint64_t hit = ((q - ones) & ~q) | ((b - ones) & ~b);
        if (hit & highs) break;
    }
    while (i < len && t[i] != '"' && t[i] != '\\') i++;
    return i;
}

// string = '"' { byte | '\' escape } '"'
// Returns 0 on failure; on success *out holds the decoded text (count 1),
// kept in the tree's blocks.
static int parse_string_text(Parser* p, rt_string_t* out) {
    const unsigned char* t = p->text;
    size_t start = ++p->pos; /* past the opening quote */
    size_t i = find_quote_or_backslash(t, start, p->len);
    int escaped = 0;
    while (i < p->len && t[i] == '\\') { /* find the closing quote past escapes */
        escaped = 1;
        i = i + 2 > p->len ? p->len : find_quote_or_backslash(t, i + 2, p->len);
    }
    if (i >= p->len) return 0;
    size_t raw = i - start;
    unsigned char* data = blocks_room(&p->blocks, raw + 1);
    size_t n = raw;
    if (escaped) {
        unsigned char* stop = decode_escaped(t, start, i, data);
        if (stop == NULL) return 0;
        n = (size_t)(stop - data);
    } else if (raw > 0) {
        memcpy(data, t + start, raw);
    }
    data[n] = '\0';
    blocks_take(&p->blocks, data, n + 1);
    p->pos = i + 1;
    out->data = (char*)data;
    out->length = (int64_t)n;
    out->ref_count = 1;
    return 1;
}

/* ---- numbers ---- */

/* An optional '-', then 1 to 15 digits in all with at most one '.' between
 * them and no exponent. The digits form an integer below 2^53 and the divisor
 * a power of ten that doubles hold exactly, so one division gives the
 * correctly rounded value, the same as strtod. Returns 0 for any other text. */
static int plain_decimal(const unsigned char* t, size_t n, double* out) {
    static const double pow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = (n > 0 && t[0] == '-') ? 1 : 0;
    int64_t v = 0;
    int digits = 0, fraction = -1; /* digits after the point, -1 before it */
    for (; i < n; i++) {
        if (t[i] == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
            continue;
        }
        if (t[i] < '0' || t[i] > '9' || ++digits > 15) return 0;
        v = v * 10 + (t[i] - '0');
        if (fraction >= 0) fraction++;
    }
    if (digits == 0 || fraction == 0) return 0;
    double d = fraction > 0 ? (double)v / pow10[fraction] : (double)v;
    *out = t[0] == '-' ? -d : d;
    return 1;
}

// number = [ '-' ] digits [ '.' digits ] [ ( 'e' | 'E' ) [ '+' | '-' ] digits ]
// Every digit run may be empty, so "-" reads as 0 and "1." as 1.
static VyrJsonValue* parse_number(Parser* p) {
    size_t start = p->pos;
    if (peek(p) == '-') p->pos++;
    while (is_digit(peek(p))) p->pos++;
    if (peek(p) == '.') {
        p->pos++;
        while (is_digit(peek(p))) p->pos++;
    }
    if (peek(p) == 'e' || peek(p) == 'E') {
        p->pos++;
        if (peek(p) == '+' || peek(p) == '-') p->pos++;
        while (is_digit(peek(p))) p->pos++;
    }
    size_t n = p->pos - start;
    VyrJsonValue* v = new_node(p, VYR_JSON_NUMBER);
    if (plain_decimal(p->text + start, n, &v->as.number)) return v;
    /* The whole run is converted, however long: cutting it would change the value. */
    char small[256];
    char* buf = n < sizeof small ? small : (char*)rt_xmalloc(n + 1);
    memcpy(buf, p->text + start, n);
    buf[n] = '\0';
    v->as.number = strtod(buf, NULL);
    if (buf != small) free(buf);
    return v;
}

/* ---- containers ---- */

// array = '[' [ value { ',' value } ] ']'
static VyrJsonValue* parse_array(Parser* p) {
    VyrJsonValue* arr = new_node(p, VYR_JSON_ARRAY);
    size_t base = p->value_count;
    p->pos++;
    skip_space(p);
    if (peek(p) == ']') {
        p->pos++;
        return arr;
    }
    for (;;) {
        VyrJsonValue* item = parse_value(p);
        if (item == NULL) return NULL;
        push_value(p, item);
        skip_space(p);
        int c = peek(p);
        if (c != ']' && c != ',') return NULL;
        p->pos++;
        if (c == ']') break;
        skip_space(p);
    }
    size_t n = p->value_count - base;
    arr->as.array.items =
        (VyrJsonValue**)pop_into_tree(p, p->values + p->value_count, n, sizeof(VyrJsonValue*));
    arr->as.array.count = (int64_t)n;
    p->value_count = base;
    return arr;
}

// object = '{' [ string ':' value { ',' string ':' value } ] '}'
static VyrJsonValue* parse_object(Parser* p) {
    VyrJsonValue* obj = new_node(p, VYR_JSON_OBJECT);
    size_t base = p->value_count, key_base = p->key_count;
    p->pos++;
    skip_space(p);
    if (peek(p) == '}') {
        p->pos++;
        return obj;
    }
    for (;;) {
        rt_string_t key;
        if (peek(p) != '"' || !parse_string_text(p, &key)) return NULL;
        skip_space(p);
        if (peek(p) != ':') return NULL;
        p->pos++;
        push_key(p, key);
        VyrJsonValue* value = parse_value(p);
        if (value == NULL) return NULL;
        push_value(p, value);
        skip_space(p);
        int c = peek(p);
        if (c != '}' && c != ',') return NULL;
        p->pos++;
        if (c == '}') break;
        skip_space(p);
    }
    size_t n = p->value_count - base;
    obj->as.object.keys =
        (rt_string_t*)pop_into_tree(p, p->keys + p->key_count, n, sizeof(rt_string_t));
    obj->as.object.values =
        (VyrJsonValue**)pop_into_tree(p, p->values + p->value_count, n, sizeof(VyrJsonValue*));
    obj->as.object.count = (int64_t)n;
    p->value_count = base;
    p->key_count = key_base;
    return obj;
}

/* Reads the literal word when the text continues with it. */
static VyrJsonValue* parse_literal(Parser* p, int c) {
    const char* word = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : NULL;
    if (word == NULL) return NULL;
    size_t n = strlen(word);
    if (p->len - p->pos < n || memcmp(p->text + p->pos, word, n) != 0) return NULL;
    p->pos += n;
    VyrJsonValue* v = new_node(p, c == 'n' ? VYR_JSON_NULL : VYR_JSON_BOOL);
    v->as.boolean = c == 't';
    return v;
}

/* Opens one level of nesting; refuses input nested too deep. */
static VyrJsonValue* parse_nested(Parser* p, VyrJsonValue* (*fn)(Parser*)) {
    if (p->depth >= VYR_JSON_MAX_DEPTH) return NULL;
    p->depth++;
    VyrJsonValue* v = fn(p);
    p->depth--;
    return v;
}

// value = string | number | array | object | "true" | "false" | "null"
static VyrJsonValue* parse_value(Parser* p) {
    skip_space(p);
    int c = peek(p);
    if (c == '"') {
        VyrJsonValue* v = new_node(p, VYR_JSON_STRING);
        return parse_string_text(p, &v->as.string) ? v : NULL;
    }
    if (c == '-' || is_digit(c)) return parse_number(p);
    if (c == '[') return parse_nested(p, parse_array);
    if (c == '{') return parse_nested(p, parse_object);
    if (c < 0) return NULL;
    return parse_literal(p, c);
}

/* A result carrying a new heap copy of message. */
/* The first block of a parsed tree, which its root opens. */
static Block* root_block(VyrJsonValue* root) {
    return (Block*)((unsigned char*)root - offsetof(Block, data));
}

static VyrResult json_error(const char* message) {
    VyrResult r;
    size_t n = strlen(message) + 1;
    r.tag = RESULT_ERR;
    r.data.ptr_val = memcpy(rt_xmalloc(n), message, n);
    return r;
}

VyrResult parse(rt_string_t text) {
    Parser p;
    memset(&p, 0, sizeof p);
    p.text = (const unsigned char*)text.data;
    p.len = (text.data != NULL && text.length > 0) ? (size_t)text.length : 0;
    VyrJsonValue* root = parse_value(&p);
    const char* error = NULL;
    if (root == NULL) {
        error = "Parse error";
    } else {
        skip_space(&p);
        if (p.pos < p.len) error = "Trailing content";
    }
    free(p.values);
    free(p.keys);
    if (p.blocks.spare != NULL) blocks_recycle(p.blocks.spare);
    if (error != NULL) {
        blocks_recycle(p.blocks.first);
        return json_error(error);
    }
    /* parse_value placed its node first, so the root opens the first block. */
    root->storage = STORAGE_ROOT;
    atomic_store_explicit(&root_block(root)->holders, 1, memory_order_relaxed);
    VyrResult r;
    r.tag = RESULT_OK;
    r.data.ptr_val = root;
    return r;
}

/* Frees a tree made by C code, node by node. */
static void free_own_nodes(VyrJsonValue* node) {
    switch (node->kind) {
        case VYR_JSON_STRING:
            free(node->as.string.data);
            break;
        case VYR_JSON_ARRAY:
            for (int64_t i = 0; i < node->as.array.count; i++) json_free(node->as.array.items[i]);
            free(node->as.array.items);
            break;
        case VYR_JSON_OBJECT:
            for (int64_t i = 0; i < node->as.object.count; i++) {
                free(node->as.object.keys[i].data);
                json_free(node->as.object.values[i]);
            }
            free(node->as.object.keys);
            free(node->as.object.values);
            break;
        default:
            break;
    }
    free(node);
}

void json_free(VyrJsonValue* node) {
    if (node == NULL) return;
    if (node->storage == STORAGE_ROOT) {
        Block* first = root_block(node);
        if (atomic_fetch_sub_explicit(&first->holders, 1, memory_order_acq_rel) == 1)
            blocks_recycle(first);
    } else if (node->storage != STORAGE_INNER) {
        free_own_nodes(node);
    }
}

/* ---- printing ---- */

typedef struct {
    char* data;
    size_t len;
    size_t cap;
} Bytes;

/* Makes room for n more bytes and a terminator, doubling the buffer. */
static void bytes_reserve_slow(Bytes* b, size_t n) {
    size_t cap = b->cap == 0 ? 4096 : b->cap;
    while (b->len + n + 1 > cap) {
        if (cap > SIZE_MAX / 2) rt_panic("JSON text too large");
        cap *= 2;
    }
    b->data = (char*)rt_xrealloc(b->data, cap);
    b->cap = cap;
}

static inline void bytes_reserve(Bytes* b, size_t n) {
    if (n >= b->cap - b->len) bytes_reserve_slow(b, n);
}

/* Appends n bytes; the text is terminated by stringify at the end. */
static inline void bytes_put(Bytes* b, const void* src, size_t n) {
    bytes_reserve(b, n);
    memcpy(b->data + b->len, src, n);
    b->len += n;
}

static inline void bytes_put_char(Bytes* b, char c) {
    bytes_reserve(b, 1);
    b->data[b->len++] = c;
}

static void put_text(Bytes* b, const char* s) {
    bytes_put(b, s, strlen(s));
}

/* Writes the decimal digits of v (below 10^19) ending at end; returns their start. */
static char* digits_before(char* end, uint64_t v) {
    do {
        *--end = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

/* A whole number inside the 64-bit integer range, as "%.0f" writes it. */
static void write_integer(Bytes* b, double v) {
    char tmp[24];
    char* end = tmp + sizeof tmp;
    uint64_t magnitude = v < 0 ? (uint64_t)0 - (uint64_t)(int64_t)v : (uint64_t)(int64_t)v;
    char* start = digits_before(end, magnitude);
    if (signbit(v)) *--start = '-'; /* -0 too, as printf writes it */
    bytes_put(b, start, (size_t)(end - start));
}

/* A finite non-integer whose shortest form has at most 15 significant digits
 * and no exponent: the smallest k (1..15) for which m = v * 10^k rounds to an
 * integer below 10^15 that reads back as v. Then m / 10^k is the text that
 * "%.15g" writes with its trailing zeros dropped: that decimal lies within half
 * a unit of v's last bit, far less than half a step of 15 digits. Returns 0
 * when v needs the general path (more digits, or below 10^-4, where %g turns
 * to exponents). */
static int write_short_decimal(Bytes* b, double v) {
    static const double pow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double a = fabs(v);
    if (!(a >= 1e-4 && a < 1e14)) return 0;
    for (int k = 1; k <= 15; k++) {
        double scaled = a * pow10[k];
        if (scaled >= 1e15) return 0;
        double m = nearbyint(scaled);
        if (m / pow10[k] != a) continue;
        uint64_t digits = (uint64_t)m;
        if (digits < (uint64_t)pow10[k - 1] / 1000) return 0; /* below 10^-4 after all */
        char tmp[40];
        char* end = tmp + sizeof tmp;
        char* start = end;
        for (int i = 0; i < k; i++) {
            *--start = (char)('0' + digits % 10);
            digits /= 10;
        }
        *--start = '.';
        start = digits_before(start, digits);
        if (v < 0) *--start = '-';
        bytes_put(b, start, (size_t)(end - start));
        return 1;
    }
    return 0;
}

/* Shortest text that reads back to the same double; whole numbers inside the
 * 64-bit integer range are written without exponent or fraction. */
static void write_number(Bytes* b, double v) {
    char tmp[40];
    if (!isfinite(v)) {
        put_text(b, "null"); /* JSON has no infinities or NaN */
        return;
    }
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 && v == (double)(int64_t)v) {
        write_integer(b, v);
        return;
    }
    if (write_short_decimal(b, v)) return;
    /* For normal doubles the 15-digit rounding, trailing zeros dropped, is
     * already the shortest form whenever one of 15 digits or fewer exists;
     * subnormals carry fewer bits, so they search from one digit up. */
    for (int prec = fabs(v) < DBL_MIN ? 1 : 15; prec <= 17; prec++) {
        snprintf(tmp, sizeof tmp, "%.*g", prec, v);
        if (strtod(tmp, NULL) == v) break;
    }
    put_text(b, tmp);
}

/* Bytes a text cannot hold as they are: controls, quote and backslash. */
static const unsigned char needs_escape[256] = {
    [0x00] = 1, [0x01] = 1, [0x02] = 1, [0x03] = 1, [0x04] = 1, [0x05] = 1, [0x06] = 1,
    [0x07] = 1, [0x08] = 1, [0x09] = 1, [0x0A] = 1, [0x0B] = 1, [0x0C] = 1, [0x0D] = 1,
    [0x0E] = 1, [0x0F] = 1, [0x10] = 1, [0x11] = 1, [0x12] = 1, [0x13] = 1, [0x14] = 1,
    [0x15] = 1, [0x16] = 1, [0x17] = 1, [0x18] = 1, [0x19] = 1, [0x1A] = 1, [0x1B] = 1,
    [0x1C] = 1, [0x1D] = 1, [0x1E] = 1, [0x1F] = 1, ['"'] = 1,  ['\\'] = 1};

/* Writes the escape of one byte that needs it. */
static void write_escape(Bytes* b, unsigned char c) {
    static const char short_escape[32] = {
        ['\b'] = 'b', ['\f'] = 'f', ['\n'] = 'n', ['\r'] = 'r', ['\t'] = 't'};
    static const char hex[] = "0123456789abcdef";
    char esc[6] = {'\\', (char)c};
    size_t n = 2;
    if (c < 0x20 && short_escape[c]) {
        esc[1] = short_escape[c];
    } else if (c < 0x20) {
        memcpy(esc + 1, "u00", 3);
        esc[4] = hex[c >> 4];
        esc[5] = hex[c & 15];
        n = 6;
    }
    bytes_put(b, esc, n);
}

/* A quoted text: quote and backslash escaped, control bytes as JSON escapes,
 * every other byte (UTF-8 included) as it is. */
static void write_string(Bytes* b, rt_string_t s) {
    const unsigned char* d = (const unsigned char*)(s.data != NULL ? s.data : "");
    size_t n = (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
    size_t run = 0; /* start of the bytes not yet written */
    bytes_put_char(b, '"');
    for (size_t i = 0; i < n; i++) {
        if (!needs_escape[d[i]]) continue;
        bytes_put(b, d + run, i - run);
        run = i + 1;
        write_escape(b, d[i]);
    }
    bytes_put(b, d + run, n - run);
    bytes_put_char(b, '"');
}

static void write_node(Bytes* b, const VyrJsonValue* v) {
    switch (v->kind) {
        case VYR_JSON_NULL:
            bytes_put(b, "null", 4);
            break;
        case VYR_JSON_BOOL:
            if (v->as.boolean)
                bytes_put(b, "true", 4);
            else
                bytes_put(b, "false", 5);
            break;
        case VYR_JSON_NUMBER:
            write_number(b, v->as.number);
            break;
        case VYR_JSON_STRING:
            write_string(b, v->as.string);
            break;
        case VYR_JSON_ARRAY:
            bytes_put_char(b, '[');
            for (int64_t i = 0; i < v->as.array.count; i++) {
                if (i > 0) bytes_put_char(b, ',');
                write_node(b, v->as.array.items[i]);
            }
            bytes_put_char(b, ']');
            break;
        case VYR_JSON_OBJECT:
            bytes_put_char(b, '{');
            for (int64_t i = 0; i < v->as.object.count; i++) {
                if (i > 0) bytes_put_char(b, ',');
                write_string(b, v->as.object.keys[i]);
                bytes_put_char(b, ':');
                write_node(b, v->as.object.values[i]);
            }
            bytes_put_char(b, '}');
            break;
        default:
            break;
    }
}

rt_string_t stringify(VyrJsonDoc doc) {
    Bytes b = {0};
    if (doc.root != NULL) write_node(&b, doc.root);
    if (b.data == NULL) return rt_string_from("");
    b.data[b.len] = '\0';
    rt_string_t s = {b.data, (int64_t)b.len, 1};
    return s;
}

rt_string_t pretty(rt_string_t text) {
    return text;
}

VyrResult rt_json_parse(rt_string_t text) {
    VyrResult r = parse(text);
    if (r.tag == RESULT_ERR) {
        char* message = r.data.ptr_val;
        r.data.ptr_val = rt_string_box(rt_string_from(message));
        free(message);
    }
    return r;
}

void rt_json_result_free(const void* holder) {
    VyrResult value;
    memcpy(&value, holder, sizeof value);
    if (value.tag == RESULT_OK) {
        rt_json_release(value.data.ptr_val);
    } else {
        rt_payload_free_clear_string_box(holder);
    }
}

VyrJsonValue* rt_json_retain(VyrJsonValue* root) {
    if (root != NULL && root->storage == STORAGE_ROOT)
        atomic_fetch_add_explicit(&root_block(root)->holders, 1, memory_order_relaxed);
    return root;
}

void rt_json_release(VyrJsonValue* root) {
    if (root != NULL && root->storage == STORAGE_ROOT) json_free(root);
}

void rt_json_release_held(VyrJsonValue* const* holder) {
    rt_json_release(*holder);
}

void rt_json_release_pointed(VyrJsonValue** const* pointer) {
    rt_json_release(**pointer);
}

rt_string_t rt_json_stringify(VyrJsonValue* root) {
    VyrJsonDoc doc;
    doc.root = root;
    return stringify(doc);
}
