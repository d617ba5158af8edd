/* The HTTP router: route table, request parsing, dispatch and response text. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf on MinGW: %zu and %lld as on Linux */
#include "rt_http.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_keep.h"
#include "rt_panic.h"

static const char NOT_FOUND_BODY[] = "{\"error\":\"404 Not Found\",\"status\":404}";
static const char URI_TOO_LONG_BODY[] = "{\"error\":\"414 URI Too Long\",\"status\":414}";

/* ---- routes ---- */

VyrResult new_router(void) {
    VyrRouter* r = (VyrRouter*)rt_keep_until_exit(rt_xcalloc(1, sizeof *r));
    r->cors = 1;
    strcpy(r->static_dir, "static");
    VyrResult res;
    res.tag = RESULT_OK;
    res.data.ptr_val = r;
    return res;
}

static void add_route(VyrRouter* router, const char* method, rt_string_t path,
                      VyrRouteHandler handler) {
    if (router == NULL || router->route_count >= VYR_HTTP_MAX_ROUTES) return;
    const char* p = path.data != NULL ? path.data : "/";
    size_t n = strlen(p);
    /* A cut path would answer requests for its prefix: refuse it instead. */
    if (n > VYR_HTTP_MAX_PATH) return;
    VyrRoute* route = &router->routes[router->route_count++];
    snprintf(route->method, sizeof route->method, "%s", method);
    memcpy(route->path, p, n + 1);
    route->handler = handler;
}

void router_get(VyrRouter* router, rt_string_t path, VyrRouteHandler handler) {
    add_route(router, "GET", path, handler);
}
void router_post(VyrRouter* router, rt_string_t path, VyrRouteHandler handler) {
    add_route(router, "POST", path, handler);
}
void router_put(VyrRouter* router, rt_string_t path, VyrRouteHandler handler) {
    add_route(router, "PUT", path, handler);
}
void router_delete(VyrRouter* router, rt_string_t path, VyrRouteHandler handler) {
    add_route(router, "DELETE", path, handler);
}

void router_enable_cors(VyrRouter* router, bool flag) {
    if (router != NULL) router->cors = flag ? 1 : 0;
}

void router_set_static_dir(VyrRouter* router, rt_string_t dir) {
    if (router == NULL || dir.data == NULL) return;
    snprintf(router->static_dir, sizeof router->static_dir, "%s", dir.data);
}

/* ---- responses ---- */

static VyrHttpResponse make_response(int64_t status, const char* type, rt_string_t body) {
    VyrHttpResponse r;
    memset(&r, 0, sizeof r);
    r.status = status;
    r.content_type = rt_string_from(type);
    r.body = body;
    return r;
}

VyrHttpResponse http_response_json(int64_t status, rt_string_t body) {
    return make_response(status, "application/json", body);
}
VyrHttpResponse http_response_html(int64_t status, rt_string_t body) {
    return make_response(status, "text/html; charset=utf-8", body);
}
VyrHttpResponse http_response_text(int64_t status, rt_string_t body) {
    return make_response(status, "text/plain", body);
}

/* ---- request parsing ---- */

/* Lower-case ASCII comparison of the n bytes at a with the lower-case word. */
static bool starts_with_ci(const char* a, const char* word) {
    for (; *word != '\0'; a++, word++) {
        char c = *a;
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

/* White space that does not end a line. */
static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
/* The C locale's white space, which separates and surrounds the words of the
 * request line. */
static bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Length of the run of non-white bytes at p. */
static size_t word_len(const char* p) {
    size_t n = 0;
    while (p[n] != '\0' && !is_space(p[n])) n++;
    return n;
}

/* The Bearer token of the first Authorization header line between the end of
 * the request line and header_end that carries one, cut to
 * VYR_HTTP_MAX_TOKEN bytes; empty when there is none. Lines with another
 * scheme (Basic, say) are passed over. Header names and the scheme are
 * matched without regard to case, names at the start of a line. */
static rt_string_t find_token(const char* request, const char* header_end) {
    const char* line = strchr(request, '\n');
    while (line != NULL && line + 1 < header_end) {
        line++;
        if (starts_with_ci(line, "authorization:")) {
            const char* v = line + strlen("authorization:");
            while (is_blank(*v)) v++;
            if (starts_with_ci(v, "bearer") && is_blank(v[6])) {
                v += 6;
                while (is_blank(*v)) v++;
                size_t n = word_len(v);
                if (v + n > header_end) n = v < header_end ? (size_t)(header_end - v) : 0;
                if (n > VYR_HTTP_MAX_TOKEN) n = VYR_HTTP_MAX_TOKEN;
                return rt_string_from_bytes(v, n);
            }
        }
        line = strchr(line, '\n');
    }
    return rt_string_from("");
}

/* Fills the request's five strings; returns false when the target or path is
 * too long (the strings are then all empty but valid). */
static bool parse_request(const char* text, VyrHttpRequest* req) {
    /* Empty lines and white space before the request line are skipped; the
     * target must follow the method on the same line. */
    const char* p = text;
    while (is_space(*p)) p++;
    size_t method_len = word_len(p);
    const char* target = p + method_len;
    while (is_blank(*target)) target++;
    size_t target_len = word_len(target);
    const char* query = memchr(target, '?', target_len);
    size_t path_len = query != NULL ? (size_t)(query - target) : target_len;

    const char* sep = strstr(text, "\r\n\r\n");
    size_t sep_len = 4;
    if (sep == NULL) sep = strstr(text, "\n\n"), sep_len = 2;
    const char* header_end = sep != NULL ? sep : text + strlen(text);

    bool fits = target_len <= VYR_HTTP_MAX_TARGET && path_len <= VYR_HTTP_MAX_PATH;
    req->method = rt_string_from_bytes(p, fits ? method_len : 0);
    req->path = rt_string_from_bytes(target, fits ? path_len : 0);
    size_t query_len = query != NULL ? target_len - path_len - 1 : 0;
    if (query_len > VYR_HTTP_MAX_QUERY) query_len = VYR_HTTP_MAX_QUERY;
    req->query_string =
        query != NULL && fits ? rt_string_from_bytes(query + 1, query_len) : rt_string_from("");
    req->body = rt_string_from(sep != NULL ? sep + sep_len : "");
    req->token = fits ? find_token(text, header_end) : rt_string_from("");
    return fits;
}

/* Releases the request's strings, except any the response took over. */
static void release_request(VyrHttpRequest* req, const VyrHttpResponse* resp) {
    rt_string_t* parts[] = {&req->method, &req->path, &req->query_string, &req->body, &req->token};
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; i++) {
        const char* d = parts[i]->data;
        if (d == resp->body.data || d == resp->content_type.data) continue;
        rt_string_release(parts[i]);
    }
}

static const VyrRoute* find_route(const VyrRouter* router, const VyrHttpRequest* req) {
    for (int32_t i = 0; i < router->route_count; i++) {
        const VyrRoute* r = &router->routes[i];
        if (r->handler != NULL && strcmp(r->method, req->method.data) == 0 &&
            (int64_t)strlen(r->path) == req->path.length &&
            memcmp(r->path, req->path.data, (size_t)req->path.length) == 0) {
            return r;
        }
    }
    return NULL;
}

VyrHttpResponse router_dispatch(VyrRouter* router, const char* request) {
    if (router == NULL || request == NULL) {
        return http_response_json(404, rt_string_from(NOT_FOUND_BODY));
    }
    VyrHttpRequest req;
    VyrHttpResponse resp;
    if (!parse_request(request, &req)) {
        resp = http_response_json(414, rt_string_from(URI_TOO_LONG_BODY));
    } else {
        const VyrRoute* route = find_route(router, &req);
        resp = route != NULL ? route->handler(&req)
                             : http_response_json(404, rt_string_from(NOT_FOUND_BODY));
    }
    release_request(&req, &resp);
    return resp;
}

/* ---- response text ---- */

/* Writes the complete response text; the byte count it needs, or -1. */
static int format_response(const VyrRouter* router, const VyrHttpResponse* resp, char* out,
                           size_t size) {
    const char* type = resp->content_type.data != NULL ? resp->content_type.data : "text/plain";
    const char* body = resp->body.data != NULL ? resp->body.data : "";
    const char* cors = router != NULL && router->cors
                           ? "Access-Control-Allow-Origin: *\r\n"
                             "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
                           : "";
    /* The reason phrase is "OK" whatever the status: clients read the code, and
     * programs compare the response text as this router has always written it. */
    return snprintf(out, size,
                    "HTTP/1.1 %" PRId64 " OK\r\nContent-Type: %s\r\nContent-Length: %" PRIu64
                    "\r\n%sConnection: close\r\n\r\n%s",
                    resp->status, type, (uint64_t)strlen(body), cors, body);
}

bool serve_single_request(VyrRouter* router, const char* request, char* out, size_t size) {
    VyrHttpResponse resp = router_dispatch(router, request);
    bool fits = false;
    if (size > 0) {
        int n = format_response(router, &resp, out, size);
        fits = n >= 0 && (size_t)n < size;
        if (!fits) out[0] = '\0'; /* a cut response would promise bytes it lacks */
    }
    rt_string_release(&resp.content_type);
    rt_string_release(&resp.body);
    return fits;
}

/* ---- banner ---- */

static const char RULE[] = "=================================================================";

void serve(rt_string_t address, VyrRouter* router) {
    printf("%s\n", RULE);
    printf("  \xF0\x9F\x8C\x90 VYR PRODUCTION HTTP & REST SERVER LISTENING ON: %s\n",
           address.data != NULL ? address.data : "http://127.0.0.1:8080");
    printf("%s\n", RULE);
    if (router == NULL) return;
    printf("\xE2\x9C\x93 Registered Routes (%d active endpoints):\n", (int)router->route_count);
    for (int32_t i = 0; i < router->route_count; i++) {
        printf("  [%s] %s\n", router->routes[i].method, router->routes[i].path);
    }
    printf("\xE2\x9C\x93 CORS Policy: %s\n",
           router->cors ? "Enabled (Allow All Origins)" : "Disabled");
    printf("\xE2\x9C\x93 Static Files: ./%s\n", router->static_dir);
}
