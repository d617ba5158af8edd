/* The REST sample's four routes. The POST route is the only one that reads its
 * request: it answers 201 only to a Bearer token equal to the configured one. */
#ifndef SAMPLE_REST_ROUTES_H
#define SAMPLE_REST_ROUTES_H

#include "rt_http.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The environment variable that holds the token the POST route accepts. */
#define REST_TOKEN_VARIABLE "VYR_REST_TOKEN"
/* The accepted token when the variable is not set. */
#define REST_TOKEN_DEFAULT "qlm_abd_rivet_2046"

VyrHttpResponse handle_get_health(VyrHttpRequest* request);
VyrHttpResponse handle_get_metrics(VyrHttpRequest* request);
/* 201 with the token shown as "******" when the request carries the accepted
 * token; 401 otherwise. The token itself never reaches the response. */
VyrHttpResponse handle_post_mitigate(VyrHttpRequest* request);
VyrHttpResponse handle_get_dashboard(VyrHttpRequest* request);

/* Registers the four routes, in the order the banner lists them. */
void rest_routes_register(VyrRouter* router);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLE_REST_ROUTES_H */
