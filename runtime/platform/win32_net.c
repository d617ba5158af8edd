/* TCP sockets on Windows (Windows Sockets 2.2; link with -lws2_32). */
#include <winsock2.h>
#include <ws2tcpip.h>
/* windows.h after winsock2.h, which must come first. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vyr_net_sys.h"

static INIT_ONCE started = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK start_winsock(PINIT_ONCE once, PVOID parameter, PVOID* context) {
    (void)once;
    (void)parameter;
    (void)context;
    WSADATA data;
    /* A failed start-up shows later as failing socket calls. */
    WSAStartup(MAKEWORD(2, 2), &data);
    return TRUE;
}

void vyr_sys_net_start(void) {
    /* Other threads making their first socket call at the same moment wait for the start-up
     * to finish instead of racing ahead of it. */
    InitOnceExecuteOnce(&started, start_winsock, NULL, NULL);
}

/* Socket handles are kernel handles, small in practice; one that does not fit an int is
 * closed and reported as a failure rather than cut. */
static int as_int(SOCKET s) {
    if (s == INVALID_SOCKET) return -1;
    if (s > (SOCKET)0x7fffffff) {
        closesocket(s);
        return -1;
    }
    return (int)s;
}

int vyr_sys_tcp_connect(const char* host, int port) {
    char service[8];
    snprintf(service, sizeof service, "%d", port);
    struct addrinfo hints, *found = NULL;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (getaddrinfo(host, service, &hints, &found) != 0 || found == NULL) return -1;
    int s = as_int(socket(AF_INET, SOCK_STREAM, 0));
    if (s >= 0 && connect((SOCKET)s, found->ai_addr, (int)found->ai_addrlen) != 0) {
        closesocket((SOCKET)s);
        s = -1;
    }
    freeaddrinfo(found);
    return s;
}

int vyr_sys_tcp_listen(const char* ip, int port) {
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ip != NULL && inet_pton(AF_INET, ip, &address.sin_addr) != 1) return -1;
    int s = as_int(socket(AF_INET, SOCK_STREAM, 0));
    if (s < 0) return -1;
    /* SO_REUSEADDR on Windows would let another program bind the same port and take over its
     * connections; exclusive use keeps the port ours. */
    BOOL one = TRUE;
    setsockopt((SOCKET)s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, (const char*)&one, sizeof one);
    if (bind((SOCKET)s, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen((SOCKET)s, 128) != 0) {
        closesocket((SOCKET)s);
        return -1;
    }
    return s;
}

int vyr_sys_tcp_accept(int socket) {
    return as_int(accept((SOCKET)socket, NULL, NULL));
}

int vyr_sys_tcp_send(int socket, const char* data, int len) {
    int sent = send((SOCKET)socket, data, len, 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

int vyr_sys_tcp_recv(int socket, char* buffer, int size) {
    int got = recv((SOCKET)socket, buffer, size, 0);
    return got == SOCKET_ERROR ? -1 : got;
}

void vyr_sys_tcp_close(int socket) {
    closesocket((SOCKET)socket);
}
