/*
 * Builds two maps from parameter name to entry and hands out const references to them. Small
 * builders put a value into the field that matches its type tag and leave the others zero or
 * empty, so a reader must look at mType before picking a field. Each map is a function-local
 * static: the first call fills it, later calls return the same object, and nothing here changes it
 * afterwards.
 */
#include "TbFGTables.h"

namespace {

// The braces fill TbFGParameterEntry by position, as real, text, integer and type, so the struct's
// fields cannot be reordered without changing these three builders.
TbFGParameterEntry Integer(INT aValue) { return {0, TbString(""), aValue, tbhalcon::PARAM_INTEGER}; }
TbFGParameterEntry Real(float aValue) { return {aValue, TbString(""), 0, tbhalcon::PARAM_REAL}; }
TbFGParameterEntry Text(const char* aValue) { return {0, TbString(aValue), 0, tbhalcon::PARAM_TEXT}; }

}  // namespace

const TbFGTable& TbFGDefaultValues() {
  static const TbFGTable sTable = {
      {"name", Text(TB_FG_NAME)},
      {"camera_type", Text("Standard CameraLink Camera")},
      {"device", Text("Default")},
      {"port", Integer(0)},
      {"line_in", Integer(0)},
      {"field", Integer(4)},
      {"image_width", Integer(640)},
      {"image_height", Integer(480)},
      {"start_row", Integer(1)},
      {"start_column", Integer(1)},
      {"horizontal_resolution", Integer(1)},
      {"vertical_resolution", Integer(1)},
      {"bits_per_channel", Integer(8)},
      {"color_space", Text("gray")},
      {"external_trigger", Integer(0)},
  };
  return sTable;
}

const TbFGTable& TbFGParameters() {
  // A lambda run on the spot lets loops add the numbered names while the static stays const and is
  // filled only once.
  static const TbFGTable sTable = [] {
    TbFGTable lTable = {
        {"pulse_gen_count", Integer(2)},
        {"pulse_gen_get", Integer(0)},
        {"pulse_gen_set", Integer(0)},
        {"pulse_gen_delay", Integer(4096)},
        {"pulse_gen_width", Integer(1024)},
        {"pulse_gen_granularity", Integer(1)},
        {"pulse_gen_periodic", Integer(0)},
        {"pulse_gen_level_triggered", Integer(0)},
        {"gpio_configuration_get", Integer(0)},
        {"gpio_configuration_set", Integer(0)},
        {"gpio_function_select_get", Integer(0)},
        {"gpio_function_select_set", Integer(0)},
        {"gpio_look_up_table", Text("")},
        {"line_scan", Integer(0)},
        {"horizontal_binning", Integer(1)},
        {"vertical_binning", Integer(1)},
        {"tap_quantity", Integer(1)},
        {"black_level", Integer(0)},
        {"external_trigger_type", Text("programmable")},
        {"exposure_time", Integer(20000)},
        {"frame_rate", Real(1.0f)},
        {"camera_gain_index", Integer(0)},
        {"camera_offset_index", Integer(0)},
        {"camera_offset", Integer(0)},
        {"camera_gain", Integer(1)},
        {"digital_shift", Integer(0)},
        {"camera_pattern", Integer(0)},
        {"image_flip", Integer(0)},
        {"camera_vendor", Text("")},
        {"camera_model", Text("")},
        {"camera_product_id", Text("")},
        {"camera_serial_number", Text("")},
        {"normalized", Integer(0)},
        {"interlaced", Integer(0)},
        {"force_single_shot", Integer(0)},
        {"grabber_test_pattern", Integer(0)},
        {"frame_skip", Integer(0)},
        {"continuous", Integer(0)},
        {"grab_frame_rate", Real(0.0f)},
    };
    // With the 39 names above, these 8 and the next 4 make 51, the count the info query test
    // expects.
    for (int i = 0; i < 8; ++i) lTable["gpio_config_i" + std::to_string(i)] = Integer(0);
    for (int i = 0; i < 4; ++i) lTable["gpio_function_select" + std::to_string(i)] = Integer(0);
    return lTable;
  }();
  return sTable;
}
