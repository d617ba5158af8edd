/* An in-process HTTP/1.1 router: a table of routes, the parsing of one
 * request text, dispatch to the matching handler, and the formatting of the
 * complete response text. No socket is ever opened: serve only prints a
 * banner, and requests arrive as text through router_dispatch or
 * serve_single_request. A router may dispatch on several threads at once
 * while no route is being added.
 */
#ifndef VYR_RT_HTTP_H
#define VYR_RT_HTTP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VYR_HTTP_MAX_ROUTES 64
#define VYR_HTTP_MAX_TARGET 255 /* bytes of a request target; longer ones get 414 */
#define VYR_HTTP_MAX_PATH 127   /* bytes of a path; longer ones get 414 */
#define VYR_HTTP_MAX_QUERY 127  /* bytes of a query string; longer ones are cut */
#define VYR_HTTP_MAX_TOKEN 127  /* bytes of a Bearer token; longer ones are cut */

/* The request of one dispatch: five new strings (count 1), empty when absent.
 * The router releases them after the handler returns. */
typedef struct {
    rt_string_t method;
    rt_string_t path;
    rt_string_t query_string; /* the target's text after its first '?', at most 127 bytes */
    rt_string_t body;         /* the text after the header section's blank line */
    rt_string_t token;        /* the first Bearer token of an Authorization line, at
                                 most 127 bytes */
} VyrHttpRequest;

/* A response; its strings belong to whoever holds the response. */
typedef struct {
    int64_t status;
    rt_string_t content_type;
    rt_string_t body;
    int64_t reserved[3]; /* set to 0 by the constructors; nothing reads them */
} VyrHttpResponse;

/* A route handler. The request is valid for the call only; a handler that
 * returns one of the request's strings as its body hands that string to the
 * response, and the router then does not release it. */
typedef VyrHttpResponse (*VyrRouteHandler)(VyrHttpRequest* request);

typedef struct {
    char method[16];
    char path[128];
    VyrRouteHandler handler; /* may be NULL: such a route matches nothing */
} VyrRoute;

/* One heap block, freed with free(). */
typedef struct {
    VyrRoute routes[VYR_HTTP_MAX_ROUTES]; /* in registration order */
    int32_t route_count;
    uint8_t cors;         /* 1 at creation: responses carry the CORS headers */
    char static_dir[256]; /* "static" at creation; only the banner shows it */
} VyrRouter;

/* Ok with ptr_val a new router (no routes, CORS on, static directory "static"). */
VyrResult new_router(void);

/* Append a route for GET, POST, PUT or DELETE and the path's text ("/" for a
 * NULL text). Ignored for a NULL router, when 64 routes exist, or when the
 * path is longer than 127 bytes (no request could reach it). */
void router_get(VyrRouter* router, rt_string_t path, VyrRouteHandler handler);
void router_post(VyrRouter* router, rt_string_t path, VyrRouteHandler handler);
void router_put(VyrRouter* router, rt_string_t path, VyrRouteHandler handler);
void router_delete(VyrRouter* router, rt_string_t path, VyrRouteHandler handler);

/* Turns the CORS headers of responses on or off; NULL router ignored. */
void router_enable_cors(VyrRouter* router, bool flag);

/* Copies dir's text (cut to 255 bytes); NULL router or NULL text ignored. */
void router_set_static_dir(VyrRouter* router, rt_string_t dir);

/* Responses with the status, a new content type string ("application/json",
 * "text/html; charset=utf-8" or "text/plain") and body taken over as passed. */
VyrHttpResponse http_response_json(int64_t status, rt_string_t body);
VyrHttpResponse http_response_html(int64_t status, rt_string_t body);
VyrHttpResponse http_response_text(int64_t status, rt_string_t body);

/* Parses the request text and returns the first matching route's response
 * (method and path compared byte for byte), 414 for a target or path that is
 * too long, else 404. The caller owns the response's strings. */
VyrHttpResponse router_dispatch(VyrRouter* router, const char* request);

/* Dispatches and writes the complete response text, terminated, into out.
 * Returns true when it fit; false when it did not (out then holds the empty
 * text, nothing is cut) or size is 0 (nothing written). */
bool serve_single_request(VyrRouter* router, const char* request, char* out, size_t size);

/* Prints the banner describing the router to standard output; returns at once. */
void serve(rt_string_t address, VyrRouter* router);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_HTTP_H */
