/* Alternate settings of the interfaces of the handles the USB port opened, set by the port
 * itself on the handle's own device node.
 *
 * libusb 1.0.26, asked to set an alternate setting on a device it already knows is gone,
 * releases the handle's lock without having taken it, and the handle's close then aborts the
 * process. libuvc sets alternate settings when a stream starts, stops and when a handle closes,
 * so an unplug would end the program. This file defines libusb_set_interface_alt_setting for the
 * whole process: for a tracked handle it sends the request on that handle's node, as libusb does,
 * and a gone device answers LIBUSB_ERROR_NO_DEVICE without any lock involved; any other handle is
 * passed to libusb's own. */
#ifndef DEVERODI_USB_ALT_SETTING_H
#define DEVERODI_USB_ALT_SETTING_H

#include <libusb.h>

/* Finds the device node the handle has open; a handle whose node is not found stays untracked. */
void usb_alt_setting_track(libusb_device_handle *handle);
void usb_alt_setting_forget(libusb_device_handle *handle);
/* Whether the handle is tracked: one that the port opened. */
int usb_alt_setting_tracks(libusb_device_handle *handle);

#endif
