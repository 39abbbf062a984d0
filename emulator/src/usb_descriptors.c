/* Descriptor bytes are little-endian, as on the wire. */
#include "emulator/src/usb_descriptors.h"

#include "emulator/src/emulator.h"

#include <string.h>

#define DESC_DEVICE 0x01
#define DESC_CONFIGURATION 0x02
#define DESC_STRING 0x03
#define DESC_INTERFACE 0x04
#define DESC_ENDPOINT 0x05
#define DESC_ASSOCIATION 0x0B
#define CS_INTERFACE 0x24
#define CLASS_VIDEO 0x0E
#define SUBCLASS_CONTROL 0x01
#define SUBCLASS_STREAMING 0x02
#define SUBCLASS_COLLECTION 0x03
#define VC_HEADER 0x01
#define VC_INPUT_TERMINAL 0x02
#define VC_OUTPUT_TERMINAL 0x03
#define VS_INPUT_HEADER 0x01
#define VS_FORMAT_UNCOMPRESSED 0x04
#define VS_FRAME_UNCOMPRESSED 0x05
#define CAMERA_TERMINAL 1
#define STREAMING_TERMINAL 2
#define LANGUAGE_US_ENGLISH 0x0409
#define CLOCK_HZ 48000000u

/* at keeps counting past size, so after a build it holds the full length needed; bytes beyond size
   are dropped rather than written. */
typedef struct writer {
    uint8_t *out;
    size_t size;
    size_t at;
} writer;

/* Writes only inside the buffer but always advances, which is how a too-small buffer is detected
   at the end. */
static void put8(writer *w, uint8_t v)
{
    if (w->at < w->size)
        w->out[w->at] = v;
    w->at++;
}

/* Low byte first: 0x0200 is written as 00 02. */
static void put16(writer *w, uint16_t v)
{
    put8(w, (uint8_t)v);
    put8(w, (uint8_t)(v >> 8));
}

static void put32(writer *w, uint32_t v)
{
    put16(w, (uint16_t)v);
    put16(w, (uint16_t)(v >> 16));
}

/* Writes v at an earlier offset (lengths known only once what they cover is written). */
static void patch16(writer *w, size_t at, uint16_t v)
{
    /* Patches only when both bytes lie inside the buffer; a truncated build is left unpatched, and
       usb_descriptors_build then returns 0 anyway. */
    if (at + 1 < w->size) {
        w->out[at] = (uint8_t)v;
        w->out[at + 1] = (uint8_t)(v >> 8);
    }
}

static void device_descriptor(writer *w)
{
    uint16_t vid, pid;
    const char *product, *serial;
    /* The product string index is given only when the identity lookup returns 0 and a product name
       exists, matching usb_string_descriptor, which has no product string otherwise; the serial
       index is given unconditionally. */
    int plugged = emu_device_identity(0, &vid, &pid, &product, &serial) == 0;
    put8(w, 18);
    put8(w, DESC_DEVICE);
    put16(w, 0x0200);
    /* Miscellaneous class with interface association, as video functions declare themselves. */
    put8(w, 0xEF);
    put8(w, 0x02);
    put8(w, 0x01);
    put8(w, 64);
    put16(w, EMU_VENDOR_ID);
    put16(w, EMU_PRODUCT_ID);
    put16(w, 0x0100);
    put8(w, 0);
    put8(w, plugged && product ? USB_STRING_PRODUCT : 0);
    put8(w, USB_STRING_SERIAL);
    put8(w, 1);
}

static void interface(writer *w, uint8_t number, uint8_t alternate, uint8_t endpoints, uint8_t subclass)
{
    put8(w, 9);
    put8(w, DESC_INTERFACE);
    put8(w, number);
    put8(w, alternate);
    put8(w, endpoints);
    put8(w, CLASS_VIDEO);
    put8(w, subclass);
    put8(w, 0);
    put8(w, 0);
}

static void endpoint(writer *w, uint8_t attributes, uint16_t max_packet, uint8_t interval)
{
    put8(w, 7);
    put8(w, DESC_ENDPOINT);
    put8(w, USB_VIDEO_ENDPOINT);
    put8(w, attributes);
    put16(w, max_packet);
    put8(w, interval);
}

static void video_control(writer *w)
{
    interface(w, USB_VIDEO_CONTROL_INTERFACE, 0, 0, SUBCLASS_CONTROL);
    /* The header's total length spans the header and both terminals: 13 + 18 + 9 = 40 bytes.
       Offset 5 is where the zero for it sits (1 + 1 + 1 + 2 bytes before it). */
    size_t header = w->at;
    put8(w, 13);
    put8(w, CS_INTERFACE);
    put8(w, VC_HEADER);
    put16(w, 0x0100);
    put16(w, 0); /* total length, patched below */
    put32(w, CLOCK_HZ);
    put8(w, 1);
    put8(w, USB_VIDEO_STREAMING_INTERFACE);

    put8(w, 18);
    put8(w, CS_INTERFACE);
    put8(w, VC_INPUT_TERMINAL);
    put8(w, CAMERA_TERMINAL);
    put16(w, 0x0201); /* camera sensor */
    put8(w, 0);
    put8(w, 0);
    put16(w, 0);
    put16(w, 0);
    put16(w, 0);
    put8(w, 3);
    put8(w, 0);
    put8(w, 0);
    put8(w, 0);

    put8(w, 9);
    put8(w, CS_INTERFACE);
    put8(w, VC_OUTPUT_TERMINAL);
    put8(w, STREAMING_TERMINAL);
    put16(w, 0x0101); /* streaming */
    put8(w, 0);
    put8(w, CAMERA_TERMINAL);
    put8(w, 0);
    patch16(w, header + 5, (uint16_t)(w->at - header));
}

/* Counts entries up to the zero that ends the list; a null list counts as 0. */
static unsigned interval_count(const uint32_t *intervals)
{
    unsigned n = 0;
    while (intervals && intervals[n])
        n++;
    return n;
}

/* Frames a second at the given interval (100 ns units). */
static uint32_t rate_of(uint32_t interval)
{
    /* Integer division: an interval of 333333 gives 30, one of 666666 gives 15. A zero interval
       gives 0 instead of dividing by zero. */
    return interval ? 10000000u / interval : 0;
}

static void frame(writer *w, uint8_t index, const emu_mode *m)
{
    /* Bit rates are frame_size × 8 × frames a second, taken over the slowest and fastest
       intervals. For example, frame_size 614400 with rates 30 and 15 gives 73728000 and 147456000;
       no intervals leaves both at 0. */
    unsigned rates = interval_count(m->intervals);
    uint32_t slowest = 0, fastest = 0;
    for (unsigned i = 0; i < rates; i++) {
        uint32_t rate = rate_of(m->intervals[i]);
        slowest = i == 0 || rate < slowest ? rate : slowest;
        fastest = rate > fastest ? rate : fastest;
    }
    /* 26 fixed bytes plus 4 per interval: three intervals make 38. */
    put8(w, (uint8_t)(26 + 4 * rates));
    put8(w, CS_INTERFACE);
    put8(w, VS_FRAME_UNCOMPRESSED);
    put8(w, index);
    put8(w, 0);
    put16(w, (uint16_t)m->width);
    put16(w, (uint16_t)m->height);
    put32(w, m->frame_size * 8u * slowest);
    put32(w, m->frame_size * 8u * fastest);
    put32(w, m->frame_size);
    /* The default interval is the list's first entry. */
    put32(w, rates ? m->intervals[0] : 0);
    put8(w, (uint8_t)rates);
    for (unsigned i = 0; i < rates; i++)
        put32(w, m->intervals[i]);
}

/* The stream modes as one uncompressed format with a frame each (the module's modes share
 * their format). */
static void video_streaming_formats(writer *w)
{
    unsigned modes = emu_mode_count();
    emu_mode first;
    /* The format's GUID is taken from mode 0 alone, and all frames are declared under this one
       format. */
    emu_mode_get(0, &first);
    size_t header = w->at;
    put8(w, 14);
    put8(w, CS_INTERFACE);
    put8(w, VS_INPUT_HEADER);
    put8(w, 1);
    /* Offset 4 of this header (after length, type, subtype and format count) holds the total
       length, which covers the header, the format and every frame. */
    put16(w, 0); /* total length, patched below */
    put8(w, USB_VIDEO_ENDPOINT);
    put8(w, 0);
    put8(w, STREAMING_TERMINAL);
    put8(w, 0);
    put8(w, 0);
    put8(w, 0);
    put8(w, 1);
    put8(w, 0);

    put8(w, 27);
    put8(w, CS_INTERFACE);
    put8(w, VS_FORMAT_UNCOMPRESSED);
    put8(w, 1);
    put8(w, (uint8_t)modes);
    for (int i = 0; i < 16; i++)
        put8(w, first.guid[i]);
    put8(w, 16);
    put8(w, 1);
    put8(w, 0);
    put8(w, 0);
    put8(w, 0);
    put8(w, 0);
    /* Frame indices are 1-based, i + 1 for mode i; usb_node.c maps probe byte 3 back to the mode
       by subtracting 1. */
    for (unsigned i = 0; i < modes; i++) {
        emu_mode m;
        if (emu_mode_get(i, &m) == 0)
            frame(w, (uint8_t)(i + 1), &m);
    }
    patch16(w, header + 4, (uint16_t)(w->at - header));
}

static void video_streaming(writer *w, enum usb_endpoint_kind kind)
{
    if (kind == USB_ENDPOINT_BULK) {
        interface(w, USB_VIDEO_STREAMING_INTERFACE, 0, 1, SUBCLASS_STREAMING);
        video_streaming_formats(w);
        endpoint(w, 0x02, USB_BULK_MAX_PACKET, 0);
        return;
    }
    /* Isochronous: no bandwidth in setting 0, the endpoint in setting 1. */
    interface(w, USB_VIDEO_STREAMING_INTERFACE, 0, 0, SUBCLASS_STREAMING);
    video_streaming_formats(w);
    interface(w, USB_VIDEO_STREAMING_INTERFACE, 1, 1, SUBCLASS_STREAMING);
    endpoint(w, 0x05, USB_ISO_MAX_PACKET_FIELD, 1);
}

/* The device descriptor comes first (18 bytes), so the configuration starts at offset 18 and its
   total length sits 2 bytes in, counted from there to the end of everything written. */
size_t usb_descriptors_build(enum usb_endpoint_kind kind, uint8_t *out, size_t size)
{
    writer w = {out, size, 0};
    device_descriptor(&w);
    size_t config = w.at;
    put8(&w, 9);
    put8(&w, DESC_CONFIGURATION);
    put16(&w, 0); /* total length, patched below */
    /* Two interfaces, reached through configuration value 1. */
    put8(&w, 2);
    put8(&w, 1);
    put8(&w, 0);
    put8(&w, 0x80);
    put8(&w, 250);

    /* The association groups two interfaces starting at the control interface, i.e. control and
       streaming together as one video function. */
    put8(&w, 8);
    put8(&w, DESC_ASSOCIATION);
    put8(&w, USB_VIDEO_CONTROL_INTERFACE);
    put8(&w, 2);
    put8(&w, CLASS_VIDEO);
    put8(&w, SUBCLASS_COLLECTION);
    put8(&w, 0);
    put8(&w, 0);

    video_control(&w);
    video_streaming(&w, kind);
    patch16(&w, config + 2, (uint16_t)(w.at - config));
    /* Returns 0 whenever anything was dropped, so the length is never returned for a partial
       build. */
    return w.at <= size ? w.at : 0;
}

/* Each byte becomes one 16-bit unit of the same value, followed by a zero high byte. The
   descriptor's one-byte length caps text at 126 characters: 2 + 2 × 126 = 254 fits, while 127
   would need 256. */
static size_t utf16_string(const char *text, uint8_t *out, size_t size)
{
    size_t len = 2 + 2 * strlen(text);
    if (len > 255 || len > size)
        return 0;
    out[0] = (uint8_t)len;
    out[1] = DESC_STRING;
    for (size_t i = 0; text[i]; i++) {
        out[2 + 2 * i] = (uint8_t)text[i];
        out[3 + 2 * i] = 0;
    }
    return len;
}

size_t usb_string_descriptor(unsigned index, uint8_t *out, size_t size)
{
    uint16_t vid, pid;
    const char *product, *serial;
    /* Every index, even the language list, gives 0 when the identity lookup fails or the buffer is
       under 4 bytes. */
    if (emu_device_identity(0, &vid, &pid, &product, &serial) != 0 || size < 4)
        return 0;
    switch (index) {
    /* The language list holds one language, written low byte first after the length and type. */
    case 0:
        out[0] = 4;
        out[1] = DESC_STRING;
        out[2] = (uint8_t)LANGUAGE_US_ENGLISH;
        out[3] = (uint8_t)(LANGUAGE_US_ENGLISH >> 8);
        return 4;
    case USB_STRING_PRODUCT:
        return product ? utf16_string(product, out, size) : 0;
    case USB_STRING_SERIAL:
        return utf16_string(serial, out, size);
    /* Manufacturer and any other index have no string; the device descriptor's manufacturer index
       is 0 to match. */
    default:
        return 0;
    }
}
