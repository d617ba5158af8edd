/* The simulated database layer: dialect classification, driver lines,
 * placeholder rewriting, fabricated SELECT rows and recorded migrations. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf on MinGW, as on Linux */
#include "rt_db.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"
#include "rt_result.h"

static const char MASK[] = "******";

/* Copies src into dst of the given size, cut to size - 1 bytes. */
static void copy_cut(char* dst, size_t size, const char* src) {
    if (size == 0) return;
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

static const char* dialect_label(VyrDbDialect d) {
#define VYR_DB_DIALECT_LABEL(name, value, label) \
    if (d == name) return label;
    VYR_DB_DIALECTS(VYR_DB_DIALECT_LABEL)
#undef VYR_DB_DIALECT_LABEL
    return "SQLite";
}

/* ---- connections ---- */

/* Writes url with the user-info of a "scheme://user:password@host" form
 * replaced by the mask, so that no credential is printed or kept. Texts
 * without "://" or without '@' in their authority are copied unchanged. The
 * result is cut to size - 1 bytes. */
static void mask_url(const char* url, char* out, size_t size) {
    const char* scheme_end = strstr(url, "://");
    if (scheme_end != NULL) {
        const char* auth = scheme_end + 3;
        size_t auth_len = strcspn(auth, "/?#");
        const char* at = NULL;
        for (size_t i = 0; i < auth_len; i++) {
            if (auth[i] == '@') at = auth + i;
        }
        if (at != NULL) {
            snprintf(out, size, "%.*s%s%s", (int)(auth - url), url, MASK, at);
            return;
        }
    }
    copy_cut(out, size, url);
}

static VyrDbConnection* new_connection(VyrDbDialect dialect) {
    VyrDbConnection* c = (VyrDbConnection*)rt_xcalloc(1, sizeof *c);
    c->dialect = dialect;
    return c;
}

/* The URL prefixes open_db recognises, with the driver each stands for. */
static const struct {
    const char* prefix;
    VyrDbDialect dialect;
    int32_t port;
    const char* database;
    const char* line;
} URL_DIALECTS[] = {
    {"mysql://", VYR_DB_MYSQL, 3306, "vyr_production",
     "\xE2\x9C\x93 Initialized MySQL/MariaDB Driver (Port %d, UTF8MB4)\n"},
    {"mssql://", VYR_DB_MSSQL, 1433, "VyrEnterpriseDB",
     "\xE2\x9C\x93 Initialized Microsoft SQL Server (T-SQL / TDS Protocol, Port %d)\n"},
    {"postgres://", VYR_DB_POSTGRES, 5432, "vyr_db",
     "\xE2\x9C\x93 Initialized PostgreSQL Driver (Port %d)\n"},
};

VyrResult open_db(rt_string_t url) {
    const char* text = url.data != NULL ? url.data : ":memory:";
    size_t n = strlen(text) + sizeof MASK;
    char* shown = (char*)rt_xmalloc(n);
    mask_url(text, shown, n);
    for (size_t i = 0; i < sizeof URL_DIALECTS / sizeof URL_DIALECTS[0]; i++) {
        if (strncmp(text, URL_DIALECTS[i].prefix, strlen(URL_DIALECTS[i].prefix)) != 0) continue;
        /* Only the prefix is read: the URL's own host, port and path are not. */
        VyrDbConnection* c = new_connection(URL_DIALECTS[i].dialect);
        copy_cut(c->connection_string, sizeof c->connection_string, shown);
        copy_cut(c->host, sizeof c->host, "127.0.0.1");
        c->port = URL_DIALECTS[i].port;
        copy_cut(c->database, sizeof c->database, URL_DIALECTS[i].database);
        printf(URL_DIALECTS[i].line, (int)c->port);
        free(shown);
        return rt_result_ok_ptr(c);
    }
    VyrDbConnection* c = new_connection(VYR_DB_SQLITE);
    copy_cut(c->connection_string, sizeof c->connection_string, shown);
    printf("\xE2\x9C\x93 Initialized SQLite3 Embedded Engine (%s)\n", shown);
    free(shown);
    return rt_result_ok_ptr(c);
}

VyrResult open_db_sqlite(rt_string_t path) {
    return open_db(path);
}

/* Defaults and texts of the two server openers. */
typedef struct {
    VyrDbDialect dialect;
    const char* scheme;
    int32_t port;
    const char* user_var;
    const char* user;
    const char* password_var;
    const char* database;
    const char* line;
} ServerKind;

static const ServerKind MYSQL = {
    VYR_DB_MYSQL, "mysql",
    3306,         "VYR_MYSQL_USER",
    "root",       "VYR_MYSQL_PASSWORD",
    "vyr_app",    "\xE2\x9C\x93 Connected to MySQL/MariaDB Server: %s:%d (Database: %s)\n"};
static const ServerKind MSSQL = {
    VYR_DB_MSSQL, "mssql",
    1433,         "VYR_MSSQL_USER",
    "sa",         "VYR_MSSQL_PASSWORD",
    "master",     "\xE2\x9C\x93 Connected to Microsoft SQL Server: %s:%d (Database: %s, T-SQL)\n"};

/* The environment variable's value, or fallback when it is unset. */
static const char* setting(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v != NULL ? v : fallback;
}

static VyrResult open_server(const ServerKind* k, rt_string_t host, int port, rt_string_t user,
                             rt_string_t password, rt_string_t database) {
    VyrDbConnection* c = new_connection(k->dialect);
    copy_cut(c->host, sizeof c->host, host.data != NULL ? host.data : "127.0.0.1");
    c->port = port > 0 ? port : k->port;
    copy_cut(c->user, sizeof c->user,
             user.data != NULL ? user.data : setting(k->user_var, k->user));
    copy_cut(c->password, sizeof c->password,
             password.data != NULL ? password.data : setting(k->password_var, ""));
    copy_cut(c->database, sizeof c->database, database.data != NULL ? database.data : k->database);
    char url[512]; /* large enough for every field at its limit */
    snprintf(url, sizeof url, "%s://%s:%s@%s:%d/%s", k->scheme, c->user, MASK, c->host,
             (int)c->port, c->database);
    copy_cut(c->connection_string, sizeof c->connection_string, url);
    printf(k->line, c->host, (int)c->port, c->database);
    return rt_result_ok_ptr(c);
}

VyrResult open_db_mysql(rt_string_t host, int port, rt_string_t user, rt_string_t password,
                        rt_string_t database) {
    return open_server(&MYSQL, host, port, user, password, database);
}

VyrResult open_db_mssql(rt_string_t host, int port, rt_string_t user, rt_string_t password,
                        rt_string_t database) {
    return open_server(&MSSQL, host, port, user, password, database);
}

/* Overwrites n bytes in a way the compiler may not drop as a dead store. */
static void wipe(void* p, size_t n) {
    volatile unsigned char* b = (volatile unsigned char*)p;
    while (n-- > 0) *b++ = 0;
}

void close_db(VyrDbConnection* conn) {
    if (conn == NULL) return;
    wipe(conn, sizeof *conn);
    free(conn);
}

/* ---- migrations ---- */

int vyr_db_apply_migration(VyrDbConnection* conn, int version, const char* name, const char* sql) {
    if (conn == NULL || conn->migration_count >= VYR_DB_MAX_MIGRATIONS) return 0;
    for (int32_t i = 0; i < conn->migration_count; i++) {
        if (conn->migrations[i] == version) return 0;
    }
    const char* sql_text = sql != NULL ? sql : "";
    rt_string_t text = {(char*)sql_text, (int64_t)strlen(sql_text), 1};
    exec(conn, text); /* simulated: runs nothing */
    conn->migrations[conn->migration_count++] = version;
    printf("  \xE2\x9C\x93 [%s MIGRATION %03d] Applied '%s'\n", dialect_label(conn->dialect),
           version, name != NULL ? name : "schema_change");
    return 1;
}

int vyr_db_get_schema_version(VyrDbConnection* conn) {
    if (conn == NULL || conn->migration_count == 0) return 0;
    return conn->migrations[conn->migration_count - 1];
}

/* ---- placeholders ---- */

/* Appends n bytes at *pos when they and a terminator fit. */
static int put_bytes(char* out, size_t size, size_t* pos, const char* s, size_t n) {
    if (n >= size - *pos) return 0;
    memcpy(out + *pos, s, n);
    *pos += n;
    return 1;
}

int vyr_db_translate_dialect(int dialect, const char* sql, char* out, size_t size) {
    if (sql == NULL || out == NULL || size == 0) return 0;
    const char* marker = dialect == VYR_DB_MSSQL ? "@p" : dialect == VYR_DB_POSTGRES ? "$" : NULL;
    size_t pos = 0;
    int number = 0;
    char quote = 0; /* the quote character of the quoted text we are in, or 0 */
    for (const char* p = sql; *p != '\0'; p++) {
        int ok;
        if (quote != 0) {
            if (*p == quote) quote = 0; /* a doubled quote reopens at the next byte */
            ok = put_bytes(out, size, &pos, p, 1);
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
            ok = put_bytes(out, size, &pos, p, 1);
        } else if (*p == '?' && marker != NULL) {
            char ph[24];
            int n = snprintf(ph, sizeof ph, "%s%d", marker, ++number);
            ok = put_bytes(out, size, &pos, ph, (size_t)n);
        } else {
            ok = put_bytes(out, size, &pos, p, 1);
        }
        if (!ok) {
            out[0] = '\0';
            return 0;
        }
    }
    out[pos] = '\0';
    return 1;
}

/* ---- statements ---- */

VyrResult prepare(VyrDbConnection* conn, rt_string_t sql) {
    const char* text = sql.data != NULL ? sql.data : "";
    if (strlen(text) > VYR_DB_MAX_SQL) return rt_result_err_text("SQL text too long");
    VyrDbStatement* s = (VyrDbStatement*)rt_xcalloc(1, sizeof *s);
    memcpy(s->sql, text, strlen(text) + 1);
    s->dialect = conn != NULL ? conn->dialect : VYR_DB_SQLITE;
    s->cursor = -1;
    if (!vyr_db_translate_dialect(s->dialect, s->sql, s->translated_sql,
                                  sizeof s->translated_sql)) {
        free(s);
        return rt_result_err_text("SQL text too long after placeholder rewriting");
    }
    return rt_result_ok_ptr(s);
}

VyrResult query(VyrDbConnection* conn, rt_string_t sql) {
    return prepare(conn, sql);
}

/* The parameter at index, or NULL when the statement or index is unusable. */
static VyrDbValue* param_slot(VyrDbStatement* stmt, int64_t index) {
    if (stmt == NULL || index < 0 || index >= VYR_DB_MAX_PARAMS) return NULL;
    if (stmt->param_count < index + 1) stmt->param_count = (int32_t)index + 1;
    return &stmt->params[index];
}

VyrResult bind_int(VyrDbStatement* stmt, int64_t index, int64_t value) {
    VyrDbValue* v = param_slot(stmt, index);
    if (v != NULL) v->type = VYR_DB_INT, v->as.i = value;
    return rt_result_ok_int(0);
}

VyrResult bind_float(VyrDbStatement* stmt, int64_t index, double value) {
    VyrDbValue* v = param_slot(stmt, index);
    if (v != NULL) v->type = VYR_DB_FLOAT, v->as.f = value;
    return rt_result_ok_int(0);
}

VyrResult bind_string(VyrDbStatement* stmt, int64_t index, rt_string_t text) {
    if (stmt == NULL || index < 0 || index >= VYR_DB_MAX_PARAMS) return rt_result_ok_int(0);
    const char* t = text.data != NULL ? text.data : "";
    size_t n = strlen(t);
    if (n > VYR_DB_MAX_TEXT) return rt_result_err_text("Bound text too long");
    VyrDbValue* v = param_slot(stmt, index);
    v->type = VYR_DB_TEXT;
    memcpy(v->as.text, t, n + 1);
    return rt_result_ok_int(0);
}

/* Node names of the fabricated rows, by dialect. */
static const char* node_name(VyrDbDialect d, int row) {
    static const char* const mssql[3] = {"MSSQL-Cluster-Primary", "MSSQL-Replica-01",
                                         "MSSQL-Replica-02"};
    static const char* const mysql[3] = {"MySQL-Master-InnoDB", "MySQL-Slave-ReadOnly",
                                         "MySQL-Analytics-Node"};
    static const char* const other[3] = {"Orvala-Node-1", "Orvala-Node-2", "Orvala-Node-3"};
    return d == VYR_DB_MSSQL ? mssql[row] : d == VYR_DB_MYSQL ? mysql[row] : other[row];
}

static void fabricate_row(VyrDbRow* row, VyrDbDialect d, int i) {
    row->cell_count = 4;
    row->cells[0].type = VYR_DB_INT;
    row->cells[0].as.i = i + 1;
    row->cells[1].type = VYR_DB_TEXT;
    copy_cut(row->cells[1].as.text, sizeof row->cells[1].as.text, node_name(d, i));
    row->cells[2].type = VYR_DB_TEXT;
    copy_cut(row->cells[2].as.text, sizeof row->cells[2].as.text, "ONLINE_SYNCHRONIZED");
    row->cells[3].type = VYR_DB_FLOAT;
    row->cells[3].as.f = 99.2 + i * 0.35;
}

VyrResult execute_stmt(VyrDbConnection* conn, VyrDbStatement* stmt) {
    (void)conn;
    if (stmt != NULL &&
        (strncmp(stmt->sql, "SELECT", 6) == 0 || strncmp(stmt->sql, "select", 6) == 0)) {
        stmt->row_count = 3;
        for (int i = 0; i < 3; i++) fabricate_row(&stmt->rows[i], stmt->dialect, i);
    }
    return rt_result_ok_int(1);
}

VyrResult step(VyrDbStatement* stmt) {
    if (stmt == NULL) return rt_result_ok_int(0);
    /* The cursor keeps growing past the last row, but stops short of overflowing. */
    if (stmt->cursor < INT32_MAX) stmt->cursor++;
    return rt_result_ok_int(stmt->cursor < stmt->row_count ? 1 : 0);
}

VyrDbRow* current_row_ptr(VyrDbStatement* stmt) {
    if (stmt == NULL || stmt->cursor < 0 || stmt->cursor >= stmt->row_count) return NULL;
    return &stmt->rows[stmt->cursor];
}

void close_stmt(VyrDbStatement* stmt) {
    free(stmt);
}

VyrResult exec(VyrDbConnection* conn, rt_string_t sql) {
    (void)conn, (void)sql;
    return rt_result_ok_int(0);
}

VyrResult execute(VyrDbConnection* conn, rt_string_t sql) {
    return exec(conn, sql);
}

/* ---- rows ---- */

/* The cell at column when it exists and holds the type, else NULL. */
static const VyrDbValue* cell(const VyrDbRow* row, int column, int32_t type) {
    if (row == NULL || column < 0 || column >= row->cell_count) return NULL;
    return row->cells[column].type == type ? &row->cells[column] : NULL;
}

int64_t row_get_int(VyrDbRow* row, int column) {
    const VyrDbValue* v = cell(row, column, VYR_DB_INT);
    return v != NULL ? v->as.i : 0;
}

double row_get_float(VyrDbRow* row, int column) {
    const VyrDbValue* v = cell(row, column, VYR_DB_FLOAT);
    return v != NULL ? v->as.f : 0.0;
}

const char* row_get_string(VyrDbRow* row, int column) {
    const VyrDbValue* v = cell(row, column, VYR_DB_TEXT);
    return v != NULL ? v->as.text : "";
}

VyrOption get_int(VyrDbRow* row) {
    return row != NULL ? rt_option_some_int(row_get_int(row, 0)) : rt_option_none();
}

VyrOption get_string(VyrDbRow* row) {
    if (row == NULL) return rt_option_none();
    rt_string_t* s = (rt_string_t*)rt_xmalloc(sizeof *s);
    *s = rt_string_from(row_get_string(row, 1));
    return rt_option_some_ptr(s);
}

VyrResult current_row(VyrDbStatement* stmt) {
    /* The row the cursor names, living inside the statement; a handle to anything else would
     * let get_int and get_string read past a record that is no row. */
    VyrDbRow* row = current_row_ptr(stmt);
    if (row == NULL) return rt_result_err_text("no current row: step has not reached a row");
    return rt_result_ok_ptr(row);
}
