/* The testbed's /sys and /dev follow the module's plugging; each plug-in gets its own node
 * (a new device number, as the kernel gives) and keeps it until the testbed goes, so a handle
 * still open on an unplugged device keeps getting ENODEV from it. */
#define _GNU_SOURCE
#include "emulator/src/usb_testbed.h"

#include "emulator/src/emulator.h"

#include <errno.h>
#include <glib/gstdio.h>
#include <grp.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#define BUS 1
#define FIRST_DEVICE_NUMBER 2
#define PLUG_INS_MAX 1024
#define SYSNAME "1-1"
#define NODE_MODE 0660
#define NODE_GROUP "plugdev"
#define USB_MAJOR 189
#define DESCRIPTORS_MAX 4096
#define PATH_MAX_BYTES 512

struct usb_testbed {
    pthread_mutex_t lock;
    UMockdevTestbed *bed;
    enum usb_endpoint_kind kind;
    unsigned device_number;
    usb_node *node; /* of the current plug-in, null while unplugged */
    usb_node *gone[PLUG_INS_MAX];
    unsigned gone_count;
    char devnode[64];
    char syspath[64];
};

static const char *const interface_names[] = {SYSNAME ":1.0", SYSNAME ":1.1"};

int usb_testbed_available(void)
{
    const char *preload = getenv("LD_PRELOAD");
    return preload && strstr(preload, "libumockdev-preload") != NULL;
}

static void in_root(usb_testbed *t, const char *path, char *out, size_t size)
{
    char *root = umockdev_testbed_get_root_dir(t->bed);
    snprintf(out, size, "%s%s", root, path);
    g_free(root);
}

static void interface_path(usb_testbed *t, unsigned interface, char *out, size_t size)
{
    char sys[PATH_MAX_BYTES];
    snprintf(sys, sizeof sys, "%s/%s", t->syspath, interface_names[interface]);
    in_root(t, sys, out, size);
}

/* The interface's "driver" link, as the kernel shows a bound driver. */
static void show_driver(usb_testbed *t, unsigned interface, int bound)
{
    char dir[PATH_MAX_BYTES * 2], link[PATH_MAX_BYTES * 2 + 16];
    interface_path(t, interface, dir, sizeof dir);
    snprintf(link, sizeof link, "%s/driver", dir);
    unlink(link);
    if (bound && symlink("../../../bus/usb/drivers/uvcvideo", link) != 0)
        perror("usb testbed: driver link");
}

static void on_driver(unsigned interface, int bound, void *arg)
{
    usb_testbed *t = arg;
    pthread_mutex_lock(&t->lock);
    if (t->syspath[0])
        show_driver(t, interface, bound);
    pthread_mutex_unlock(&t->lock);
}

/* What add_device cannot write (binary attributes, links, the node) is put in place before
 * it, so that whoever reacts to the add event finds the device whole. */
static int prepare_device(usb_testbed *t, const char *terminal)
{
    char dir[PATH_MAX_BYTES], path[PATH_MAX_BYTES + 32];
    in_root(t, t->syspath, dir, sizeof dir);
    g_mkdir_with_parents(dir, 0755);
    uint8_t descriptors[DESCRIPTORS_MAX];
    size_t bytes = usb_descriptors_build(t->kind, descriptors, sizeof descriptors);
    snprintf(path, sizeof path, "%s/descriptors", dir);
    if (bytes == 0 || !g_file_set_contents(path, (const char *)descriptors, (gssize)bytes, NULL))
        return -1;
    for (unsigned i = 0; i < 2; i++) {
        interface_path(t, i, path, sizeof path);
        g_mkdir_with_parents(path, 0755);
        show_driver(t, i, 1);
    }
    in_root(t, "/sys/bus/usb/drivers/uvcvideo", path, sizeof path);
    g_mkdir_with_parents(path, 0755);

    in_root(t, t->devnode, path, sizeof path);
    char *parent = g_path_get_dirname(path);
    g_mkdir_with_parents(parent, 0755);
    g_free(parent);
    if (symlink(terminal, path) != 0)
        return -1;
    /* The node's access as the udev rule gives it. */
    struct group *group = getgrnam(NODE_GROUP);
    if (chmod(terminal, NODE_MODE) != 0 || (group && chown(terminal, (uid_t)-1, group->gr_gid) != 0))
        return -1;
    return 0;
}

static void add_interface(usb_testbed *t, unsigned interface, unsigned subclass)
{
    char number[8], sub[8];
    snprintf(number, sizeof number, "%02x\n", interface);
    snprintf(sub, sizeof sub, "%02x\n", subclass);
    char *path = umockdev_testbed_add_device(
        t->bed, "usb", interface_names[interface], t->syspath, "bInterfaceNumber", number, "bAlternateSetting",
        " 0\n", "bInterfaceClass", "0e\n", "bInterfaceSubClass", sub, "bInterfaceProtocol", "00\n", NULL, "DEVTYPE",
        "usb_interface", "DRIVER", "uvcvideo", "INTERFACE", interface ? "14/2/0" : "14/1/0", NULL);
    g_free(path);
}

static int add_device(usb_testbed *t)
{
    uint16_t vid, pid;
    const char *product, *serial;
    if (emu_device_identity(0, &vid, &pid, &product, &serial) != 0)
        return -1;
    /* Attributes end with a newline, as the kernel writes them ("dev" is umockdev's own: it
     * makes the node's numbers from it). */
    char devnum[8], busnum[8], dev[16], vendor[8], model[8], triple[32], busprop[8], devprop[8];
    char vendor_line[16], model_line[16], serial_line[32], product_line[80];
    snprintf(devnum, sizeof devnum, "%u\n", t->device_number);
    snprintf(busnum, sizeof busnum, "%u\n", BUS);
    snprintf(dev, sizeof dev, "%u:%u", USB_MAJOR, (BUS - 1) * 128 + t->device_number - 1);
    snprintf(vendor, sizeof vendor, "%04x", vid);
    snprintf(model, sizeof model, "%04x", pid);
    snprintf(vendor_line, sizeof vendor_line, "%s\n", vendor);
    snprintf(model_line, sizeof model_line, "%s\n", model);
    snprintf(serial_line, sizeof serial_line, "%s\n", serial);
    snprintf(product_line, sizeof product_line, "%s\n", product ? product : "");
    snprintf(triple, sizeof triple, "%x/%x/100", vid, pid);
    snprintf(busprop, sizeof busprop, "%03u", BUS);
    snprintf(devprop, sizeof devprop, "%03u", t->device_number);
    /* The product comes last in both lists: a module without one ends them before it. */
    gchar *attributes[] = {"idVendor", vendor_line, "idProduct", model_line, "bcdDevice", "0100\n", "serial",
                           serial_line, "busnum", busnum, "devnum", devnum, "speed", "480\n", "version",
                           " 2.00\n", "bConfigurationValue", "1\n", "bNumConfigurations", "1\n",
                           "bNumInterfaces", " 2\n", "bDeviceClass", "ef\n", "bMaxPower", "500mA\n", "dev", dev,
                           "product", product_line, NULL};
    gchar *properties[] = {"DEVNAME", t->devnode, "DEVTYPE", "usb_device", "DRIVER", "usb", "PRODUCT", triple,
                           "TYPE", "239/2/1", "BUSNUM", busprop, "DEVNUM", devprop, "MAJOR", "189", "ID_VENDOR_ID",
                           vendor, "ID_MODEL_ID", model, "ID_SERIAL_SHORT", (gchar *)serial, "ID_MODEL",
                           (gchar *)(product ? product : ""), NULL};
    if (!product) {
        attributes[G_N_ELEMENTS(attributes) - 3] = NULL;
        properties[G_N_ELEMENTS(properties) - 3] = NULL;
    }
    char *path = umockdev_testbed_add_devicev(t->bed, "usb", SYSNAME, NULL, attributes, properties);
    if (!path)
        return -1;
    g_free(path);
    add_interface(t, 0, 1);
    add_interface(t, 1, 2);
    return 0;
}

/* Called locked. */
static void plug(usb_testbed *t)
{
    uint32_t token;
    if (t->node || emu_open(0, &token) != 0)
        return;
    usb_node *node = usb_node_new(t->kind, token, on_driver, t);
    if (!node)
        return;
    t->device_number = t->device_number ? t->device_number + 1 : FIRST_DEVICE_NUMBER;
    snprintf(t->devnode, sizeof t->devnode, "/dev/bus/usb/%03u/%03u", BUS, t->device_number);
    snprintf(t->syspath, sizeof t->syspath, "/sys/devices/%s", SYSNAME);
    /* The node answers before anyone can learn of it. */
    GError *error = NULL;
    if (prepare_device(t, usb_node_terminal(node)) != 0 ||
        !umockdev_testbed_attach_ioctl(t->bed, t->devnode, usb_node_handler(node), &error) || add_device(t) != 0) {
        fprintf(stderr, "usb testbed: cannot plug the module in: %s\n", error ? error->message : strerror(errno));
        g_clear_error(&error);
        usb_node_free(node);
        t->devnode[0] = t->syspath[0] = 0;
        return;
    }
    t->node = node;
}

/* umockdev's removal leaves the devices' links in /sys/bus/usb/devices. */
static void forget_bus_links(usb_testbed *t)
{
    const char *names[] = {SYSNAME, interface_names[0], interface_names[1]};
    for (unsigned i = 0; i < 3; i++) {
        char sys[PATH_MAX_BYTES], path[PATH_MAX_BYTES * 2];
        snprintf(sys, sizeof sys, "/sys/bus/usb/devices/%s", names[i]);
        in_root(t, sys, path, sizeof path);
        unlink(path);
    }
}

/* As the kernel: the transfers end, then the interfaces and the device go with their remove
 * events (umockdev's removal sends none). Called locked. */
static void unplug(usb_testbed *t)
{
    if (!t->node)
        return;
    usb_node_unplug(t->node);
    char path[PATH_MAX_BYTES + 16];
    for (int i = 1; i >= 0; i--) {
        snprintf(path, sizeof path, "%s/%s", t->syspath, interface_names[i]);
        umockdev_testbed_uevent(t->bed, path, "remove");
    }
    umockdev_testbed_uevent(t->bed, t->syspath, "remove");
    umockdev_testbed_remove_device(t->bed, t->syspath);
    forget_bus_links(t);
    if (t->gone_count < PLUG_INS_MAX)
        t->gone[t->gone_count++] = t->node;
    t->node = NULL;
    t->devnode[0] = t->syspath[0] = 0;
}

static void on_plug(int plugged, const char *serial, void *arg)
{
    usb_testbed *t = arg;
    pthread_mutex_lock(&t->lock);
    if (plugged)
        plug(t);
    else
        unplug(t);
    pthread_mutex_unlock(&t->lock);
}

usb_testbed *usb_testbed_new(enum usb_endpoint_kind kind)
{
    if (!usb_testbed_available())
        return NULL;
    usb_testbed *t = calloc(1, sizeof *t);
    if (!t)
        return NULL;
    pthread_mutex_init(&t->lock, NULL);
    t->kind = kind;
    t->bed = umockdev_testbed_new();
    emu_set_plug_callback(on_plug, t);
    pthread_mutex_lock(&t->lock);
    if (emu_plugged())
        plug(t);
    pthread_mutex_unlock(&t->lock);
    return t;
}

void usb_testbed_free(usb_testbed *t)
{
    if (!t)
        return;
    emu_set_plug_callback(NULL, NULL);
    pthread_mutex_lock(&t->lock);
    unplug(t);
    pthread_mutex_unlock(&t->lock);
    g_object_unref(t->bed);
    for (unsigned i = 0; i < t->gone_count; i++)
        usb_node_free(t->gone[i]);
    pthread_mutex_destroy(&t->lock);
    free(t);
}

void usb_testbed_unplug(usb_testbed *t)
{
    emu_unplug();
}

void usb_testbed_replug(usb_testbed *t)
{
    emu_replug();
}

int usb_testbed_plugged(usb_testbed *t)
{
    pthread_mutex_lock(&t->lock);
    int plugged = t->node != NULL;
    pthread_mutex_unlock(&t->lock);
    return plugged;
}

void usb_testbed_sysfs_path(usb_testbed *t, char *out, size_t size)
{
    pthread_mutex_lock(&t->lock);
    snprintf(out, size, "%s", t->syspath);
    pthread_mutex_unlock(&t->lock);
}

void usb_testbed_devnode(usb_testbed *t, char *out, size_t size)
{
    pthread_mutex_lock(&t->lock);
    snprintf(out, size, "%s", t->devnode);
    pthread_mutex_unlock(&t->lock);
}

int usb_testbed_driver_bound(usb_testbed *t, unsigned interface)
{
    pthread_mutex_lock(&t->lock);
    int bound = t->node && usb_node_driver_bound(t->node, interface);
    pthread_mutex_unlock(&t->lock);
    return bound;
}

void usb_testbed_counts(usb_testbed *t, usb_node_counts *out)
{
    memset(out, 0, sizeof *out);
    pthread_mutex_lock(&t->lock);
    usb_node *last = t->node ? t->node : t->gone_count ? t->gone[t->gone_count - 1] : NULL;
    if (last)
        usb_node_counts_get(last, out);
    pthread_mutex_unlock(&t->lock);
}

void usb_testbed_fault_transfer_error(usb_testbed *t, unsigned count)
{
    pthread_mutex_lock(&t->lock);
    if (t->node)
        usb_node_fault_transfer_error(t->node, count);
    pthread_mutex_unlock(&t->lock);
}

void usb_testbed_fault_payload_error(usb_testbed *t, unsigned count)
{
    pthread_mutex_lock(&t->lock);
    if (t->node)
        usb_node_fault_payload_error(t->node, count);
    pthread_mutex_unlock(&t->lock);
}
