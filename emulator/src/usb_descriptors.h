/* The emulated module's USB descriptors as a USB Video Class camera: the device descriptor,
 * one configuration (video control and video streaming interfaces, the streaming interface's
 * format and frames built from the module's stream modes) and the string descriptors. */
#ifndef EMULATOR_USB_DESCRIPTORS_H
#define EMULATOR_USB_DESCRIPTORS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* How the streaming interface carries the frames. */
enum usb_endpoint_kind { USB_ENDPOINT_ISOCHRONOUS, USB_ENDPOINT_BULK };

#define USB_VIDEO_CONTROL_INTERFACE 0
#define USB_VIDEO_STREAMING_INTERFACE 1
#define USB_VIDEO_ENDPOINT 0x81
/* The isochronous endpoint of the streaming interface's alternate setting 1: three 1024-byte
 * packets a microframe, as high-speed cameras offer. */
#define USB_ISO_PACKET_BYTES 3072
#define USB_ISO_MAX_PACKET_FIELD 0x1400
/* Bytes a bulk payload carries at most (header included); at most libusb's 16 KiB transfer. */
#define USB_BULK_PAYLOAD_BYTES 16384
#define USB_BULK_MAX_PACKET 512

#define USB_STRING_MANUFACTURER 1
#define USB_STRING_PRODUCT 2
#define USB_STRING_SERIAL 3

/* The device descriptor followed by the configuration descriptor, as sysfs gives them in the
 * "descriptors" file; the length, or 0 when size is too small. */
size_t usb_descriptors_build(enum usb_endpoint_kind kind, uint8_t *out, size_t size);
#define USB_DEVICE_DESCRIPTOR_BYTES 18

/* String descriptor index (0: the language list) in UTF-16LE as GET_DESCRIPTOR answers it;
 * the length, or 0 for no such string. */
size_t usb_string_descriptor(unsigned index, uint8_t *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
