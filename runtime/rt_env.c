/* The environment and the language's process module. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_sys.h"
#include "rt_panic.h"
#include "rt_process.h"
#include "rt_result.h"
#include "rt_stdlib.h"

VyrOption rt_env_var(rt_string_t name) {
    if (name.data == NULL || name.length <= 0) return rt_option_none();
    /* A name with a NUL byte inside would look up a different variable. */
    if (memchr(name.data, '\0', (size_t)name.length) != NULL) return rt_option_none();
    char* key = rt_xmalloc((size_t)name.length + 1);
    memcpy(key, name.data, (size_t)name.length);
    key[name.length] = '\0';
    const char* value = getenv(key);
    free(key);
    if (value == NULL) return rt_option_none();
    rt_string_t* box = rt_xmalloc(sizeof(rt_string_t));
    *box = rt_string_from(value);
    return rt_option_some_ptr(box);
}

VyrVec rt_env_args(void) {
    VyrVec args = rt_vec_new(sizeof(rt_string_t));
    int count = vyr_get_argc();
    for (int i = 0; i < count; i++) {
        rt_string_t arg = rt_string_from(vyr_get_argv(i));
        rt_vec_push(&args, &arg);
    }
    return args;
}

VyrOption get_var(rt_string_t name) {
    return rt_env_var(name);
}

/* A terminated heap copy of s (caller frees), or NULL when it holds a NUL byte or, for a
 * name, is empty or holds '='. */
static char* env_text(rt_string_t s, int is_name) {
    size_t n = (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
    if (n > 0 && memchr(s.data, '\0', n) != NULL) return NULL;
    if (is_name && (n == 0 || memchr(s.data, '=', n) != NULL)) return NULL;
    char* text = rt_xmalloc(n + 1);
    if (n > 0) memcpy(text, s.data, n);
    text[n] = '\0';
    return text;
}

/* Sets name to value, or removes it when value is NULL. */
static VyrResult change_var(rt_string_t name, const rt_string_t* value) {
    char* key = env_text(name, 1);
    if (key == NULL) return rt_result_err_text("Invalid variable name");
    char* text = value != NULL ? env_text(*value, 0) : NULL;
    if (value != NULL && text == NULL) {
        free(key);
        return rt_result_err_text("Invalid variable value");
    }
    int rc = vyr_sys_set_env(key, text);
    free(key);
    free(text);
    return rc == 0 ? rt_result_ok_ptr(NULL) : rt_result_err_text("Cannot change the environment");
}

VyrResult set_var(rt_string_t name, rt_string_t value) {
    return change_var(name, &value);
}

VyrResult unset_var(rt_string_t name) {
    return change_var(name, NULL);
}

int64_t epoch_ms(void) {
    return vyr_sys_epoch_ms();
}

void rt_process_exit(int64_t code) {
    vyr_exit((int)code);
}

int64_t rt_process_run(rt_string_t command) {
    if (command.data == NULL || command.length < 0) return -1;
    if (memchr(command.data, '\0', (size_t)command.length) != NULL) return -1;
    int64_t child = vyr_process_spawn(command.data);
    return child == -1 ? -1 : vyr_process_wait(child);
}
