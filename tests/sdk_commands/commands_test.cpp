// The module command set on the emulated module: the exchange each command makes, what each
// getter decodes, the argument checks and the property ranges.
#include "tests/sdk_commands/command_cases.h"

#include <algorithm>
#include <functional>
#include <thread>

using namespace commands_test;

namespace {

// For every entry in the command table, the emulator's log is cleared, the call is run, and
// exactly one exchange must follow whose block, data and reply length equal the ones recorded for
// that command.
TEST_F(CommandsTest, EachCommandSendsItsExchange)
{
    for (const CommandCase &c : kCommands) {
        SCOPED_TRACE(c.name);
        // Clearing first means the single exchange counted below can only come from this command.
        emu_log_clear();
        ASSERT_EQ(c.call(), 0);
        std::vector<Exchange> ex = Exchanges();
        ASSERT_EQ(ex.size(), 1u);
        EXPECT_EQ(Hex(ex[0].block), Hex(c.sent.block));
        EXPECT_EQ(Hex(ex[0].data), Hex(c.sent.data));
        EXPECT_EQ(ex[0].reply_length, c.sent.reply_length);
    }
}

// ---- what the getters decode ----

struct Region {
    // Running extremes of the sampled pixels with where each was found, plus the sum and count for
    // the mean; the count == 0 tests in Add seed max and min from the first sample.
    uint16_t max, max_x, max_y, min, min_x, min_y;
    uint64_t sum = 0, count = 0;
    // Samples the emulated scene at (x, y) and folds it in; the strict comparisons keep the first
    // pixel met in scan order when several share the extreme.
    void Add(int x, int y)
    {
        uint16_t v = emu_scene_sample(1, 0, x, y);
        if (count == 0 || v > max) {
            max = v;
            max_x = uint16_t(x);
            max_y = uint16_t(y);
        }
        if (count == 0 || v < min) {
            min = v;
            min_x = uint16_t(x);
            min_y = uint16_t(y);
        }
        sum += v;
        count++;
    }
    // Lays the results out in the order the module replies in: max, its x and y, min, its x and y,
    // then the truncated mean; resize(6) drops the mean for the six-word reply, resize(7) keeps
    // it. At least one Add must have run, as the mean divides by count.
    std::vector<uint16_t> Values(size_t n) const
    {
        std::vector<uint16_t> v{max, max_x, max_y, min, min_x, min_y, uint16_t(sum / count)};
        v.resize(n);
        return v;
    }
};

// Covers the rectangle inclusively, row by row and left to right within a row; for example
// Rect(10, 50, 90, 50) adds the 81 pixels of row 50. Corners must be given smallest first, else
// the loops add nothing.
Region Rect(int x0, int y0, int x1, int y1)
{
    Region r{};
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            r.Add(x, y);
    return r;
}

// Each temperature getter is checked against a reference computed here from the same emulated
// scene, so a wrong byte order or field order shows as a mismatch.
TEST_F(CommandsTest, TemperatureRepliesDecodeBigEndian)
{
    // The whole frame, columns 0 to 255 and rows 0 to 191.
    Region frame = Rect(0, 0, 255, 191);
    uint16_t v = 0;
    ASSERT_EQ(tpd_get_max_temp(&v), 0);
    EXPECT_EQ(v, frame.max);
    ASSERT_EQ(tpd_get_min_temp(&v), 0);
    EXPECT_EQ(v, frame.min);
    // The hottest pixel is in the over-hot part of the right board.
    EXPECT_GT(frame.max_x, 128);

    // The six-word reply has no mean, so the reference is cut to six values.
    std::vector<uint16_t> six(6);
    ASSERT_EQ(tpd_get_max_min_temp_info(six.data()), 0);
    EXPECT_EQ(six, frame.Values(6));

    ASSERT_EQ(tpd_get_point_temp_info(point_t{200, 100}, &v), 0);
    EXPECT_EQ(v, emu_scene_sample(1, 0, 200, 100));

    // The reference is built from the ordered corners (20, 30) to (60, 70), while the module gets
    // them swapped.
    std::vector<uint16_t> seven(7);
    // Corners in either order give the same rectangle.
    ASSERT_EQ(tpd_get_rect_temp_info(point_t{60, 70}, point_t{20, 30}, seven.data()), 0);
    EXPECT_EQ(seven, Rect(20, 30, 60, 70).Values(7));

    // A horizontal line is the row between its ends.
    ASSERT_EQ(tpd_get_line_temp_info(point_t{10, 50}, point_t{90, 50}, seven.data()), 0);
    EXPECT_EQ(seven, Rect(10, 50, 90, 50).Values(7));
}

// Getters that return fixed emulator values, or values a matching setter stored earlier in this
// test.
TEST_F(CommandsTest, FixedAndStoredRepliesDecode)
{
    uint16_t v = 0;
    ASSERT_EQ(shutter_vtemp_get(&v), 0);
    EXPECT_EQ(v, EMU_MODULE_SHUTTER_VTEMP);
    ASSERT_EQ(cur_vtemp_get(&v), 0);
    EXPECT_EQ(v, EMU_MODULE_CUR_VTEMP);
    uint8_t area = 0;
    ASSERT_EQ(tecless_temp_area_get(&area), 0);
    EXPECT_EQ(area, EMU_MODULE_TECLESS_AREA);

    // The two bytes shutter_sta_get returns reflect these two settings: the first comes from
    // shutter_sta_set, the second from shutter_manual_switch.
    ASSERT_EQ(shutter_sta_set(1), 0);
    ASSERT_EQ(shutter_manual_switch(3), 0);
    uint8_t first = 0, second = 0;
    ASSERT_EQ(shutter_sta_get(&first, &second), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);

    // Only the low byte comes back: 0x161 is read back as 0x61.
    ASSERT_EQ(tpd_ems_set(0x161), 0);
    uint8_t ems = 0;
    ASSERT_EQ(tpd_ems_get(&ems), 0);
    EXPECT_EQ(ems, 0x61);

    uint8_t distance[2] = {0xBE, 0xEF};
    ASSERT_EQ(tpd_distance_set(distance), 0);
    uint8_t back[2] = {};
    ASSERT_EQ(tpd_distance_get(back), 0);
    EXPECT_EQ(back[0], 0xBE); // as received, no byte order applied
    EXPECT_EQ(back[1], 0xEF);

    ASSERT_EQ(pseudo_color_set(4, 11), 0);
    uint8_t colour = 0;
    ASSERT_EQ(pseudo_color_get(4, &colour), 0);
    EXPECT_EQ(colour, 11);

    // The six ID bytes must match the emulated flash's ID, with the maker code at index 2.
    uint8_t id[6] = {}, expected_id[6];
    emu_flash_id(expected_id);
    ASSERT_EQ(spi_read_id(id), 0);
    EXPECT_EQ(std::memcmp(id, expected_id, 6), 0);
    EXPECT_EQ(id[2], EMU_FLASH_DEFAULT_MAKER);

    uint8_t status = 0;
    ASSERT_EQ(spi_read_status(1, &status), 0);
    EXPECT_EQ(status, emu_flash_status(1));

    // Bytes written with xdata_write at 0x0100 are read back with i2c_slave_read at the same
    // address, so both commands must reach the same memory.
    uint8_t memory[3] = {0xA1, 0xB2, 0xC3}, read_back[3] = {};
    ASSERT_EQ(xdata_write(0x0100, 3, memory), 0);
    ASSERT_EQ(i2c_slave_read(0x0100, 3, read_back), 0);
    EXPECT_EQ(std::memcmp(memory, read_back, 3), 0);
    uint8_t device_status = 0;
    // The byte at 0x000C reads as the running device state.
    ASSERT_EQ(xdata_read(0x000C, 1, &device_status), 0);
    EXPECT_EQ(device_status, EMU_DEVICE_RUNNING);
}

// For each kind 0 to 7, get_device_info must copy exactly that kind's length and ask for exactly
// that many reply bytes.
TEST_F(CommandsTest, DeviceInfoOfEveryKind)
{
    // Reply lengths by kind; for example kind 3 is 26 bytes and kind 7 is 16. The 64-byte buffers
    // hold the longest, 50, plus the sentinel byte after it.
    const size_t lengths[] = {8, 8, 8, 26, 4, 50, 48, 16};
    for (uint32_t kind = 0; kind < 8; kind++) {
        SCOPED_TRACE(kind);
        uint8_t out[64], expected[64] = {};
        // 0xEE marks the buffer so a write past the kind's length is caught at out[lengths[kind]].
        std::memset(out, 0xEE, sizeof out);
        emu_module_device_info(kind, expected, lengths[kind]);
        // Cleared after the expected bytes are built, so that only get_device_info's exchange is
        // counted.
        emu_log_clear();
        ASSERT_EQ(get_device_info(kind, out), 0);
        EXPECT_EQ(std::memcmp(out, expected, lengths[kind]), 0);
        EXPECT_EQ(out[lengths[kind]], 0xEE); // nothing past the kind's length
        std::vector<Exchange> ex = Exchanges();
        ASSERT_EQ(ex.size(), 1u);
        EXPECT_EQ(ex[0].reply_length, int(lengths[kind]));
    }
    // get_sn must return the same 16 bytes as kind 7.
    uint8_t sn[16], info7[16];
    ASSERT_EQ(get_sn(sn), 0);
    emu_module_device_info(7, info7, 16);
    EXPECT_EQ(std::memcmp(sn, info7, 16), 0);
}

TEST_F(CommandsTest, SerialAndPartNumbersRoundTrip)
{
    // The serial literal is 15 characters plus its terminator, filling all 16 bytes; the part
    // number is zero-padded to 48.
    uint8_t sn[16] = "SN-NEW-00000077", pn[48] = "PN-NEW";
    ASSERT_EQ(set_sn(sn), 0);
    ASSERT_EQ(set_pn(pn), 0);
    uint8_t sn_back[16] = {}, pn_back[48] = {};
    ASSERT_EQ(get_sn(sn_back), 0);
    ASSERT_EQ(get_pn(pn_back), 0);
    EXPECT_EQ(std::memcmp(sn, sn_back, 16), 0);
    EXPECT_EQ(std::memcmp(pn, pn_back, 48), 0);
}

// Kind 8 fills a 32-bit word rather than a byte run, sent as its own standard block with a 10-byte
// reply.
TEST_F(CommandsTest, DeviceInfoKind8IsTheStatusWord)
{
    uint32_t word = 0;
    ASSERT_EQ(get_device_info(8, reinterpret_cast<uint8_t *>(&word)), 0);
    EXPECT_EQ(word, EMU_MODULE_STATUS_WORD);
    std::vector<Exchange> ex = Exchanges();
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(Hex(ex[0].block), Hex(Std(0x0B, 0x82, 0, 10)));
    EXPECT_EQ(ex[0].reply_length, 10);

    // A failed read leaves the output as it was.
    word = 0xCAFEF00D;
    // With the emulator made to answer with an error status, the call returns -16 and the word
    // keeps 0xCAFEF00D.
    emu_fault_error_status(0x0A, 1);
    EXPECT_EQ(get_device_info(8, reinterpret_cast<uint8_t *>(&word)), -16);
    EXPECT_EQ(word, 0xCAFEF00Du);
}

// Kinds above 8, up to the largest uint32_t, return 0 without sending anything or touching the
// output.
TEST_F(CommandsTest, DeviceInfoAbove8AsksForNothing)
{
    for (uint32_t kind : {9u, 10u, 200u, 0xFFFFFFFFu}) {
        uint8_t out[4] = {1, 2, 3, 4};
        emu_log_clear();
        EXPECT_EQ(get_device_info(kind, out), 0) << kind;
        EXPECT_EQ(emu_log_count(), 0u);
        EXPECT_EQ(out[0], 1);
    }
}

// A getter whose exchange failed decodes zeros, not whatever its output held.
TEST_F(CommandsTest, FailedExchangeDecodesAsZero)
{
    // Each call first fills its output with a nonzero marker, so zero() proves the getter wrote
    // zeros rather than leaving the marker.
    struct Case {
        const char *name;
        std::function<int()> call;
        std::function<bool()> zero;
    } cases[] = {
        {"tpd_get_max_temp", [] { words[0] = 0xFFFF; return tpd_get_max_temp(words); }, [] { return words[0] == 0; }},
        {"tpd_get_rect_temp_info",
         [] {
             // Eight words are marked but only seven may be zeroed: words[7] keeps 0xFFFF, showing
             // the rectangle getter writes exactly seven.
             std::fill(words, words + 8, 0xFFFF);
             return tpd_get_rect_temp_info(point_t{0, 0}, point_t{3, 3}, words);
         },
         [] { return std::all_of(words, words + 7, [](uint16_t w) { return w == 0; }) && words[7] == 0xFFFF; }},
        {"cur_vtemp_get", [] { words[0] = 0xFFFF; return cur_vtemp_get(words); }, [] { return words[0] == 0; }},
        {"shutter_sta_get", [] { b1 = b2 = 0xFF; return shutter_sta_get(&b1, &b2); }, [] { return b1 == 0 && b2 == 0; }},
        {"get_sn", [] { std::fill(buf, buf + 16, 0xFF); return get_sn(buf); },
         [] { return std::all_of(buf, buf + 16, [](uint8_t b) { return b == 0; }); }},
        {"get_prop_overexposure_params", [] { words[0] = 0xFFFF; return get_prop_overexposure_params(1, words); },
         [] { return words[0] == 0; }},
        {"tpd_ems_get", [] { b1 = 0xFF; return tpd_ems_get(&b1); }, [] { return b1 == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The error status is armed before every case, and each getter must report it as -16.
        emu_fault_error_status(0x0A, 1);
        EXPECT_EQ(c.call(), -16);
        EXPECT_TRUE(c.zero());
    }
}

// ---- argument checks: refused before anything is sent ----

TEST_F(CommandsTest, RefusedArgumentsSendNothing)
{
    // Each case gives the call, the result it must return and a text its error output must
    // contain.
    struct Case {
        const char *name;
        std::function<int()> call;
        int result;
        const char *message;
    } cases[] = {
        {"pseudo_color_set 0", [] { return pseudo_color_set(0, 0); }, -1, "parameter error"},
        {"pseudo_color_set 12", [] { return pseudo_color_set(0, 12); }, -1, "parameter error"},
        {"pseudo_color_set -1", [] { return pseudo_color_set(0, -1); }, -1, "parameter error"},
        {"spi_config_load 5", [] { return spi_config_load(5); }, -1, "error parameter"},
        {"rmcover_auto_calc 3", [] { return rmcover_auto_calc(3); }, -1, "parameter:zoom_scale error"},
        {"rmcover_auto_calc 0", [] { return rmcover_auto_calc(0); }, -1, "parameter:zoom_scale error"},
        {"rmcover_auto_calc 8", [] { return rmcover_auto_calc(8); }, -1, "parameter:zoom_scale error"},
        {"rmcover_sts_switch 2", [] { return rmcover_sts_switch(2); }, -1, "parameter:en_sts error"},
        {"rmcover_sts_switch -1", [] { return rmcover_sts_switch(-1); }, -1, "parameter:en_sts error"},
        {"tpd_ktbt_recal_2point 2", [] { return tpd_ktbt_recal_2point(2, 1); }, -1, "error parameter"},
        {"tpd_ktbt_recal_2point -1", [] { return tpd_ktbt_recal_2point(-1, 1); }, -1, "error parameter"},
        {"tpd_show_point_temp 12", [] { return tpd_show_point_temp(1, 12, point_t{10, 20}); }, -1,
         "point_idx out of the range"},
        {"tpd_hide_point_temp 255", [] { return tpd_hide_point_temp(0, 255); }, -1, "point_idx out of the range"},
        {"lens_vtemp_get", [] { words[0] = 9; return lens_vtemp_get(words); }, -20, "unsupported command"},
        // null outputs and data
        {"cur_vtemp_get", [] { return cur_vtemp_get(nullptr); }, -1, "parameter error"},
        {"get_device_info", [] { return get_device_info(0, nullptr); }, -1, "parameter error"},
        {"get_sn", [] { return get_sn(nullptr); }, -1, "parameter error"},
        {"get_pn", [] { return get_pn(nullptr); }, -1, "parameter error"},
        {"set_sn", [] { return set_sn(nullptr); }, -1, "parameter error"},
        {"set_pn", [] { return set_pn(nullptr); }, -1, "parameter error"},
        {"pseudo_color_get", [] { return pseudo_color_get(0, nullptr); }, -1, "parameter error"},
        {"shutter_vtemp_get", [] { return shutter_vtemp_get(nullptr); }, -1, "parameter error"},
        {"tecless_temp_area_get", [] { return tecless_temp_area_get(nullptr); }, -1, "parameter error"},
        {"tpd_distance_get", [] { return tpd_distance_get(nullptr); }, -1, "parameter error"},
        {"tpd_ems_get", [] { return tpd_ems_get(nullptr); }, -1, "parameter error"},
        // guarded here as well, where a null pointer would otherwise be dereferenced
        {"spi_read", [] { return spi_read(0, 4, nullptr); }, -1, "parameter error"},
        {"spi_write", [] { return spi_write(0, 4, nullptr); }, -1, "parameter error"},
        {"spi_read_id", [] { return spi_read_id(nullptr); }, -1, "parameter error"},
        {"shutter_sta_get", [] { return shutter_sta_get(&b1, nullptr); }, -1, "parameter error"},
        {"tpd_get_max_temp", [] { return tpd_get_max_temp(nullptr); }, -1, "parameter error"},
        {"tpd_get_line_temp_info", [] { return tpd_get_line_temp_info(point_t{}, point_t{}, nullptr); }, -1,
         "parameter error"},
        {"get_prop_image_params", [] { return get_prop_image_params(0, nullptr); }, -1, "parameter error"},
        {"preview_start", [] { return preview_start(nullptr); }, -1, "parameter error"},
        {"tpd_distance_set", [] { return tpd_distance_set(nullptr); }, -1, "parameter error"},
        {"xdata_read", [] { return xdata_read(0, 1, nullptr); }, -1, "parameter error"},
        {"xdata_write", [] { return xdata_write(0, 1, nullptr); }, -1, "parameter error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu_log_clear();
        // The error output captured around the call must hold the case's message and the same
        // fixed tag for every case, and the module's log must stay empty.
        std::string out = Errors([&] { EXPECT_EQ(c.call(), c.result); });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("doduze_dud"), std::string::npos) << out;
        EXPECT_EQ(emu_log_count(), 0u);
    }
    // lens_vtemp_get returned -20 yet cleared words[0] from 9 to 0; no later case writes words.
    EXPECT_EQ(words[0], 0); // lens_vtemp_get stored 0
}

// The values just inside each check are sent: colours 1 and 11, where 0 and 12 are refused; config
// slots 4 and 6 on either side of the refused 5; zoom 1 and 2; point index 0 and 11, where 12 is
// refused. Rectangle indexes 200 and 255 pass because the rectangle calls do not check the index.
TEST_F(CommandsTest, AcceptedEdgesOfTheChecksAreSent)
{
    const std::function<int()> calls[] = {
        [] { return pseudo_color_set(0, 1); },        [] { return pseudo_color_set(0, 11); },
        [] { return spi_config_load(4); },            [] { return spi_config_load(6); },
        [] { return rmcover_auto_calc(1); },          [] { return rmcover_auto_calc(2); },
        [] { return tpd_ktbt_recal_2point(0, 1); },   [] { return tpd_show_point_temp(0, 0, point_t{}); },
        [] { return tpd_hide_point_temp(0, 11); },    [] { return tpd_show_rect_temp(0, 200, point_t{}, point_t{1, 1}); },
        [] { return tpd_hide_rect_temp(0, 255); },
    };
    for (size_t i = 0; i < std::size(calls); i++) {
        emu_log_clear();
        EXPECT_EQ(calls[i](), 0) << i;
        EXPECT_EQ(Exchanges().size(), 1u) << i;
    }
}

// ---- property ranges ----

struct Range {
    int family; // 2 auto shutter, 3 image, 5 temperature
    uint32_t id;
    unsigned min, max;
    const char *name;
};

// Inclusive bounds per property; the name also appears in the refusal message.
const Range kRanges[] = {
    {2, 1, 5, 655, "MIN_INTERVAL"},
    {2, 2, 5, 655, "MAX_INTERVAL"},
    {2, 6, 0, 655, "ANY_INTERVAL"},
    {2, 9, 0, 655, "PREVIEW_START_1ST_DELAY"},
    {2, 10, 0, 655, "PREVIEW_START_2ND_DELAY"},
    {2, 11, 0, 655, "CHANGE_GAIN_1ST_DELAY"},
    {2, 12, 0, 655, "CHANGE_GAIN_2ND_DELAY"},
    {3, 0, 0, 3, "TNR"},
    {3, 1, 0, 3, "SNR"},
    {3, 2, 0, 6, "DDE"},
    {3, 3, 0, 255, "BRIGHTNESS"},
    {3, 4, 0, 255, "CONTRAST"},
    {3, 5, 0, 5, "AGC"},
    {3, 6, 0, 255, "MAX_GAIN"},
    {3, 7, 0, 255, "BOS"},
    {3, 9, 0, 3, "MIRROR_FLIP"},
    {5, 0, 0, 32767, "DISTANCE"},
    {5, 1, 230, 900, "TU"},
    {5, 2, 230, 900, "TA"},
    {5, 3, 1, 128, "EMS"},
    {5, 4, 1, 128, "TAU"},
};

// Any family other than 2, 3 or 4, including 5, goes to the temperature setter; family 4 appears
// only in the unlisted-id cases.
int SetProp(int family, uint32_t id, uint16_t value)
{
    switch (family) {
    case 2:
        return set_prop_auto_shutter_params(id, value);
    case 3:
        return set_prop_image_params(id, value);
    case 4:
        return set_prop_overexposure_params(id, value);
    default:
        return set_prop_tpd_params(id, value);
    }
}

// For each range, min and max must be accepted, and max + 1 and, when min is above 0, min - 1
// refused. For TU, 230 and 900 are sent while 229 and 901 are refused. Skipping min - 1 at 0
// avoids an unsigned wrap to 4294967295.
TEST_F(CommandsTest, PropertyBoundaries)
{
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name);
        std::string message = std::string("parameter ") + r.name + " out of range";
        std::vector<std::pair<unsigned, bool>> values = {{r.min, true}, {r.max, true}};
        if (r.min > 0)
            values.push_back({r.min - 1, false});
        values.push_back({r.max + 1, false});
        for (auto [value, accepted] : values) {
            SCOPED_TRACE(value);
            emu_log_clear();
            std::string out = Errors([&] { EXPECT_EQ(SetProp(r.family, r.id, uint16_t(value)), accepted ? 0 : -1); });
            if (accepted) {
                std::vector<Exchange> ex = Exchanges();
                ASSERT_EQ(ex.size(), 1u);
                // The block carries 0xC0 plus the family, so the image family gives 0xC3, then the
                // id and value. The emulator must store the value and no error text may appear.
                EXPECT_EQ(Hex(ex[0].block), Hex(Long(0x14, uint8_t(0xC0 + r.family), uint16_t(r.id), value, 0, 0)));
                uint16_t stored = 0;
                ASSERT_EQ(emu_module_property(r.family, r.id, &stored), 0);
                EXPECT_EQ(stored, value);
                EXPECT_EQ(out, "");
            } else {
                EXPECT_EQ(emu_log_count(), 0u);
                EXPECT_NE(out.find(message), std::string::npos) << out;
            }
        }
    }
}

// Ids absent from kRanges go out with any value, even 65535, and so does every overexposure id.
TEST_F(CommandsTest, UnlistedPropertyIdsGoUnchecked)
{
    struct Case {
        int family;
        uint32_t id;
        uint16_t value;
    } cases[] = {{2, 3, 65535}, {2, 0, 1}, {3, 8, 4000}, {5, 5, 65535}, {4, 0, 9999}};
    for (const Case &c : cases) {
        emu_log_clear();
        EXPECT_EQ(SetProp(c.family, c.id, c.value), 0) << c.family << "/" << c.id;
        EXPECT_EQ(Exchanges().size(), 1u);
    }
}

// Ids 6 to 9 are refused for setting with -1. For getting, id 6 gives -1 and writes 0, while 7 to
// 9 give -26 and write 1. None of them sends anything.
TEST_F(CommandsTest, TemperatureIds6To9RefusedBothWays)
{
    for (uint32_t id = 6; id <= 9; id++) {
        SCOPED_TRACE(id);
        emu_log_clear();
        uint16_t v = 0x5555;
        std::string out = Errors([&] {
            EXPECT_EQ(set_prop_tpd_params(id, 1), -1);
            EXPECT_EQ(get_prop_tpd_params(id, &v), id == 6 ? -1 : -26);
        });
        EXPECT_EQ(v, id == 6 ? 0 : 1);
        EXPECT_NE(out.find("error parameter"), std::string::npos);
        EXPECT_EQ(emu_log_count(), 0u);
    }
}

// Order matters: the value 77 is saved to config 0, then overwritten with 10. Loading config 0
// must restore 77, and load_prop_default_params must return both image and temperature properties
// to their defaults.
TEST_F(CommandsTest, PropertiesStoreSaveAndRestore)
{
    uint16_t v = 0;
    ASSERT_EQ(get_prop_image_params(3, &v), 0);
    EXPECT_EQ(v, emu_module_property_default(3, 3));
    ASSERT_EQ(set_prop_image_params(3, 77), 0);
    ASSERT_EQ(get_prop_image_params(3, &v), 0);
    EXPECT_EQ(v, 77);
    ASSERT_EQ(set_prop_overexposure_params(1, 0xA55A), 0);
    ASSERT_EQ(get_prop_overexposure_params(1, &v), 0);
    EXPECT_EQ(v, 0xA55A); // from reply bytes 2 and 3

    ASSERT_EQ(spi_config_save(0), 0);
    ASSERT_EQ(set_prop_image_params(3, 10), 0);
    ASSERT_EQ(spi_config_load(0), 0);
    ASSERT_EQ(get_prop_image_params(3, &v), 0);
    EXPECT_EQ(v, 77);
    ASSERT_EQ(load_prop_default_params(0), 0);
    ASSERT_EQ(get_prop_image_params(3, &v), 0);
    EXPECT_EQ(v, emu_module_property_default(3, 3));
    ASSERT_EQ(get_prop_tpd_params(1, &v), 0);
    EXPECT_EQ(v, emu_module_property_default(5, 1));
}

// ---- sector erase steps ----

TEST_F(CommandsTest, SectorEraseSteps)
{
    // An erase goes out as steps of at most 8 sectors of 4096 bytes, each address 0x8000 past the
    // last. For example, 17 sectors at 0x1000 give 0x1000 with 8, 0x9000 with 8 and 0x11000 with
    // 1. Zero sectors send nothing.
    struct Step {
        uint32_t address;
        uint16_t sectors;
    };
    struct Case {
        uint32_t address;
        uint16_t sectors;
        std::vector<Step> steps;
    } cases[] = {
        {0, 9, {{0, 8}, {0x8000, 1}}},
        {0, 8, {{0, 8}}},
        {0x7FF000, 1, {{0x7FF000, 1}}},
        {0x1000, 17, {{0x1000, 8}, {0x9000, 8}, {0x11000, 1}}},
        {0, 64, {{0, 8}, {0x8000, 8}, {0x10000, 8}, {0x18000, 8}, {0x20000, 8}, {0x28000, 8}, {0x30000, 8},
                 {0x38000, 8}}},
        {0x5000, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sectors);
        // Resetting the flash starts each case with factory contents and a zero count of erased
        // sectors.
        emu_flash_reset();
        emu_log_clear();
        ASSERT_EQ(spi_erase_sector(c.address, c.sectors), 0);
        std::vector<Exchange> ex = Exchanges();
        ASSERT_EQ(ex.size(), c.steps.size());
        for (size_t i = 0; i < ex.size(); i++)
            EXPECT_EQ(Hex(ex[i].block), Hex(Std(0x01, 0x08, c.steps[i].address, c.steps[i].sectors))) << i;
        EXPECT_EQ(emu_flash_sectors_erased(), c.sectors);
        uint8_t before = 0, after = 0;
        if (c.sectors > 0) {
            // The last byte of the range must be erased to 0xFF.
            emu_flash_peek(c.address + c.sectors * 4096u - 1, 1, &before);
            EXPECT_EQ(before, 0xFF);
        }
        // The first byte past the range must keep its factory value, checked only when that byte
        // lies inside the flash.
        uint32_t end = c.address + c.sectors * 4096u;
        if (end < EMU_FLASH_SIZE) {
            emu_flash_peek(end, 1, &after);
            EXPECT_EQ(after, emu_flash_factory_byte(end));
        }
    }
}

// An erase of 20 sectors would take three steps.
TEST_F(CommandsTest, SectorEraseStopsAtTheFailingStep)
{
    // Each step is one waited command block: fail the second.
    emu_fault_transfer(2, 1, EMU_TRANSFER_FAIL);
    // The failed second step ends the call with -15: two exchanges are logged, the third is never
    // sent, and only the first step's 8 sectors are erased.
    EXPECT_EQ(spi_erase_sector(0, 20), -15);
    std::vector<Exchange> ex = Exchanges();
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(emu_flash_sectors_erased(), 8u);
}

// ---- the module's answers to what it cannot do ----

TEST_F(CommandsTest, ModuleRefusesWhatItCannotDo)
{
    // Each call below is refused by the emulated module rather than by an argument check, so it
    // returns -16.
    deverodi_log_register(2);
    uint16_t v;
    EXPECT_EQ(get_capture_data(), -16); // not capturing
    // Column 256 lies past the 256-pixel width.
    EXPECT_EQ(tpd_get_point_temp_info(point_t{256, 0}, &v), -16);
    EXPECT_EQ(dpc_remove_point(point_t{1, 1}), -16);
    EXPECT_EQ(get_prop_image_params(16, &v), -16);
    // A 4-byte read two bytes before the end would run past the flash.
    EXPECT_EQ(spi_read(EMU_FLASH_SIZE - 2, 4, buf), -16);
    uint8_t cmd[8] = {0x01, 0x55};
    EXPECT_EQ(standard_cmd_write(cmd, 0, nullptr), -16);
    // Adding the same dead point twice keeps one entry, and removing it leaves none; removing an
    // absent point was refused above.
    ASSERT_EQ(dpc_add_point(point_t{5, 6}), 0);
    ASSERT_EQ(dpc_add_point(point_t{5, 6}), 0);
    EXPECT_EQ(emu_module_dead_point_count(), 1u);
    ASSERT_EQ(dpc_remove_point(point_t{5, 6}), 0);
    EXPECT_EQ(emu_module_dead_point_count(), 0u);
}

// Commands from several threads, with tests reading the module's state meanwhile: each thread
// keeps its own property and sees its own value back.
TEST_F(CommandsTest, CommandsFromSeveralThreads)
{
    // Each of four threads sets and reads back its own auto-shutter id, 9 to 12, with values t *
    // 100 + i. The largest, 329, stays inside the 0 to 655 range, so any mixing between threads
    // shows as a wrong value read back.
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t] {
            for (uint16_t i = 0; i < 30; i++) {
                uint16_t value = uint16_t(t * 100 + i), back = 0;
                EXPECT_EQ(set_prop_auto_shutter_params(9 + t, value), 0);
                EXPECT_EQ(get_prop_auto_shutter_params(9 + t, &back), 0);
                EXPECT_EQ(back, value);
            }
        });
    // A fifth thread reads the emulator's state while the commands run, without checking what it
    // gets.
    threads.emplace_back([] {
        for (int i = 0; i < 100; i++) {
            uint16_t v;
            emu_module_property(2, 9, &v);
            emu_flash_status(0);
        }
    });
    for (auto &th : threads)
        th.join();
}

} // namespace
