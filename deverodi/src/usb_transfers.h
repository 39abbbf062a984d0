/* The stream transfers of the USB port's handles through an unplug.
 *
 * libuvc 0.0.6 meets an unplug in two ways that it does not survive, and this file defines two
 * libusb calls for the whole process so that the port's handles never meet them:
 * - It submits a completed stream transfer again and ignores the result. Transfers that were
 *   done before the unplug are still reaped after it, their resubmission fails, and each is then
 *   neither in flight nor freed: stopping the stream waits for them for ever. A transfer that the
 *   port's event thread submits and that libusb refuses here ends at once through its own
 *   callback, with LIBUSB_TRANSFER_NO_DEVICE (or LIBUSB_TRANSFER_ERROR), as libusb ends the
 *   transfers in flight of a device that goes; libuvc then frees it.
 * - Stopping the stream, it cancels each transfer and frees it at once when the cancel fails
 *   with anything but LIBUSB_ERROR_NOT_FOUND. On a device that is gone libusb answers
 *   LIBUSB_ERROR_NO_DEVICE and keeps the transfer in flight until its event handling learns of
 *   the unplug and ends it, so a stream stopped right after an unplug would be freed under libusb.
 *   For the port's handles that answer is LIBUSB_ERROR_NOT_FOUND here: libuvc waits for the
 *   transfer's end, which the event thread brings.
 * Every other call is libusb's own. */
#ifndef DEVERODI_USB_TRANSFERS_H
#define DEVERODI_USB_TRANSFERS_H

/* Called by the port's event thread before it handles any event. */
void usb_transfers_on_event_thread(void);

#endif
