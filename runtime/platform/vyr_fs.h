/* The file system as the runtime's file functions need it: folders, renaming, metadata and
 * folder listings, with the system's own reason for every failure. Implemented by
 * posix_fs.c and win32_fs.c; paths are UTF-8 texts on both. */
#ifndef VYR_PLATFORM_FS_H
#define VYR_PLATFORM_FS_H

#include <stdint.h>
#include <stdio.h>

/* Room for a failure reason, terminator included. */
#define VYR_FS_WHY 128

/* What a path names. */
enum { VYR_FS_FILE = 0, VYR_FS_FOLDER = 1, VYR_FS_OTHER = 2 };

typedef struct {
    int64_t size;        /* bytes of a file; 0 for a folder */
    int kind;            /* VYR_FS_FILE, VYR_FS_FOLDER or VYR_FS_OTHER */
    int64_t modified_ms; /* last modification, milliseconds since 1970-01-01 UTC */
} VyrFsInfo;

/* Every function below returns 0 on success; on failure it returns -1 and writes the
 * system's reason ("No such file or directory", cut to fit) into why[VYR_FS_WHY]. */

/* Creates one folder; its parent must exist and the path must not. */
int vyr_fs_make_dir(const char* path, char* why);

/* Removes an empty folder. */
int vyr_fs_remove_dir(const char* path, char* why);

/* Removes a file. */
int vyr_fs_remove_file(const char* path, char* why);

/* Renames from to to, replacing a file already at to. */
int vyr_fs_rename(const char* from, const char* to, char* why);

/* Size, kind and modification time of what path names (links are followed). */
int vyr_fs_info(const char* path, VyrFsInfo* info, char* why);

/* Calls each(ctx, name) for every entry of the folder except "." and "..", in the system's
 * order; a nonzero result from each stops the walk and is returned. */
typedef int (*VyrFsEach)(void* ctx, const char* name);
int vyr_fs_list_dir(const char* path, VyrFsEach each, void* ctx, char* why);

/* fopen of a UTF-8 path; NULL with the reason in why. */
FILE* vyr_fs_open(const char* path, const char* mode, char* why);

/* 1 when c separates the parts of a path ('/', and '\\' on Windows), else 0. */
int vyr_fs_is_separator(int c);

/* The reason for the C library's error number err (errno after a failed stdio call). */
void vyr_fs_reason(int err, char* why);

#endif /* VYR_PLATFORM_FS_H */
