/* See usb_transfers.h for why the port ends refused resubmissions and answers cancels itself. */
#define _GNU_SOURCE
#include "deverodi/src/usb_transfers.h"

#include "deverodi/src/usb_alt_setting.h"

#include <dlfcn.h>
#include <libusb.h>
#include <pthread.h>

typedef int (*transfer_fn)(struct libusb_transfer *);

/* Thread-local, so only the thread that called usb_transfers_on_event_thread gets refused
   submissions turned into callbacks; any other thread sees libusb's error code unchanged. */
static _Thread_local int event_thread;
static pthread_once_t resolve_once = PTHREAD_ONCE_INIT;
static transfer_fn libusbs_submit;
static transfer_fn libusbs_cancel;

/* RTLD_NEXT finds libusb's own definitions, which these same-named functions hide; pthread_once
   resolves both on the first submit or cancel. */
static void resolve(void)
{
    libusbs_submit = (transfer_fn)dlsym(RTLD_NEXT, "libusb_submit_transfer");
    libusbs_cancel = (transfer_fn)dlsym(RTLD_NEXT, "libusb_cancel_transfer");
}

void usb_transfers_on_event_thread(void)
{
    event_thread = 1;
}

int libusb_submit_transfer(struct libusb_transfer *transfer)
{
    pthread_once(&resolve_once, resolve);
    int res = libusbs_submit ? libusbs_submit(transfer) : LIBUSB_ERROR_NOT_SUPPORTED;
    /* Success, a call from another thread, or a transfer without a callback all return libusb's
       result as it is. */
    if (res == 0 || !event_thread || !transfer->callback)
        return res;
    /* Submitted and ended at once: the callback owns the transfer from here on. */
    transfer->status = res == LIBUSB_ERROR_NO_DEVICE ? LIBUSB_TRANSFER_NO_DEVICE : LIBUSB_TRANSFER_ERROR;
    transfer->actual_length = 0;
    transfer->callback(transfer);
    return 0;
}

int libusb_cancel_transfer(struct libusb_transfer *transfer)
{
    pthread_once(&resolve_once, resolve);
    int res = libusbs_cancel ? libusbs_cancel(transfer) : LIBUSB_ERROR_NOT_SUPPORTED;
    /* Only the port's tracked handles are answered LIBUSB_ERROR_NOT_FOUND; other handles still get
       LIBUSB_ERROR_NO_DEVICE. */
    if (res == LIBUSB_ERROR_NO_DEVICE && usb_alt_setting_tracks(transfer->dev_handle))
        return LIBUSB_ERROR_NOT_FOUND;
    return res;
}
