/* See usb_control.h for why the port's control transfers wait for their end on a condition. */
#include "deverodi/src/usb_control.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* The waiter lives on the caller's stack; done is written and read only under lock, so a
   completion that fires before the caller reaches its wait is not missed, and the while loop also
   absorbs spurious wakeups. */
typedef struct control_wait {
    pthread_mutex_t lock;
    pthread_cond_t ended;
    int done;
} control_wait;

/* Runs on whichever thread is handling libusb's events, not on the submitting thread; it only
   flags the end and wakes the waiter, and the result is read afterwards by the waiter. */
static void LIBUSB_CALL control_done(struct libusb_transfer *transfer)
{
    control_wait *w = transfer->user_data;
    pthread_mutex_lock(&w->lock);
    w->done = 1;
    pthread_cond_signal(&w->ended);
    pthread_mutex_unlock(&w->lock);
}

/* What libusb_control_transfer gives for the transfer's end. */
static int control_result(const struct libusb_transfer *transfer)
{
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return transfer->actual_length;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL:
        return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW:
        return LIBUSB_ERROR_OVERFLOW;
    default:
        return LIBUSB_ERROR_IO;
    }
}

/* The buffer holds the 8-byte setup packet followed by the data stage. For example, an IN request
   of length 2 allocates 10 bytes, and on completion actual_length (here at most 2) bytes are
   copied back to data. */
int usb_control_transfer(libusb_device_handle *handle, uint8_t request_type, uint8_t request, uint16_t value,
                         uint16_t index, uint8_t *data, uint16_t length, unsigned timeout_ms)
{
    const int in = (request_type & LIBUSB_ENDPOINT_IN) != 0;
    unsigned char *buffer = malloc(LIBUSB_CONTROL_SETUP_SIZE + (size_t)length);
    struct libusb_transfer *transfer = libusb_alloc_transfer(0);
    int res = LIBUSB_ERROR_NO_MEM;
    if (buffer && transfer) {
        libusb_fill_control_setup(buffer, request_type, request, value, index, length);
        if (!in && length)
            memcpy(buffer + LIBUSB_CONTROL_SETUP_SIZE, data, length);
        /* Taking the address of w is sound because this function does not return until done is
           set, after the callback's last touch of w. */
        control_wait w = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0};
        libusb_fill_control_transfer(transfer, handle, buffer, control_done, &w, timeout_ms);
        res = libusb_submit_transfer(transfer);
        if (res == 0) {
            pthread_mutex_lock(&w.lock);
            while (!w.done)
                pthread_cond_wait(&w.ended, &w.lock);
            pthread_mutex_unlock(&w.lock);
            res = control_result(transfer);
            if (in && res > 0)
                memcpy(data, libusb_control_transfer_get_data(transfer), (size_t)res);
        }
    }
    /* Also reached when either allocation failed; libusb_free_transfer accepts NULL, and free does
       too. */
    libusb_free_transfer(transfer);
    free(buffer);
    return res;
}
