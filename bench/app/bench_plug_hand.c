/* A hand at the emulated camera's cable for a benchmark that watches the program from outside:
 * preloaded into `vantrel` (LD_PRELOAD), it reads lines from the FIFO named in
 * VANTREL_BENCH_PLUG_FIFO on a thread of its own, and "u" unplugs the emulated module, "r" plugs
 * it back, through the emulator's own fault injection, which the program exports. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

static void *listen_to_fifo(void *path)
{
    void (*unplug)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "emu_unplug");
    void (*replug)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "emu_replug");
    if (unplug == NULL || replug == NULL)
        return NULL;
    /* Opened again after each writer is gone: the benchmark writes one line at a time. */
    for (;;) {
        FILE *in = fopen((const char *)path, "r");
        if (in == NULL)
            return NULL;
        int c;
        while ((c = fgetc(in)) != EOF) {
            if (c == 'u')
                unplug();
            if (c == 'r')
                replug();
        }
        fclose(in);
    }
}

__attribute__((constructor)) static void start_hand(void)
{
    const char *path = getenv("VANTREL_BENCH_PLUG_FIFO");
    pthread_t thread;
    if (path != NULL && *path != '\0' && pthread_create(&thread, NULL, listen_to_fifo, (void *)path) == 0)
        pthread_detach(thread);
}
