/* The runtime's interface to the system's TCP sockets, implemented in posix_net.c (BSD
 * sockets) and win32_net.c (Windows Sockets 2.2). Sockets are ints, -1 meaning none; every
 * call retries what a signal interrupted, and a failure leaves no socket open. Ports are
 * checked by the caller (0-65535). */
#ifndef VYR_PLATFORM_NET_SYS_H
#define VYR_PLATFORM_NET_SYS_H

/* Starts the socket service once per process, safely from any thread (nothing on POSIX). */
void vyr_sys_net_start(void);

/* A stream socket connected over IPv4 to the first address host resolves to (a name or a
 * dotted address), or -1. */
int vyr_sys_tcp_connect(const char* host, int port);

/* A stream socket bound to ip (dotted IPv4 text; NULL for every local address) and port, with
 * the local address reusable at once after a restart but never shared with another live
 * socket, listening with a backlog of 128; -1 on bad text or failure. */
int vyr_sys_tcp_listen(const char* ip, int port);

/* The socket of the next connection on a listening socket, or -1. */
int vyr_sys_tcp_accept(int socket);

/* One send of at most len (1 to VYR_SYS_SEND_MAX) bytes: the count sent, or -1. A peer that
 * closed the connection gives -1, never a signal that ends the process. */
int vyr_sys_tcp_send(int socket, const char* data, int len);

/* One receive of at most size bytes: the count, 0 when the peer closed, -1 on an error. */
int vyr_sys_tcp_recv(int socket, char* buffer, int size);

void vyr_sys_tcp_close(int socket);

/* The largest count one send call takes. */
#define VYR_SYS_SEND_MAX 0x40000000

#endif /* VYR_PLATFORM_NET_SYS_H */
