/* The testbed inside another program: preloaded after umockdev's preload library into a program
 * that holds the emulated module (the program `vantrel` exports it), it plugs the module in at
 * the USB interface before the program starts, so a test can run the whole program on the USB
 * road as a user with the camera does:
 *
 *   LD_PRELOAD=libumockdev-preload.so.0:libemulator_usb_preload.so
 *   VANTREL_USB_TESTBED=isochronous (or bulk)
 *   VANTREL_USB_TESTBED_CONTROL=<a FIFO the test made>   (optional)
 *
 * The test writes commands to the FIFO, one a line: "unplug", "replug", "payload-error N",
 * "transfer-error N", "stall on", "stall off". */
#define _GNU_SOURCE
#include "emulator/src/emulator.h"
#include "emulator/src/usb_testbed.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static usb_testbed *testbed;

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
    else
        fprintf(stderr, "usb testbed: unknown command \"%s\"\n", line);
}

/* Reads commands for as long as the process lives; a writer that closes is waited for again. */
static void *control(void *path)
{
    char line[128];
    for (;;) {
        FILE *fifo = fopen(path, "r");
        if (!fifo)
            return NULL;
        while (fgets(line, sizeof line, fifo)) {
            line[strcspn(line, "\r\n")] = 0;
            obey(line);
        }
        fclose(fifo);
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
