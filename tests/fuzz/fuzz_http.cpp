// Feeds arbitrary bytes (up to the first NUL, as the router reads requests)
// through a router with a fixed route table: dispatch, then the whole
// response text into a roomy and into a tight buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt_http.h"

namespace {

VyrHttpResponse handle_health(VyrHttpRequest*) {
    return http_response_json(200, rt_string_from("{\"status\":\"healthy\"}"));
}

// Reads every part of the request, as a handler that logs it would.
VyrHttpResponse handle_echo(VyrHttpRequest* req) {
    std::string s;
    for (const rt_string_t* part :
         {&req->method, &req->path, &req->query_string, &req->body, &req->token}) {
        s.append(part->data, static_cast<std::size_t>(part->length));
        s += '\n';
    }
    return http_response_text(200, rt_string_from(s.c_str()));
}

// Hands the request's own body to the response.
VyrHttpResponse handle_passthrough(VyrHttpRequest* req) {
    return http_response_text(201, req->body);
}

VyrRouter* make_router() {
    auto* r = static_cast<VyrRouter*>(new_router().data.ptr_val);
    const struct {
        void (*add)(VyrRouter*, rt_string_t, VyrRouteHandler);
        const char* path;
        VyrRouteHandler handler;
    } routes[] = {
        {router_get, "/health", handle_health},   {router_post, "/echo", handle_echo},
        {router_get, "/echo", handle_echo},       {router_put, "/body", handle_passthrough},
        {router_delete, "/", handle_passthrough},
    };
    for (const auto& route : routes) {
        rt_string_t path = rt_string_from(route.path);
        route.add(r, path, route.handler);
        rt_string_release(&path);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VyrRouter* router = make_router();
    std::string request(reinterpret_cast<const char*>(data), size);
    router->cors = size > 0 && (data[0] & 1);

    static char roomy[1 << 16];
    if (serve_single_request(router, request.c_str(), roomy, sizeof roomy) &&
        strncmp(roomy, "HTTP/1.1 ", 9) != 0) {
        abort();
    }
    char tight[96];
    if (serve_single_request(router, request.c_str(), tight, sizeof tight) &&
        strlen(tight) >= sizeof tight) {
        abort();
    }
    return 0;
}
