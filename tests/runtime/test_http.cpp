// The HTTP router: the REST sample's routes and exact responses, request
// splitting, Bearer tokens, CORS, limits and the banner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "rt_http.h"

namespace {

// The string made here passes to the response, and whoever receives the response releases it. The
// tests compare this text byte for byte, so a change here has to be made there too.
VyrHttpResponse handle_get_health(VyrHttpRequest*) {
    return http_response_json(
        200, rt_string_from("{\"status\":\"healthy\",\"uptime_s\":142,\"version\":\"0.21.0\"}"));
}

VyrHttpResponse handle_get_metrics(VyrHttpRequest*) {
    return http_response_json(200,
                              rt_string_from("{\"cpu_usage\":12.4,\"memory_mb\":48.2,"
                                             "\"active_websockets\":42,\"req_per_sec\":14200.0}"));
}

VyrHttpResponse handle_post_mitigate(VyrHttpRequest* req) {
    // Shows only whether a token came with the request: "anonymous" for null data, an empty text
    // for an empty token, and stars for any other. The token itself must not reach the response.
    const char* auth = req->token.data == nullptr ? "anonymous"
                       : req->token.length == 0   ? ""
                                                  : "******";
    // Large enough for every choice of auth: the text is 99 bytes with the six stars and 102 with
    // "anonymous".
    char body[256];
    snprintf(
        body, sizeof body,
        "{\"action\":\"committed\",\"payload_received\":true,\"auth\":\"%s\",\"result\":\"Node "
        "isolated to sandbox.\"}",
        auth);
    return http_response_json(201, rt_string_from(body));
}

// Used by the handler and by the expected response, so the two cannot drift apart.
const char kDashboard[] =
    "<!DOCTYPE html><html><head><title>Vyr Live Telemetry</title></head><body "
    "style='background:#0a0e17;color:#fff;font-family:sans-serif;padding:24px;'><h1>Vyr Full-Stack "
    "Web Engine</h1><p>Active closed-loop server running on Port 8080</p><div id='metrics' "
    "style='background:#121826;padding:16px;border-radius:8px;'>Health: 100.0% "
    "Optimal</div></body></html>";

VyrHttpResponse handle_get_dashboard(VyrHttpRequest*) {
    return http_response_html(200, rt_string_from(kDashboard));
}

// Echoes the request's parts, one per line, in a text response.
VyrHttpResponse handle_echo(VyrHttpRequest* req) {
    // Reads every field as a C string, so the router has to supply non-null, terminated text even
    // for parts the request lacks. A missing query, body or token then shows as nothing after the
    // equals sign.
    std::string s = std::string("method=") + req->method.data + "\npath=" + req->path.data +
                    "\nquery=" + req->query_string.data + "\nbody=" + req->body.data +
                    "\ntoken=" + req->token.data;
    return http_response_text(200, rt_string_from(s.c_str()));
}

// Hands the request's own body string to the response.
VyrHttpResponse handle_passthrough(VyrHttpRequest* req) {
    // No new string is made, so request and response refer to the same text. The router must not
    // free it for good when it cleans up the request.
    return http_response_text(200, req->body);
}

rt_string_t str(const char* s) {
    return rt_string_from(s);
}

// Registration copies the path's text; the string itself stays the caller's.
void add(void (*reg)(VyrRouter*, rt_string_t, VyrRouteHandler), VyrRouter* r, const char* path,
         VyrRouteHandler h) {
    // The path is released right after registration, so a router that kept only the pointer would
    // later match against freed memory.
    rt_string_t p = str(path);
    reg(r, p, h);
    rt_string_release(&p);
}

// Owns a new router for the length of one test. The routes live inside the router's own block, so
// a single free gives them back.
struct Router {
    VyrRouter* r;
    Router() : r(static_cast<VyrRouter*>(new_router().data.ptr_val)) {}
    ~Router() { free(r); }
};

// Sets up the sample server on the holder's router, which keeps ownership. The order of the add
// calls matters, because the banner test expects the routes in that order.
VyrRouter* rest_router(Router& holder) {
    VyrRouter* r = holder.r;
    router_enable_cors(r, true);
    rt_string_t dir = str("web-runtime");
    router_set_static_dir(r, dir);
    // The router still prints this folder's name in the banner test, so it must have taken its own
    // copy by now.
    rt_string_release(&dir);
    add(router_get, r, "/health", handle_get_health);
    add(router_get, r, "/api/v1/metrics", handle_get_metrics);
    add(router_post, r, "/api/v1/mitigate", handle_post_mitigate);
    add(router_get, r, "/", handle_get_dashboard);
    return r;
}

std::string serve_text(VyrRouter* r, const char* request, size_t size = 4096) {
    // The buffer starts full of 'x', so a response written without its terminator would come back
    // with a tail of them and fail the comparison.
    std::string out(size, 'x');
    EXPECT_TRUE(serve_single_request(r, request, &out[0], out.size())) << request;
    // Going through c_str() cuts the result at the terminator that the server wrote and drops the
    // unused rest of the buffer.
    return out.c_str();
}

const std::string kCors =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n";

// Builds the full expected response in the server's header order. The length is computed from the
// body, and the CORS lines stand between Content-Length and Connection when cors is true.
std::string response(const char* status, const char* type, const std::string& body,
                     bool cors = true) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + (cors ? kCors : "") +
           "Connection: close\r\n\r\n" + body;
}

TEST(Http, RestSampleRoutesAnswerExactly) {
    Router holder;
    VyrRouter* r = rest_router(holder);
    const std::string metrics =
        "{\"cpu_usage\":12.4,\"memory_mb\":48.2,\"active_websockets\":42,\"req_per_sec\":14200.0}";
    // Pins the length as a number, since response() would otherwise derive the expected
    // Content-Length from the same text it is checking.
    EXPECT_EQ(metrics.size(), 80u);
    EXPECT_EQ(serve_text(r,
                         "GET /api/v1/metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: "
                         "application/json\r\n\r\n",
                         1024),
              response("200 OK", "application/json", metrics));

    const std::string mitigated =
        "{\"action\":\"committed\",\"payload_received\":true,\"auth\":\"******\",\"result\":\"Node "
        "isolated to sandbox.\"}";
    EXPECT_EQ(mitigated.size(), 99u);
    std::string post = serve_text(
        r,
        "POST /api/v1/mitigate HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
        "qlm_abd_rivet_2046\r\nContent-Type: application/json\r\n\r\n{\"action\":\"isolate_node\","
        "\"node_id\":4}",
        1024);
    EXPECT_EQ(post, response("201 OK", "application/json", mitigated));
    // The comparison above already rules the token out; this check states the rule by itself, so
    // it still holds if the expected body is edited.
    EXPECT_EQ(post.find("qlm_abd_rivet_2046"), std::string::npos);

    EXPECT_EQ(serve_text(r, "GET /health HTTP/1.1\r\n\r\n"),
              response("200 OK", "application/json",
                       "{\"status\":\"healthy\",\"uptime_s\":142,\"version\":\"0.21.0\"}"));
    EXPECT_EQ(serve_text(r, "GET / HTTP/1.1\r\n\r\n"),
              response("200 OK", "text/html; charset=utf-8", kDashboard));
}

TEST(Http, UnmatchedRequestsGet404) {
    Router holder;
    VyrRouter* r = rest_router(holder);
    // The CORS lines are expected here too: they depend on the router's setting, not on whether a
    // route was found.
    const std::string not_found =
        response("404 OK", "application/json", "{\"error\":\"404 Not Found\",\"status\":404}");
    const char* requests[] = {
        "GET /missing HTTP/1.1\r\n\r\n",
        "get /health HTTP/1.1\r\n\r\n",   // methods are case-sensitive
        "GET /health/ HTTP/1.1\r\n\r\n",  // no trailing-slash folding
        "POST /health HTTP/1.1\r\n\r\n",  // method must match too
        "GET\r\n/health\r\n\r\n",         // the target is on the request line only
        "",
    };
    for (const char* req : requests) EXPECT_EQ(serve_text(r, req), not_found) << req;

    // A missing router and a missing request both get the ordinary 404 response. It owns its two
    // strings like any other, so they are released before resp is used again.
    VyrHttpResponse resp = router_dispatch(nullptr, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(resp.status, 404);
    rt_string_release(&resp.content_type);
    rt_string_release(&resp.body);
    resp = router_dispatch(r, nullptr);
    EXPECT_EQ(resp.status, 404);
    // The same 404 body as above, {"error":"404 Not Found","status":404}, which is 38 bytes long.
    EXPECT_EQ(resp.body.length, 38);
    rt_string_release(&resp.content_type);
    rt_string_release(&resp.body);
}

// Calls the dispatcher directly and gives "status|body", so tests of routing and parsing do not
// depend on the response headers. The body is copied out before it is released.
std::string echo(VyrRouter* r, const char* request) {
    VyrHttpResponse resp = router_dispatch(r, request);
    std::string out = std::to_string(resp.status) + "|" + resp.body.data;
    rt_string_release(&resp.content_type);
    rt_string_release(&resp.body);
    return out;
}

// The target is split at its first '?', so "a=1?b=2" is all query, and the route is matched on the
// path alone. The body starts after the first empty line and keeps any later ones. Lines may end
// in a bare newline.
TEST(Http, SplitsQueryBodyAndToken) {
    Router holder;
    add(router_get, holder.r, "/health", handle_echo);
    add(router_post, holder.r, "/echo", handle_echo);
    const struct {
        // Kept as C strings, which is enough here because no case contains a NUL.
        const char* request;
        const char* expected;
    } cases[] = {
        {"GET /health?verbose=1 HTTP/1.1\r\n\r\n",
         "200|method=GET\npath=/health\nquery=verbose=1\nbody=\ntoken="},
        {"GET /health?a=1?b=2 HTTP/1.1\r\n\r\n",
         "200|method=GET\npath=/health\nquery=a=1?b=2\nbody=\ntoken="},
        {"POST /echo HTTP/1.1\r\nHost: x\r\n\r\nline1\r\n\r\nline2",
         "200|method=POST\npath=/echo\nquery=\nbody=line1\r\n\r\nline2\ntoken="},
        {"POST /echo HTTP/1.1\nHost: x\n\nbare newlines",
         "200|method=POST\npath=/echo\nquery=\nbody=bare newlines\ntoken="},
        {"POST /echo HTTP/1.1\r\nHost: x\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken="},
        // White space and empty lines before the request line are skipped.
        {"\r\n \tPOST\t/echo HTTP/1.1\r\nAuthorization: Bearer t1\r\n\r\nb",
         "200|method=POST\npath=/echo\nquery=\nbody=b\ntoken=t1"},
        // Header names match at the start of a line, in any case.
        {"POST /echo HTTP/1.1\r\nauthorization: bearer abc.def\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken=abc.def"},
        {"POST /echo HTTP/1.1\r\nAUTHORIZATION:Bearer   t0k\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken=t0k"},
        // Bearer text elsewhere is not a token.
        {"POST /echo HTTP/1.1\r\nX-Note: Authorization: Bearer fake\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken="},
        {"POST /echo HTTP/1.1\r\nHost: x\r\n\r\nAuthorization: Bearer inbody",
         "200|method=POST\npath=/echo\nquery=\nbody=Authorization: Bearer inbody\ntoken="},
        {"POST /echo HTTP/1.1\r\nAuthorization: Basic dXNlcg==\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken="},
        {"POST /echo HTTP/1.1\r\nAuthorization: Bearertoken\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken="},
        // Authorization lines of another scheme are passed over; the first
        // Bearer line gives the token.
        {"POST /echo HTTP/1.1\r\nAuthorization: Basic Zm9v\r\nAuthorization: Bearer second\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken=second"},
        {"POST /echo HTTP/1.1\r\nAuthorization: Basic Zm9v\r\nHost: x\r\nauthorization: BEARER "
         "b1\r\nAuthorization: Bearer b2\r\n\r\n",
         "200|method=POST\npath=/echo\nquery=\nbody=\ntoken=b1"},
        {"POST /echo HTTP/1.1\r\nAuthorization: Basic Zm9v\r\n\r\nAuthorization: Bearer inbody",
         "200|method=POST\npath=/echo\nquery=\nbody=Authorization: Bearer inbody\ntoken="},
    };
    for (const auto& c : cases) EXPECT_EQ(echo(holder.r, c.request), c.expected) << c.request;
}

TEST(Http, OverLongTargetsGet414) {
    Router holder;
    // One slash and 126 letters make 127 bytes, the longest path that is accepted.
    std::string path127 = "/" + std::string(126, 'p');
    add(router_get, holder.r, path127.c_str(), handle_echo);
    // A registration whose path could never be requested is refused, not cut.
    add(router_get, holder.r, ("/" + std::string(200, 'p')).c_str(), handle_echo);
    // Only the first route was stored. Had the 201-byte path been cut to 127 bytes, it would have
    // become the same path as the first and the count would be 2.
    EXPECT_EQ(holder.r->route_count, 1);

    EXPECT_EQ(echo(holder.r, ("GET " + path127 + " HTTP/1.1\r\n\r\n").c_str()).substr(0, 4),
              "200|");
    // One more letter makes the path 128 bytes, which is over the limit.
    std::string long_path = "GET " + path127 + "p HTTP/1.1\r\n\r\n";
    EXPECT_EQ(echo(holder.r, long_path.c_str()),
              "414|{\"error\":\"414 URI Too Long\",\"status\":414}");
    // The path is within its own limit here, but the whole target is 127 + 1 + 128 = 256 bytes,
    // one more than is accepted.
    std::string long_target = "GET " + path127 + "?" + std::string(128, 'q') + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(echo(holder.r, long_target.c_str()).substr(0, 4), "414|");
    // With one query byte less the target is 127 + 1 + 127 = 255 bytes and is served, with nothing
    // cut from path or query.
    std::string long_query = "GET " + path127 + "?" + std::string(127, 'q') + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(echo(holder.r, long_query.c_str()), "200|method=GET\npath=" + path127 + "\nquery=" +
                                                      std::string(127, 'q') + "\nbody=\ntoken=");
    std::string out(512, 'x');
    ASSERT_TRUE(serve_single_request(holder.r, long_path.c_str(), &out[0], out.size()));
    // The status line with its line end is 17 characters and "Content-Type:" is 13, so 30
    // characters cover both.
    EXPECT_EQ(std::string(out.c_str()).substr(0, 30), "HTTP/1.1 414 OK\r\nContent-Type:");
}

// Copies the query and the token into 128-byte buffers, as a handler may
// (the sanitizer build reports an overflow), and answers with their lengths.
VyrHttpResponse handle_copy_bounded(VyrHttpRequest* req) {
    char query[128], token[128];
    // The extra byte is the terminator. A text of 127 bytes fills the buffer exactly: 127 + 1 =
    // 128.
    memcpy(query, req->query_string.data, static_cast<size_t>(req->query_string.length) + 1);
    memcpy(token, req->token.data, static_cast<size_t>(req->token.length) + 1);
    // Gives both the length field and the length found by strlen, so a text that was cut without
    // correcting its length or its terminator shows up as two different numbers.
    std::string s = std::to_string(req->query_string.length) + " " + std::to_string(strlen(query)) +
                    " " + std::to_string(req->token.length) + " " + std::to_string(strlen(token));
    return http_response_text(200, rt_string_from(s.c_str()));
}

TEST(Http, QueryAndTokenAreCutTo127Bytes) {
    Router holder;
    add(router_get, holder.r, "/health", handle_echo);
    add(router_get, holder.r, "/copy", handle_copy_bounded);
    // The query and token are over 127 bytes, but the longer target, "/health?" with 200 letters,
    // is 208 bytes. That is under the 255 allowed, so the request is served with its parts cut and
    // does not get a 414.
    const std::string long_request = "?" + std::string(200, 'q') +
                                     " HTTP/1.1\r\nAuthorization: Bearer " + std::string(150, 't') +
                                     "\r\n\r\n";
    EXPECT_EQ(echo(holder.r, ("GET /health" + long_request).c_str()),
              "200|method=GET\npath=/health\nquery=" + std::string(127, 'q') +
                  "\nbody=\ntoken=" + std::string(127, 't'));
    EXPECT_EQ(echo(holder.r, ("GET /copy" + long_request).c_str()), "200|127 127 127 127");
    // At the limit nothing is cut.
    const std::string at_limit = "GET /copy?" + std::string(127, 'q') +
                                 " HTTP/1.1\r\nAuthorization: Bearer " + std::string(127, 't') +
                                 "\r\n\r\n";
    EXPECT_EQ(echo(holder.r, at_limit.c_str()), "200|127 127 127 127");
    // Short values keep their own lengths, so 127 is an upper limit and not a fixed size.
    EXPECT_EQ(echo(holder.r, "GET /copy?a HTTP/1.1\r\nAuthorization: Bearer t\r\n\r\n"),
              "200|1 1 1 1");
}

TEST(Http, CorsHeadersFollowTheFlag) {
    Router holder;
    add(router_get, holder.r, "/health", handle_get_health);
    const std::string body = "{\"status\":\"healthy\",\"uptime_s\":142,\"version\":\"0.21.0\"}";
    const char* req = "GET /health HTTP/1.1\r\n\r\n";
    // Nothing has set the flag on this router yet, so this also checks that a new router starts
    // with CORS enabled.
    EXPECT_EQ(serve_text(holder.r, req), response("200 OK", "application/json", body, true));
    router_enable_cors(holder.r, false);
    EXPECT_EQ(serve_text(holder.r, req), response("200 OK", "application/json", body, false));
    // Nothing to compare: the call with a null router only has to return.
    router_enable_cors(nullptr, true);
}

TEST(Http, ResponseThatDoesNotFitReportsFailure) {
    Router holder;
    VyrRouter* r = rest_router(holder);
    const char* req = "GET /health HTTP/1.1\r\n\r\n";
    // The complete response, used below to find the exact size at which it stops fitting.
    std::string full = serve_text(r, req);
    char small[16];
    memset(small, 'x', sizeof small);
    EXPECT_FALSE(serve_single_request(r, req, small, sizeof small));
    // A response that does not fit leaves an empty string, not its first part, so a caller cannot
    // send half a response by mistake.
    EXPECT_STREQ(small, "");
    // The smallest buffer that works holds the text and one more byte for the terminator.
    std::string exact(full.size() + 1, 'x');
    EXPECT_TRUE(serve_single_request(r, req, &exact[0], exact.size()));
    // There is room for all of the text but not for its terminator, and that counts as not
    // fitting.
    std::string one_short(full.size(), 'x');
    EXPECT_FALSE(serve_single_request(r, req, &one_short[0], one_short.size()));
    EXPECT_FALSE(serve_single_request(r, req, nullptr, 0));
}

TEST(Http, HandlerMayReturnTheRequestBody) {
    Router holder;
    add(router_post, holder.r, "/echo", handle_passthrough);
    // The body is read after the dispatcher has returned and dropped the request, so this passes
    // only if the shared text outlives the request.
    EXPECT_EQ(echo(holder.r, "POST /echo HTTP/1.1\r\n\r\nkept"), "200|kept");
}

TEST(Http, RouteTableHolds64AndFirstRegistrationWins) {
    Router holder;
    add(router_get, holder.r, "/dup", handle_get_health);
    add(router_get, holder.r, "/dup", handle_echo);
    // Two routes are already in place, and i runs from 2 to 64, adding 63 more. That makes 65
    // attempts for 64 places, so the last one, /r64, is refused.
    for (int i = 2; i < 65; i++)
        add(router_put, holder.r, ("/r" + std::to_string(i)).c_str(), handle_echo);
    EXPECT_EQ(holder.r->route_count, 64);
    // Both /dup registrations take a place, at 0 and 1, so route /rN sits at index N and the last
    // one stored is /r63.
    EXPECT_STREQ(holder.r->routes[63].path, "/r63");
    EXPECT_EQ(echo(holder.r, "PUT /r64 HTTP/1.1\r\n\r\n").substr(0, 4), "404|");
    EXPECT_EQ(echo(holder.r, "PUT /r63 HTTP/1.1\r\n\r\n").substr(0, 4), "200|");
    // The answer is the health text and not the echo, so the earlier of two equal routes is the
    // one used.
    EXPECT_EQ(echo(holder.r, "GET /dup HTTP/1.1\r\n\r\n"),
              "200|{\"status\":\"healthy\",\"uptime_s\":142,\"version\":\"0.21.0\"}");
}

TEST(Http, RoutesWithoutHandlerOrPathAreHandled) {
    Router holder;
    // A route without a handler is still stored, at index 0, but a request for it gets a 404 and
    // not a call through a null pointer.
    add(router_delete, holder.r, "/x", nullptr);
    rt_string_t null_path = {nullptr, 0, 1};
    // Called directly instead of through add, which builds its path from a C string. With null
    // data the route is stored under "/", as the checks below show.
    router_delete(holder.r, null_path, handle_echo);
    EXPECT_STREQ(holder.r->routes[1].path, "/");
    EXPECT_EQ(echo(holder.r, "DELETE /x HTTP/1.1\r\n\r\n").substr(0, 4), "404|");
    EXPECT_EQ(echo(holder.r, "DELETE / HTTP/1.1\r\n\r\n").substr(0, 4), "200|");
}

TEST(Http, BannerDescribesTheRouter) {
    Router holder;
    VyrRouter* r = rest_router(holder);
    rt_string_t addr = str("http://127.0.0.1:8080");
    testing::internal::CaptureStdout();
    // serve prints the banner and returns, so it can be called twice within one capture.
    serve(addr, r);
    // Without a router only the heading is printed, which is why the expected text ends with a
    // second copy of head.
    serve(addr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    rt_string_release(&addr);
    const std::string rule(65, '=');
    // The symbols are written as UTF-8 bytes, so the comparison does not depend on the encoding of
    // the source.
    const std::string head = rule +
                             "\n  \xF0\x9F\x8C\x90 VYR PRODUCTION HTTP & REST SERVER LISTENING ON: "
                             "http://127.0.0.1:8080\n" +
                             rule + "\n";
    // The routes appear in the order they were registered, and the static folder is shown with
    // "./" in front of the name that was set.
    EXPECT_EQ(out,
              head +
                  "\xE2\x9C\x93 Registered Routes (4 active endpoints):\n"
                  "  [GET] /health\n  [GET] /api/v1/metrics\n  [POST] /api/v1/mitigate\n  [GET] /\n"
                  "\xE2\x9C\x93 CORS Policy: Enabled (Allow All Origins)\n"
                  "\xE2\x9C\x93 Static Files: ./web-runtime\n" +
                  head);
}

}  // namespace
