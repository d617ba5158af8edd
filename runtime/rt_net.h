/* Blocking IPv4 TCP clients and servers. Sockets are carried as int, -1 meaning none. Not part
 * of the generated include prelude: C code written against the runtime includes it. */
#ifndef VYR_RT_NET_H
#define VYR_RT_NET_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the system's socket service once per process (Windows Sockets 2.2); the connecting
 * and listening functions call it themselves. */
void vyr_socket_init(void);

/* A stream socket connected to host (a name, resolved for IPv4, or a dotted address) at port
 * (0-65535); -1 when the port is out of range, the name does not resolve or the connection
 * fails, with no socket left open. */
int vyr_tcp_connect(const char* host, int port);

/* Sends all len bytes, in pieces where the system takes less (or where len exceeds what one
 * system call accepts); len, or the bytes sent before the connection failed, or -1 when it
 * failed before the first byte. A peer that closed the connection never ends the process. */
int64_t vyr_tcp_send(int socket, const char* data, size_t len);

/* One receive of at most size bytes: the byte count, 0 when the peer closed the connection,
 * -1 on an error. */
int vyr_tcp_recv(int socket, char* buffer, int size);

/* Closes the socket; negative values are ignored. */
void vyr_tcp_close(int socket);

/* A socket listening with a backlog of 128 on ip (dotted IPv4; NULL or "" for every local
 * address) and port (0-65535); -1 for a bad address or port, or when binding or listening
 * fails, with no socket left open. */
int vyr_tcp_listen(const char* ip, int port);

/* Waits for a connection on a listening socket; its socket, or -1. */
int vyr_tcp_accept(int socket);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_NET_H */
