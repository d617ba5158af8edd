// The REST sample's POST route: only the configured Bearer token gets 201, and
// the token never reaches the response.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rest_routes.h"

namespace {

// Sets (or with nullptr removes) the token setting for one test.
void set_token_setting(const char* value) {
#ifdef _WIN32
    // The null pointer is passed on as empty text, which _putenv_s takes as a request to remove
    // the variable.
    _putenv_s(REST_TOKEN_VARIABLE, value != nullptr ? value : "");
#else
    if (value != nullptr) {
        // The final 1 overwrites a value that an earlier case left behind.
        setenv(REST_TOKEN_VARIABLE, value, 1);
    } else {
        unsetenv(REST_TOKEN_VARIABLE);
    }
#endif
}

// Holds its own copy of the body, so it stays valid after the response's strings are released.
struct Answer {
    int64_t status;
    std::string body;
};

Answer post_mitigate(const std::string& headers) {
    VyrRouter* router = static_cast<VyrRouter*>(new_router().data.ptr_val);
    rest_routes_register(router);
    // Each header line passed in must bring its own CRLF. The CRLF before the JSON then forms the
    // blank line that ends the headers, also when no header is passed, because the Host line is
    // already closed.
    std::string request = "POST /api/v1/mitigate HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                          "\r\n{\"action\":\"isolate_node\",\"node_id\":4}";
    VyrHttpResponse resp = router_dispatch(router, request.c_str());
    // The body has to be copied here, before rt_string_release gives up the text it points to.
    Answer a{resp.status, resp.body.data};
    rt_string_release(&resp.content_type);
    rt_string_release(&resp.body);
    free(router);
    return a;
}

const char kCommitted[] =
    "{\"action\":\"committed\",\"payload_received\":true,\"auth\":\"******\",\"result\":\"Node "
    "isolated to sandbox.\"}";
const char kUnauthorised[] = "{\"error\":\"401 Unauthorized\",\"status\":401}";

// The refused headers each differ from the accepted one in a single respect: one character short,
// one too many, other letter case, another scheme, no token, another header name. A comparison of
// prefixes alone would let the short or the long token through. With a setting in place, the token
// that works without one gets 401.
TEST(RestRoutes, PostNeedsTheConfiguredToken) {
    const struct {
        const char* setting;  // nullptr: the variable is not set
        const char* headers;
        int64_t status;
    } cases[] = {
        {nullptr, "Authorization: Bearer qlm_abd_rivet_2046\r\n", 201},
        {nullptr, "", 401},
        {nullptr, "Authorization: Bearer wrong\r\n", 401},
        {nullptr, "Authorization: Bearer qlm_abd_rivet_204\r\n", 401},
        {nullptr, "Authorization: Bearer qlm_abd_rivet_20466\r\n", 401},
        {nullptr, "Authorization: Bearer QLM_ABD_RIVET_2046\r\n", 401},
        {nullptr, "Authorization: Basic qlm_abd_rivet_2046\r\n", 401},
        {nullptr, "Authorization: Bearer \r\n", 401},
        {nullptr, "X-Token: Bearer qlm_abd_rivet_2046\r\n", 401},
        {"s3cret", "Authorization: Bearer s3cret\r\n", 201},
        {"s3cret", "Authorization: Bearer qlm_abd_rivet_2046\r\n", 401},
        // An empty setting accepts no token, the empty one included.
        {"", "Authorization: Bearer qlm_abd_rivet_2046\r\n", 401},
        {"", "Authorization: Bearer \r\n", 401},
        {"", "", 401},
    };
    for (const auto& c : cases) {
        // Set before post_mitigate builds and registers a fresh router, so no router carries over
        // from a case with another setting.
        set_token_setting(c.setting);
#ifdef _WIN32
        // Windows removes a variable set to the empty text; it cannot hold "".
        if (c.setting != nullptr && c.setting[0] == '\0') continue;
#endif
        Answer a = post_mitigate(c.headers);
        EXPECT_EQ(a.status, c.status) << c.headers << " setting " << (c.setting ? c.setting : "-");
        EXPECT_EQ(a.body, c.status == 201 ? kCommitted : kUnauthorised) << c.headers;
    }
    // Leaves the variable unset for tests that run later in the same process.
    set_token_setting(nullptr);
}

TEST(RestRoutes, TokenNeverReachesTheResponseText) {
    set_token_setting(nullptr);
    VyrRouter* router = static_cast<VyrRouter*>(new_router().data.ptr_val);
    rest_routes_register(router);
    // By the table above, the first token is accepted and the second refused when the variable is
    // unset, so both kinds of answer are searched.
    for (const char* token : {"qlm_abd_rivet_2046", "guess"}) {
        std::string request =
            std::string("POST /api/v1/mitigate HTTP/1.1\r\nAuthorization: Bearer ") + token +
            "\r\n\r\n";
        char out[1024];
        // ASSERT ends the test on failure, so the buffer is not searched when no response was
        // served.
        ASSERT_TRUE(serve_single_request(router, request.c_str(), out, sizeof out));
        EXPECT_EQ(std::string(out).find(token), std::string::npos) << out;
    }
    free(router);
}

TEST(RestRoutes, GetRoutesAnswerWithoutToken) {
    VyrRouter* router = static_cast<VyrRouter*>(new_router().data.ptr_val);
    rest_routes_register(router);
    const struct {
        const char* request;
        int64_t status;
        const char* body_start;
    } cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", 200, "{\"status\":\"healthy\""},
        {"GET /api/v1/metrics HTTP/1.1\r\n\r\n", 200, "{\"cpu_usage\":12.4"},
        {"GET / HTTP/1.1\r\n\r\n", 200, "<!DOCTYPE html>"},
        {"GET /missing HTTP/1.1\r\n\r\n", 404, "{\"error\":\"404 Not Found\""},
        {"GET /api/v1/mitigate HTTP/1.1\r\n\r\n", 404, "{\"error\":\"404 Not Found\""},
    };
    for (const auto& c : cases) {
        VyrHttpResponse resp = router_dispatch(router, c.request);
        EXPECT_EQ(resp.status, c.status) << c.request;
        // rfind with position 0 can match only at the very start, so this is a prefix test:
        // whatever follows body_start may vary.
        EXPECT_EQ(std::string(resp.body.data).rfind(c.body_start, 0), 0u) << resp.body.data;
        rt_string_release(&resp.content_type);
        rt_string_release(&resp.body);
    }
    free(router);
}

}  // namespace
