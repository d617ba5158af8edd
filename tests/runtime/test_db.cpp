// The simulated database layer: dialects, placeholders, fabricated rows,
// migrations and the handling of credentials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "boxed_text.h"
#include "rt_db.h"

namespace {

rt_string_t str(const char* s) {
    return rt_string_from(s);
}
const rt_string_t kNull = {nullptr, 0, 1};

// Sets or (for NULL) removes an environment variable of this process.
void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");  // "" removes it on Windows
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// Runs an opener on one owned URL string and returns the connection and what it printed.
VyrDbConnection* open_url(const char* url, std::string* printed) {
    rt_string_t u = url != nullptr ? str(url) : kNull;
    testing::internal::CaptureStdout();
    VyrResult r = open_db(u);
    *printed = testing::internal::GetCapturedStdout();
    rt_string_release(&u);
    EXPECT_EQ(r.tag, RESULT_OK);
    return static_cast<VyrDbConnection*>(r.data.ptr_val);
}

TEST(Db, DialectsFollowTheUrlPrefix) {
    const struct {
        const char* url;
        int dialect;
        int port;
        const char* host;
        const char* database;
        const char* line;
    } cases[] = {
        {"mysql://app@db.example:9999/other", VYR_DB_MYSQL, 3306, "127.0.0.1", "vyr_production",
         "\xE2\x9C\x93 Initialized MySQL/MariaDB Driver (Port 3306, UTF8MB4)\n"},
        {"mssql://h/x", VYR_DB_MSSQL, 1433, "127.0.0.1", "VyrEnterpriseDB",
         "\xE2\x9C\x93 Initialized Microsoft SQL Server (T-SQL / TDS Protocol, Port 1433)\n"},
        {"postgres://u@elsewhere:6000/mine", VYR_DB_POSTGRES, 5432, "127.0.0.1", "vyr_db",
         "\xE2\x9C\x93 Initialized PostgreSQL Driver (Port 5432)\n"},
        {"postgresql://host/db", VYR_DB_SQLITE, 0, "", "",
         "\xE2\x9C\x93 Initialized SQLite3 Embedded Engine (postgresql://host/db)\n"},
        {"MYSQL://x", VYR_DB_SQLITE, 0, "", "",
         "\xE2\x9C\x93 Initialized SQLite3 Embedded Engine (MYSQL://x)\n"},
        {"app.db", VYR_DB_SQLITE, 0, "", "",
         "\xE2\x9C\x93 Initialized SQLite3 Embedded Engine (app.db)\n"},
        {nullptr, VYR_DB_SQLITE, 0, "", "",
         "\xE2\x9C\x93 Initialized SQLite3 Embedded Engine (:memory:)\n"},
    };
    for (const auto& c : cases) {
        std::string printed;
        VyrDbConnection* conn = open_url(c.url, &printed);
        const char* name = c.url != nullptr ? c.url : "(null)";
        EXPECT_EQ(conn->dialect, c.dialect) << name;
        EXPECT_EQ(conn->port, c.port) << name;
        EXPECT_STREQ(conn->host, c.host) << name;
        EXPECT_STREQ(conn->database, c.database) << name;
        EXPECT_EQ(printed, c.line) << name;
        close_db(conn);
    }
}

TEST(Db, UrlCredentialsAreMaskedWhenShownAndStored) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://admin:hunter2@db:5432/app", "postgresql://******@db:5432/app"},
        {"postgres://admin:hunter2@db/app", "postgres://******@db/app"},
        {"redis://:s3cret@cache", "redis://******@cache"},
        {"sqlite://file.db?user=a@b", "sqlite://file.db?user=a@b"},  // '@' after the authority
        {"mysql://a:b@c@host/x", "mysql://******@host/x"},           // last '@' ends user-info
    };
    for (const auto& c : cases) {
        std::string printed;
        VyrDbConnection* conn = open_url(c.url, &printed);
        EXPECT_STREQ(conn->connection_string, c.shown) << c.url;
        EXPECT_EQ(printed.find("hunter2"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;
        if (conn->dialect == VYR_DB_SQLITE) {
            EXPECT_NE(printed.find(c.shown), std::string::npos);
        }
        close_db(conn);
    }
}

VyrDbConnection* open_server(bool mssql, rt_string_t host, int port, rt_string_t user,
                             rt_string_t password, rt_string_t db, std::string* printed) {
    testing::internal::CaptureStdout();
    VyrResult r = mssql ? open_db_mssql(host, port, user, password, db)
                        : open_db_mysql(host, port, user, password, db);
    *printed = testing::internal::GetCapturedStdout();
    return static_cast<VyrDbConnection*>(r.data.ptr_val);
}

TEST(Db, ServerOpenersUseDefaultsAndMaskThePassword) {
    rt_string_t host = str("db.internal"), user = str("svc"), pw = str("pa55word"),
                name = str("orders");
    std::string printed;
    VyrDbConnection* c = open_server(false, host, 3307, user, pw, name, &printed);
    EXPECT_EQ(
        printed,
        "\xE2\x9C\x93 Connected to MySQL/MariaDB Server: db.internal:3307 (Database: orders)\n");
    EXPECT_STREQ(c->connection_string, "mysql://svc:******@db.internal:3307/orders");
    EXPECT_STREQ(c->password, "pa55word");
    EXPECT_EQ(c->dialect, VYR_DB_MYSQL);
    close_db(c);

    set_env("VYR_MSSQL_USER", nullptr);
    set_env("VYR_MSSQL_PASSWORD", nullptr);
    c = open_server(true, kNull, 0, kNull, kNull, kNull, &printed);
    EXPECT_EQ(printed,
              "\xE2\x9C\x93 Connected to Microsoft SQL Server: 127.0.0.1:1433 (Database: master, "
              "T-SQL)\n");
    EXPECT_STREQ(c->connection_string, "mssql://sa:******@127.0.0.1:1433/master");
    EXPECT_STREQ(c->user, "sa");
    EXPECT_STREQ(c->password, "");
    close_db(c);

    c = open_server(false, kNull, -5, kNull, kNull, kNull, &printed);
    EXPECT_STREQ(c->connection_string, "mysql://root:******@127.0.0.1:3306/vyr_app");
    close_db(c);

    rt_string_release(&host);
    rt_string_release(&user);
    rt_string_release(&pw);
    rt_string_release(&name);
}

TEST(Db, DefaultCredentialsComeFromTheEnvironment) {
    set_env("VYR_MYSQL_USER", "deploy");
    set_env("VYR_MYSQL_PASSWORD", "from-env");
    std::string printed;
    VyrDbConnection* c = open_server(false, kNull, 0, kNull, kNull, kNull, &printed);
    EXPECT_STREQ(c->user, "deploy");
    EXPECT_STREQ(c->password, "from-env");
    EXPECT_STREQ(c->connection_string, "mysql://deploy:******@127.0.0.1:3306/vyr_app");
    EXPECT_EQ(printed.find("from-env"), std::string::npos);
    close_db(c);
    set_env("VYR_MYSQL_USER", nullptr);
    set_env("VYR_MYSQL_PASSWORD", nullptr);
    close_db(nullptr);
}

std::string translate(int dialect, const char* sql, size_t size = 512) {
    std::string out(size, 'x');
    if (!vyr_db_translate_dialect(dialect, sql, &out[0], size))
        return "<refused:" + std::string(out.c_str()) + ">";
    return out.c_str();
}

TEST(Db, PlaceholdersAreRewrittenOutsideQuotes) {
    const char* sql = "SELECT * FROM t WHERE a = ? AND b = ?";
    EXPECT_EQ(translate(VYR_DB_MSSQL, sql), "SELECT * FROM t WHERE a = @p1 AND b = @p2");
    EXPECT_EQ(translate(VYR_DB_POSTGRES, sql), "SELECT * FROM t WHERE a = $1 AND b = $2");
    EXPECT_EQ(translate(VYR_DB_MYSQL, sql), sql);
    EXPECT_EQ(translate(VYR_DB_SQLITE, sql), sql);

    EXPECT_EQ(
        translate(VYR_DB_POSTGRES, "SELECT '?', \"a?b\", ? FROM t WHERE n = 'it''s ?' OR m = ?"),
        "SELECT '?', \"a?b\", $1 FROM t WHERE n = 'it''s ?' OR m = $2");
    EXPECT_EQ(translate(VYR_DB_MSSQL, "?????????????"),
              "@p1@p2@p3@p4@p5@p6@p7@p8@p9@p10@p11@p12@p13");
}

TEST(Db, TranslationThatDoesNotFitIsRefused) {
    EXPECT_EQ(translate(VYR_DB_POSTGRES, "a=?", 5), "a=$1");
    EXPECT_EQ(translate(VYR_DB_POSTGRES, "a=?", 4), "<refused:>");
    EXPECT_EQ(translate(VYR_DB_SQLITE, "abcd", 4), "<refused:>");
    char out[4] = "zz";
    EXPECT_EQ(vyr_db_translate_dialect(VYR_DB_SQLITE, nullptr, out, sizeof out), 0);
    EXPECT_EQ(vyr_db_translate_dialect(VYR_DB_SQLITE, "x", out, 0), 0);
    EXPECT_STREQ(out, "zz");
}

VyrDbStatement* prepare_ok(VyrDbConnection* conn, const char* sql) {
    rt_string_t s = str(sql);
    VyrResult r = prepare(conn, s);
    rt_string_release(&s);
    EXPECT_EQ(r.tag, RESULT_OK) << sql;
    return static_cast<VyrDbStatement*>(r.data.ptr_val);
}

std::string prepare_error(VyrDbConnection* conn, const std::string& sql) {
    rt_string_t s = str(sql.c_str());
    VyrResult r = prepare(conn, s);
    rt_string_release(&s);
    if (r.tag == RESULT_OK) {
        close_stmt(static_cast<VyrDbStatement*>(r.data.ptr_val));
        return "ok";
    }
    return take_reason(r);
}

TEST(Db, OverLongSqlAndTextAreRefused) {
    std::string printed;
    VyrDbConnection* pg = open_url("postgres://x", &printed);
    EXPECT_EQ(prepare_error(nullptr, std::string(511, 'x')), "ok");
    EXPECT_EQ(prepare_error(nullptr, std::string(512, 'x')), "SQL text too long");
    // 200 placeholders fit as SQL but not once rewritten.
    EXPECT_EQ(prepare_error(pg, std::string(200, '?')),
              "SQL text too long after placeholder rewriting");
    close_db(pg);

    VyrDbStatement* st = prepare_ok(nullptr, "INSERT INTO t VALUES (?)");
    rt_string_t fits = str(std::string(127, 'b').c_str()),
                too_long = str(std::string(128, 'b').c_str());
    EXPECT_EQ(bind_string(st, 0, fits).tag, RESULT_OK);
    EXPECT_EQ(take_reason(bind_string(st, 1, too_long)), "Bound text too long");
    EXPECT_EQ(st->param_count, 1);
    EXPECT_EQ(strlen(st->params[0].as.text), 127u);
    rt_string_release(&fits);
    rt_string_release(&too_long);
    close_stmt(st);
}

TEST(Db, BindingStoresTypedParameters) {
    VyrDbStatement* st = prepare_ok(nullptr, "UPDATE t SET a = ?, b = ?, c = ?");
    EXPECT_EQ(st->cursor, -1);
    EXPECT_EQ(bind_int(st, 0, 42).data.int_val, 0);
    bind_float(st, 2, 2.5);
    rt_string_t t = str("text");
    bind_string(st, 1, t);
    bind_string(st, 3, kNull);
    rt_string_release(&t);
    VyrResult ignored = bind_int(st, 16, 7);
    EXPECT_EQ(ignored.tag, RESULT_OK);
    bind_int(st, -1, 7);
    bind_int(nullptr, 0, 7);
    EXPECT_EQ(st->param_count, 4);
    EXPECT_EQ(st->params[0].type, VYR_DB_INT);
    EXPECT_EQ(st->params[0].as.i, 42);
    EXPECT_STREQ(st->params[1].as.text, "text");
    EXPECT_EQ(st->params[2].as.f, 2.5);
    EXPECT_STREQ(st->params[3].as.text, "");
    close_stmt(st);
}

TEST(Db, SelectFabricatesThreeRowsPerDialect) {
    const struct {
        const char* url;
        const char* names[3];
    } cases[] = {
        {"mssql://x", {"MSSQL-Cluster-Primary", "MSSQL-Replica-01", "MSSQL-Replica-02"}},
        {"mysql://x", {"MySQL-Master-InnoDB", "MySQL-Slave-ReadOnly", "MySQL-Analytics-Node"}},
        {"postgres://x", {"Orvala-Node-1", "Orvala-Node-2", "Orvala-Node-3"}},
        {"app.db", {"Orvala-Node-1", "Orvala-Node-2", "Orvala-Node-3"}},
    };
    for (const auto& c : cases) {
        std::string printed;
        VyrDbConnection* conn = open_url(c.url, &printed);
        VyrDbStatement* st = prepare_ok(conn, "select id, name FROM nodes");
        EXPECT_EQ(execute_stmt(conn, st).data.int_val, 1);
        for (int i = 0; i < 3; i++) {
            ASSERT_EQ(step(st).data.int_val, 1) << c.url;
            VyrDbRow* row = current_row_ptr(st);
            ASSERT_NE(row, nullptr);
            VyrResult handed = current_row(st);  // the handle the language gets
            ASSERT_EQ(handed.tag, RESULT_OK);
            EXPECT_EQ(handed.data.ptr_val, row);
            EXPECT_EQ(row_get_int(row, 0), i + 1);
            EXPECT_STREQ(row_get_string(row, 1), c.names[i]) << c.url;
            EXPECT_STREQ(row_get_string(row, 2), "ONLINE_SYNCHRONIZED");
            EXPECT_DOUBLE_EQ(row_get_float(row, 3), 99.2 + i * 0.35);
            // Wrong type or column: the neutral value.
            EXPECT_EQ(row_get_int(row, 1), 0);
            EXPECT_EQ(row_get_float(row, 0), 0.0);
            EXPECT_STREQ(row_get_string(row, 7), "");
            EXPECT_STREQ(row_get_string(row, -1), "");

            VyrOption id = get_int(row);
            EXPECT_EQ(id.tag, OPTION_SOME);
            EXPECT_EQ(id.data.int_val, i + 1);
            VyrOption name = get_string(row);
            ASSERT_EQ(name.tag, OPTION_SOME);
            auto* s = static_cast<rt_string_t*>(name.data.ptr_val);
            EXPECT_STREQ(s->data, c.names[i]);
            rt_string_release(s);
            free(s);
        }
        for (int i = 0; i < 5; i++) EXPECT_EQ(step(st).data.int_val, 0);
        EXPECT_EQ(current_row_ptr(st), nullptr);
        EXPECT_EQ(take_reason(current_row(st)), "no current row: step has not reached a row");
        close_stmt(st);
        close_db(conn);
    }
}

// Steps taken before the rows exist still move the cursor: two early steps
// make the first step after execute_stmt land on row 2.
TEST(Db, EarlyStepsMoveTheCursor) {
    VyrDbStatement* st = prepare_ok(nullptr, "SELECT id FROM nodes");
    EXPECT_EQ(step(st).data.int_val, 0);
    EXPECT_EQ(step(st).data.int_val, 0);
    execute_stmt(nullptr, st);
    ASSERT_EQ(step(st).data.int_val, 1);
    EXPECT_EQ(row_get_int(current_row_ptr(st), 0), 3);
    EXPECT_EQ(step(st).data.int_val, 0);
    close_stmt(st);
}

TEST(Db, OnlyExactSelectSpellingsFabricate) {
    for (const char* sql : {"Select * FROM t", " SELECT 1", "INSERT INTO t VALUES (1)"}) {
        VyrDbStatement* st = prepare_ok(nullptr, sql);
        execute_stmt(nullptr, st);
        EXPECT_EQ(step(st).data.int_val, 0) << sql;
        close_stmt(st);
    }
    EXPECT_EQ(step(nullptr).data.int_val, 0);
    EXPECT_EQ(current_row_ptr(nullptr), nullptr);
    EXPECT_EQ(get_int(nullptr).tag, OPTION_NONE);
    EXPECT_EQ(get_string(nullptr).tag, OPTION_NONE);
    EXPECT_EQ(row_get_int(nullptr, 0), 0);
    EXPECT_EQ(execute_stmt(nullptr, nullptr).data.int_val, 1);

    // No row to hand out: before the first step, and without a statement.
    VyrDbStatement* fresh = prepare_ok(nullptr, "SELECT 1");
    execute_stmt(nullptr, fresh);
    EXPECT_EQ(take_reason(current_row(fresh)), "no current row: step has not reached a row");
    close_stmt(fresh);
    EXPECT_EQ(take_reason(current_row(nullptr)), "no current row: step has not reached a row");
    rt_string_t sql = str("DROP TABLE t");
    EXPECT_EQ(exec(nullptr, sql).data.int_val, 0);
    EXPECT_EQ(execute(nullptr, sql).tag, RESULT_OK);
    rt_string_release(&sql);
}

TEST(Db, MigrationsApplyOnce) {
    std::string printed;
    VyrDbConnection* pg = open_url("postgres://x", &printed);
    EXPECT_EQ(vyr_db_get_schema_version(pg), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(vyr_db_apply_migration(pg, 3, "create_users", "CREATE TABLE users (id INT)"), 1);
    EXPECT_EQ(vyr_db_apply_migration(pg, 3, "create_users", "CREATE TABLE users (id INT)"), 0);
    EXPECT_EQ(vyr_db_apply_migration(pg, 1, nullptr, nullptr), 1);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "  \xE2\x9C\x93 [PostgreSQL MIGRATION 003] Applied 'create_users'\n"
              "  \xE2\x9C\x93 [PostgreSQL MIGRATION 001] Applied 'schema_change'\n");
    EXPECT_EQ(vyr_db_get_schema_version(pg), 1);
    close_db(pg);

    VyrDbConnection* lite = open_url("app.db", &printed);
    testing::internal::CaptureStdout();
    for (int v = 1; v <= 65; v++) vyr_db_apply_migration(lite, v, "m", "");
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lite->migration_count, 64);
    EXPECT_EQ(vyr_db_get_schema_version(lite), 64);
    EXPECT_NE(printed.find("[SQLite MIGRATION 064] Applied 'm'"), std::string::npos);
    EXPECT_EQ(printed.find("065"), std::string::npos);
    close_db(lite);
    EXPECT_EQ(vyr_db_apply_migration(nullptr, 1, "x", ""), 0);
    EXPECT_EQ(vyr_db_get_schema_version(nullptr), 0);
}

}  // namespace
