// The emulated module at the USB interface, seen through libudev, libusb and libuvc as Debian
// ships them: what a program finds in /sys and /dev, the kernel driver's binding, the node's
// readiness, one stream through libuvc, and an unplug as the kernel shows it.
#include "tests/usb/usb_fixture.h"

#include <grp.h>
#include <libudev.h>
#include <libusb.h>
#include <libuvc/libuvc.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace usb_test;

namespace {

// Checks the emulated camera from outside, through the system's udev, libusb and libuvc,
// parameterised over bulk and isochronous streaming endpoints. Each test gets its own plugged-in
// testbed from UsbTest, reaches it through the shared m_testbed for unplug, replug, binding and
// transfer counts, and reads back what the module saw through the emu_log calls. OpenCamera,
// PayloadReader, UdevEvents and the small poll helpers wrap the library calls that the tests
// share. Several tests claim interface 1 only after detaching the kernel driver, because while
// that driver is bound a claim fails with LIBUSB_ERROR_BUSY.
class UsbTestbed : public UsbTest {};

// Frames as libuvc hands them over, on its stream thread.
struct Received {
    // Guards frames, which libuvc's stream thread appends to while the test thread polls Count.
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
};

// Callback libuvc runs on its stream thread for each frame; copies the bytes, because the frame
// buffer is only valid during the call.
void OnFrame(uvc_frame_t* frame, void* arg)
{
    auto* r = static_cast<Received*>(arg);
    const auto* data = static_cast<const uint8_t*>(frame->data);
    std::lock_guard<std::mutex> hold(r->lock);
    r->frames.emplace_back(data, data + frame->data_bytes);
}

TEST_P(UsbTestbed, LibuvcStreamsWholeFramesOfTheScene)
{
    uvc_context_t* ctx = nullptr;
    ASSERT_EQ(uvc_init(&ctx, nullptr), UVC_SUCCESS);
    uvc_device_t* dev = nullptr;
    ASSERT_EQ(uvc_find_device(ctx, &dev, EMU_VENDOR_ID, EMU_PRODUCT_ID, nullptr), UVC_SUCCESS);
    uvc_device_handle_t* devh = nullptr;
    ASSERT_EQ(uvc_open(dev, &devh), UVC_SUCCESS);
    uvc_stream_ctrl_t ctrl;
    // Asks libuvc to negotiate YUYV at the test frame size and 25 frames a second; the module must
    // answer with a whole frame as the maximum size and an interval of 400000 units of 100 ns,
    // that is 40 ms.
    ASSERT_EQ(uvc_get_stream_ctrl_format_size(devh, &ctrl, UVC_FRAME_FORMAT_YUYV, kWidth, kHeight, 25), UVC_SUCCESS);
    EXPECT_EQ(ctrl.dwMaxVideoFrameSize, kFrameSize);
    EXPECT_EQ(ctrl.dwFrameInterval, 400000u);
    Received received;
    ASSERT_EQ(uvc_start_streaming(devh, &ctrl, OnFrame, &received, 0), UVC_SUCCESS);
    EXPECT_TRUE(WaitFor([&] { return received.Count() >= 25; }));
    // Stops the stream before the frames are read below, so the callback thread no longer touches
    // received and reading without the lock is fine.
    uvc_stop_streaming(devh);
    uvc_close(devh);
    uvc_unref_device(dev);
    uvc_exit(ctx);

    // In order; a loaded machine may let libuvc drop one now and then.
    SceneFrames scene;
    uint32_t next = 0;
    // next only rises, so a dropped frame is tolerated while a repeated or out-of-order one fails
    // the search.
    for (const auto& frame : received.frames) {
        ASSERT_EQ(frame.size(), kFrameSize);
        const long n = scene.Find(frame.data(), frame.size(), next);
        ASSERT_GE(n, 0) << "after scene frame " << next;
        next = uint32_t(n) + 1;
    }
}

// A libusb context with the camera opened on it.
struct OpenCamera {
    // h stays null when libusb_init fails or no device with the emulated vendor and product ids is
    // found, so each test checks h first.
    OpenCamera()
    {
        if (libusb_init(&ctx) == 0) h = libusb_open_device_with_vid_pid(ctx, EMU_VENDOR_ID, EMU_PRODUCT_ID);
    }
    // The handle is closed before its context is exited, as libusb requires.
    ~OpenCamera()
    {
        Close();
        if (ctx != nullptr) libusb_exit(ctx);
    }
    // Can be called early, as the unplug test does; resetting h makes the destructor's second call
    // do nothing.
    void Close()
    {
        if (h != nullptr) libusb_close(h);
        h = nullptr;
    }
    libusb_context* ctx = nullptr;
    libusb_device_handle* h = nullptr;
};

// The first USB device that udev lists; null if none.
udev_device* ListedDevice(udev* u)
{
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(e);
    udev_list_entry* first = udev_enumerate_get_list_entry(e);
    // udev_device_new_from_syspath takes a reference of its own, so the enumerator can be released
    // here and the caller unrefs the returned device.
    udev_device* dev = first ? udev_device_new_from_syspath(u, udev_list_entry_get_name(first)) : nullptr;
    udev_enumerate_unref(e);
    return dev;
}

TEST_P(UsbTestbed, UdevListsTheCameraWithItsNodeAsTheRuleGivesIt)
{
    udev* u = udev_new();
    udev_device* dev = ListedDevice(u);
    ASSERT_NE(dev, nullptr);
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "idVendor"), "0bda");
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "idProduct"), "5840");
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "product"), EMU_PRODUCT);
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "serial"), EMU_SERIAL);
    // The first device on bus 1 gets address 2; the node path is bus and address.
    EXPECT_STREQ(udev_device_get_devnode(dev), "/dev/bus/usb/001/002");
    struct stat node;
    ASSERT_EQ(stat("/dev/bus/usb/001/002", &node), 0);
    // Permission and group must be what the udev rule sets; the group is checked only where a
    // plugdev group exists on the machine.
    EXPECT_EQ(node.st_mode & 0777, 0660u);
    if (group* plugdev = getgrnam("plugdev")) {
        EXPECT_EQ(node.st_gid, plugdev->gr_gid);
    }
    udev_device_unref(dev);
    udev_unref(u);
}

TEST_P(UsbTestbed, AModuleWithoutAProductStringHasNoneAndAllElse)
{
    // Descriptors are read at enumeration, so the product is cleared and then the module replugged
    // for the change to show.
    emu_set_product(nullptr);
    usb_testbed_unplug(m_testbed);
    usb_testbed_replug(m_testbed);
    udev* u = udev_new();
    udev_device* dev = ListedDevice(u);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(udev_device_get_sysattr_value(dev, "product"), nullptr);
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "serial"), EMU_SERIAL);
    EXPECT_STREQ(udev_device_get_sysattr_value(dev, "busnum"), "1");
    udev_device_unref(dev);
    udev_unref(u);
    OpenCamera camera;
    ASSERT_NE(camera.h, nullptr);
    libusb_device_descriptor desc;
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(camera.h), &desc), 0);
    // A string index of 0 in the device descriptor means the device has no such string.
    EXPECT_EQ(desc.iProduct, 0);
}

TEST_P(UsbTestbed, LibusbReadsTheDescriptorsOfAVideoCamera)
{
    OpenCamera camera;
    libusb_device_handle* h = camera.h;
    ASSERT_NE(h, nullptr);
    libusb_device* dev = libusb_get_device(h);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(dev, &config), 0);
    ASSERT_EQ(config->bNumInterfaces, 2);
    // USB video class 0x0E; subclass 1 is video control on interface 0, and subclass 2 video
    // streaming on interface 1.
    EXPECT_EQ(config->interface[0].altsetting[0].bInterfaceClass, 0x0E);
    EXPECT_EQ(config->interface[0].altsetting[0].bInterfaceSubClass, 1);
    const libusb_interface& streaming = config->interface[1];
    EXPECT_EQ(streaming.altsetting[0].bInterfaceSubClass, 2);
    const bool bulk = GetParam() == USB_ENDPOINT_BULK;
    // An isochronous interface needs a zero-bandwidth setting 0 plus setting 1 with the endpoint;
    // a bulk one has its endpoint in setting 0.
    ASSERT_EQ(streaming.num_altsetting, bulk ? 1 : 2);
    const libusb_endpoint_descriptor& ep = streaming.altsetting[bulk ? 0 : 1].endpoint[0];
    // 0x81 is IN endpoint 1; the low two bits of bmAttributes give the transfer type.
    EXPECT_EQ(ep.bEndpointAddress, 0x81);
    EXPECT_EQ(ep.bmAttributes & 3, bulk ? LIBUSB_TRANSFER_TYPE_BULK : LIBUSB_TRANSFER_TYPE_ISOCHRONOUS);
    libusb_free_config_descriptor(config);

    unsigned char text[64];
    libusb_device_descriptor desc;
    ASSERT_EQ(libusb_get_device_descriptor(dev, &desc), 0);
    ASSERT_GT(libusb_get_string_descriptor_ascii(h, desc.iProduct, text, sizeof text), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), EMU_PRODUCT);
    ASSERT_GT(libusb_get_string_descriptor_ascii(h, desc.iSerialNumber, text, sizeof text), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), EMU_SERIAL);
}

TEST_P(UsbTestbed, TheVideoDriverHoldsTheInterfacesUntilDetached)
{
    OpenCamera camera;
    libusb_device_handle* h = camera.h;
    ASSERT_NE(h, nullptr);
    // The kernel video driver binds interface 1 on plug, so a claim fails until it is detached.
    EXPECT_EQ(libusb_kernel_driver_active(h, 1), 1);
    EXPECT_EQ(libusb_claim_interface(h, 1), LIBUSB_ERROR_BUSY);
    ASSERT_EQ(libusb_detach_kernel_driver(h, 1), 0);
    EXPECT_FALSE(usb_testbed_driver_bound(m_testbed, 1));
    // Detaching interface 1 must leave the control interface 0 bound.
    EXPECT_TRUE(usb_testbed_driver_bound(m_testbed, 0));
    EXPECT_EQ(libusb_kernel_driver_active(h, 1), 0);
    EXPECT_EQ(libusb_claim_interface(h, 1), 0);
    EXPECT_EQ(libusb_release_interface(h, 1), 0);
    EXPECT_EQ(libusb_attach_kernel_driver(h, 1), 0);
    EXPECT_TRUE(usb_testbed_driver_bound(m_testbed, 1));
}

TEST_P(UsbTestbed, UnknownRequestsStallAndVendorRequestsReachTheModule)
{
    OpenCamera camera;
    libusb_device_handle* h = camera.h;
    ASSERT_NE(h, nullptr);
    uint8_t data[8] = {};
    // A standard GET_DESCRIPTOR for the BOS descriptor, a class GET_CUR on interface 0 and a
    // vendor request addressed to the device must each stall, which libusb reports as
    // LIBUSB_ERROR_PIPE.
    EXPECT_EQ(libusb_control_transfer(h, 0x80, 0x06, 0x0F00, 0, data, 8, 1000), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(libusb_control_transfer(h, 0xA1, 0x81, 0x0200, 0x0000, data, 2, 1000), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(libusb_control_transfer(h, 0xC0, 0x01, 0, 0, data, 1, 1000), LIBUSB_ERROR_PIPE);
    emu_log_clear();
    // A vendor request addressed to an interface is passed to the module; the log must hold
    // exactly this one transfer, with its request type and index as sent.
    EXPECT_EQ(libusb_control_transfer(h, 0xC1, 0x44, 0x78, 0x0200, data, 1, 1000), 1);
    ASSERT_EQ(emu_log_count(), 1u);
    emu_transfer t;
    ASSERT_EQ(emu_log_get(0, &t), 0);
    EXPECT_EQ(t.request_type, 0xC1);
    EXPECT_EQ(t.index, 0x0200);
}

// The node that libusb polls for the handle (the one pollable descriptor that is not its own).
int NodeDescriptor(libusb_context* ctx)
{
    int fd = -1;
    const libusb_pollfd** fds = libusb_get_pollfds(ctx);
    for (const libusb_pollfd** p = fds; p && *p; p++)
        if ((*p)->events & POLLOUT) fd = (*p)->fd;
    libusb_free_pollfds(fds);
    return fd;
}

short Readiness(int fd)
{
    pollfd p = {fd, POLLOUT, 0};
    // A zero timeout makes this a snapshot: the returned events, or 0 when the descriptor is not
    // ready.
    return poll(&p, 1, 0) == 1 ? p.revents : 0;
}

void OnTransfer(libusb_transfer* t)
{
    // Stores the final status where the test waits; the tests start it at -1, and every libusb
    // status is 0 or above, so a value of 0 or more means the callback ran.
    static_cast<std::atomic<int>*>(t->user_data)->store(t->status);
}

TEST_P(UsbTestbed, NodeIsReadyOnlyWithATransferToReap)
{
    OpenCamera camera;
    libusb_context* ctx = camera.ctx;
    libusb_device_handle* h = camera.h;
    ASSERT_NE(h, nullptr);
    const int fd = NodeDescriptor(ctx);
    ASSERT_GE(fd, 0);
    // A node that polled ready with nothing to reap would make libusb's event loop spin.
    EXPECT_TRUE(WaitFor([&] { return Readiness(fd) == 0; })) << "an idle node polls ready: libusb would spin";

    std::vector<uint8_t> buffer(LIBUSB_CONTROL_SETUP_SIZE + 18);
    // GET_DESCRIPTOR for the 18-byte device descriptor.
    libusb_fill_control_setup(buffer.data(), 0x80, 0x06, 0x0100, 0, 18);
    libusb_transfer* t = libusb_alloc_transfer(0);
    std::atomic<int> status{-1};
    libusb_fill_control_transfer(t, h, buffer.data(), OnTransfer, &status, 1000);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    // The completed transfer must make the node writable before libusb reaps it; the loop below
    // then reaps it through the callback.
    EXPECT_TRUE(WaitFor([&] { return (Readiness(fd) & POLLOUT) != 0; }));
    while (status.load() < 0) libusb_handle_events(ctx);
    EXPECT_EQ(status.load(), LIBUSB_TRANSFER_COMPLETED);
    // Once the transfer is reaped the node must go back to not ready.
    EXPECT_TRUE(WaitFor([&] { return Readiness(fd) == 0; }));
    libusb_free_transfer(t);

    usb_testbed_unplug(m_testbed);
    // After an unplug the node reports POLLERR, which is how libusb notices the device is gone.
    EXPECT_TRUE(WaitFor([&] { return (Readiness(fd) & POLLERR) != 0; }));
}

// The video payloads of a committed 256 x 384 stream, read through libusb with transfers kept
// in flight as libuvc keeps them (a host that falls behind loses data): bulk transfers carry one
// payload each, isochronous packets one each.
class PayloadReader {
public:
    // info is the payload header's second byte, and data is the payload length minus the header
    // length in its first byte.
    struct Payload {
        uint8_t info;
        size_t data;
    };

    PayloadReader(libusb_context* ctx, libusb_device_handle* h, bool bulk) : m_ctx(ctx), m_h(h), m_bulk(bulk) {}

    ~PayloadReader()
    {
        for (libusb_transfer* t : m_transfers) libusb_free_transfer(t);
    }

    bool Commit()
    {
        // A UVC probe control structure: byte 2 picks the format index, byte 3 the frame index,
        // bytes 4 to 7 the interval, little-endian.
        uint8_t probe[26] = {};
        probe[2] = 1;  // format
        probe[3] = 2;  // frame: 256 x 384
        probe[4] = 0x80;  // 400000 x 100 ns
        probe[5] = 0x1A;
        probe[6] = 0x06;
        // SET_CUR to interface 1 with selector 0x0100 probes and 0x0200 commits; both must take
        // all 26 bytes.
        for (uint16_t selector : {0x0100, 0x0200})
            if (libusb_control_transfer(m_h, 0x21, 0x01, selector, 1, probe, sizeof probe, 1000) != sizeof probe)
                return false;
        // Isochronous data flows only after switching to setting 1; bulk needs no switch.
        return m_bulk || libusb_set_interface_alt_setting(m_h, 1, 1) == 0;
    }

    // Reads until count payloads came; false if a transfer ends otherwise than completed.
    bool Read(size_t count)
    {
        m_wanted = count;
        const int packets = m_bulk ? 0 : 32;
        // Bulk transfers read 16384 bytes; isochronous ones are 32 packets of 3072 bytes each,
        // that is 98304 bytes.
        const size_t bytes = m_bulk ? 16384 : 32 * 3072;
        m_buffers.assign(kInFlight, std::vector<uint8_t>(bytes));
        for (int i = 0; i < kInFlight; i++) {
            libusb_transfer* t = libusb_alloc_transfer(packets);
            if (m_bulk)
                libusb_fill_bulk_transfer(t, m_h, 0x81, m_buffers[i].data(), int(bytes), OnDone, this, 5000);
            else {
                libusb_fill_iso_transfer(t, m_h, 0x81, m_buffers[i].data(), int(bytes), packets, OnDone, this, 5000);
                libusb_set_iso_packet_lengths(t, 3072);
            }
            m_transfers.push_back(t);
            if (libusb_submit_transfer(t) != 0) return false;
            m_in_flight++;
        }
        while (m_in_flight > 0) libusb_handle_events(m_ctx);
        return !m_failed && m_payloads.size() >= count;
    }

    const std::vector<Payload>& Payloads() const { return m_payloads; }

private:
    static constexpr int kInFlight = 16;

    static void OnDone(libusb_transfer* t)
    {
        auto* r = static_cast<PayloadReader*>(t->user_data);
        r->m_failed = r->m_failed || t->status != LIBUSB_TRANSFER_COMPLETED;
        // max(..., 1) runs the body once for a bulk transfer, whose num_iso_packets is 0, and once
        // per packet otherwise; a failed transfer adds nothing.
        for (int i = 0; !r->m_failed && i < std::max(t->num_iso_packets, 1); i++) {
            const uint8_t* p = r->m_bulk ? t->buffer : libusb_get_iso_packet_buffer_simple(t, unsigned(i));
            const size_t length = r->m_bulk ? size_t(t->actual_length) : t->iso_packet_desc[i].actual_length;
            // Fewer than 2 bytes cannot hold a header, so empty isochronous packets are skipped.
            if (length >= 2) r->m_payloads.push_back({p[1], length - p[0]});
        }
        // A transfer is resubmitted until the payloads are enough or a failure is seen; a failed
        // resubmit also retires it.
        if (r->m_failed || r->m_payloads.size() >= r->m_wanted || libusb_submit_transfer(t) != 0) r->m_in_flight--;
    }

    libusb_context* m_ctx;
    libusb_device_handle* m_h;
    bool m_bulk;
    size_t m_wanted = 0;
    int m_in_flight = 0;
    bool m_failed = false;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<libusb_transfer*> m_transfers;
    std::vector<Payload> m_payloads;
};

TEST_P(UsbTestbed, PayloadsCarryEachFrameUnderOneToggledIdWithItsEndMarked)
{
    OpenCamera camera;
    ASSERT_NE(camera.h, nullptr);
    ASSERT_EQ(libusb_detach_kernel_driver(camera.h, 1), 0);
    ASSERT_EQ(libusb_claim_interface(camera.h, 1), 0);
    PayloadReader reader(camera.ctx, camera.h, GetParam() == USB_ENDPOINT_BULK);
    ASSERT_TRUE(reader.Commit());
    ASSERT_TRUE(reader.Read(400));

    // Frames by their ends, from the first end on: what came before it may have begun before
    // the transfers were there to take it.
    const auto& payloads = reader.Payloads();
    // Bit 1 of the header's info byte marks the end of a frame, bit 0 is the frame id, and bit 6
    // is the error bit.
    auto first_end = std::find_if(payloads.begin(), payloads.end(), [](const auto& p) { return p.info & 0x02; });
    ASSERT_NE(first_end, payloads.end());
    std::vector<size_t> sizes;
    size_t bytes = 0;
    int frame_id = -1, previous_id = first_end->info & 0x01;
    for (auto it = first_end + 1; it != payloads.end(); ++it) {
        const auto& p = *it;
        const int id = p.info & 0x01;
        EXPECT_EQ(p.info & 0x40, 0) << "error bit";
        // bytes is 0 exactly at the start of a frame, where the id must differ from the one the
        // previous frame ended with.
        if (bytes == 0) {
            EXPECT_NE(id, previous_id) << "the frame id did not toggle";
            frame_id = id;
        } else {
            EXPECT_EQ(id, frame_id) << "the frame id changed within a frame";
        }
        bytes += p.data;
        if (p.info & 0x02) {
            sizes.push_back(bytes);
            previous_id = frame_id;
            bytes = 0;
        }
    }
    // At least three whole frames after the first end, each adding up to exactly one frame's size.
    ASSERT_GE(sizes.size(), 3u);
    for (size_t i = 0; i < sizes.size(); i++) EXPECT_EQ(sizes[i], kFrameSize) << "frame " << i;
}

// A stream transfer on the claimed streaming interface (setting 1 for isochronous ones).
libusb_transfer* StreamTransfer(libusb_device_handle* h, bool bulk, std::vector<uint8_t>& buffer,
                                std::atomic<int>& status)
{
    if (libusb_detach_kernel_driver(h, 1) != 0 || libusb_claim_interface(h, 1) != 0 ||
        (!bulk && libusb_set_interface_alt_setting(h, 1, 1) != 0))
        return nullptr;
    // Four 3072-byte packets for isochronous; bulk uses the same 12288 bytes as one transfer.
    buffer.resize(4 * 3072);
    libusb_transfer* t = libusb_alloc_transfer(bulk ? 0 : 4);
    if (bulk) {
        // A timeout of 0 means libusb never times the transfer out, so only a cancel or an unplug
        // ends it.
        libusb_fill_bulk_transfer(t, h, 0x81, buffer.data(), int(buffer.size()), OnTransfer, &status, 0);
    } else {
        libusb_fill_iso_transfer(t, h, 0x81, buffer.data(), int(buffer.size()), 4, OnTransfer, &status, 0);
        libusb_set_iso_packet_lengths(t, 3072);
    }
    return t;
}

TEST_P(UsbTestbed, ACancelledTransferIsDiscarded)
{
    OpenCamera camera;
    ASSERT_NE(camera.h, nullptr);
    std::vector<uint8_t> buffer;
    std::atomic<int> status{-1};
    libusb_transfer* t = StreamTransfer(camera.h, GetParam() == USB_ENDPOINT_BULK, buffer, status);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    ASSERT_EQ(libusb_cancel_transfer(t), 0);
    // Events are handled in 100 ms slices so WaitFor can recheck status between them.
    timeval tick = {0, 100000};
    EXPECT_TRUE(WaitFor([&] {
        libusb_handle_events_timeout(camera.ctx, &tick);
        return status.load() >= 0;
    }));
    EXPECT_EQ(status.load(), LIBUSB_TRANSFER_CANCELLED);
    usb_node_counts counts;
    usb_testbed_counts(m_testbed, &counts);
    // The testbed must count the cancelled transfer as discarded, not as delivered.
    EXPECT_EQ(counts.discarded, 1u);
    libusb_free_transfer(t);
}

// udev's events for USB devices, from a monitor made while the module is plugged in.
class UdevEvents {
public:
    // The monitor listens to the events udev sends after its rules have run, filtered to whole USB
    // devices, not interfaces.
    UdevEvents() : m_udev(udev_new()), m_monitor(udev_monitor_new_from_netlink(m_udev, "udev"))
    {
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device");
        udev_monitor_enable_receiving(m_monitor);
    }
    ~UdevEvents()
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }
    // The next event's action and node; empty when none comes within ten seconds.
    std::pair<std::string, std::string> Next()
    {
        pollfd p = {udev_monitor_get_fd(m_monitor), POLLIN, 0};
        // Waits up to 10000 ms; on a timeout or a failed receive an empty pair is returned, which
        // no expected event equals.
        if (poll(&p, 1, 10000) != 1) return {};
        udev_device* dev = udev_monitor_receive_device(m_monitor);
        if (dev == nullptr) return {};
        const char* node = udev_device_get_devnode(dev);
        std::pair<std::string, std::string> event{udev_device_get_action(dev), node ? node : ""};
        udev_device_unref(dev);
        return event;
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};

TEST_P(UsbTestbed, UnplugEndsTransfersInFlightAndLaterCallsThenPlugsBack)
{
    UdevEvents events;
    OpenCamera camera;
    libusb_context* ctx = camera.ctx;
    libusb_device_handle* h = camera.h;
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> buffer;
    std::atomic<int> status{-1};
    libusb_transfer* t = StreamTransfer(h, GetParam() == USB_ENDPOINT_BULK, buffer, status);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(libusb_submit_transfer(t), 0);

    usb_testbed_unplug(m_testbed);
    timeval tick = {0, 100000};
    EXPECT_TRUE(WaitFor([&] {
        libusb_handle_events_timeout(ctx, &tick);
        return status.load() >= 0;
    }));
    // The transfer in flight must end with LIBUSB_TRANSFER_NO_DEVICE, not hang.
    EXPECT_EQ(status.load(), LIBUSB_TRANSFER_NO_DEVICE);
    usb_node_counts counts;
    usb_testbed_counts(m_testbed, &counts);
    // Every transfer submitted to the node must have been given back, or libusb would wait for it
    // forever.
    EXPECT_EQ(counts.reaped, counts.submitted) << "a transfer in flight was not given back";
    uint8_t data[18];
    // Later calls on the old handle fail at once with LIBUSB_ERROR_NO_DEVICE.
    EXPECT_EQ(libusb_control_transfer(h, 0x80, 0x06, 0x0100, 0, data, 18, 1000), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_claim_interface(h, 0), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(events.Next(), std::make_pair(std::string("remove"), std::string("/dev/bus/usb/001/002")));
    libusb_free_transfer(t);
    // Closes the stale handle before the replug, while its context stays until the end of the
    // test.
    camera.Close();

    usb_testbed_replug(m_testbed);
    // The replugged device gets the next address, 3, so its node path differs from the removed
    // one.
    EXPECT_EQ(events.Next(), std::make_pair(std::string("add"), std::string("/dev/bus/usb/001/003")));
    OpenCamera back;
    ASSERT_NE(back.h, nullptr);
    EXPECT_EQ(libusb_control_transfer(back.h, 0x80, 0x06, 0x0100, 0, data, 18, 1000), 18);
}

USB_TEST_ENDPOINTS(UsbTestbed);

}  // namespace
