/* Cuts the module's frames into USB Video Class payloads: each a 12-byte header (frame id that
 * toggles from frame to frame, end of frame on a frame's last payload, presentation time and
 * source clock) followed by the next bytes of the frame. */
#ifndef EMULATOR_UVC_PAYLOADS_H
#define EMULATOR_UVC_PAYLOADS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UVC_PAYLOAD_HEADER_BYTES 12
#define UVC_HEADER_FRAME_ID 0x01
#define UVC_HEADER_END_OF_FRAME 0x02
#define UVC_HEADER_ERROR 0x40

typedef struct uvc_payloads {
    uint8_t *frame;
    size_t capacity;
    size_t bytes;
    size_t sent;
    uint8_t frame_id;
    uint32_t frame_time; /* presentation time of the frame being sent, in clock ticks */
    unsigned error_payloads;
} uvc_payloads;

void uvc_payloads_init(uvc_payloads *p);
void uvc_payloads_free(uvc_payloads *p);
/* Takes a frame to send; what is left unsent of the previous one is dropped, as a camera whose
 * host falls behind loses it. -1 when out of memory. */
int uvc_payloads_load(uvc_payloads *p, const void *frame, size_t bytes);
/* Drops whatever is left to send. */
void uvc_payloads_drop(uvc_payloads *p);
int uvc_payloads_pending(const uvc_payloads *p);
/* Writes the next payload, at most max bytes with its header; its length, or 0 when there is
 * nothing to send (or max leaves no room for data). */
size_t uvc_payloads_next(uvc_payloads *p, uint8_t *out, size_t max);
/* Fault: the next count payloads carry the error bit. */
void uvc_payloads_fault_error(uvc_payloads *p, unsigned count);

#ifdef __cplusplus
}
#endif

#endif
