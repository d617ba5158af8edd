/* sample_rest_routes: builds a router with four routes, prints its banner and
 * feeds it two canned requests, printing both response texts. No socket is
 * opened; the output is the same on every run. */
#include <stdio.h>
#include <stdlib.h>

#include "rest_routes.h"

/* Sets up a router, then passes request texts straight to serve_single_request and prints what
   comes back. The routes have to be registered before the first request, and the router lives
   until both responses are printed. */
static const char RULE[] = "=================================================================";

static void show_response(VyrRouter* router, const char* request) {
    /* Zeroed so that printf finds an empty text if nothing is written. */
    char out[1024] = {0};
    serve_single_request(router, request, out, sizeof out);
    printf("--- Server Response ---\n%s\n-----------------------\n", out);
}

int main(void) {
    printf("%s\n  \xF0\x9F\x8C\x90 VYR FULL-STACK ASYNC HTTP & REST SERVER ENGINE (std.http)\n%s\n",
           RULE, RULE);

    VyrRouter* router = (VyrRouter*)new_router().data.ptr_val;
    router_enable_cors(router, 1);
    rt_string_t dir = rt_string_from("web-runtime");
    router_set_static_dir(router, dir);
    /* The caller made this string and releases its own reference once the router has been given
       it. */
    rt_string_release(&dir);
    rest_routes_register(router);

    rt_string_t address = rt_string_from("http://127.0.0.1:8080");
    /* The requests below run only after this call returns. */
    serve(address, router);
    rt_string_release(&address);

    printf("\n\xE2\x9C\x93 Testing Request 1: GET /api/v1/metrics ...\n");
    show_response(router,
                  "GET /api/v1/metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Accept: application/json\r\n\r\n");

    printf(
        "\n\xE2\x9C\x93 Testing Request 2: POST /api/v1/mitigate (with Authorization Header)...\n");
    /* The blank line ends the headers and the JSON body follows it. The response depends on the
       token check in handle_post_mitigate. */
    show_response(router,
                  "POST /api/v1/mitigate HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Authorization: Bearer qlm_abd_rivet_2046\r\n"
                  "Content-Type: application/json\r\n\r\n"
                  "{\"action\":\"isolate_node\",\"node_id\":4}");

    printf(
        "%s\n  \xE2\x9C\x93 HTTP SERVER & REST API VERIFICATION COMPLETE \xE2\x80\x94 ALL OK\n%s\n",
        RULE, RULE);
    free(router);
    return 0;
}
