/* The testbed inside another program: preloaded after umockdev's preload library into a program
 * that holds the emulated module (the program `vantrel` exports it), it plugs the module in at
 * the USB interface before the program starts, so a test can run the whole program on the USB
 * road as a user with the camera does:
 *
 *   LD_PRELOAD=libumockdev-preload.so.0:libemulator_usb_preload.so
 *   VANTREL_USB_TESTBED=isochronous (or bulk)
 *   VANTREL_USB_TESTBED_CONTROL=<a FIFO the test made>   (optional)
 *   VANTREL_USB_TESTBED_REPORT=<a file>                  (optional)
 *
 * The test writes commands to the FIFO, one a line: "unplug", "replug", "payload-error N",
 * "transfer-error N", "stall on", "stall off", and "report", which replaces the report file
 * with one line of what crossed the node (usb_node_counts) and whether the module is plugged:
 * "plugged=1 submitted=... reaped=... discarded=... stream_filled=... frames_sent=...
 * control_stalled=...". */
#define _GNU_SOURCE
#include "emulator/src/emulator.h"
#include "emulator/src/usb_testbed.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static usb_testbed *testbed;

/* Written beside and renamed over, so that a reader never sees half a line. */
static void report(void)
{
    const char *path = getenv("VANTREL_USB_TESTBED_REPORT");
    if (!path)
        return;
    char partial[4096];
    snprintf(partial, sizeof partial, "%s.partial", path);
    FILE *f = fopen(partial, "w");
    if (!f)
        return;
    usb_node_counts c;
    usb_testbed_counts(testbed, &c);
    fprintf(f,
            "plugged=%d submitted=%llu reaped=%llu discarded=%llu stream_filled=%llu frames_sent=%llu "
            "control_stalled=%llu\n",
            usb_testbed_plugged(testbed), (unsigned long long)c.submitted, (unsigned long long)c.reaped,
            (unsigned long long)c.discarded, (unsigned long long)c.stream_filled, (unsigned long long)c.frames_sent,
            (unsigned long long)c.control_stalled);
    fclose(f);
    rename(partial, path);
}

static void obey(const char *line)
{
    unsigned count = 0;
    if (strcmp(line, "unplug") == 0)
        usb_testbed_unplug(testbed);
    else if (strcmp(line, "replug") == 0)
        usb_testbed_replug(testbed);
    else if (sscanf(line, "payload-error %u", &count) == 1)
        usb_testbed_fault_payload_error(testbed, count);
    else if (sscanf(line, "transfer-error %u", &count) == 1)
        usb_testbed_fault_transfer_error(testbed, count);
    else if (strcmp(line, "stall on") == 0 || strcmp(line, "stall off") == 0)
        emu_fault_stall(strcmp(line, "stall on") == 0);
    else if (strcmp(line, "report") == 0)
        report();
    else
        fprintf(stderr, "usb testbed: unknown command \"%s\"\n", line);
}

/* Reads commands for as long as the process lives. The FIFO is opened for writing too, so that
 * neither its open nor a writer's close ever blocks or ends the reading: umockdev's preload
 * library holds a lock of its own across an open, and a FIFO that blocked in it would hold up
 * every other thread's open. */
static void *control(void *path)
{
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    char line[128];
    size_t used = 0;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0)
            continue;
        ssize_t got = read(fd, line + used, sizeof line - 1 - used);
        if (got <= 0)
            continue;
        used += (size_t)got;
        line[used] = 0;
        char *end;
        while ((end = strchr(line, '\n'))) {
            *end = 0;
            obey(line);
            used -= (size_t)(end + 1 - line);
            memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1)
            used = 0; /* a line too long for any command */
    }
}

__attribute__((constructor)) static void plug_in(void)
{
    /* Processes without the module (a launcher the setting passed through) are left alone. */
    const char *kind = getenv("VANTREL_USB_TESTBED");
    if (!kind || !dlsym(RTLD_DEFAULT, "emu_reset"))
        return;
    testbed = usb_testbed_new(strcmp(kind, "bulk") == 0 ? USB_ENDPOINT_BULK : USB_ENDPOINT_ISOCHRONOUS);
    if (!testbed) {
        fprintf(stderr, "usb testbed: cannot make it (is umockdev's preload library first?)\n");
        return;
    }
    char *path = getenv("VANTREL_USB_TESTBED_CONTROL");
    pthread_t thread;
    if (path && pthread_create(&thread, NULL, control, path) == 0)
        pthread_detach(thread);
}

__attribute__((destructor)) static void remove_testbed(void)
{
    usb_testbed_free(testbed);
}
