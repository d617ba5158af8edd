/* Sleeping, digest texts, the clipboard and notifications. */
#include "rt_stdlib.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_sys.h"
#include "rt_crypto.h"
#include "rt_panic.h"

/* Thin wrappers that pass sleeping, hashing and clipboard work to other modules, while
   notifications are just printed to standard output. */
void rt_sleep(int milliseconds) {
    vyr_sys_sleep_ms(milliseconds);
}

/* A null data pointer or a length of zero or less counts as 0 bytes, so a negative length never
   turns into a huge size_t. */
static size_t byte_count(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

rt_string_t sha256_hex(rt_string_t data) {
    /* Two hex digits per digest byte, plus the terminator that rt_string_from needs to find the
       end. */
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
