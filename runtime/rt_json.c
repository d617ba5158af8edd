/* JSON parser and compact printer.
 *
 * The parser is recursive descent over unsigned bytes with its cursor in a
 * per-call Parser record; nesting depth is bounded so that hostile input ends
 * in "Parse error" instead of exhausting the stack. Failures free everything
 * built so far before they propagate. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf/strtod on MinGW: %g, %zu as on Linux */
#include "rt_json.h"

#include <ctype.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

typedef struct {
    const unsigned char* text;
    size_t pos;
    size_t len;
    int depth; /* arrays and objects currently open */
} Parser;

static VyrJsonValue* parse_value(Parser* p);

static int peek(const Parser* p) {
    return p->pos < p->len ? p->text[p->pos] : -1;
}

/* The C locale's white space (space, \t, \n, \v, \f, \r), fixed so that no
 * locale can turn a byte of 0x80 or above into white space. */
static int is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static void skip_space(Parser* p) {
    while (p->pos < p->len && is_space(p->text[p->pos])) p->pos++;
}

static VyrJsonValue* new_node(int32_t kind) {
    VyrJsonValue* v = (VyrJsonValue*)rt_xcalloc(1, sizeof *v);
    v->kind = kind;
    return v;
}

/* Doubles a capacity for elements of the given size, refusing sizes that
 * would overflow size_t. */
static size_t grow(size_t cap, size_t elem) {
    size_t next = cap == 0 ? 8 : cap * 2;
    if (next < cap || next > SIZE_MAX / elem) rt_panic("JSON container too large");
    return next;
}

/* ---- strings ---- */

typedef struct {
    char* data;
    size_t len;
    size_t cap;
} Bytes;

/* Appends n bytes, doubling the buffer (starting at 64) whenever the bytes
 * and a terminator would not fit. */
static void bytes_put(Bytes* b, const void* src, size_t n) {
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap == 0 ? 64 : b->cap;
        while (b->len + n + 1 > cap) {
            if (cap > SIZE_MAX / 2) rt_panic("JSON text too large");
            cap *= 2;
        }
        b->data = (char*)rt_xrealloc(b->data, cap);
        b->cap = cap;
    }
    if (n > 0) memcpy(b->data + b->len, src, n);
    b->len += n;
    b->data[b->len] = '\0';
}

/* Reads four hex digits at the cursor; -1 when they are missing or not hex. */
static long read_hex4(Parser* p) {
    if (p->len - p->pos < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; i++) {
        int c = p->text[p->pos + i], d;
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
    p->pos += 4;
    return v;
}

/* Writes code point cp (at most U+10FFFF) as UTF-8. */
static void put_utf8(Bytes* b, unsigned long cp) {
    unsigned char u[4];
    size_t n;
    if (cp < 0x80) {
        u[0] = (unsigned char)cp, n = 1;
    } else if (cp < 0x800) {
        u[0] = (unsigned char)(0xC0 | cp >> 6), u[1] = (unsigned char)(0x80 | (cp & 0x3F)), n = 2;
    } else if (cp < 0x10000) {
        u[0] = (unsigned char)(0xE0 | cp >> 12), u[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        u[2] = (unsigned char)(0x80 | (cp & 0x3F)), n = 3;
    } else {
        u[0] = (unsigned char)(0xF0 | cp >> 18), u[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        u[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F)),
        u[3] = (unsigned char)(0x80 | (cp & 0x3F));
        n = 4;
    }
    bytes_put(b, u, n);
}

/* After "\u" at the cursor: decodes one escape, joining a high surrogate with
 * a directly following \u low surrogate. A lone surrogate becomes U+FFFD.
 * Returns 0 on a malformed escape. */
static int read_unicode_escape(Parser* p, Bytes* b) {
    long cp = read_hex4(p);
    if (cp < 0) return 0;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        size_t save = p->pos;
        if (p->len - p->pos >= 2 && p->text[p->pos] == '\\' && p->text[p->pos + 1] == 'u') {
            p->pos += 2;
            long lo = read_hex4(p);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                put_utf8(b, 0x10000 + (((unsigned long)cp - 0xD800) << 10) +
                                ((unsigned long)lo - 0xDC00));
                return 1;
            }
            p->pos = save; /* not a low surrogate: decode it on its own */
        }
        cp = 0xFFFD;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        cp = 0xFFFD;
    }
    put_utf8(b, (unsigned long)cp);
    return 1;
}

/* One escape after the backslash; 0 when it is not a JSON escape. */
static int read_escape(Parser* p, Bytes* b) {
    static const char from[] = "\"\\/bfnrt";
    static const char to[] = "\"\\/\b\f\n\r\t";
    if (p->pos >= p->len) return 0;
    unsigned char c = p->text[p->pos++];
    if (c == 'u') return read_unicode_escape(p, b);
    const char* hit = c != 0 ? strchr(from, c) : NULL;
    if (hit == NULL) return 0;
    bytes_put(b, &to[hit - from], 1);
    return 1;
}

// string = '"' { byte | '\' escape } '"'
// Returns 0 on failure; on success *out holds the decoded text (count 1).
static int parse_string_text(Parser* p, rt_string_t* out) {
    Bytes b = {0};
    p->pos++; /* opening quote */
    for (;;) {
        /* Copy the run of plain bytes up to the next quote or backslash at once. */
        size_t run = p->pos;
        while (run < p->len && p->text[run] != '"' && p->text[run] != '\\') run++;
        bytes_put(&b, p->text + p->pos, run - p->pos);
        p->pos = run;
        if (p->pos >= p->len) break;
        unsigned char c = p->text[p->pos++];
        if (c == '"') {
            out->data = b.data != NULL ? b.data : (char*)rt_xcalloc(1, 1);
            out->length = (int64_t)b.len;
            out->ref_count = 1;
            return 1;
        }
        if (!read_escape(p, &b)) break; /* c is the backslash */
    }
    free(b.data);
    return 0;
}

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
    while (isdigit(peek(p))) p->pos++;
    if (peek(p) == '.') {
        p->pos++;
        while (isdigit(peek(p))) p->pos++;
    }
    if (peek(p) == 'e' || peek(p) == 'E') {
        p->pos++;
        if (peek(p) == '+' || peek(p) == '-') p->pos++;
        while (isdigit(peek(p))) p->pos++;
    }
    size_t n = p->pos - start;
    VyrJsonValue* v = new_node(VYR_JSON_NUMBER);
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

// array = '[' [ value { ',' value } ] ']'
static VyrJsonValue* parse_array(Parser* p) {
    VyrJsonValue* arr = new_node(VYR_JSON_ARRAY);
    size_t cap = 0;
    p->pos++;
    skip_space(p);
    if (peek(p) == ']') {
        p->pos++;
        return arr;
    }
    for (;;) {
        VyrJsonValue* item = parse_value(p);
        if (item == NULL) break;
        if ((size_t)arr->as.array.count == cap) {
            cap = grow(cap, sizeof(VyrJsonValue*));
            arr->as.array.items =
                (VyrJsonValue**)rt_xrealloc(arr->as.array.items, cap * sizeof(VyrJsonValue*));
        }
        arr->as.array.items[arr->as.array.count++] = item;
        skip_space(p);
        int c = peek(p);
        if (c != ']' && c != ',') break;
        p->pos++;
        if (c == ']') return arr;
        skip_space(p);
    }
    json_free(arr);
    return NULL;
}

/* Appends one member to an object, growing both arrays together. */
static void object_append(VyrJsonValue* obj, size_t* cap, rt_string_t key, VyrJsonValue* value) {
    if ((size_t)obj->as.object.count == *cap) {
        *cap = grow(*cap, sizeof(rt_string_t));
        obj->as.object.keys =
            (rt_string_t*)rt_xrealloc(obj->as.object.keys, *cap * sizeof(rt_string_t));
        obj->as.object.values =
            (VyrJsonValue**)rt_xrealloc(obj->as.object.values, *cap * sizeof(VyrJsonValue*));
    }
    obj->as.object.keys[obj->as.object.count] = key;
    obj->as.object.values[obj->as.object.count++] = value;
}

// object = '{' [ string ':' value { ',' string ':' value } ] '}'
static VyrJsonValue* parse_object(Parser* p) {
    VyrJsonValue* obj = new_node(VYR_JSON_OBJECT);
    size_t cap = 0;
    p->pos++;
    skip_space(p);
    if (peek(p) == '}') {
        p->pos++;
        return obj;
    }
    for (;;) {
        rt_string_t key;
        if (peek(p) != '"' || !parse_string_text(p, &key)) break;
        skip_space(p);
        VyrJsonValue* value = NULL;
        if (peek(p) == ':') {
            p->pos++;
            value = parse_value(p);
        }
        if (value == NULL) {
            free(key.data);
            break;
        }
        object_append(obj, &cap, key, value);
        skip_space(p);
        int c = peek(p);
        if (c != '}' && c != ',') break;
        p->pos++;
        if (c == '}') return obj;
        skip_space(p);
    }
    json_free(obj);
    return NULL;
}

/* Reads the literal word when the text continues with it. */
static VyrJsonValue* parse_literal(Parser* p) {
    static const struct {
        const char* word;
        int32_t kind;
        int32_t flag;
    } words[] = {
        {"true", VYR_JSON_BOOL, 1}, {"false", VYR_JSON_BOOL, 0}, {"null", VYR_JSON_NULL, 0}};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; i++) {
        size_t n = strlen(words[i].word);
        if (p->len - p->pos >= n && memcmp(p->text + p->pos, words[i].word, n) == 0) {
            p->pos += n;
            VyrJsonValue* v = new_node(words[i].kind);
            v->as.boolean = words[i].flag;
            return v;
        }
    }
    return NULL;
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
        rt_string_t s;
        if (!parse_string_text(p, &s)) return NULL;
        VyrJsonValue* v = new_node(VYR_JSON_STRING);
        v->as.string = s;
        return v;
    }
    if (c == '-' || isdigit(c)) return parse_number(p);
    if (c == '[') return parse_nested(p, parse_array);
    if (c == '{') return parse_nested(p, parse_object);
    if (c < 0) return NULL;
    return parse_literal(p);
}

/* A result carrying a new heap copy of message. */
static VyrResult json_error(const char* message) {
    VyrResult r;
    size_t n = strlen(message) + 1;
    r.tag = RESULT_ERR;
    r.data.ptr_val = memcpy(rt_xmalloc(n), message, n);
    return r;
}

VyrResult parse(rt_string_t text) {
    Parser p = {(const unsigned char*)text.data, 0, 0, 0};
    p.len = (text.data != NULL && text.length > 0) ? (size_t)text.length : 0;
    VyrJsonValue* root = parse_value(&p);
    if (root == NULL) return json_error("Parse error");
    skip_space(&p);
    if (p.pos < p.len) {
        json_free(root);
        return json_error("Trailing content");
    }
    VyrResult r;
    r.tag = RESULT_OK;
    r.data.ptr_val = root;
    return r;
}

void json_free(VyrJsonValue* node) {
    if (node == NULL) return;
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

/* ---- printing ---- */

static void put_text(Bytes* b, const char* s) {
    bytes_put(b, s, strlen(s));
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
        snprintf(tmp, sizeof tmp, "%.0f", v);
    } else {
        /* For normal doubles the 15-digit rounding, trailing zeros dropped, is
         * already the shortest form whenever one of 15 digits or fewer exists;
         * subnormals carry fewer bits, so they search from one digit up. */
        for (int prec = fabs(v) < DBL_MIN ? 1 : 15; prec <= 17; prec++) {
            snprintf(tmp, sizeof tmp, "%.*g", prec, v);
            if (strtod(tmp, NULL) == v) break;
        }
    }
    put_text(b, tmp);
}

/* A quoted text: quote and backslash escaped, control bytes as JSON escapes,
 * every other byte (UTF-8 included) as it is. */
static void write_string(Bytes* b, rt_string_t s) {
    static const char short_escape[32] = {
        ['\b'] = 'b', ['\f'] = 'f', ['\n'] = 'n', ['\r'] = 'r', ['\t'] = 't'};
    const unsigned char* d = (const unsigned char*)(s.data != NULL ? s.data : "");
    size_t n = (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
    size_t run = 0; /* start of the bytes not yet written */
    bytes_put(b, "\"", 1);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = d[i];
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        bytes_put(b, d + run, i - run);
        run = i + 1;
        char esc[8];
        if (c == '"' || c == '\\')
            snprintf(esc, sizeof esc, "\\%c", c);
        else if (short_escape[c])
            snprintf(esc, sizeof esc, "\\%c", short_escape[c]);
        else
            snprintf(esc, sizeof esc, "\\u%04x", c);
        put_text(b, esc);
    }
    bytes_put(b, d + run, n - run);
    bytes_put(b, "\"", 1);
}

static void write_node(Bytes* b, const VyrJsonValue* v) {
    switch (v->kind) {
        case VYR_JSON_NULL:
            put_text(b, "null");
            break;
        case VYR_JSON_BOOL:
            put_text(b, v->as.boolean ? "true" : "false");
            break;
        case VYR_JSON_NUMBER:
            write_number(b, v->as.number);
            break;
        case VYR_JSON_STRING:
            write_string(b, v->as.string);
            break;
        case VYR_JSON_ARRAY:
            bytes_put(b, "[", 1);
            for (int64_t i = 0; i < v->as.array.count; i++) {
                if (i > 0) bytes_put(b, ",", 1);
                write_node(b, v->as.array.items[i]);
            }
            bytes_put(b, "]", 1);
            break;
        case VYR_JSON_OBJECT:
            bytes_put(b, "{", 1);
            for (int64_t i = 0; i < v->as.object.count; i++) {
                if (i > 0) bytes_put(b, ",", 1);
                write_string(b, v->as.object.keys[i]);
                bytes_put(b, ":", 1);
                write_node(b, v->as.object.values[i]);
            }
            bytes_put(b, "}", 1);
            break;
        default:
            break;
    }
}

rt_string_t stringify(VyrJsonDoc doc) {
    Bytes b = {0};
    if (doc.root != NULL) write_node(&b, doc.root);
    if (b.data == NULL) return rt_string_from("");
    rt_string_t s = {b.data, (int64_t)b.len, 1};
    return s;
}

rt_string_t pretty(rt_string_t text) {
    return text;
}
