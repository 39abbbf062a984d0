/* The emulated camera module at the USB interface: a umockdev testbed in which the module is
 * plugged in as a USB Video Class camera, so that libusb, libuvc and libudev (and the SDK's
 * USB port above them) run unchanged against it. It is the module of emulator.h seen through
 * USB: the same identity, stream modes, bench scene, register window, transfer log and faults.
 *
 * The process must run under umockdev's preload library (umockdev-wrapper), which gives it the
 * testbed's /sys and /dev. The device appears in sysfs (attributes and the "descriptors" file,
 * the video driver bound to its interfaces until the host detaches it) and to udev (add and
 * remove events), and its node (/dev/bus/usb/001/NNN, mode 0660 as the udev rule gives) answers
 * libusb's ioctls (usb_node.h). Plugging follows the module: emu_unplug() and emu_replug() unplug
 * it from the bus and plug it back (with the next device number), as the kernel shows it. One
 * testbed at a time; any thread. A program run as a process of its own gets the testbed by
 * preloading it (usb_testbed_preload.c). */
#ifndef EMULATOR_USB_TESTBED_H
#define EMULATOR_USB_TESTBED_H

#include "emulator/src/usb_descriptors.h"
#include "emulator/src/usb_node.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct usb_testbed usb_testbed;

/* True when the process runs under umockdev's preload library. */
int usb_testbed_available(void);

/* The testbed with the module plugged in (unless the module is unplugged), streaming through
 * an endpoint of the given kind. Null when the preload library is missing or on failure. Make
 * it before the code under test makes its libusb context or udev monitor. */
usb_testbed *usb_testbed_new(enum usb_endpoint_kind kind);
/* Unplugs the module from the bus (the model stays plugged) and removes the testbed. */
void usb_testbed_free(usb_testbed *t);

/* The same as emu_unplug() and emu_replug(). */
void usb_testbed_unplug(usb_testbed *t);
void usb_testbed_replug(usb_testbed *t);
int usb_testbed_plugged(usb_testbed *t);

/* Of the current plug-in (empty while unplugged): the device's sysfs path (/sys/devices/...)
 * and its node (/dev/bus/usb/001/NNN). */
void usb_testbed_sysfs_path(usb_testbed *t, char *out, size_t size);
void usb_testbed_devnode(usb_testbed *t, char *out, size_t size);

/* Whether the kernel's video driver is bound to the interface (0 control, 1 streaming). */
int usb_testbed_driver_bound(usb_testbed *t, unsigned interface);
/* What crossed the node of the current plug-in, or of the last one while unplugged. */
void usb_testbed_counts(usb_testbed *t, usb_node_counts *out);

/* Faults on the wire of the current plug-in (usb_node.h); the module's own faults (stalled
 * stream, frames of another size, failed or short control transfers, status) are emulator.h's. */
void usb_testbed_fault_transfer_error(usb_testbed *t, unsigned count);
void usb_testbed_fault_payload_error(usb_testbed *t, unsigned count);

#ifdef __cplusplus
}
#endif

#endif
