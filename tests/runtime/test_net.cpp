// TCP over loopback: echo, closing, bad addresses and ports, and no socket left behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rt_net.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace {

// Handles or descriptors the process holds: a failed connect must not add to them.
int open_handles() {
#ifdef _WIN32
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return static_cast<int>(count);
#else
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) count++;
        closedir(dir);
    }
    return count;
#endif
}

// A listening socket on a free port (tests running side by side take others).
struct Listener {
    int socket = -1;
    int port = 0;
};

Listener listen_somewhere(const char* ip) {
    std::random_device seed;
    int start = 20000 + static_cast<int>(seed() % 30000);
    for (int port = start; port < start + 200; port++) {
        int s = vyr_tcp_listen(ip, port);
        if (s >= 0) return {s, port};
    }
    return {};
}

// Receives exactly size bytes unless the connection ends first.
std::string receive(int socket, int size) {
    std::string text(size, '\0');
    int got = 0;
    while (got < size) {
        int n = vyr_tcp_recv(socket, &text[got], size - got);
        if (n <= 0) break;
        got += n;
    }
    text.resize(got);
    return text;
}

// Accepts one connection, sends back the first size bytes it receives, then closes it.
void echo_once(int listener, int size) {
    int peer = vyr_tcp_accept(listener);
    std::string text = receive(peer, size);
    vyr_tcp_send(peer, text.data(), text.size());
    vyr_tcp_close(peer);
}

TEST(RtNet, LoopbackEchoThenPeerCloseGivesZero) {
    // "" and NULL listen on every local address, loopback among them.
    for (const char* ip : {"127.0.0.1", "", static_cast<const char*>(nullptr)}) {
        Listener l = listen_somewhere(ip);
        ASSERT_GE(l.socket, 0) << (ip ? ip : "NULL");
        std::thread server(echo_once, l.socket, 5);
        int client = vyr_tcp_connect("127.0.0.1", l.port);
        ASSERT_GE(client, 0);
        EXPECT_EQ(vyr_tcp_send(client, "", 0), 0);
        EXPECT_EQ(vyr_tcp_send(client, "hello", 5), 5);
        EXPECT_EQ(receive(client, 5), "hello");
        server.join();
        char byte;
        EXPECT_EQ(vyr_tcp_recv(client, &byte, 1), 0);
        vyr_tcp_close(client);
        vyr_tcp_close(l.socket);
    }
}

TEST(RtNet, LargeSendArrivesWhole) {
    Listener l = listen_somewhere("127.0.0.1");
    ASSERT_GE(l.socket, 0);
    // More than the socket buffers hold at once.
    std::string data(2 << 20, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 31 + i / 4096);
    std::thread server(echo_once, l.socket, static_cast<int>(data.size()));
    int client = vyr_tcp_connect("localhost", l.port);
    ASSERT_GE(client, 0);
    std::string echoed;
    std::thread reader([&] { echoed = receive(client, static_cast<int>(data.size())); });
    EXPECT_EQ(vyr_tcp_send(client, data.data(), data.size()), static_cast<int64_t>(data.size()));
    reader.join();
    server.join();
    EXPECT_TRUE(echoed == data);
    vyr_tcp_close(client);
    vyr_tcp_close(l.socket);
}

TEST(RtNet, FailedConnectsLeaveNoSocketOpen) {
    Listener l = listen_somewhere("127.0.0.1");
    ASSERT_GE(l.socket, 0);
    int closed_port = l.port;
    vyr_tcp_close(l.socket);  // nothing listens there now: the connection is refused
    int before = open_handles();
    // Names that fail without asking a name server, a refused port, ports out of range.
    struct Case {
        const char* host;
        int port;
    } cases[] = {{"bad..host", 80},
                 {"-", 80},
                 {"127.0.0.1", closed_port},
                 {"127.0.0.1", -1},
                 {"127.0.0.1", 65536},
                 {"127.0.0.1", 1 << 20},
                 {"", 80},
                 {nullptr, 80}};
    for (const Case& c : cases) {
        EXPECT_EQ(vyr_tcp_connect(c.host, c.port), -1) << (c.host ? c.host : "NULL") << c.port;
    }
    EXPECT_EQ(open_handles(), before);
}

TEST(RtNet, ListenRefusesBadAddressesAndPorts) {
    struct Case {
        const char* ip;
        int port;
    } cases[] = {{"999.1.1.1", 0}, {"1.2.3", 0},      {"127.0.0.1x", 0},   {"localhost", 0},
                 {"::1", 0},       {"127.0.0.1", -1}, {"127.0.0.1", 65536}};
    for (const Case& c : cases) {
        int s = vyr_tcp_listen(c.ip, c.port);
        EXPECT_EQ(s, -1) << c.ip << " " << c.port;
        vyr_tcp_close(s);
    }
}

TEST(RtNet, SecondListenerOnABusyPortIsRefused) {
    Listener l = listen_somewhere("127.0.0.1");
    ASSERT_GE(l.socket, 0);
    EXPECT_EQ(vyr_tcp_listen("127.0.0.1", l.port), -1);
    EXPECT_EQ(vyr_tcp_listen(nullptr, l.port), -1);
    vyr_tcp_close(l.socket);
    // Once closed, the port can be listened on again at once.
    int again = vyr_tcp_listen("127.0.0.1", l.port);
    EXPECT_GE(again, 0);
    vyr_tcp_close(again);
}

TEST(RtNet, SendingToAClosedPeerFailsWithoutEndingTheProcess) {
    Listener l = listen_somewhere("127.0.0.1");
    ASSERT_GE(l.socket, 0);
    std::thread server([&] { vyr_tcp_close(vyr_tcp_accept(l.socket)); });
    int client = vyr_tcp_connect("127.0.0.1", l.port);
    ASSERT_GE(client, 0);
    server.join();
    // The first sends may still be taken; once the reset arrives a send fails, and on POSIX
    // without care the process would get a signal that ends it.
    std::string chunk(65536, 'x');
    int64_t result = 0;
    for (int i = 0; i < 200 && result >= 0; i++)
        result = vyr_tcp_send(client, chunk.data(), chunk.size());
    EXPECT_EQ(result, -1);
    vyr_tcp_close(client);
    vyr_tcp_close(l.socket);
}

TEST(RtNet, BadSocketsAreRefused) {
    char buffer[4];
    vyr_tcp_close(-1);
    EXPECT_EQ(vyr_tcp_send(-1, "abc", 3), -1);
    EXPECT_EQ(vyr_tcp_recv(-1, buffer, 4), -1);
    EXPECT_EQ(vyr_tcp_accept(-1), -1);
}

}  // namespace
