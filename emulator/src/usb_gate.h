/* What the emulated device node polls as: the node is the slave of a pseudo-terminal whose
 * output the gate stops and starts with flow control, so the node polls writable only while a
 * transfer can be reaped (libusb's event thread waits on POLLOUT and would spin on a node that
 * is always ready), and hanging the terminal up gives the error poll result by which libusb
 * learns that the device is gone, as from the kernel. */
#ifndef EMULATOR_USB_GATE_H
#define EMULATOR_USB_GATE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct usb_gate {
    int master;
    int open;
    char slave[64];
} usb_gate;

/* A closed gate; 0, or -1 with errno. */
int usb_gate_init(usb_gate *g);
/* Opens (the node polls writable) or closes it; nothing when already so. */
void usb_gate_set(usb_gate *g, int open);
/* The node polls as an error from now on. */
void usb_gate_hang_up(usb_gate *g);
void usb_gate_free(usb_gate *g);

#ifdef __cplusplus
}
#endif

#endif
