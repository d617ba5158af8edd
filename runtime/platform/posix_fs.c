/* The file system on POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vyr_fs.h"

/* Wraps POSIX file calls so that a failure reaches the caller as a return value plus readable text
   in why, which must hold VYR_FS_WHY bytes. Calls that change or inspect a path return 0 or,
   through failed(), -1. Opening returns NULL instead, and a listing can also return its callback's
   value. Success leaves why untouched. */
void vyr_fs_reason(int err, char* why) {
    /* The XSI strerror_r fills the buffer itself and is safe on any thread. */
    if (strerror_r(err, why, VYR_FS_WHY) != 0) snprintf(why, VYR_FS_WHY, "error %d", err);
}

/* -1 with errno's reason, for the failure branch of every call. */
static int failed(char* why) {
    vyr_fs_reason(errno, why);
    return -1;
}

int vyr_fs_make_dir(const char* path, char* why) {
    return mkdir(path, 0777) == 0 ? 0 : failed(why);
}

int vyr_fs_remove_dir(const char* path, char* why) {
    return rmdir(path) == 0 ? 0 : failed(why);
}

int vyr_fs_remove_file(const char* path, char* why) {
    return unlink(path) == 0 ? 0 : failed(why);
}

int vyr_fs_rename(const char* from, const char* to, char* why) {
    return rename(from, to) == 0 ? 0 : failed(why);
}

int vyr_fs_info(const char* path, VyrFsInfo* info, char* why) {
    struct stat st;
    /* stat follows symbolic links, so a link is reported as its target and a dangling one fails. */
    if (stat(path, &st) != 0) return failed(why);
    info->kind = S_ISREG(st.st_mode)   ? VYR_FS_FILE
                 : S_ISDIR(st.st_mode) ? VYR_FS_FOLDER
                                       : VYR_FS_OTHER;
    info->size = info->kind == VYR_FS_FILE ? (int64_t)st.st_size : 0;
    /* Cut to whole milliseconds: 5 s and 250999999 ns give 5250. */
    info->modified_ms = (int64_t)st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000;
    return 0;
}

int vyr_fs_list_dir(const char* path, VyrFsEach each, void* ctx, char* why) {
    DIR* dir = opendir(path);
    if (dir == NULL) return failed(why);
    int stop = 0;
    for (;;) {
        /* readdir returns NULL both at the end and on error; only an errno cleared before each
           call tells them apart. */
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (entry == NULL) break;
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        stop = each(ctx, name);
        if (stop != 0) break;
    }
    /* Saved before closedir can overwrite it. */
    int err = errno;
    closedir(dir);
    /* After a stop, err may be left over from the callback, so it is ignored. */
    if (stop == 0 && err != 0) {
        vyr_fs_reason(err, why);
        return -1;
    }
    return stop;
}

FILE* vyr_fs_open(const char* path, const char* mode, char* why) {
    FILE* f = fopen(path, mode);
    if (f == NULL) vyr_fs_reason(errno, why);
    return f;
}

int vyr_fs_is_separator(int c) {
    return c == '/';
}
