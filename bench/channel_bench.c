/* Throughput of the runtime's channel beside a plain queue of the same capacity built from one
 * pthread mutex and two condition variables, with 1 producer and 1 consumer and with 4 and 4.
 * Prints millions of values per second and the channel's speed as a ratio of the queue's.
 * Built and run by bench/run_channels.sh; not part of the build or the tests. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "rt_thread.h"

enum { CAPACITY = 64, VALUES = 1000000, ROUNDS = 3 };

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

/* The reference: a ring under one mutex, the textbook way. */
typedef struct {
    void* ring[CAPACITY];
    uint64_t head, tail;
    int closed;
    pthread_mutex_t lock;
    pthread_cond_t not_empty, not_full;
} Queue;

static void queue_init(Queue* q) {
    q->head = q->tail = 0;
    q->closed = 0;
    pthread_mutex_init(&q->lock, NULL);
    pthread_cond_init(&q->not_empty, NULL);
    pthread_cond_init(&q->not_full, NULL);
}

static void queue_send(Queue* q, void* v) {
    pthread_mutex_lock(&q->lock);
    while (q->tail - q->head >= CAPACITY) pthread_cond_wait(&q->not_full, &q->lock);
    q->ring[q->tail++ % CAPACITY] = v;
    pthread_cond_signal(&q->not_empty);
    pthread_mutex_unlock(&q->lock);
}

static void* queue_recv(Queue* q) {
    void* v = NULL;
    pthread_mutex_lock(&q->lock);
    while (q->tail == q->head && !q->closed) pthread_cond_wait(&q->not_empty, &q->lock);
    if (q->tail != q->head) {
        v = q->ring[q->head++ % CAPACITY];
        pthread_cond_signal(&q->not_full);
    }
    pthread_mutex_unlock(&q->lock);
    return v;
}

static void queue_close(Queue* q) {
    pthread_mutex_lock(&q->lock);
    q->closed = 1;
    pthread_cond_broadcast(&q->not_empty);
    pthread_mutex_unlock(&q->lock);
}

typedef struct {
    int use_channel;
    VyrChannel* channel;
    Queue* queue;
    long count;
} Worker;

static void* produce(void* arg) {
    Worker* w = arg;
    for (long i = 1; i <= w->count; i++) {
        if (w->use_channel) {
            vyr_channel_send(w->channel, (void*)(intptr_t)i);
        } else {
            queue_send(w->queue, (void*)(intptr_t)i);
        }
    }
    return NULL;
}

static void* consume(void* arg) {
    Worker* w = arg;
    long n = 0;
    while ((w->use_channel ? vyr_channel_recv(w->channel) : queue_recv(w->queue)) != NULL) n++;
    w->count = n;
    return NULL;
}

/* Values per second through one channel or queue with `pairs` producers and consumers. */
static double run(int use_channel, int pairs) {
    Queue queue;
    queue_init(&queue);
    VyrChannel* channel = vyr_channel_create(CAPACITY);
    Worker producers[4], consumers[4];
    pthread_t threads[8];
    double start = now();
    for (int i = 0; i < pairs; i++) {
        consumers[i] = (Worker){use_channel, channel, &queue, 0};
        pthread_create(&threads[pairs + i], NULL, consume, &consumers[i]);
        producers[i] = (Worker){use_channel, channel, &queue, VALUES / pairs};
        pthread_create(&threads[i], NULL, produce, &producers[i]);
    }
    for (int i = 0; i < pairs; i++) pthread_join(threads[i], NULL);
    if (use_channel) {
        vyr_channel_close(channel);
    } else {
        queue_close(&queue);
    }
    long received = 0;
    for (int i = 0; i < pairs; i++) {
        pthread_join(threads[pairs + i], NULL);
        received += consumers[i].count;
    }
    double seconds = now() - start;
    vyr_channel_destroy(channel);
    if (received != (long)(VALUES / pairs) * pairs) {
        fprintf(stderr, "lost values: %ld of %d\n", received, VALUES);
        exit(1);
    }
    return received / seconds;
}

/* The best of a few rounds, to keep other load on the machine out of the figure. */
static double best(int use_channel, int pairs) {
    double top = 0;
    for (int r = 0; r < ROUNDS; r++) {
        double rate = run(use_channel, pairs);
        if (rate > top) top = rate;
    }
    return top;
}

int main(void) {
    printf("%d values, capacity %d, best of %d rounds\n", VALUES, CAPACITY, ROUNDS);
    printf("%-6s %14s %14s %8s\n", "threads", "channel M/s", "queue M/s", "ratio");
    for (int pairs = 1; pairs <= 4; pairs *= 4) {
        double channel = best(1, pairs), queue = best(0, pairs);
        printf("%dx%-5d %14.2f %14.2f %8.2f\n", pairs, pairs, channel / 1e6, queue / 1e6,
               channel / queue);
    }
    return 0;
}
