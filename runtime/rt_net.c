/* Blocking IPv4 TCP over the platform's sockets: argument checks and sending in pieces. */
#include "rt_net.h"

#include "platform/vyr_net_sys.h"

/* Set once the socket service has been started; kept for the life of the process. */
static int initialized;

void vyr_socket_init(void) {
    if (__atomic_load_n(&initialized, __ATOMIC_ACQUIRE)) return;
    vyr_sys_net_start();
    __atomic_store_n(&initialized, 1, __ATOMIC_RELEASE);
}

static int port_in_range(int port) {
    return port >= 0 && port <= 65535;
}

int vyr_tcp_connect(const char* host, int port) {
    if (host == NULL || host[0] == '\0' || !port_in_range(port)) return -1;
    vyr_socket_init();
    return vyr_sys_tcp_connect(host, port);
}

int64_t vyr_tcp_send(int socket, const char* data, size_t len) {
    if (len == 0) return 0;
    if (socket < 0 || data == NULL) return -1;
    size_t total = 0;
    while (total < len) {
        /* One system call takes a 32-bit count: larger lengths go in pieces. */
        size_t left = len - total;
        int piece = left > VYR_SYS_SEND_MAX ? VYR_SYS_SEND_MAX : (int)left;
        int sent = vyr_sys_tcp_send(socket, data + total, piece);
        if (sent <= 0) break;
        total += (size_t)sent;
    }
    if (total == len) return (int64_t)len;
    return total > 0 ? (int64_t)total : -1;
}

int vyr_tcp_recv(int socket, char* buffer, int size) {
    if (socket < 0 || buffer == NULL || size < 0) return -1;
    return vyr_sys_tcp_recv(socket, buffer, size);
}

void vyr_tcp_close(int socket) {
    if (socket >= 0) vyr_sys_tcp_close(socket);
}

int vyr_tcp_listen(const char* ip, int port) {
    if (!port_in_range(port)) return -1;
    vyr_socket_init();
    return vyr_sys_tcp_listen(ip != NULL && ip[0] != '\0' ? ip : NULL, port);
}

int vyr_tcp_accept(int socket) {
    if (socket < 0) return -1;
    return vyr_sys_tcp_accept(socket);
}
