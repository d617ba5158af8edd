/* The environment and the language's process module. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"
#include "rt_process.h"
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

void rt_process_exit(int64_t code) {
    vyr_exit((int)code);
}

int64_t rt_process_run(rt_string_t command) {
    if (command.data == NULL || command.length < 0) return -1;
    if (memchr(command.data, '\0', (size_t)command.length) != NULL) return -1;
    int64_t child = vyr_process_spawn(command.data);
    return child == -1 ? -1 : vyr_process_wait(child);
}
