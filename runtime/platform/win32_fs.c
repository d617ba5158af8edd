/* The file system on Windows: UTF-8 paths are turned into UTF-16 for the wide calls, and
 * reasons come from the C library's error texts so that they read as on other systems. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>
#include <windows.h>

#include "vyr_fs.h"

void vyr_fs_reason(int err, char* why) {
    snprintf(why, VYR_FS_WHY, "%s", strerror(err));
}

/* -1 with errno's reason, for the failure branch of every call. */
static int failed(char* why) {
    vyr_fs_reason(errno, why);
    return -1;
}

/* The C library's error number for a Windows error code. */
static int errno_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        default:
            return EIO;
    }
}

/* A heap UTF-16 copy of a UTF-8 path (caller frees), or NULL with errno EINVAL when the text
 * is not valid UTF-8. */
static wchar_t* wide(const char* path) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, NULL, 0);
    wchar_t* w = n > 0 ? malloc(sizeof(wchar_t) * (size_t)n) : NULL;
    if (w == NULL || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, w, n) != n) {
        free(w);
        errno = EINVAL;
        return NULL;
    }
    return w;
}

int vyr_fs_make_dir(const char* path, char* why) {
    wchar_t* w = wide(path);
    int rc = w != NULL ? _wmkdir(w) : -1;
    free(w);
    return rc == 0 ? 0 : failed(why);
}

int vyr_fs_remove_dir(const char* path, char* why) {
    wchar_t* w = wide(path);
    int rc = w != NULL ? _wrmdir(w) : -1;
    free(w);
    return rc == 0 ? 0 : failed(why);
}

int vyr_fs_remove_file(const char* path, char* why) {
    wchar_t* w = wide(path);
    int rc = w != NULL ? _wremove(w) : -1;
    free(w);
    return rc == 0 ? 0 : failed(why);
}

int vyr_fs_rename(const char* from, const char* to, char* why) {
    wchar_t* wf = wide(from);
    wchar_t* wt = wf != NULL ? wide(to) : NULL;
    int rc = -1;
    /* _wrename refuses an existing target; MoveFileEx replaces it as rename does elsewhere. */
    if (wt != NULL) {
        rc = MoveFileExW(wf, wt, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 0 : -1;
        if (rc != 0) errno = errno_of(GetLastError());
    }
    free(wf);
    free(wt);
    return rc == 0 ? 0 : failed(why);
}

int vyr_fs_info(const char* path, VyrFsInfo* info, char* why) {
    wchar_t* w = wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    int ok = w != NULL && GetFileAttributesExW(w, GetFileExInfoStandard, &data);
    if (w != NULL && !ok) errno = errno_of(GetLastError());
    free(w);
    if (!ok) return failed(why);
    int folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->kind = folder ? VYR_FS_FOLDER : VYR_FS_FILE;
    info->size = folder ? 0 : (int64_t)(((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow);
    /* FILETIME counts 100 ns steps from 1601-01-01; 11644473600 s lie between the epochs. */
    uint64_t ticks =
        ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    info->modified_ms = (int64_t)(ticks / 10000) - INT64_C(11644473600000);
    return 0;
}

/* A UTF-8 heap copy of a UTF-16 name (caller frees), or NULL. */
static char* narrow(const wchar_t* name) {
    int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, NULL, 0, NULL, NULL);
    char* s = n > 0 ? malloc((size_t)n) : NULL;
    if (s != NULL && WideCharToMultiByte(CP_UTF8, 0, name, -1, s, n, NULL, NULL) != n) {
        free(s);
        s = NULL;
    }
    return s;
}

/* The search pattern "path\*" in UTF-16 (caller frees), or NULL. */
static wchar_t* pattern_of(const char* path) {
    size_t len = strlen(path);
    char* text = malloc(len + 3);
    if (text == NULL) return NULL;
    memcpy(text, path, len);
    size_t at = len;
    if (at > 0 && path[at - 1] != '\\' && path[at - 1] != '/') text[at++] = '\\';
    text[at++] = '*';
    text[at] = '\0';
    wchar_t* w = wide(text);
    free(text);
    return w;
}

int vyr_fs_list_dir(const char* path, VyrFsEach each, void* ctx, char* why) {
    wchar_t* pattern = pattern_of(path);
    if (pattern == NULL) return failed(why);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern, &found);
    free(pattern);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return failed(why);
    }
    int stop = 0;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
        char* name = narrow(found.cFileName);
        if (name == NULL) continue;
        stop = each(ctx, name);
        free(name);
    } while (stop == 0 && FindNextFileW(h, &found));
    DWORD last = stop == 0 ? GetLastError() : ERROR_NO_MORE_FILES;
    FindClose(h);
    if (last != ERROR_NO_MORE_FILES) {
        errno = errno_of(last);
        return failed(why);
    }
    return stop;
}

FILE* vyr_fs_open(const char* path, const char* mode, char* why) {
    wchar_t* w = wide(path);
    wchar_t* m = w != NULL ? wide(mode) : NULL;
    FILE* f = m != NULL ? _wfopen(w, m) : NULL;
    if (f == NULL) vyr_fs_reason(errno, why);
    free(w);
    free(m);
    return f;
}

int vyr_fs_is_separator(int c) {
    return c == '/' || c == '\\';
}
