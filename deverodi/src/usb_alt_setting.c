/* See usb_alt_setting.h for why the port sets alternate settings itself. */
#define _GNU_SOURCE
#include "deverodi/src/usb_alt_setting.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <linux/usbdevice_fs.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

/* At most eight handles are tracked at once; a handle opened while every slot is full stays
   untracked and goes to libusb's own function. */
#define TRACKED_HANDLES 8

/* A slot is free while handle is NULL; fd is the descriptor of the device node that belongs to
   that handle. */
typedef struct tracked_handle {
    libusb_device_handle *handle;
    int fd;
} tracked_handle;

static pthread_mutex_t tracked_lock = PTHREAD_MUTEX_INITIALIZER;
static tracked_handle tracked[TRACKED_HANDLES];

/* Runs with tracked_lock held, from node_fd under usb_alt_setting_track. */
static int fd_tracked(int fd)
{
    for (int i = 0; i < TRACKED_HANDLES; i++)
        if (tracked[i].handle && tracked[i].fd == fd)
            return 1;
    return 0;
}

/* The open descriptor of this process that is the device's node and no tracked handle's own:
 * libusb keeps one per handle and offers no way to ask for it. */
static int node_fd(libusb_device_handle *handle)
{
    libusb_device *dev = libusb_get_device(handle);
    char path[64];
    snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev),
             libusb_get_device_address(dev));
    struct stat node;
    if (stat(path, &node) != 0)
        return -1;
    /* Matches the node by device and inode against every numeric entry, skipping ".", ".." and the
       directory's own descriptor; passing over descriptors already tracked lets a second handle on
       the same device find its own one. */
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    for (struct dirent *entry; found < 0 && (entry = readdir(fds));) {
        char *end;
        long fd = strtol(entry->d_name, &end, 10);
        struct stat open_file;
        if (*end || end == entry->d_name || fd == dirfd(fds) || fstat((int)fd, &open_file) != 0)
            continue;
        if (open_file.st_dev == node.st_dev && open_file.st_ino == node.st_ino && !fd_tracked((int)fd))
            found = (int)fd;
    }
    closedir(fds);
    return found;
}

void usb_alt_setting_track(libusb_device_handle *handle)
{
    /* Holding the lock across the search and the slot store keeps two openings from claiming the
       same descriptor; with no descriptor found nothing is stored. */
    pthread_mutex_lock(&tracked_lock);
    int fd = node_fd(handle);
    for (int i = 0; fd >= 0 && i < TRACKED_HANDLES; i++)
        if (!tracked[i].handle) {
            tracked[i] = (tracked_handle){handle, fd};
            break;
        }
    pthread_mutex_unlock(&tracked_lock);
}

void usb_alt_setting_forget(libusb_device_handle *handle)
{
    pthread_mutex_lock(&tracked_lock);
    for (int i = 0; i < TRACKED_HANDLES; i++)
        if (tracked[i].handle == handle)
            tracked[i] = (tracked_handle){NULL, -1};
    pthread_mutex_unlock(&tracked_lock);
}

static int tracked_fd(libusb_device_handle *handle)
{
    int fd = -1;
    pthread_mutex_lock(&tracked_lock);
    for (int i = 0; i < TRACKED_HANDLES; i++)
        if (tracked[i].handle == handle)
            fd = tracked[i].fd;
    pthread_mutex_unlock(&tracked_lock);
    return fd;
}

int usb_alt_setting_tracks(libusb_device_handle *handle)
{
    return tracked_fd(handle) >= 0;
}

typedef int (*alt_setting_fn)(libusb_device_handle *, int, int);

/* Same name and signature as libusb's function, so calls resolved by the dynamic linker land here;
   untracked handles go on to the next definition after this object. */
int libusb_set_interface_alt_setting(libusb_device_handle *handle, int interface_number,
                                     int alternate_setting)
{
    /* usbdevfs_setinterface takes these as unsigned and USB numbers interfaces and settings in one
       byte, so anything outside 0 to 255 is refused. */
    if (interface_number < 0 || interface_number > UINT8_MAX || alternate_setting < 0 ||
        alternate_setting > UINT8_MAX)
        return LIBUSB_ERROR_INVALID_PARAM;
    int fd = tracked_fd(handle);
    if (fd < 0) {
        alt_setting_fn libusbs = (alt_setting_fn)dlsym(RTLD_NEXT, "libusb_set_interface_alt_setting");
        return libusbs ? libusbs(handle, interface_number, alternate_setting) : LIBUSB_ERROR_NOT_SUPPORTED;
    }
    struct usbdevfs_setinterface request = {(unsigned)interface_number, (unsigned)alternate_setting};
    if (ioctl(fd, USBDEVFS_SETINTERFACE, &request) == 0)
        return 0;
    /* EINVAL is reported as not found and ENODEV as no device; any other failure becomes
       LIBUSB_ERROR_OTHER. */
    if (errno == EINVAL)
        return LIBUSB_ERROR_NOT_FOUND;
    if (errno == ENODEV)
        return LIBUSB_ERROR_NO_DEVICE;
    return LIBUSB_ERROR_OTHER;
}
