/* The clipboard on POSIX systems: a buffer inside the process, shared by its threads. There
 * is no desktop clipboard service the runtime can rely on here. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "vyr_sys.h"

static pthread_mutex_t clipboard_lock = PTHREAD_MUTEX_INITIALIZER;
static char* clipboard_text;

char* vyr_sys_clipboard_get(void) {
    pthread_mutex_lock(&clipboard_lock);
    char* copy = clipboard_text != NULL ? strdup(clipboard_text) : NULL;
    pthread_mutex_unlock(&clipboard_lock);
    return copy;
}

int vyr_sys_clipboard_set(const char* text) {
    char* copy = strdup(text);
    if (copy == NULL) return -1;
    pthread_mutex_lock(&clipboard_lock);
    free(clipboard_text);
    clipboard_text = copy;
    pthread_mutex_unlock(&clipboard_lock);
    return 0;
}
