/*
 * Splits a loaded video frame into USB Video Class payloads, each a 12-byte header followed by the
 * next slice of the frame. uvc_payloads_load copies a frame in, toggles the frame id and stamps
 * the frame's presentation time. uvc_payloads_next is then called until uvc_payloads_pending turns
 * false, and each call advances sent. Loading a new frame or dropping abandons whatever is left of
 * the current one. Times count a 48 MHz clock read from the monotonic clock.
 */
#include "emulator/src/uvc_payloads.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#define HEADER_PRESENTATION_TIME 0x04
#define HEADER_SOURCE_CLOCK 0x08
#define HEADER_END_OF_HEADER 0x80
#define CLOCK_HZ 48000000u

/* Wraps at 32 bits, about every 89 s. As a worked number, 1 ms of nanoseconds gives 1,000,000 * 48
   / 1000 = 48,000 ticks. */
static uint32_t clock_ticks(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)((uint64_t)t.tv_sec * CLOCK_HZ + (uint64_t)t.tv_nsec * (CLOCK_HZ / 1000000u) / 1000u);
}

/* Stores the value little-endian, lowest byte first. */
static void put32(uint8_t *at, uint32_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
    at[2] = (uint8_t)(v >> 16);
    at[3] = (uint8_t)(v >> 24);
}

void uvc_payloads_init(uvc_payloads *p)
{
    memset(p, 0, sizeof *p);
}

void uvc_payloads_free(uvc_payloads *p)
{
    free(p->frame);
    uvc_payloads_init(p);
}

int uvc_payloads_load(uvc_payloads *p, const void *frame, size_t bytes)
{
    /* The buffer only grows. If realloc fails, the previous frame stays loaded and unchanged. */
    if (bytes > p->capacity) {
        uint8_t *grown = realloc(p->frame, bytes);
        if (!grown)
            return -1;
        p->frame = grown;
        p->capacity = bytes;
    }
    memcpy(p->frame, frame, bytes);
    p->bytes = bytes;
    p->sent = 0;
    p->frame_id ^= UVC_HEADER_FRAME_ID;
    p->frame_time = clock_ticks();
    return 0;
}

void uvc_payloads_drop(uvc_payloads *p)
{
    p->sent = p->bytes;
}

int uvc_payloads_pending(const uvc_payloads *p)
{
    return p->sent < p->bytes;
}

size_t uvc_payloads_next(uvc_payloads *p, uint8_t *out, size_t max)
{
    if (!uvc_payloads_pending(p) || max <= UVC_PAYLOAD_HEADER_BYTES)
        return 0;
    size_t data = p->bytes - p->sent;
    if (data > max - UVC_PAYLOAD_HEADER_BYTES)
        data = max - UVC_PAYLOAD_HEADER_BYTES;
    /* With max 512 and a 1000-byte frame, the first payload carries 500 bytes. The second carries
       the last 500 and sets end of frame. */
    uint8_t info = HEADER_END_OF_HEADER | HEADER_PRESENTATION_TIME | HEADER_SOURCE_CLOCK | p->frame_id;
    if (p->sent + data == p->bytes)
        info |= UVC_HEADER_END_OF_FRAME;
    if (p->error_payloads > 0) {
        p->error_payloads--;
        info |= UVC_HEADER_ERROR;
    }
    out[0] = UVC_PAYLOAD_HEADER_BYTES;
    out[1] = info;
    put32(out + 2, p->frame_time);
    put32(out + 6, clock_ticks());
    out[10] = 0;
    out[11] = 0;
    memcpy(out + UVC_PAYLOAD_HEADER_BYTES, p->frame + p->sent, data);
    p->sent += data;
    return UVC_PAYLOAD_HEADER_BYTES + data;
}

void uvc_payloads_fault_error(uvc_payloads *p, unsigned count)
{
    p->error_payloads = count;
}
