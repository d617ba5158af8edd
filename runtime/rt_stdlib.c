/* Whole-file reading and writing, sleeping, digests, the clipboard and notifications. */
#include "rt_stdlib.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_sys.h"
#include "rt_crypto.h"
#include "rt_panic.h"

void rt_sleep(int milliseconds) {
    vyr_sys_sleep_ms(milliseconds);
}

/* A heap rt_string_t holding text, for result payloads. */
static rt_string_t* boxed_string(rt_string_t s) {
    rt_string_t* box = rt_xmalloc(sizeof(rt_string_t));
    *box = s;
    return box;
}

static VyrResult ok_ptr(void* p) {
    VyrResult r;
    r.tag = RESULT_OK;
    r.data.ptr_val = p;
    return r;
}

static VyrResult err_ptr(void* p) {
    VyrResult r;
    r.tag = RESULT_ERR;
    r.data.ptr_val = p;
    return r;
}

static VyrResult err_text(const char* message) {
    return err_ptr(boxed_string(rt_string_from(message)));
}

/* A terminated heap copy of path (caller frees), or NULL when the path has no text or holds a
 * NUL byte: the file opened would then not be the one the string names. */
static char* path_text(rt_string_t path) {
    if (path.data == NULL || path.length < 0) return NULL;
    if (memchr(path.data, '\0', (size_t)path.length) != NULL) return NULL;
    char* text = rt_xmalloc((size_t)path.length + 1);
    memcpy(text, path.data, (size_t)path.length);
    text[path.length] = '\0';
    return text;
}

/* fopen of path's text; NULL with *invalid set when the path is unusable. */
static FILE* open_path(rt_string_t path, const char* mode, int* invalid) {
    char* text = path_text(path);
    *invalid = text == NULL;
    if (text == NULL) return NULL;
    FILE* f = fopen(text, mode);
    free(text);
    return f;
}

/* Reads stream to its end into a terminated heap buffer; *len gets the byte count. Returns
 * NULL with *failure set to the reason. Reading in chunks works for files of any size the
 * address space can hold, and for files whose size cannot be asked in advance. */
static char* read_all(FILE* stream, size_t* len, const char** failure) {
    size_t cap = 0, used = 0;
    char* buf = NULL;
    for (;;) {
        if (cap - used < 2) {
            size_t grown = cap == 0 ? 65536 : cap * 2;
            char* bigger = grown > cap && grown <= (size_t)INT64_MAX ? realloc(buf, grown) : NULL;
            if (bigger == NULL) {
                *failure = "File too large";
                break;
            }
            buf = bigger;
            cap = grown;
        }
        size_t got = fread(buf + used, 1, cap - used - 1, stream);
        used += got;
        if (got == 0) {
            if (ferror(stream)) {
                *failure = "Cannot read file";
                break;
            }
            buf[used] = '\0';
            *len = used;
            return buf;
        }
    }
    free(buf);
    return NULL;
}

VyrResult read_to_string(rt_string_t path) {
    int invalid;
    FILE* f = open_path(path, "rb", &invalid);
    if (f == NULL) return err_text(invalid ? "Invalid file path" : "Cannot open file");
    size_t len = 0;
    const char* failure = NULL;
    char* text = read_all(f, &len, &failure);
    fclose(f);
    if (text == NULL) return err_text(failure);
    rt_string_t s = {text, (int64_t)len, 1};
    return ok_ptr(boxed_string(s));
}

VyrResult write_string(rt_string_t path, rt_string_t content) {
    int invalid;
    FILE* f = open_path(path, "wb", &invalid);
    if (f == NULL) return err_ptr(NULL);
    size_t len = (content.data != NULL && content.length > 0) ? (size_t)content.length : 0;
    int complete = len == 0 || fwrite(content.data, 1, len, f) == len;
    /* The close flushes the last buffer, so its failure is a failed write too. */
    if (fclose(f) != 0) complete = 0;
    return complete ? ok_ptr(NULL) : err_ptr(NULL);
}

VyrResult remove_file(rt_string_t path) {
    char* text = path_text(path);
    int removed = text != NULL && remove(text) == 0;
    free(text);
    return removed ? ok_ptr(NULL) : err_ptr(NULL);
}

static size_t byte_count(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

rt_string_t sha256_hex(rt_string_t data) {
    char hex[2 * VYR_SHA256_SIZE + 1];
    vyr_sha256_hex(data.data, byte_count(data), hex);
    return rt_string_from(hex);
}

rt_string_t md5_hex(rt_string_t data) {
    char hex[2 * VYR_MD5_SIZE + 1];
    vyr_md5_hex(data.data, byte_count(data), hex);
    return rt_string_from(hex);
}

char* vyr_clipboard_get_text(void) {
    char* text = vyr_sys_clipboard_get();
    if (text != NULL) return text;
    /* Always a heap block, so the caller can free every result the same way. */
    text = rt_xmalloc(1);
    text[0] = '\0';
    return text;
}

void vyr_clipboard_set_text(const char* text) {
    if (text != NULL) (void)vyr_sys_clipboard_set(text);
}

void vyr_notify_send(const char* title, const char* body) {
    printf("\n\xF0\x9F\x94\x94 [SYSTEM NOTIFICATION: %s] %s\n", title != NULL ? title : "Vyr",
           body != NULL ? body : "");
}
