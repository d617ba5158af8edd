// Prepares arbitrary SQL for a dialect picked by the first byte, binds the
// parameters the rest of the input describes, runs the statement and reads
// every row. Input: dialect byte, SQL text up to a NUL byte, then binds of
// (kind byte, index byte, length byte, that many bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt_db.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
};

// An Err holds its reason as a boxed String: the text, then the box.
void drop_err(VyrResult r) {
    auto* reason = static_cast<rt_string_t*>(r.data.ptr_val);
    rt_string_release(reason);
    free(reason);
}

void check_ok(VyrResult r) {
    if (r.tag != RESULT_OK) drop_err(r);
}

void bind_one(VyrDbStatement* stmt, Reader& in) {
    int kind = in.p[0] % 3;
    // Indexes around the valid range 0..15, negative ones included.
    std::int64_t index = static_cast<std::int8_t>(in.p[1]);
    std::size_t n = in.p[2];
    in.p += 3;
    if (!in.has(n)) n = static_cast<std::size_t>(in.end - in.p);
    std::string bytes(reinterpret_cast<const char*>(in.p), n);
    in.p += n;
    std::int64_t number = 0;
    memcpy(&number, bytes.data(), n < sizeof number ? n : sizeof number);
    if (kind == 0) {
        check_ok(bind_int(stmt, index, number));
    } else if (kind == 1) {
        double d;
        memcpy(&d, &number, sizeof d);
        check_ok(bind_float(stmt, index, d));
    } else {
        rt_string_t text = rt_string_from(bytes.c_str());
        check_ok(bind_string(stmt, index, text));
        rt_string_release(&text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    VyrDbConnection conn;
    memset(&conn, 0, sizeof conn);
    conn.dialect = data[0] % 4;
    Reader in{data + 1, data + size};
    const auto* nul = static_cast<const std::uint8_t*>(memchr(in.p, 0, in.end - in.p));
    std::string sql(reinterpret_cast<const char*>(in.p), nul != nullptr ? nul - in.p : in.end - in.p);
    in.p = nul != nullptr ? nul + 1 : in.end;

    rt_string_t text = rt_string_from(sql.c_str());
    VyrResult prepared = prepare(&conn, text);
    rt_string_release(&text);
    if (prepared.tag != RESULT_OK) {
        drop_err(prepared);
        return 0;
    }
    auto* stmt = static_cast<VyrDbStatement*>(prepared.data.ptr_val);
    if (strlen(stmt->translated_sql) >= sizeof stmt->translated_sql) abort();
    while (in.has(3)) bind_one(stmt, in);
    if (stmt->param_count < 0 || stmt->param_count > VYR_DB_MAX_PARAMS) abort();

    check_ok(execute_stmt(&conn, stmt));
    for (int rows = 0; step(stmt).data.int_val == 1; rows++) {
        if (rows >= VYR_DB_MAX_ROWS) abort();
        VyrDbRow* row = current_row_ptr(stmt);
        for (int column = -1; column <= VYR_DB_MAX_PARAMS; column++) {
            row_get_int(row, column);
            row_get_float(row, column);
            if (strlen(row_get_string(row, column)) > VYR_DB_MAX_TEXT) abort();
        }
        if (get_int(row).tag != OPTION_SOME) abort();
        VyrOption name = get_string(row);
        auto* s = static_cast<rt_string_t*>(name.data.ptr_val);
        rt_string_release(s);
        free(s);
    }
    close_stmt(stmt);
    return 0;
}
