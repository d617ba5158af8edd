/* The Windows clipboard in its 8-bit text form (CF_TEXT), opened without an owner window. */
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "vyr_sys.h"

char* vyr_sys_clipboard_get(void) {
    if (!OpenClipboard(NULL)) return NULL;
    char* copy = NULL;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data != NULL ? (const char*)GlobalLock(data) : NULL;
    if (text != NULL) {
        /* The clipboard block may be larger than its text, never smaller: stop at either. */
        size_t len = strnlen(text, GlobalSize(data));
        copy = malloc(len + 1);
        if (copy != NULL) {
            memcpy(copy, text, len);
            copy[len] = '\0';
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return copy;
}

int vyr_sys_clipboard_set(const char* text) {
    size_t size = strlen(text) + 1;
    if (!OpenClipboard(NULL)) return -1;
    int result = -1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    char* dest = block != NULL ? (char*)GlobalLock(block) : NULL;
    if (dest != NULL) {
        memcpy(dest, text, size);
        GlobalUnlock(block);
        EmptyClipboard();
        if (SetClipboardData(CF_TEXT, block) != NULL) {
            result = 0;
            block = NULL; /* the clipboard owns it now */
        }
    }
    if (block != NULL) GlobalFree(block);
    CloseClipboard();
    return result;
}
