/* The emulated module's usbdevfs node: it answers the ioctls that libusb sends to a USB
 * device's node (claiming and releasing interfaces, alternate settings, the kernel driver's
 * binding, submitting, reaping and discarding transfers) from the module's model. Control
 * transfers carry the standard descriptors and strings, the video streaming probe and commit,
 * and the vendor requests of the register window (answered by the module, which logs them);
 * anything else stalls. The committed stream runs the module's stream and sends its frames as
 * video payloads in the isochronous or bulk IN transfers submitted. */
#ifndef EMULATOR_USB_NODE_H
#define EMULATOR_USB_NODE_H

#include "emulator/src/usb_descriptors.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct usb_node usb_node;

/* What has crossed the node since it was made. */
typedef struct usb_node_counts {
    uint64_t submitted;       /* transfers submitted (control and stream) */
    uint64_t reaped;          /* transfers reaped */
    uint64_t discarded;       /* transfers discarded by the host before they completed */
    uint64_t stream_filled;   /* stream transfers completed with frame data */
    uint64_t frames_sent;     /* frames whose last payload went out */
    uint64_t control_stalled; /* control transfers answered with a stall */
} usb_node_counts;

/* Called with the interface and its new state when the host detaches or attaches the
 * kernel's driver (on the thread that answers the node). */
typedef void (*usb_node_driver_fn)(unsigned interface, int bound, void *arg);

/* A node for the module plugged in with this token (from emu_open), the kernel's video driver
 * bound to both interfaces. Null when out of resources. */
usb_node *usb_node_new(enum usb_endpoint_kind kind, uint32_t token, usb_node_driver_fn driver_fn, void *arg);
/* The terminal the device node is to be (see usb_gate.h). */
const char *usb_node_terminal(const usb_node *n);
/* The umockdev ioctl handler (a UMockdevIoctlBase) that answers the node. */
void *usb_node_handler(usb_node *n);
/* The module is unplugged: transfers in flight end with -ESHUTDOWN, every later request fails
 * with ENODEV, the node polls as an error; the stream stops. */
void usb_node_unplug(usb_node *n);
void usb_node_free(usb_node *n);

int usb_node_driver_bound(usb_node *n, unsigned interface);
void usb_node_counts_get(usb_node *n, usb_node_counts *out);

/* Faults on the wire: the next count stream transfers end in error (-EPROTO; isochronous ones
 * in every packet), or the next count payloads carry the error bit. */
void usb_node_fault_transfer_error(usb_node *n, unsigned count);
void usb_node_fault_payload_error(usb_node *n, unsigned count);
/* While on, transfers complete but the host can reap none of them, as when it is slow to reap:
 * an unplug then finds them done, to be reaped after it as the kernel lets them be. */
void usb_node_fault_reaping_held(usb_node *n, int on);

#ifdef __cplusplus
}
#endif

#endif
