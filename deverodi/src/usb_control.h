/* Control transfers of the USB port that the port's event thread handles.
 *
 * libusb_control_transfer waits for its transfer by handling the context's events on the calling
 * thread whenever it can take libusb's event lock; a stream's completions are then handled there
 * too, and libuvc submits its stream transfers again from that thread (see usb_transfers.h for
 * why those must come from the port's event thread). This transfer waits for its end instead. */
#ifndef DEVERODI_USB_CONTROL_H
#define DEVERODI_USB_CONTROL_H

#include <libusb.h>
#include <stdint.h>

/* As libusb_control_transfer: the byte count moved, or a negative libusb code. */
int usb_control_transfer(libusb_device_handle *handle, uint8_t request_type, uint8_t request, uint16_t value,
                         uint16_t index, uint8_t *data, uint16_t length, unsigned timeout_ms);

#endif
