/* Files and folders: the language's file functions.
 *
 * Every function returns a VyrResult. Unless a function says otherwise, Ok carries 0 and
 * every Err carries the reason as a heap rt_string_t in ptr_val (the system's own text,
 * such as "No such file or directory", or "Invalid file path" for a path with no text or
 * with a NUL byte inside); the caller frees the text with rt_string_release and the record
 * with free. Paths are UTF-8 texts. Byte vectors hold one int64_t element per byte
 * (0 to 255), the form of a language Vec<u8>.
 */
#ifndef VYR_RT_FS_H
#define VYR_RT_FS_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"
#include "rt_vec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the whole file at path in binary mode. Ok: ptr_val -> heap rt_string_t with every
 * byte (terminated, count 1). Err: ptr_val -> heap rt_string_t "Invalid file path",
 * "Cannot open file", "Cannot read file" or "File too large". */
VyrResult read_to_string(rt_string_t path);

/* Creates or truncates the file at path and writes content's length bytes. */
VyrResult write_string(rt_string_t path, rt_string_t content);

/* Deletes the file at path. */
VyrResult remove_file(rt_string_t path);

/* Removes the empty folder at path. */
VyrResult remove_dir(rt_string_t path);

/* Creates the folder at path; its parent must exist, and nothing may be at path yet. */
VyrResult create_dir(rt_string_t path);

/* Creates the folder at path and every missing folder above it; Ok when it exists already. */
VyrResult create_dir_all(rt_string_t path);

/* Reads the whole file at path. Ok: ptr_val -> heap VyrVec of int64_t bytes (caller frees
 * the block and the record). */
VyrResult read_bytes(rt_string_t path);

/* Creates or truncates the file at path and writes the bytes of the vector, whose elements
 * are int64_t values 0 to 255 or single bytes; Err naming the first element out of range,
 * before the file is touched. */
VyrResult write_bytes(rt_string_t path, VyrVec bytes);

/* Adds text's bytes to the end of the file at path, creating it when missing. */
VyrResult append(rt_string_t path, rt_string_t text);

/* Renames the file or folder from to to, replacing a file already at to. */
VyrResult rename_file(rt_string_t from, rt_string_t to);

/* Copies the file from to to (replaced when present; from itself is never truncated, even
 * when both name the same file). Ok: int_val = bytes copied. */
VyrResult copy(rt_string_t from, rt_string_t to);

/* Copies the folder from with everything inside it to to, creating to and its parents as
 * needed and replacing files already there. Ok: int_val = files copied. Err for a tree
 * more than 64 folders deep (so a folder copied into itself ends). */
VyrResult copy_dir(rt_string_t from, rt_string_t to);

/* The entries of the folder at path as paths (path, a separator, the name), sorted by
 * name. Ok: ptr_val -> heap VyrVec of rt_string_t (caller frees each string, the block and
 * the record). */
VyrResult read_dir(rt_string_t path);

/* The names of the folder's entries, sorted by name (byte order); the same form as
 * read_dir. */
VyrResult read_dir_names(rt_string_t path);

/* Size in bytes of the file at path. Ok: int_val. A folder is an Err. */
VyrResult file_size(rt_string_t path);

/* What rt_fs_stat reports. kind is "file", "folder" or "other" (the caller releases it). */
typedef struct {
    int64_t size;        /* bytes of a file; 0 otherwise */
    rt_string_t kind;    /* "file", "folder" or "other" */
    int64_t modified_ms; /* last modification, milliseconds since 1970-01-01 UTC */
} VyrFileStat;

/* Size, kind and modification time of what path names (links are followed); the builtin
 * stat. Ok: ptr_val -> heap VyrFileStat (caller releases kind and frees the record). */
VyrResult rt_fs_stat(rt_string_t path);

/* The file functions reached through std.fs(): the same as the plain ones above. */
VyrResult rt_fs_read_to_string(rt_string_t path);
VyrResult rt_fs_write_string(rt_string_t path, rt_string_t content);
VyrResult rt_fs_remove_file(rt_string_t path);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_FS_H */
