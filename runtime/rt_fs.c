/* Files and folders. Whole files are read and written through stdio; folders, renaming,
 * metadata and listings go through the platform's file-system interface, which also gives
 * the system's reason for each failure. */
#include "rt_fs.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_fs.h"
#include "rt_panic.h"
#include "rt_result.h"

static const char invalid_path[] = "Invalid file path";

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

/* Ok(0) when rc is 0, else Err with the reason in why. */
static VyrResult outcome(int rc, const char* why) {
    return rc == 0 ? rt_result_ok_ptr(NULL) : rt_result_err_text(why);
}

/* Runs op on path's text: the shape of every one-path operation without a result value. */
static VyrResult on_path(rt_string_t path, int (*op)(const char*, char*)) {
    char* text = path_text(path);
    if (text == NULL) return rt_result_err_text(invalid_path);
    char why[VYR_FS_WHY];
    int rc = op(text, why);
    free(text);
    return outcome(rc, why);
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

/* The whole file at path's text: a terminated heap buffer of *len bytes, or NULL with the
 * reason in why and *opened telling how far it went: -1 invalid path, 0 not opened, 1 opened. */
static char* read_file(rt_string_t path, size_t* len, char* why, int* opened) {
    *opened = -1;
    char* text = path_text(path);
    if (text == NULL) {
        snprintf(why, VYR_FS_WHY, "%s", invalid_path);
        return NULL;
    }
    FILE* f = vyr_fs_open(text, "rb", why);
    free(text);
    *opened = f != NULL;
    if (f == NULL) return NULL;
    const char* failure = NULL;
    char* bytes = read_all(f, len, &failure);
    fclose(f);
    if (bytes == NULL) snprintf(why, VYR_FS_WHY, "%s", failure);
    return bytes;
}

VyrResult read_to_string(rt_string_t path) {
    size_t len = 0;
    char why[VYR_FS_WHY];
    int opened;
    char* bytes = read_file(path, &len, why, &opened);
    /* This function's own texts stay as they are for the programs that match on them. */
    if (bytes == NULL) return rt_result_err_text(opened == 0 ? "Cannot open file" : why);
    rt_string_t s = {bytes, (int64_t)len, 1};
    return rt_result_ok_ptr(rt_string_box(s));
}

/* Writes len bytes to the file at path opened with mode ("wb" or "ab"); 0, or -1 with the
 * reason in why. The close flushes the last buffer, so its failure is a failed write too. */
static int write_file(const char* path, const char* mode, const void* bytes, size_t len,
                      char* why) {
    FILE* f = vyr_fs_open(path, mode, why);
    if (f == NULL) return -1;
    int complete = len == 0 || fwrite(bytes, 1, len, f) == len;
    if (!complete) vyr_fs_reason(errno, why);
    if (fclose(f) != 0 && complete) {
        vyr_fs_reason(errno, why);
        complete = 0;
    }
    return complete ? 0 : -1;
}

static size_t byte_count(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

/* Writes s's bytes to path with mode. */
static VyrResult write_text(rt_string_t path, rt_string_t s, const char* mode) {
    char* text = path_text(path);
    if (text == NULL) return rt_result_err_text(invalid_path);
    char why[VYR_FS_WHY];
    int rc = write_file(text, mode, s.data, byte_count(s), why);
    free(text);
    return outcome(rc, why);
}

VyrResult write_string(rt_string_t path, rt_string_t content) {
    return write_text(path, content, "wb");
}

VyrResult append(rt_string_t path, rt_string_t text) {
    return write_text(path, text, "ab");
}

VyrResult remove_file(rt_string_t path) {
    return on_path(path, vyr_fs_remove_file);
}

VyrResult remove_dir(rt_string_t path) {
    return on_path(path, vyr_fs_remove_dir);
}

VyrResult create_dir(rt_string_t path) {
    return on_path(path, vyr_fs_make_dir);
}

/* Makes the folder path unless a folder is there already. */
static int make_dir_once(const char* path, char* why) {
    if (vyr_fs_make_dir(path, why) == 0) return 0;
    VyrFsInfo info;
    char ignored[VYR_FS_WHY];
    return vyr_fs_info(path, &info, ignored) == 0 && info.kind == VYR_FS_FOLDER ? 0 : -1;
}

/* Makes every folder along path, from the top down. Each separator ends a prefix that must be
 * a folder; a run of separators, or one at the very start (the root), ends none. */
static int make_dir_all(const char* path, char* why) {
    char* prefix = rt_xmalloc(strlen(path) + 1);
    int rc = 0;
    for (size_t i = 1; path[i] != '\0' && rc == 0; i++) {
        if (!vyr_fs_is_separator(path[i]) || vyr_fs_is_separator(path[i - 1])) continue;
        memcpy(prefix, path, i);
        prefix[i] = '\0';
        rc = make_dir_once(prefix, why);
    }
    free(prefix);
    return rc == 0 ? make_dir_once(path, why) : rc;
}

VyrResult create_dir_all(rt_string_t path) {
    return on_path(path, make_dir_all);
}

VyrResult read_bytes(rt_string_t path) {
    size_t len = 0;
    char why[VYR_FS_WHY];
    int opened;
    char* bytes = read_file(path, &len, why, &opened);
    if (bytes == NULL) return rt_result_err_text(why);
    VyrVec v = rt_vec_from_bytes(bytes, len);
    free(bytes);
    return rt_result_ok_vec(v);
}

VyrResult write_bytes(rt_string_t path, VyrVec bytes) {
    char* text = path_text(path);
    if (text == NULL) return rt_result_err_text(invalid_path);
    char why[VYR_FS_WHY > RT_VEC_WHY ? VYR_FS_WHY : RT_VEC_WHY];
    unsigned char* raw = rt_vec_bytes(bytes, why);
    int rc = raw != NULL ? write_file(text, "wb", raw, (size_t)bytes.len, why) : -1;
    free(raw);
    free(text);
    return outcome(rc, why);
}

/* Runs op on the texts of two paths: Ok with op's count, or Err with the reason. */
static VyrResult on_paths(rt_string_t from, rt_string_t to,
                          int64_t (*op)(const char*, const char*, char*)) {
    char* a = path_text(from);
    char* b = path_text(to);
    char why[VYR_FS_WHY];
    int64_t count = a != NULL && b != NULL ? op(a, b, why) : -1;
    if (a == NULL || b == NULL) snprintf(why, sizeof why, "%s", invalid_path);
    free(a);
    free(b);
    return count >= 0 ? rt_result_ok_int(count) : rt_result_err_text(why);
}

static int64_t rename_path(const char* from, const char* to, char* why) {
    return vyr_fs_rename(from, to, why);
}

VyrResult rename_file(rt_string_t from, rt_string_t to) {
    return on_paths(from, to, rename_path);
}

/* Streams the file from into the file to; the byte count, or -1 with the reason in why. */
static int64_t stream_copy(const char* from, const char* to, char* why) {
    FILE* in = vyr_fs_open(from, "rb", why);
    if (in == NULL) return -1;
    FILE* out = vyr_fs_open(to, "wb", why);
    if (out == NULL) {
        fclose(in);
        return -1;
    }
    char buf[65536];
    int64_t total = 0;
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
        if (fwrite(buf, 1, got, out) != got) break;
        total += (int64_t)got;
    }
    int failed = ferror(in) || ferror(out);
    if (failed) vyr_fs_reason(errno, why);
    fclose(in);
    if (fclose(out) != 0 && !failed) {
        vyr_fs_reason(errno, why);
        failed = 1;
    }
    return failed ? -1 : total;
}

/* Copies the file from to to through a temporary file beside to, renamed over to at the
 * end: opening to for writing first would empty from when both name one file. */
static int64_t copy_file(const char* from, const char* to, char* why) {
    static const char suffix[] = ".vyr-copy";
    size_t len = strlen(to);
    char* temp = rt_xmalloc(len + sizeof suffix);
    memcpy(temp, to, len);
    memcpy(temp + len, suffix, sizeof suffix);
    int64_t total = stream_copy(from, temp, why);
    if (total >= 0 && vyr_fs_rename(temp, to, why) != 0) total = -1;
    if (total < 0) {
        char ignored[VYR_FS_WHY];
        (void)vyr_fs_remove_file(temp, ignored);
    }
    free(temp);
    return total;
}

VyrResult copy(rt_string_t from, rt_string_t to) {
    return on_paths(from, to, copy_file);
}

/* ---- folder listings ---- */

typedef struct {
    char** names;
    size_t count, cap;
} NameList;

static int add_name(void* ctx, const char* name) {
    NameList* list = (NameList*)ctx;
    if (list->count == list->cap) {
        list->cap = list->cap == 0 ? 16 : list->cap * 2;
        list->names = rt_xrealloc(list->names, list->cap * sizeof(char*));
    }
    size_t len = strlen(name);
    list->names[list->count] = rt_xmalloc(len + 1);
    memcpy(list->names[list->count++], name, len + 1);
    return 0;
}

static int by_name(const void* a, const void* b) {
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static void free_names(NameList* list) {
    for (size_t i = 0; i < list->count; i++) free(list->names[i]);
    free(list->names);
}

/* The folder's entry names sorted by byte order, or -1 with the reason in why. */
static int sorted_names(const char* path, NameList* list, char* why) {
    memset(list, 0, sizeof *list);
    if (vyr_fs_list_dir(path, add_name, list, why) != 0) {
        free_names(list);
        memset(list, 0, sizeof *list);
        return -1;
    }
    if (list->count > 1) qsort(list->names, list->count, sizeof(char*), by_name);
    return 0;
}

/* folder, a separator unless folder ends with one, then name: a heap text the caller frees. */
static char* joined(const char* folder, const char* name) {
    size_t a = strlen(folder), b = strlen(name);
    int sep = a > 0 && !vyr_fs_is_separator(folder[a - 1]);
    char* text = rt_xmalloc(a + (size_t)sep + b + 1);
    memcpy(text, folder, a);
    if (sep) text[a] = '/';
    memcpy(text + a + sep, name, b + 1);
    return text;
}

/* Lists the folder at path as a vector of strings: full paths when with_path, else names. */
static VyrResult list_folder(rt_string_t path, int with_path) {
    char* text = path_text(path);
    if (text == NULL) return rt_result_err_text(invalid_path);
    char why[VYR_FS_WHY];
    NameList list;
    if (sorted_names(text, &list, why) != 0) {
        free(text);
        return rt_result_err_text(why);
    }
    VyrVec v = rt_vec_new(sizeof(rt_string_t));
    for (size_t i = 0; i < list.count; i++) {
        char* entry = with_path ? joined(text, list.names[i]) : NULL;
        rt_string_t s = rt_string_from(entry != NULL ? entry : list.names[i]);
        free(entry);
        rt_vec_push(&v, &s);
    }
    free_names(&list);
    free(text);
    return rt_result_ok_vec(v);
}

VyrResult read_dir(rt_string_t path) {
    return list_folder(path, 1);
}

VyrResult read_dir_names(rt_string_t path) {
    return list_folder(path, 0);
}

/* ---- copying folders ---- */

enum { COPY_DEPTH_MAX = 64 };

/* One entry of a source tree: its path below the tree's top, and whether it is a folder. */
typedef struct {
    char* rel;
    int folder;
    int depth;
} TreeEntry;

typedef struct {
    TreeEntry* entries;
    size_t count, cap;
} Tree;

static void tree_add(Tree* t, char* rel, int folder, int depth) {
    if (t->count == t->cap) {
        t->cap = t->cap == 0 ? 16 : t->cap * 2;
        t->entries = rt_xrealloc(t->entries, t->cap * sizeof(TreeEntry));
    }
    TreeEntry e = {rel, folder, depth};
    t->entries[t->count++] = e;
}

static void tree_free(Tree* t) {
    for (size_t i = 0; i < t->count; i++) free(t->entries[i].rel);
    free(t->entries);
}

/* Adds the entries of the folder top/rel (rel NULL for top itself) to t. */
static int tree_list(const char* top, const char* rel, int depth, Tree* t, char* why) {
    if (depth > COPY_DEPTH_MAX) {
        snprintf(why, VYR_FS_WHY, "folder tree deeper than %d levels", COPY_DEPTH_MAX);
        return -1;
    }
    char* folder = rel != NULL ? joined(top, rel) : NULL;
    NameList list;
    int rc = sorted_names(folder != NULL ? folder : top, &list, why);
    for (size_t i = 0; i < list.count && rc == 0; i++) {
        char* child = rel != NULL ? joined(rel, list.names[i]) : joined("", list.names[i]);
        char* full = joined(top, child);
        VyrFsInfo info;
        rc = vyr_fs_info(full, &info, why);
        free(full);
        if (rc == 0) {
            tree_add(t, child, info.kind == VYR_FS_FOLDER, depth + 1);
        } else {
            free(child);
        }
    }
    free_names(&list);
    free(folder);
    return rc;
}

/* The whole tree below top, parents before their entries, each folder's entries by name. The
 * walk is done before anything is copied, so a destination inside the source is not part of
 * what is copied. Links are followed; the depth limit ends a walk through a link loop. */
static int tree_walk(const char* top, Tree* t, char* why) {
    memset(t, 0, sizeof *t);
    int rc = tree_list(top, NULL, 0, t, why);
    for (size_t i = 0; i < t->count && rc == 0; i++) {
        if (t->entries[i].folder)
            rc = tree_list(top, t->entries[i].rel, t->entries[i].depth, t, why);
    }
    return rc;
}

/* Copies the folder from into to, which is created; the files copied, or -1. */
static int64_t copy_tree(const char* from, const char* to, char* why) {
    Tree t;
    int64_t total = tree_walk(from, &t, why) == 0 && make_dir_all(to, why) == 0 ? 0 : -1;
    for (size_t i = 0; i < t.count && total >= 0; i++) {
        char* src = joined(from, t.entries[i].rel);
        char* dst = joined(to, t.entries[i].rel);
        if (t.entries[i].folder) {
            if (make_dir_once(dst, why) != 0) total = -1;
        } else {
            total = copy_file(src, dst, why) >= 0 ? total + 1 : -1;
        }
        free(src);
        free(dst);
    }
    tree_free(&t);
    return total;
}

VyrResult copy_dir(rt_string_t from, rt_string_t to) {
    return on_paths(from, to, copy_tree);
}

/* ---- metadata ---- */

/* The information on path, or -1 with the reason in why. */
static int path_info(rt_string_t path, VyrFsInfo* info, char* why) {
    char* text = path_text(path);
    if (text == NULL) {
        snprintf(why, VYR_FS_WHY, "%s", invalid_path);
        return -1;
    }
    int rc = vyr_fs_info(text, info, why);
    free(text);
    return rc;
}

VyrResult file_size(rt_string_t path) {
    char why[VYR_FS_WHY];
    VyrFsInfo info;
    if (path_info(path, &info, why) != 0) return rt_result_err_text(why);
    if (info.kind == VYR_FS_FOLDER) {
        vyr_fs_reason(EISDIR, why);
        return rt_result_err_text(why);
    }
    return rt_result_ok_int(info.size);
}

VyrResult rt_fs_stat(rt_string_t path) {
    char why[VYR_FS_WHY];
    VyrFsInfo info;
    if (path_info(path, &info, why) != 0) return rt_result_err_text(why);
    static const char* const kinds[] = {"file", "folder", "other"};
    VyrFileStat st = {info.size, rt_string_from(kinds[info.kind]), info.modified_ms};
    return rt_result_ok_ptr(rt_payload_box(&st, sizeof st));
}

VyrResult rt_fs_read_to_string(rt_string_t path) {
    return read_to_string(path);
}

VyrResult rt_fs_write_string(rt_string_t path, rt_string_t content) {
    return write_string(path, content);
}

VyrResult rt_fs_remove_file(rt_string_t path) {
    return remove_file(path);
}
