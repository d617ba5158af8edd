/* TCP sockets on POSIX systems (BSD sockets). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vyr_net_sys.h"

/* Linux reports a write to a closed connection as EPIPE only when asked per call; elsewhere
 * the socket itself is told not to raise SIGPIPE. */
#ifdef MSG_NOSIGNAL
#define SEND_FLAGS MSG_NOSIGNAL
#else
#define SEND_FLAGS 0
#endif

void vyr_sys_net_start(void) {}

static int stream_socket(void) {
    int fd;
    do {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
#ifdef SO_NOSIGPIPE
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return fd;
}

/* A connect cut short by a signal goes on in the background; wait for its outcome. */
static int finish_interrupted_connect(int fd) {
    struct pollfd watch = {fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&watch, 1, -1);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return -1;
    return error == 0 ? 0 : -1;
}

static int connect_to(int fd, const struct sockaddr* address, socklen_t size) {
    if (connect(fd, address, size) == 0) return 0;
    return errno == EINTR ? finish_interrupted_connect(fd) : -1;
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
    int fd = stream_socket();
    if (fd >= 0 && connect_to(fd, found->ai_addr, found->ai_addrlen) != 0) {
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

int vyr_sys_tcp_listen(const char* ip, int port) {
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ip != NULL && inet_pton(AF_INET, ip, &address.sin_addr) != 1) return -1;
    int fd = stream_socket();
    if (fd < 0) return -1;
    /* Lets a restarted server bind while old connections sit in TIME_WAIT; on POSIX it does
     * not let a second socket listen on the same port. */
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0 || listen(fd, 128) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int vyr_sys_tcp_accept(int socket) {
    int fd;
    do {
        fd = accept4(socket, NULL, NULL, SOCK_CLOEXEC);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
#ifdef SO_NOSIGPIPE
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return fd;
}

int vyr_sys_tcp_send(int socket, const char* data, int len) {
    ssize_t sent;
    do {
        sent = send(socket, data, (size_t)len, SEND_FLAGS);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -1 : (int)sent;
}

int vyr_sys_tcp_recv(int socket, char* buffer, int size) {
    ssize_t got;
    do {
        got = recv(socket, buffer, (size_t)size, 0);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : (int)got;
}

void vyr_sys_tcp_close(int socket) {
    /* No retry on EINTR: on Linux the descriptor is released even then, and a retry could
     * close one another thread has just been given. */
    close(socket);
}
