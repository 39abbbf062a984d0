// The module command set over USB: every command and procedure gives what it gives over the
// emulated port, and the module sees the same control transfers.
#include "deverodi/src/vdcmd.h"
#include "tests/sdk_commands/command_cases.h"
#include "tests/usb/sdk_usb_fixture.h"

#include <cstring>

using namespace commands_test;
using namespace usb_test;

namespace {

// Runs the same command set twice, once through the emulated port and once through the USB
// testbed, and compares the two runs.
class CommandsOverUsb : public SdkOverUsb {};

// Written by the flash procedures and zeroed by RunAll, so both runs start from the same bytes.
// Its contents go into each Outcome's decoded bytes.
uint8_t user_flash[4096];
uint8_t correction_table[0x4000];
constexpr uint32_t kFwSize = 0x40000;

// The image is built once and kept static, so the emulated and the USB runs send identical bytes.
// Each byte is i * 5 + (i >> 10), cut to 8 bits: for i = 1025 that is 5125 + 1 = 5126, which gives
// 6.
int Update()
{
    static Bytes image = [] {
        Bytes b(kFwSize);
        for (uint32_t i = 0; i < kFwSize; i++) b[i] = uint8_t(i * 5 + (i >> 10));
        return b;
    }();
    return update_fw(image.data(), kFwSize);
}

struct Procedure {
    const char* name;
    std::function<int()> call;
};

// Procedures run in this order, so the read comes after the write that filled user_flash with
// 0x3C.
const Procedure kProcedures[] = {
    {"user flash written", [] { std::memset(user_flash, 0x3C, sizeof user_flash); return user_flash_write(user_flash); }},
    {"user flash read", [] { return user_flash_read(user_flash); }},
    {"correction table", [] { return get_tpd_nuc_t(correction_table); }},
    {"dead pixel calibration", [] { return dpc_auto_calibration(0); }},
    {"firmware update", Update},
};

// What a call gave and what the module saw of it.
struct Outcome {
    std::string name;
    int result;
    Bytes decoded;
    std::vector<emu_transfer> transfers;
};

// Clears the shared decode buffers and the emulator's transfer log before the call. The outcome
// then holds only what this one call left behind.
Outcome Run(const std::string& name, const std::function<int()>& call)
{
    std::memset(buf, 0, sizeof buf);
    std::memset(words, 0, sizeof words);
    b1 = b2 = 0;
    emu_log_clear();
    // The braced initialiser is evaluated left to right, so the call runs after the buffers and
    // log are cleared. Its logged transfers are copied out below.
    Outcome o{name, call(), {}, {}};
    const auto* w = reinterpret_cast<const uint8_t*>(words);
    // Every buffer a command or procedure may fill is appended in one fixed order. Two runs then
    // match only if each buffer matches.
    o.decoded.insert(o.decoded.end(), buf, buf + sizeof buf);
    o.decoded.insert(o.decoded.end(), w, w + sizeof words);
    o.decoded.insert(o.decoded.end(), {b1, b2});
    o.decoded.insert(o.decoded.end(), user_flash, user_flash + sizeof user_flash);
    o.decoded.insert(o.decoded.end(), correction_table, correction_table + sizeof correction_table);
    for (size_t i = 0; i < emu_log_count(); i++) {
        emu_transfer t;
        emu_log_get(i, &t);
        o.transfers.push_back(t);
    }
    return o;
}

// Every command, then every procedure, on the camera opened through the port in use.
std::vector<Outcome> RunAll()
{
    // Starts from zeroed flash and table buffers, so the second run cannot see what the first run
    // left in them.
    std::vector<Outcome> out;
    std::memset(user_flash, 0, sizeof user_flash);
    std::memset(correction_table, 0, sizeof correction_table);
    EXPECT_EQ(uvc_camera_open(Camera()), 0);
    out.push_back(Run("transport", [] { return vdcmd_init(); }));
    vdcmd_set_polling_wait_time(2000);
    for (const CommandCase& c : kCommands) out.push_back(Run(c.name, c.call));
    for (const Procedure& p : kProcedures) out.push_back(Run(p.name, p.call));
    uvc_camera_close();
    return out;
}

bool SameTransfer(const emu_transfer& a, const emu_transfer& b)
{
    // The data is compared only up to min(length, EMU_LOG_DATA_MAX) bytes, because longer
    // transfers keep only that prefix in the log.
    return a.request_type == b.request_type && a.request == b.request && a.value == b.value && a.index == b.index &&
           a.length == b.length && a.result == b.result &&
           std::memcmp(a.data, b.data, std::min<size_t>(a.length, EMU_LOG_DATA_MAX)) == 0;
}

TEST_P(CommandsOverUsb, EveryCommandAndProcedureGivesWhatTheEmulatedPortGives)
{
    // First run: the emulated port.
    uvc_camera_release();
    camera_port_use(camera_port_emulated());
    ASSERT_EQ(uvc_camera_init(), 0);
    const std::vector<Outcome> emulated = RunAll();
    uvc_camera_release();

    // The same module from the same state, plugged in afresh at the USB interface.
    emu_reset();
    usb_testbed_unplug(m_testbed);
    usb_testbed_replug(m_testbed);
    camera_port_use(camera_port_usb());
    ASSERT_EQ(uvc_camera_init(), 0);
    const std::vector<Outcome> usb = RunAll();

    // Both runs walk the same lists, so outcomes pair up by index.
    ASSERT_EQ(usb.size(), emulated.size());
    size_t transfers = 0;
    for (size_t i = 0; i < usb.size(); i++) {
        SCOPED_TRACE(usb[i].name);
        EXPECT_EQ(usb[i].result, emulated[i].result);
        EXPECT_TRUE(usb[i].decoded == emulated[i].decoded) << "decoded differently";
        ASSERT_EQ(usb[i].transfers.size(), emulated[i].transfers.size());
        transfers += usb[i].transfers.size();
        for (size_t k = 0; k < usb[i].transfers.size(); k++)
            ASSERT_TRUE(SameTransfer(usb[i].transfers[k], emulated[i].transfers[k])) << "transfer " << k;
    }
    // kFwSize / 256 is 0x40000 / 256 = 1024, so the total transfer count must exceed 1024.
    EXPECT_GT(transfers, kFwSize / 256) << "the firmware's writes alone are more";
}

USB_TEST_ENDPOINTS(CommandsOverUsb);

}  // namespace
