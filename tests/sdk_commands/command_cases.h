// Every command of the module command set, with the exchange it makes: one call each, with
// arguments that the module accepts. Getters leave what they decode in the buffers below.
#pragma once

#include "tests/sdk_commands/commands_fixture.h"

#include <functional>

namespace commands_test {

// One expected exchange: the command block, any data sent after it, and how many bytes are read
// back.
struct Sent {
    // Built with Std or Long, or, for raw memory access, as four literal bytes: opcode, length,
    // address high, address low. For example, xdata_read(0x0040, 3) gives {0x80, 3, 0x00, 0x40},
    // and xdata_write uses 0x81.
    Bytes block = {};
    // Empty for reads and for commands without a payload. set_sn's 16 bytes are its 15-character
    // string plus the terminating NUL, and set_pn sends all 48 bytes, zeros after the first three.
    Bytes data = {};
    // Stays -1 for commands that read nothing back. For getters it equals the length given to Std
    // or Long, e.g. 48 for get_pn and 14 for the line and rect queries.
    int reply_length = -1;
};

// One row of the table: a label, a call that runs the command once and returns its status, and the
// exchange it must produce.
struct CommandCase {
    // Rows that call the same command with different arguments get a suffix. For example,
    // rmcover_sts_switch 0 and 1 send different command bytes, 0x05 and 0x0D.
    const char *name;
    // get_capture_data and dpc_remove_point first run the command they follow, then call
    // emu_log_clear, so the preparing exchange is not the one compared.
    std::function<int()> call;
    // In the tpd_show and tpd_hide rows, the first argument sets the high byte of the third Long
    // field (1 and 3 give 0xFF, 0 and 2 give 0x7F) and the second fills the low byte, e.g. (2, 11)
    // gives 0x7F0B. tpd_show_frame_temp sends three of its four colour bytes, shifted up one byte.
    Sent sent;
};

// Shared output targets, inline so every translation unit sees one instance. Each getter
// overwrites them, so a decoded value lasts only until the next getter; 64 bytes hold the largest
// reply here, get_pn's 48.
inline uint8_t buf[64];
// Eight words hold the longest reply read into words, the 14 bytes of the line and rect queries.
inline uint16_t words[8];
// Single-byte outputs; shutter_sta_get fills both.
inline uint8_t b1, b2;

// Long blocks pack a point into one 32-bit field with x in the high half and y in the low half, so
// P(30, 40) gives 0x001E0028. The dpc rows instead send x and y as separate fields.
inline point_t P(uint16_t x, uint16_t y)
{
    return point_t{x, y};
}

// Single selector arguments go into the top byte of Std's third field: spi_config_save(3) gives
// 0x03000000, and y16_preview_start(3, 9) packs both values as 0x03000009. Values sent as data go
// high byte first, as tpd_ktbt_recal_1point(0x1234) sends {0x12, 0x34}, while tpd_ems_set(0x1FE)
// keeps only the low byte 0xFE.
inline const CommandCase kCommands[] = {
    // SPI flash
    {"spi_read_id", [] { return spi_read_id(buf); }, {Std(0x01, 0x81, 0, 6), {}, 6}},
    {"spi_read", [] { return spi_read(0x000100, 16, buf); }, {Std(0x01, 0x82, 0x100, 16), {}, 16}},
    {"spi_read_status", [] { return spi_read_status(1, &b1); }, {Std(0x01, 0x86, 0x01000000, 1), {}, 1}},
    {"spi_write", [] { static uint8_t d[3] = {1, 2, 3}; return spi_write(0x7FF010, 3, d); },
     {Std(0x01, 0xC2, 0x7FF010, 3), {1, 2, 3}}},
    {"spi_write_status", [] { return spi_write_status(2, 0x5A); }, {Std(0x01, 0xC6, 0x02000000, 1), {0x5A}}},
    {"spi_erase_fw", [] { return spi_erase_fw(); }, {Std(0x01, 0x07, 0, 0)}},
    {"spi_write_tag", [] { return spi_write_tag(); }, {Std(0x01, 0x09, 0, 0)}},
    {"spi_config_save", [] { return spi_config_save(3); }, {Std(0x01, 0x0B, 0x03000000, 0)}},
    {"spi_config_load", [] { return spi_config_load(4); }, {Std(0x01, 0x0C, 0x04000000, 0)}},
    {"restore_default_cfg", [] { return restore_default_cfg(2); }, {Std(0x01, 0x0E, 0x02000000, 0)}},
    // identity and resets
    {"get_device_info 3", [] { return get_device_info(3, buf); }, {Std(0x05, 0x84, 0x03000000, 26), {}, 26}},
    {"get_sn", [] { return get_sn(buf); }, {Std(0x05, 0x84, 0x07000000, 16), {}, 16}},
    {"get_pn", [] { return get_pn(buf); }, {Std(0x05, 0x84, 0x06000000, 48), {}, 48}},
    {"set_sn", [] { static uint8_t sn[16] = "SN-CHANGED-0042"; return set_sn(sn); },
     {Std(0x05, 0xC4, 0x01000000, 16), Bytes((const uint8_t *)"SN-CHANGED-0042", (const uint8_t *)"SN-CHANGED-0042" + 16)}},
    {"set_pn", [] { static uint8_t pn[48] = {9, 8, 7}; return set_pn(pn); },
     {Std(0x05, 0xC4, 0, 48), [] { Bytes b(48); b[0] = 9; b[1] = 8; b[2] = 7; return b; }()}},
    {"sys_reset_to_update_fw", [] { return sys_reset_to_update_fw(); }, {Std(0x05, 0x07, 0, 0)}},
    {"sys_reset_to_rom", [] { return sys_reset_to_rom(); }, {Std(0x05, 0x08, 0, 0)}},
    // capture, image, preview
    {"start_capture", [] { return start_capture(); }, {Std(0x06, 0x01, 0, 0)}},
    {"get_capture_data", [] { start_capture(); emu_log_clear(); return get_capture_data(); }, {Std(0x06, 0x02, 0, 0)}},
    {"exit_capture", [] { return exit_capture(); }, {Std(0x06, 0x03, 0, 0)}},
    {"pseudo_color_get", [] { return pseudo_color_get(2, &b1); }, {Std(0x09, 0x84, 0x02000000, 1), {}, 1}},
    {"pseudo_color_set", [] { return pseudo_color_set(2, 7); }, {Std(0x09, 0xC4, 0x02000000, 1), {7}}},
    {"y16_preview_start", [] { return y16_preview_start(3, 9); }, {Std(0x0A, 0x01, 0x03000009, 0)}},
    {"y16_preview_stop", [] { return y16_preview_stop(4); }, {Std(0x0A, 0x02, 0x04000000, 0)}},
    {"preview_start on",
     [] {
         // Bytes 0, 6 and 7 pass through to the expected data unchanged. Byte 1 is 1 in this row,
         // and bytes 2 to 5 carry width and height in host byte order.
         uint8_t r[8] = {5, 1, 0, 0, 0, 0, 7, 8};
         uint16_t w = 256, h = 192;
         // On a little-endian host r[2..5] becomes 00 01 C0 00. The expected data has each value
         // byte-swapped, 01 00 and 00 C0, and byte 1's value 1 goes out as 0x80.
         std::memcpy(r + 2, &w, 2);
         std::memcpy(r + 4, &h, 2);
         return preview_start(r);
     },
     {Std(0x0F, 0xC1, 0, 8), {5, 0x80, 0x01, 0x00, 0x00, 0xC0, 7, 8}}},
    {"preview_start other",
     [] {
         // Here byte 1's value 2 goes out as 0x00. Width 0x1234, stored 34 12 on a little-endian
         // host, is sent 12 34, and the zero height stays zero.
         uint8_t r[8] = {5, 2, 0, 0, 0, 0, 7, 8};
         uint16_t w = 0x1234;
         std::memcpy(r + 2, &w, 2);
         return preview_start(r);
     },
     {Std(0x0F, 0xC1, 0, 8), {5, 0x00, 0x12, 0x34, 0x00, 0x00, 7, 8}}},
    {"preview_stop", [] { return preview_stop(6); }, {Std(0x0F, 0x02, 0x06000000, 0)}},
    // shutter, lens and cover
    {"shutter_sta_get", [] { return shutter_sta_get(&b1, &b2); }, {Std(0x0C, 0x83, 0, 2), {}, 2}},
    {"shutter_sta_set", [] { return shutter_sta_set(1); }, {Std(0x0C, 0x41, 0x01000000, 0)}},
    {"shutter_manual_switch", [] { return shutter_manual_switch(1); }, {Std(0x0C, 0x42, 0x01000000, 0)}},
    {"shutter_vtemp_get", [] { return shutter_vtemp_get(words); }, {Std(0x0C, 0x89, 0, 2), {}, 2}},
    {"cur_vtemp_get", [] { return cur_vtemp_get(words); }, {Std(0x0D, 0x8B, 0, 2), {}, 2}},
    {"tecless_temp_area_get", [] { return tecless_temp_area_get(&b1); }, {Std(0x0D, 0x8A, 0, 1), {}, 1}},
    {"lens_k_cal", [] { return lens_k_cal(); }, {Std(0x0D, 0x0C, 0, 0)}},
    {"ooc_b_update", [] { return ooc_b_update(5); }, {Std(0x0D, 0xC1, 0x05000000, 0)}},
    {"rmcover_auto_calc", [] { return rmcover_auto_calc(4); }, {Std(0x0D, 0x0E, 0x04000000, 0)}},
    {"rmcover_sts_switch 0", [] { return rmcover_sts_switch(0); }, {Std(0x0D, 0x05, 0, 0)}},
    {"rmcover_sts_switch 1", [] { return rmcover_sts_switch(1); }, {Std(0x0D, 0x0D, 0, 0)}},
    // temperature parameters
    {"tpd_ems_get", [] { return tpd_ems_get(&b1); }, {Std(0x0E, 0x81, 0, 1), {}, 1}},
    {"tpd_ems_set", [] { return tpd_ems_set(0x1FE); }, {Std(0x0E, 0x01, 0, 1), {0xFE}}},
    {"tpd_distance_get", [] { return tpd_distance_get(buf); }, {Std(0x0E, 0x82, 0, 2), {}, 2}},
    {"tpd_distance_set", [] { static uint8_t d[2] = {0x12, 0x34}; return tpd_distance_set(d); },
     {Std(0x0E, 0x02, 0, 2), {0x12, 0x34}}},
    {"tpd_ktbt_recal_1point", [] { return tpd_ktbt_recal_1point(0x1234); }, {Std(0x0E, 0xC4, 0, 2), {0x12, 0x34}}},
    {"tpd_ktbt_recal_2point", [] { return tpd_ktbt_recal_2point(1, 0xABCD); },
     {Std(0x0E, 0xC5, 0x01000000, 2), {0xAB, 0xCD}}},
    // temperature regions and labels
    {"tpd_get_max_temp", [] { return tpd_get_max_temp(words); }, {Long(0x11, 0x81, 0, 0, 0, 2), {}, 2}},
    {"tpd_get_min_temp", [] { return tpd_get_min_temp(words); }, {Long(0x11, 0x82, 0, 0, 0, 2), {}, 2}},
    {"tpd_get_max_min_temp_info", [] { return tpd_get_max_min_temp_info(words); },
     {Long(0x11, 0x83, 0, 0, 0, 12), {}, 12}},
    {"tpd_get_point_temp_info", [] { return tpd_get_point_temp_info(P(10, 20), words); },
     {Long(0x11, 0x86, 0, 0x000A0014, 0, 2), {}, 2}},
    {"tpd_get_line_temp_info", [] { return tpd_get_line_temp_info(P(1, 2), P(30, 40), words); },
     {Long(0x11, 0x89, 0, 0x00010002, 0x001E0028, 14), {}, 14}},
    {"tpd_get_rect_temp_info", [] { return tpd_get_rect_temp_info(P(5, 6), P(50, 60), words); },
     {Long(0x11, 0x8C, 0, 0x00050006, 0x0032003C, 14), {}, 14}},
    {"tpd_set_rect_temp_thd", [] { return tpd_set_rect_temp_thd(P(3, 4), 0x1234); },
     {Long(0x11, 0x0D, 0, 0x00030004, 0x12340000, 12)}},
    {"tpd_show_point_temp", [] { return tpd_show_point_temp(1, 3, P(10, 20)); },
     {Long(0x11, 0x0F, 0xFF03, 0x000A0014, 0, 0)}},
    {"tpd_show_point_temp last", [] { return tpd_show_point_temp(2, 11, P(0, 0)); },
     {Long(0x11, 0x0F, 0x7F0B, 0, 0, 0)}},
    {"tpd_hide_point_temp", [] { return tpd_hide_point_temp(1, 2); }, {Long(0x11, 0x10, 0xFF02, 0, 0, 0)}},
    {"tpd_show_rect_temp", [] { return tpd_show_rect_temp(0, 20, P(1, 2), P(3, 4)); },
     {Long(0x11, 0x13, 0x7F14, 0x00010002, 0x00030004, 0)}},
    {"tpd_hide_rect_temp", [] { return tpd_hide_rect_temp(3, 5); }, {Long(0x11, 0x14, 0xFF05, 0, 0, 0)}},
    {"tpd_show_frame_temp", [] { return tpd_show_frame_temp(0x0102, temp_color_t{{0xAA, 0xBB, 0xCC, 0xDD}}); },
     {Long(0x11, 0x15, 0x0102, 0x7F7F7F00, 0xAABBCC00, 0)}},
    {"tpd_hide_frame_temp", [] { return tpd_hide_frame_temp(0x0304); }, {Long(0x11, 0x16, 0x0304, 0, 0, 0)}},
    // zoom and dead pixels
    {"zoom_center_up", [] { return zoom_center_up(2, 3); }, {Long(0x12, 0x01, 0x0203, 0, 0, 0)}},
    {"zoom_center_down", [] { return zoom_center_down(1, 0); }, {Long(0x12, 0x02, 0x0100, 0, 0, 0)}},
    {"zoom_position_up", [] { return zoom_position_up(1, 2, P(100, 50)); },
     {Long(0x12, 0x03, 0x0102, 0x00640032, 0, 0)}},
    {"zoom_position_down", [] { return zoom_position_down(4, 1, P(7, 8)); },
     {Long(0x12, 0x04, 0x0401, 0x00070008, 0, 0)}},
    {"dpc_add_point", [] { return dpc_add_point(P(7, 9)); }, {Long(0x13, 0x01, 0, 7, 9, 0)}},
    {"dpc_remove_point", [] { dpc_add_point(P(7, 9)); emu_log_clear(); return dpc_remove_point(P(7, 9)); },
     {Long(0x13, 0x02, 0, 7, 9, 0)}},
    // properties
    {"load_prop_default_params", [] { return load_prop_default_params(2); }, {Long(0x14, 0x01, 2, 0, 0, 0)}},
    {"get_prop_auto_shutter_params", [] { return get_prop_auto_shutter_params(2, words); },
     {Long(0x14, 0x82, 2, 0, 0, 2), {}, 2}},
    {"set_prop_auto_shutter_params", [] { return set_prop_auto_shutter_params(1, 5); },
     {Long(0x14, 0xC2, 1, 5, 0, 0)}},
    {"get_prop_image_params", [] { return get_prop_image_params(3, words); }, {Long(0x14, 0x83, 3, 0, 0, 2), {}, 2}},
    {"set_prop_image_params", [] { return set_prop_image_params(3, 200); }, {Long(0x14, 0xC3, 3, 200, 0, 0)}},
    {"get_prop_overexposure_params", [] { return get_prop_overexposure_params(2, words); },
     {Long(0x14, 0x84, 2, 0, 0, 4), {}, 4}},
    {"set_prop_overexposure_params", [] { return set_prop_overexposure_params(2, 0xFFFF); },
     {Long(0x14, 0xC4, 2, 0xFFFF, 0, 0)}},
    {"get_prop_tpd_params", [] { return get_prop_tpd_params(1, words); }, {Long(0x14, 0x85, 1, 0, 0, 2), {}, 2}},
    {"set_prop_tpd_params", [] { return set_prop_tpd_params(1, 900); }, {Long(0x14, 0xC5, 1, 900, 0, 0)}},
    // raw module memory
    {"xdata_read", [] { return xdata_read(0x0040, 3, buf); }, {{0x80, 3, 0x00, 0x40}, {}, 3}},
    {"i2c_slave_read", [] { return i2c_slave_read(0x1234, 2, buf); }, {{0x80, 2, 0x12, 0x34}, {}, 2}},
    {"xdata_write", [] { static uint8_t d[2] = {9, 8}; return xdata_write(0x1234, 2, d); },
     {{0x81, 2, 0x12, 0x34}, {9, 8}}},
};

} // namespace commands_test
