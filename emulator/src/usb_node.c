/* The node runs on umockdev's worker thread (ioctls) and the module's stream thread (frames),
 * under one lock. The process that opens the node is this one, so the ioctl arguments are
 * this process's own pointers: the URBs, their buffers and packet lists are used in place. */
#include "emulator/src/usb_node.h"

#include "emulator/src/emulator.h"
#include "emulator/src/usb_gate.h"
#include "emulator/src/uvc_payloads.h"

#include <errno.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <umockdev.h>

/* One entry each for the control interface (0) and the streaming interface (1), as numbered in
   usb_descriptors.h. */
#define INTERFACES 2
#define DRIVER_NAME "uvcvideo"
#define SETUP_BYTES 8
#define DESCRIPTORS_MAX 4096
/* Probe and commit blocks; settle_probe writes up to offset 22 + 4 = 26. */
#define PROBE_BYTES 26

/* Selects the request-type bits of the setup packet's first byte. */
#define REQUEST_TYPE_MASK 0x60
#define REQUEST_STANDARD 0x00
#define REQUEST_CLASS 0x20
#define REQUEST_VENDOR 0x40
#define GET_STATUS 0x00
#define GET_DESCRIPTOR 0x06
#define GET_CONFIGURATION 0x08
#define UVC_SET_CUR 0x01
#define UVC_GET_CUR 0x81
#define UVC_GET_MIN 0x82
#define UVC_GET_MAX 0x83
#define UVC_GET_DEF 0x87
#define VS_PROBE 0x01
#define VS_COMMIT 0x02

/* The host's memory (URBs, their buffers and the ioctls' arguments) passes between its thread and
 * the node's through umockdev's socket, an order that the thread sanitizer does not see (the
 * preload library calls the C library directly): the node's accesses to it are kept out of the
 * sanitizer's view, its own state stays under the lock. */
#ifdef __SANITIZE_THREAD__
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);

static void host_memory_begin(void)
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
}

static void host_memory_end(void)
{
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}
#else
static void host_memory_begin(void)
{
}

static void host_memory_end(void)
{
}
#endif

/* Each queued URB keeps the client that submitted it, so reaping and a vanished client touch only
   that client's entries. */
typedef struct urb_entry {
    struct usbdevfs_urb *urb;
    UMockdevIoctlClient *client;
    struct urb_entry *next;
} urb_entry;

typedef struct urb_queue {
    urb_entry *head;
    urb_entry *tail;
} urb_queue;

/* Every field that changes after usb_node_new changes under lock; kind, token, driver_fn and
   driver_arg are set once there and are also read unlocked. */
struct usb_node {
    pthread_mutex_t lock;
    enum usb_endpoint_kind kind;
    uint32_t token;
    /* Set only by usb_node_new and cleared only by usb_node_unplug, so it never returns to 1. */
    int plugged;
    UMockdevIoctlBase *handler;
    usb_gate gate;
    usb_node_driver_fn driver_fn;
    void *driver_arg;

    /* 1 while the driver holds the interface, which makes claims fail; every interface starts
       bound. */
    int bound[INTERFACES];
    UMockdevIoctlClient *claimed[INTERFACES];
    unsigned alternate;

    uint8_t probe[PROBE_BYTES];
    uint8_t commit[PROBE_BYTES];
    /* Set by a commit SET_CUR and cleared when the streaming interface is released; stream_start
       needs it. */
    int committed;
    int streaming;

    urb_queue waiting; /* stream transfers waiting for data */
    urb_queue done;    /* completed, to be reaped */
    uvc_payloads payloads;
    /* How many of the next stream transfers end in -EPROTO, one consumed per transfer. */
    unsigned transfer_errors;
    usb_node_counts counts;
};

/* ---- queues ---- */

static void queue_push(urb_queue *q, urb_entry *e)
{
    e->next = NULL;
    if (q->tail)
        q->tail->next = e;
    else
        q->head = e;
    q->tail = e;
}

static urb_entry *queue_pop(urb_queue *q)
{
    urb_entry *e = q->head;
    if (e) {
        q->head = e->next;
        if (!q->head)
            q->tail = NULL;
    }
    return e;
}

/* Takes out the first entry that matches urb (or, when urb is null, client); null if none. */
static urb_entry *queue_take(urb_queue *q, const struct usbdevfs_urb *urb, const UMockdevIoctlClient *client)
{
    urb_entry *prev = NULL;
    for (urb_entry *e = q->head; e; prev = e, e = e->next) {
        /* A non-null urb matches by URB (discard), otherwise by client (reap, vanished client). */
        if (urb ? e->urb != urb : e->client != client)
            continue;
        if (prev)
            prev->next = e->next;
        else
            q->head = e->next;
        /* Removing the last entry moves the tail back to its predecessor, or to null when the
           queue empties. */
        if (q->tail == e)
            q->tail = prev;
        return e;
    }
    return NULL;
}

static void queue_free(urb_queue *q)
{
    for (urb_entry *e; (e = queue_pop(q));)
        free(e);
}

/* Completed transfers wait in the done queue; the node polls writable while there are any. */
static void complete(usb_node *n, urb_entry *e, int status)
{
    e->urb->status = status;
    queue_push(&n->done, e);
    usb_gate_set(&n->gate, 1);
}

/* ---- the stream ---- */

static size_t iso_fill(usb_node *n, struct usbdevfs_urb *urb, int error)
{
    /* A packet's slot spans its full requested length even when fewer bytes go in, so offsets
       advance by packet->length. For example, with two 3072-byte packets the second starts at 3072
       even if the first got 1000 bytes. */
    uint8_t *buffer = urb->buffer;
    size_t offset = 0, total = 0;
    for (int i = 0; i < urb->number_of_packets; i++) {
        struct usbdevfs_iso_packet_desc *packet = &urb->iso_frame_desc[i];
        size_t max = packet->length < USB_ISO_PACKET_BYTES ? packet->length : USB_ISO_PACKET_BYTES;
        /* The result of uvc_payloads_next is taken as the packet's byte count; an error marks only
           packets that received bytes. */
        size_t bytes = uvc_payloads_next(&n->payloads, buffer + offset, max);
        packet->actual_length = (unsigned)bytes;
        packet->status = error && bytes ? -EPROTO : 0;
        offset += packet->length;
        total += bytes;
    }
    return total;
}

/* Fills waiting transfers with the frame's payloads while both last. Called locked. */
static void send_payloads(usb_node *n)
{
    /* Stops when either runs out: leftover payloads wait for the next submit, which calls this
       again, and leftover transfers wait for the next frame. */
    while (n->waiting.head && uvc_payloads_pending(&n->payloads)) {
        urb_entry *e = queue_pop(&n->waiting);
        struct usbdevfs_urb *urb = e->urb;
        int error = n->transfer_errors > 0;
        if (error)
            n->transfer_errors--;
        size_t bytes;
        if (urb->type == USBDEVFS_URB_TYPE_ISO) {
            bytes = iso_fill(n, urb, error);
            error = 0; /* the kernel reports isochronous errors in the packets */
        } else {
            /* A bulk transfer takes at most min(buffer_length, 16384) bytes. */
            size_t max = (size_t)urb->buffer_length < USB_BULK_PAYLOAD_BYTES ? (size_t)urb->buffer_length
                                                                          : USB_BULK_PAYLOAD_BYTES;
            bytes = uvc_payloads_next(&n->payloads, urb->buffer, max);
        }
        urb->actual_length = (int)bytes;
        n->counts.stream_filled++;
        /* A frame counts as sent when this transfer took its last payload. */
        if (!uvc_payloads_pending(&n->payloads))
            n->counts.frames_sent++;
        complete(n, e, error ? -EPROTO : 0);
    }
}

/* Runs on the module's stream thread; frames that arrive while unplugged or not streaming, or that
   uvc_payloads_load refuses, are dropped. */
static void on_frame(const void *data, size_t bytes, uint32_t width, uint32_t height, uint32_t sequence, void *arg)
{
    usb_node *n = arg;
    pthread_mutex_lock(&n->lock);
    if (n->plugged && n->streaming && uvc_payloads_load(&n->payloads, data, bytes) == 0) {
        host_memory_begin();
        send_payloads(n);
        host_memory_end();
    }
    pthread_mutex_unlock(&n->lock);
}

/* Little-endian, as the probe block's fields are. */
static uint32_t get32(const uint8_t *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

static void put32(uint8_t *at, uint32_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
    at[2] = (uint8_t)(v >> 16);
    at[3] = (uint8_t)(v >> 24);
}

/* Starts the module's stream in the committed mode. Called unlocked. */
static void stream_start(usb_node *n)
{
    pthread_mutex_lock(&n->lock);
    int start = n->committed && !n->streaming && n->plugged;
    unsigned mode = n->commit[3] ? n->commit[3] - 1u : 0;
    uint32_t interval = get32(n->commit + 4);
    if (start) {
        n->streaming = 1;
        /* Payloads left over from an earlier stream are dropped so they cannot lead the new one. */
        uvc_payloads_drop(&n->payloads);
    }
    pthread_mutex_unlock(&n->lock);
    if (start && emu_stream_start(n->token, mode, interval ? 10000000u / interval : 25, on_frame, n) != 0) {
        pthread_mutex_lock(&n->lock);
        n->streaming = 0;
        pthread_mutex_unlock(&n->lock);
    }
}

/* Called unlocked: the stream thread takes the lock for every frame. */
static void stream_stop(usb_node *n)
{
    pthread_mutex_lock(&n->lock);
    int was = n->streaming;
    /* Cleared before the stream is stopped, so frames that arrive in between are dropped by
       on_frame. */
    n->streaming = 0;
    uvc_payloads_drop(&n->payloads);
    pthread_mutex_unlock(&n->lock);
    if (was)
        emu_stream_stop();
}

/* ---- control transfers ---- */

/* The probe as the module settles it: a known frame and rate, the sizes of its frames and of
 * the payloads it sends. */
static void settle_probe(usb_node *n, uint8_t *probe)
{
    /* An out-of-range frame index becomes 1: with 3 modes, 0 or 4 both give 1. The interval is
       kept only if the mode lists it, otherwise the mode's first: with {333333, 666666}, a request
       for 500000 settles on 333333. Byte 2 is set to 1, the single format. */
    unsigned count = emu_mode_count();
    unsigned frame = probe[3] >= 1 && probe[3] <= count ? probe[3] : 1u;
    emu_mode m;
    emu_mode_get(frame - 1, &m);
    uint32_t interval = get32(probe + 4);
    int known = 0;
    for (const uint32_t *i = m.intervals; i && *i; i++)
        known = known || *i == interval;
    probe[2] = 1;
    probe[3] = (uint8_t)frame;
    put32(probe + 4, known ? interval : m.intervals[0]);
    put32(probe + 18, m.frame_size);
    put32(probe + 22, n->kind == USB_ENDPOINT_BULK ? USB_BULK_PAYLOAD_BYTES : USB_ISO_PACKET_BYTES);
}

/* Video streaming probe and commit; the byte count, or -EPIPE. Called locked. */
static int streaming_control(usb_node *n, uint8_t request, uint16_t value, uint8_t *data, uint16_t length,
                             int *commit)
{
    /* The control selector is the high byte of wValue; data longer than a block stalls. */
    unsigned selector = value >> 8;
    if ((selector != VS_PROBE && selector != VS_COMMIT) || length > PROBE_BYTES)
        return -EPIPE;
    uint8_t *block = selector == VS_PROBE ? n->probe : n->commit;
    switch (request) {
    case UVC_SET_CUR:
        /* A short SET_CUR leaves the remaining bytes zero before settling. */
        memset(block, 0, PROBE_BYTES);
        memcpy(block, data, length);
        settle_probe(n, block);
        /* Only a commit marks committed and tells the caller; a probe is just stored and settled. */
        if (selector == VS_COMMIT) {
            n->committed = 1;
            *commit = 1;
        }
        return length;
    case UVC_GET_CUR:
    case UVC_GET_MIN:
    case UVC_GET_MAX:
    case UVC_GET_DEF:
        /* Every GET request answers the same stored block, so minimum, maximum and default equal
           the current value. */
        memcpy(data, block, length);
        return length;
    default:
        return -EPIPE;
    }
}

static int standard_control(usb_node *n, uint8_t request, uint16_t value, uint8_t *data, uint16_t length)
{
    /* Descriptors are built into a stack buffer of DESCRIPTORS_MAX bytes on each request. */
    uint8_t bytes[DESCRIPTORS_MAX];
    size_t size = 0;
    const uint8_t *from = bytes;
    /* GET_STATUS answers two zero bytes and GET_CONFIGURATION the single byte 1. */
    if (request == GET_STATUS || request == GET_CONFIGURATION) {
        memset(bytes, 0, 2);
        bytes[0] = request == GET_CONFIGURATION;
        size = request == GET_STATUS ? 2 : 1;
    } else if (request == GET_DESCRIPTOR) {
        size_t all = usb_descriptors_build(n->kind, bytes, sizeof bytes);
        /* The descriptor type is the high byte of wValue and a string's index is its low byte;
           unknown types leave size 0 and stall. */
        switch (value >> 8) {
        case 0x01:
            size = USB_DEVICE_DESCRIPTOR_BYTES;
            break;
        case 0x02:
            from = bytes + USB_DEVICE_DESCRIPTOR_BYTES;
            size = all - USB_DEVICE_DESCRIPTOR_BYTES;
            break;
        case 0x03:
            size = usb_string_descriptor(value & 0xFF, bytes, sizeof bytes);
            break;
        default:
            break;
        }
    }
    if (size == 0)
        return -EPIPE;
    /* The answer is cut to the requested length: asking for 9 bytes of the configuration moves 9. */
    size_t moved = size < length ? size : length;
    memcpy(data, from, moved);
    return (int)moved;
}

/* Setup fields are passed through to the module; a module stall becomes -EPIPE, a gone module
   -ESHUTDOWN, and any other error -EPROTO. */
static int vendor_control(usb_node *n, const uint8_t *setup, uint8_t *data, uint16_t length)
{
    int res = emu_control_transfer(n->token, setup[0], setup[1], (uint16_t)(setup[2] | setup[3] << 8),
                                   (uint16_t)(setup[4] | setup[5] << 8), data, length);
    if (res >= 0)
        return res;
    if (res == EMU_ERROR_PIPE)
        return -EPIPE;
    if (res == EMU_ERROR_NO_DEVICE)
        return -ESHUTDOWN;
    return -EPROTO;
}

/* Answers a control transfer at once. Called locked; *commit tells that a commit came. */
static void control(usb_node *n, urb_entry *e, int *commit)
{
    struct usbdevfs_urb *urb = e->urb;
    uint8_t *setup = urb->buffer;
    uint16_t value = (uint16_t)(setup[2] | setup[3] << 8);
    uint16_t index = (uint16_t)(setup[4] | setup[5] << 8);
    uint16_t length = (uint16_t)(setup[6] | setup[7] << 8);
    uint8_t *data = setup + SETUP_BYTES;
    int res = -EPIPE;
    /* Rejects buffers too short for the setup packet plus wLength. */
    if (urb->buffer_length < SETUP_BYTES + length)
        res = -EINVAL;
    else if ((setup[0] & REQUEST_TYPE_MASK) == REQUEST_STANDARD)
        res = standard_control(n, setup[1], value, data, length);
    else if ((setup[0] & REQUEST_TYPE_MASK) == REQUEST_VENDOR)
        res = vendor_control(n, setup, data, length);
    else if ((setup[0] & REQUEST_TYPE_MASK) == REQUEST_CLASS && (index & 0xFF) == USB_VIDEO_STREAMING_INTERFACE)
        res = streaming_control(n, setup[1], value, data, length, commit);
    /* Class requests are answered only for the streaming interface; anything unmatched keeps
       -EPIPE and counts as a stall. */
    if (res == -EPIPE)
        n->counts.control_stalled++;
    /* actual_length counts data-stage bytes only, never the setup packet. */
    urb->actual_length = res < 0 ? 0 : res;
    complete(n, e, res < 0 ? res : 0);
}

/* ---- ioctls ---- */

static int submit(usb_node *n, UMockdevIoctlClient *client, struct usbdevfs_urb *urb, int *commit)
{
    /* A stream URB must target the video endpoint with the node's transfer type, and an
       isochronous one only once alternate setting 1 is selected; any other non-control URB is
       refused with -ENOENT, as is a stream URB from a client that has not claimed the streaming
       interface. */
    int stream = urb->endpoint == USB_VIDEO_ENDPOINT &&
                 (n->kind == USB_ENDPOINT_BULK ? urb->type == USBDEVFS_URB_TYPE_BULK
                                               : urb->type == USBDEVFS_URB_TYPE_ISO && n->alternate == 1);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL && !stream)
        return -ENOENT;
    if (stream && n->claimed[USB_VIDEO_STREAMING_INTERFACE] != client)
        return -ENOENT;
    urb_entry *e = calloc(1, sizeof *e);
    if (!e)
        return -ENOMEM;
    e->urb = urb;
    e->client = client;
    urb->status = -EINPROGRESS;
    urb->actual_length = 0;
    n->counts.submitted++;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        control(n, e, commit);
        return 0;
    }
    /* Queued first and then offered any payloads already pending. */
    queue_push(&n->waiting, e);
    send_payloads(n);
    return 0;
}

static int reap(usb_node *n, UMockdevIoctlClient *client, void **out)
{
    /* The gate closes as soon as the done queue is empty, so it stays open while other clients
       still have completions waiting. */
    urb_entry *e = queue_take(&n->done, NULL, client);
    if (!n->done.head)
        usb_gate_set(&n->gate, 0);
    /* With nothing to reap, -EAGAIN means try later; after an unplug, -ENODEV tells libusb the
       device is gone once every completion has been reaped. */
    if (!e)
        return n->plugged ? -EAGAIN : -ENODEV;
    *out = e->urb;
    free(e);
    n->counts.reaped++;
    return 0;
}

/* Only still-waiting URBs can be discarded; control and completed ones give -EINVAL. A discarded
   URB completes with -ENOENT and must still be reaped. */
static int discard(usb_node *n, struct usbdevfs_urb *urb)
{
    urb_entry *e = queue_take(&n->waiting, urb, NULL);
    if (!e)
        return -EINVAL;
    n->counts.discarded++;
    complete(n, e, -ENOENT);
    return 0;
}

/* A bound driver blocks any claim, while claiming again from the same client succeeds. */
static int claim(usb_node *n, UMockdevIoctlClient *client, unsigned interface)
{
    if (interface >= INTERFACES)
        return -ENOENT;
    if (n->bound[interface] || (n->claimed[interface] && n->claimed[interface] != client))
        return -EBUSY;
    n->claimed[interface] = client;
    return 0;
}

/* Releasing the streaming interface ends its stream; *stop tells the caller to stop it. */
static int release(usb_node *n, UMockdevIoctlClient *client, unsigned interface, int *stop)
{
    /* Releasing the streaming interface resets the alternate setting and the commit, so the next
       stream needs a new commit. */
    if (interface >= INTERFACES || n->claimed[interface] != client)
        return -EINVAL;
    n->claimed[interface] = NULL;
    if (interface == USB_VIDEO_STREAMING_INTERFACE) {
        n->alternate = 0;
        n->committed = 0;
        *stop = 1;
    }
    return 0;
}

static int set_interface(usb_node *n, UMockdevIoctlClient *client, const struct usbdevfs_setinterface *s,
                         int *start, int *stop)
{
    if (s->interface >= INTERFACES || n->claimed[s->interface] != client)
        return -EINVAL;
    /* Only an isochronous streaming interface has two settings: on a bulk node, setting 1 is
       -EINVAL. The control interface accepts setting 0 and changes nothing. */
    unsigned alternates = s->interface == USB_VIDEO_STREAMING_INTERFACE && n->kind == USB_ENDPOINT_ISOCHRONOUS ? 2 : 1;
    if (s->altsetting >= alternates)
        return -EINVAL;
    if (s->interface != USB_VIDEO_STREAMING_INTERFACE)
        return 0;
    /* Setting 1 requests a start, which on_ioctl honours only for isochronous nodes; setting 0
       requests a stop on either kind. */
    n->alternate = s->altsetting;
    /* Bandwidth (setting 1) starts an isochronous stream, setting 0 ends any stream. */
    if (n->alternate == 1)
        *start = 1;
    else
        *stop = 1;
    return 0;
}

/* What an ioctl set going that must be done after the lock is let go: the stream thread and
 * the testbed take their own locks. */
typedef struct effects {
    int start;
    int stop;
    int driver_interface; /* -1: no change */
    int driver_bound;
} effects;

static void set_bound(usb_node *n, unsigned interface, int bound, effects *fx)
{
    n->bound[interface] = bound;
    fx->driver_interface = (int)interface;
    fx->driver_bound = bound;
}

/* The driver requests that libusb wraps in USBDEVFS_IOCTL. */
static int driver_request(usb_node *n, struct usbdevfs_ioctl *request, effects *fx)
{
    if (request->ifno < 0 || request->ifno >= INTERFACES)
        return -EINVAL;
    unsigned interface = (unsigned)request->ifno;
    switch (request->ioctl_code) {
    case USBDEVFS_DISCONNECT:
        /* Disconnecting an interface with no driver gives -ENODATA. */
        if (!n->bound[interface])
            return -ENODATA;
        set_bound(n, interface, 0, fx);
        return 0;
    /* Connecting is refused while the interface is claimed or already bound. */
    case USBDEVFS_CONNECT:
        if (n->claimed[interface])
            return -EBUSY;
        if (n->bound[interface])
            return -EBUSY;
        set_bound(n, interface, 1, fx);
        return 1; /* the number of drivers bound */
    default:
        return -ENOTTY;
    }
}

static int get_driver(usb_node *n, struct usbdevfs_getdriver *d)
{
    if (d->interface >= INTERFACES || !n->bound[d->interface])
        return -ENODATA;
    strcpy(d->driver, DRIVER_NAME);
    return 0;
}

/* One ioctl; 0 or more on success, a negative errno otherwise. Called locked. */
static long answer(usb_node *n, UMockdevIoctlClient *client, unsigned long request, void *arg, effects *fx)
{
    /* Once unplugged, every ioctl but reaping fails, so completions queued before the unplug can
       still be reaped. */
    if (!n->plugged && request != USBDEVFS_REAPURBNDELAY)
        return -ENODEV;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        /* No bulk continuation: libusb then sends each bulk transfer as one request, which the
         * node fills with one payload (libuvc's bulk transfers are one payload long); with it,
         * libusb would cut transfers into 16 KiB pieces that a payload would have to span. */
        *(uint32_t *)arg = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                           USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        return 0;
    case USBDEVFS_SUBMITURB:
        /* On this path a start can only come from a commit sent as a control URB. */
        return submit(n, client, arg, &fx->start);
    case USBDEVFS_REAPURBNDELAY:
        return reap(n, client, arg);
    case USBDEVFS_DISCARDURB:
        return discard(n, arg);
    case USBDEVFS_CLAIMINTERFACE:
        return claim(n, client, *(unsigned *)arg);
    case USBDEVFS_RELEASEINTERFACE:
        return release(n, client, *(unsigned *)arg, &fx->stop);
    case USBDEVFS_SETINTERFACE:
        return set_interface(n, client, arg, &fx->start, &fx->stop);
    case USBDEVFS_GETDRIVER:
        return get_driver(n, arg);
    case USBDEVFS_IOCTL:
        return driver_request(n, arg, fx);
    /* Nothing to clear or reset here, so both succeed. */
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        return 0;
    default:
        return -ENOTTY;
    }
}

static gboolean on_ioctl(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, gpointer arg)
{
    usb_node *n = arg;
    unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *data = umockdev_ioctl_client_get_arg(client);
    /* The ioctl's argument is the caller's pointer, taken from umockdev's copy of it and then used
       in place. */
    void *pointer = *(void **)data->data;
    effects fx = {0, 0, -1, 0};
    pthread_mutex_lock(&n->lock);
    host_memory_begin();
    long res = answer(n, client, request, pointer, &fx);
    host_memory_end();
    /* A bulk stream starts on a commit arriving through SUBMITURB, an isochronous one only on
       SETINTERFACE, so an isochronous commit alone starts nothing. */
    int bulk_commit = fx.start && n->kind == USB_ENDPOINT_BULK;
    int iso_start = fx.start && n->kind == USB_ENDPOINT_ISOCHRONOUS && request == USBDEVFS_SETINTERFACE;
    pthread_mutex_unlock(&n->lock);
    /* Driver changes are reported first, then the stream is stopped and then started, all before
       the ioctl completes, so the caller's ioctl returns only after these effects are done. */
    if (fx.driver_interface >= 0 && n->driver_fn)
        n->driver_fn((unsigned)fx.driver_interface, fx.driver_bound, n->driver_arg);
    if (fx.stop)
        stream_stop(n);
    /* A bulk stream runs from its commit, an isochronous one from the bandwidth. */
    if ((bulk_commit || iso_start) && res >= 0)
        stream_start(n);
    /* A negative answer completes as -1 with its errno; otherwise the value is returned with errno
       0. */
    umockdev_ioctl_client_complete(client, res < 0 ? -1 : res, res < 0 ? (int)-res : 0);
    return TRUE;
}

/* A closed node gives up what its handle held, as the kernel's close does. */
static void on_vanished(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, gpointer arg)
{
    /* The vanished client's entries are freed without being completed, and the gate closes if no
       completions remain for anyone. */
    usb_node *n = arg;
    int stop = 0;
    pthread_mutex_lock(&n->lock);
    for (unsigned i = 0; i < INTERFACES; i++)
        if (n->claimed[i] == client)
            release(n, client, i, &stop);
    for (urb_entry *e; (e = queue_take(&n->waiting, NULL, client));)
        free(e);
    for (urb_entry *e; (e = queue_take(&n->done, NULL, client));)
        free(e);
    if (!n->done.head)
        usb_gate_set(&n->gate, 0);
    pthread_mutex_unlock(&n->lock);
    if (stop)
        stream_stop(n);
}

/* ---- life ---- */

usb_node *usb_node_new(enum usb_endpoint_kind kind, uint32_t token, usb_node_driver_fn driver_fn, void *arg)
{
    /* The gate is set up first, so a failure there leaves nothing else to undo. */
    usb_node *n = calloc(1, sizeof *n);
    if (!n)
        return NULL;
    if (usb_gate_init(&n->gate) != 0) {
        free(n);
        return NULL;
    }
    pthread_mutex_init(&n->lock, NULL);
    n->kind = kind;
    n->token = token;
    n->plugged = 1;
    n->driver_fn = driver_fn;
    n->driver_arg = arg;
    for (unsigned i = 0; i < INTERFACES; i++)
        n->bound[i] = 1;
    uvc_payloads_init(&n->payloads);
    n->handler = umockdev_ioctl_base_new();
    g_signal_connect(n->handler, "handle-ioctl", G_CALLBACK(on_ioctl), n);
    g_signal_connect(n->handler, "client-vanished", G_CALLBACK(on_vanished), n);
    return n;
}

const char *usb_node_terminal(const usb_node *n)
{
    return n->gate.slave;
}

void *usb_node_handler(usb_node *n)
{
    return n->handler;
}

void usb_node_unplug(usb_node *n)
{
    pthread_mutex_lock(&n->lock);
    n->plugged = 0;
    host_memory_begin();
    /* Waiting transfers end with -ESHUTDOWN and stay reapable, because reaping is still answered
       after the unplug. */
    for (urb_entry *e; (e = queue_pop(&n->waiting));)
        complete(n, e, -ESHUTDOWN);
    host_memory_end();
    /* Hanging up makes the node poll as an error from now on; the stream is stopped after
       unlocking, as stream_stop requires. */
    usb_gate_hang_up(&n->gate);
    pthread_mutex_unlock(&n->lock);
    stream_stop(n);
}

void usb_node_free(usb_node *n)
{
    if (!n)
        return;
    /* The unplug stops the stream and ends waiting transfers; the handlers are then disconnected
       so no ioctl callback runs on a freed node. */
    usb_node_unplug(n);
    g_signal_handlers_disconnect_by_data(n->handler, n);
    g_object_unref(n->handler);
    queue_free(&n->waiting);
    queue_free(&n->done);
    uvc_payloads_free(&n->payloads);
    usb_gate_free(&n->gate);
    pthread_mutex_destroy(&n->lock);
    free(n);
}

int usb_node_driver_bound(usb_node *n, unsigned interface)
{
    pthread_mutex_lock(&n->lock);
    /* An out-of-range interface reads as unbound. */
    int bound = interface < INTERFACES && n->bound[interface];
    pthread_mutex_unlock(&n->lock);
    return bound;
}

void usb_node_counts_get(usb_node *n, usb_node_counts *out)
{
    pthread_mutex_lock(&n->lock);
    *out = n->counts;
    pthread_mutex_unlock(&n->lock);
}

void usb_node_fault_transfer_error(usb_node *n, unsigned count)
{
    pthread_mutex_lock(&n->lock);
    /* Replaces any count still pending rather than adding to it; isochronous transfers report the
       error in their packets. */
    n->transfer_errors = count;
    pthread_mutex_unlock(&n->lock);
}

void usb_node_fault_payload_error(usb_node *n, unsigned count)
{
    pthread_mutex_lock(&n->lock);
    uvc_payloads_fault_error(&n->payloads, count);
    pthread_mutex_unlock(&n->lock);
}
