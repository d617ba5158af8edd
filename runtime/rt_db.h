/* A simulated SQL client: the shape of a database layer with no database
 * behind it. Openers classify a connection into one of four dialects and print
 * a driver line; statements are prepared with their '?' placeholders rewritten
 * for the dialect and up to 16 typed parameters; executing a SELECT fills the
 * statement with three fabricated rows; migrations are recorded in the
 * connection. No SQL is ever executed.
 *
 * Credentials: the server openers take their default user and password from
 * the environment (VYR_MYSQL_USER / VYR_MYSQL_PASSWORD, VYR_MSSQL_USER /
 * VYR_MSSQL_PASSWORD; unset means "root" / "" and "sa" / ""). Passwords are
 * never printed, URLs are shown and stored with their user-info masked, and a
 * connection's memory is wiped when it is closed.
 */
#ifndef VYR_RT_DB_H
#define VYR_RT_DB_H

#include <stddef.h>
#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The dialects: X(enumerator, value, label of migration lines). */
#define VYR_DB_DIALECTS(X)        \
    X(VYR_DB_SQLITE, 0, "SQLite") \
    X(VYR_DB_MYSQL, 1, "MySQL")   \
    X(VYR_DB_MSSQL, 2, "MSSQL")   \
    X(VYR_DB_POSTGRES, 3, "PostgreSQL")

#define VYR_DB_DIALECT_ENUM(name, value, label) name = value,
enum { VYR_DB_DIALECTS(VYR_DB_DIALECT_ENUM) };
#undef VYR_DB_DIALECT_ENUM

typedef int32_t VyrDbDialect;

#define VYR_DB_MAX_PARAMS 16
#define VYR_DB_MAX_MIGRATIONS 64
#define VYR_DB_MAX_ROWS 256
#define VYR_DB_MAX_SQL 511  /* bytes of SQL text */
#define VYR_DB_MAX_TEXT 127 /* bytes of a text parameter or cell */

typedef struct {
    char connection_string[256]; /* the URL with any user-info masked */
    char host[128];
    int32_t port;
    char user[64];     /* set by the server openers only */
    char password[64]; /* set by the server openers only; wiped by close_db */
    char database[64];
    VyrDbDialect dialect;
    int32_t migrations[VYR_DB_MAX_MIGRATIONS]; /* versions in the order applied */
    int32_t migration_count;
} VyrDbConnection;

/* Cell and parameter types. */
enum { VYR_DB_NONE = 0, VYR_DB_INT = 1, VYR_DB_FLOAT = 2, VYR_DB_TEXT = 3 };

typedef struct {
    int32_t type;
    union {
        int64_t i;
        double f;
        char text[128];
    } as;
} VyrDbValue;

typedef struct {
    VyrDbValue cells[VYR_DB_MAX_PARAMS];
    int32_t cell_count;
} VyrDbRow;

typedef struct {
    char sql[512];
    char translated_sql[512];
    VyrDbDialect dialect; /* the connection's at prepare time; SQLite without one */
    VyrDbValue params[VYR_DB_MAX_PARAMS];
    int32_t param_count; /* one more than the highest index bound */
    VyrDbRow rows[VYR_DB_MAX_ROWS];
    int32_t row_count;
    int32_t cursor; /* -1 after prepare */
} VyrDbStatement;

/* Openers: Ok(ptr_val = new connection, closed with close_db). */
VyrResult open_db(rt_string_t url);
VyrResult open_db_sqlite(rt_string_t path);
VyrResult open_db_mysql(rt_string_t host, int port, rt_string_t user, rt_string_t password,
                        rt_string_t database);
VyrResult open_db_mssql(rt_string_t host, int port, rt_string_t user, rt_string_t password,
                        rt_string_t database);

/* Wipes and frees the connection; NULL is ignored. */
void close_db(VyrDbConnection* conn);

/* 1 when the migration was recorded (and announced), 0 for a NULL connection,
 * a full table or a version already applied. */
int vyr_db_apply_migration(VyrDbConnection* conn, int version, const char* name, const char* sql);

/* The version applied last; 0 when none was or the connection is NULL. */
int vyr_db_get_schema_version(VyrDbConnection* conn);

/* Rewrites '?' placeholders outside quoted text for the dialect (MSSQL @p1,
 * @p2...; PostgreSQL $1, $2...; others unchanged) into out. Returns 1 when the
 * whole text fit in size bytes with its terminator; 0 when it did not (out then
 * holds the empty text) or sql, out or size is NULL/0. */
int vyr_db_translate_dialect(int dialect, const char* sql, char* out, size_t size);

/* Every Err of this module carries its reason as a heap rt_string_t in ptr_val
 * (the caller releases the string and frees the record), as generated code
 * reads a String payload. */

/* New statement (closed with close_stmt): Ok(ptr_val = statement). Err when
 * the SQL, or its translation, is longer than 511 bytes. conn may be NULL
 * (SQLite). */
VyrResult prepare(VyrDbConnection* conn, rt_string_t sql);
VyrResult query(VyrDbConnection* conn, rt_string_t sql);

/* Bind parameter index (0 to 15); a NULL statement or an index outside that
 * range is ignored. Ok(0); bind_string gives Err for a text longer than 127
 * bytes and then binds nothing. */
VyrResult bind_int(VyrDbStatement* stmt, int64_t index, int64_t value);
VyrResult bind_float(VyrDbStatement* stmt, int64_t index, double value);
VyrResult bind_string(VyrDbStatement* stmt, int64_t index, rt_string_t text);

/* For SQL beginning with "SELECT" or "select", fabricates three rows. Ok(1). */
VyrResult execute_stmt(VyrDbConnection* conn, VyrDbStatement* stmt);

/* Advances the cursor: Ok(1) when it names a row, else Ok(0) (also for NULL). */
VyrResult step(VyrDbStatement* stmt);

/* The current row (living inside the statement), or NULL. */
VyrDbRow* current_row_ptr(VyrDbStatement* stmt);

/* Frees the statement; NULL is ignored. */
void close_stmt(VyrDbStatement* stmt);

/* No effect: Ok(0). */
VyrResult exec(VyrDbConnection* conn, rt_string_t sql);
VyrResult execute(VyrDbConnection* conn, rt_string_t sql);

/* A cell of the row when the row is not NULL, the column exists and holds that
 * type; else 0, 0.0 or "" (the text lives in the statement). */
int64_t row_get_int(VyrDbRow* row, int column);
double row_get_float(VyrDbRow* row, int column);
const char* row_get_string(VyrDbRow* row, int column);

/* Some(int_val = column 0's integer); None for a NULL row. */
VyrOption get_int(VyrDbRow* row);

/* Some(ptr_val = new heap rt_string_t of column 1's text; the caller releases
 * the string and frees the record); None for a NULL row. */
VyrOption get_string(VyrDbRow* row);

/* Ok(ptr_val = the current row, living inside the statement, as current_row_ptr
 * gives it); Err when there is none (NULL statement, cursor before the first or
 * past the last row). */
VyrResult current_row(VyrDbStatement* stmt);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_DB_H */
