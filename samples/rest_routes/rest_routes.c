/* The REST sample's route handlers and their registration. */
#include "rest_routes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Answers four routes with JSON or HTML. The three GET handlers ignore the request and return
   fixed texts, while the POST handler first checks the request's token. rest_routes_register ties
   each path to its handler through add. The handlers share no changing state; the expected token
   is looked up anew for each POST. */
VyrHttpResponse handle_get_health(VyrHttpRequest* request) {
    (void)request;
    return http_response_json(
        200, rt_string_from("{\"status\":\"healthy\",\"uptime_s\":142,\"version\":\"0.21.0\"}"));
}

VyrHttpResponse handle_get_metrics(VyrHttpRequest* request) {
    (void)request;
    return http_response_json(200, rt_string_from("{\"cpu_usage\":12.4,\"memory_mb\":48.2,"
                                                  "\"active_websockets\":42,"
                                                  "\"req_per_sec\":14200.0}"));
}

/* Compares every byte of both texts whatever they hold, so the time taken does
 * not tell how much of a guessed token was right. */
static int same_token(const char* given, size_t given_len, const char* expected) {
    size_t expected_len = strlen(expected);
    /* Starting from the length difference keeps a repeated token out: "abcabc" matches "abc" at
       every wrapped index below, but 6 is not 3, so diff is already 1. */
    unsigned diff = given_len != expected_len;
    for (size_t i = 0; i < given_len; i++) {
        /* The index wraps so that a longer given text never reads past the expected one; the
           length test avoids a remainder by zero. */
        unsigned char e = expected_len > 0 ? (unsigned char)expected[i % expected_len] : 0;
        /* Differences are gathered with OR and there is no early exit, so the loop count depends
           on the given length alone. */
        diff |= (unsigned char)given[i] ^ e;
    }
    return diff == 0;
}

/* An empty token, configured or given, never authorises. */
static int authorised(const VyrHttpRequest* request) {
    const char* expected = getenv(REST_TOKEN_VARIABLE);
    if (expected == NULL) expected = REST_TOKEN_DEFAULT;
    const rt_string_t* token = &request->token;
    /* Checked before the cast to size_t, which would turn a negative length into a huge one. */
    if (token->data == NULL || token->length <= 0 || expected[0] == '\0') return 0;
    return same_token(token->data, (size_t)token->length, expected);
}

/* The check comes before anything else, so a refused request gets the 401 text and no action
   result. */
VyrHttpResponse handle_post_mitigate(VyrHttpRequest* request) {
    if (!authorised(request)) {
        return http_response_json(
            401, rt_string_from("{\"error\":\"401 Unauthorized\",\"status\":401}"));
    }
    char body[256];
    /* The auth field is filled with fixed asterisks, so the response never repeats the caller's
       token. */
    snprintf(body, sizeof body,
             "{\"action\":\"committed\",\"payload_received\":true,\"auth\":\"%s\","
             "\"result\":\"Node isolated to sandbox.\"}",
             "******");
    return http_response_json(201, rt_string_from(body));
}

static const char DASHBOARD[] =
    "<!DOCTYPE html><html><head><title>Vyr Live Telemetry</title></head>"
    "<body style='background:#0a0e17;color:#fff;font-family:sans-serif;padding:24px;'>"
    "<h1>Vyr Full-Stack Web Engine</h1><p>Active closed-loop server running on Port 8080</p>"
    "<div id='metrics' style='background:#121826;padding:16px;border-radius:8px;'>"
    "Health: 100.0% Optimal</div></body></html>";

VyrHttpResponse handle_get_dashboard(VyrHttpRequest* request) {
    (void)request;
    return http_response_html(200, rt_string_from(DASHBOARD));
}

/* Registration copies the path's text, so each path string is released after. */
static void add(void (*method)(VyrRouter*, rt_string_t, VyrRouteHandler), VyrRouter* router,
                const char* path, VyrRouteHandler handler) {
    rt_string_t p = rt_string_from(path);
    method(router, p, handler);
    rt_string_release(&p);
}

/* Has to run before the router handles requests for these paths. */
void rest_routes_register(VyrRouter* router) {
    add(router_get, router, "/health", handle_get_health);
    add(router_get, router, "/api/v1/metrics", handle_get_metrics);
    add(router_post, router, "/api/v1/mitigate", handle_post_mitigate);
    add(router_get, router, "/", handle_get_dashboard);
}
