// Resource identifiers of the Diagnostic page, its list dialog, the connection dialogs, the
// time-out calculator and the pulse generator dialog.
#pragma once

#include "MfcTypes.h"

enum : UINT {
  IDD_DIAGNOSTIC = 154,
  IDD_DIAGNOSTIC_INFO = 155,
  IDD_CONNECTION_FLAGS = 163,
  IDD_MULTI_TARGET = 139,
  IDD_STACK_PORTS = 164,
  IDD_SERIAL_CONFIG = 116,
  IDD_FLASH_SAVE = 161,
  IDD_FLASH_LOAD = 162,
  IDD_TIMEOUT_CALCULATOR = 141,
  IDD_SIGNALS = 136,
};

// The Diagnostic page: buttons, the value fields of good and bad images, the information group.
enum : int {
  IDC_DIAG_START = 1136,
  IDC_DIAG_SAVE = 1137,
  IDC_DIAG_SHOW_ERRORS = 1146,
  IDC_DIAG_SHOW_MISSED = 1176,
  IDC_DIAG_ERROR_TYPES = 1174,
  IDC_DIAG_MISSED_IDS = 1175,
};
// The twelve fields of each column, in counter order.
inline constexpr int kDiagnosticGoodFields[12] = {1140, 1141, 1143, 1144, 1154, 1155,
                                                  1156, 1157, 1158, 1159, 1160, 1161};
inline constexpr int kDiagnosticBadFields[12] = {1162, 1163, 1164, 1165, 1166, 1167,
                                                 1168, 1169, 1170, 1171, 1172, 1173};

// The list dialog.
enum : int { IDC_DIAG_INFO_LIST = 1147 };

// Connection flags.
enum : int { IDC_FLAGS_SET_IP = 1115, IDC_FLAGS_RECONNECT = 1148 };

// Heartbeat & multi-target.
enum : int {
  IDC_MT_MASTER = 1029,
  IDC_MT_NO_JOIN = 1128,
  IDC_MT_MODE = 1126,
  IDC_MT_HEARTBEAT = 1168,
  IDC_MT_EXPIRATION = 1176,
  IDC_MT_EXPIRATION_SPIN = 1177,
  IDC_MT_EXPIRATION_LABEL = 1175,
  IDC_MT_INTERVAL = 1172,
  IDC_MT_INTERVAL_SPIN = 1174,
  IDC_MT_INTERVAL_LABEL = 1173,
  IDC_MT_GROUP = 1027,
};

// Network stack ports.
enum : int { IDC_PORT_COMMAND = 1176, IDC_PORT_DATA = 1177, IDC_PORT_INTERRUPT = 1178 };

// Serial port configuration.
enum : int {
  IDC_SERIAL_BAUD = 1103,
  IDC_SERIAL_DATA_BITS = 1105,
  IDC_SERIAL_PARITY = 1104,
  IDC_SERIAL_STOP_BITS = 1106,
  IDC_SERIAL_SYSTEM_PORT = 1069,
  // Where the link can be reached on this PC, shown while it runs.
  IDC_SERIAL_LINK_PATH = 1070,
};

// Flash configuration.
enum : int { IDC_FLASH_IP = 1168, IDC_FLASH_NAME = 1169, IDC_FLASH_CONFIGURATION = 1170, IDC_FLASH_STATE = 1171 };

// Time-out calculator.
enum : int {
  IDC_CALC_FIRST_PACKET = 1049,
  IDC_CALC_IMAGE_SIZE = 1045,
  IDC_CALC_IMAGE_SIZE_SPIN = 1046,
  IDC_CALC_LINK = 1044,
  IDC_CALC_PACKET_TIMEOUT = 1051,
  IDC_CALC_REQUEST = 1050,
  IDC_CALC_PACKET_SIZE = 1052,
  IDC_CALC_PACKET_SIZE_SPIN = 1053,
  IDC_CALC_MAXIMUM = 1047,
  IDC_CALC_MAXIMUM_SPIN = 1048,
  IDC_CALC_LINE_SCAN = 1054,
  IDC_CALC_LINES = 1055,
  IDC_CALC_LINES_SPIN = 1056,
  IDC_CALC_LINES_LABEL = 1057,
};

// Pulse generators.
enum : int {
  IDC_SIGNAL_GENERATOR = 1126,
  IDC_SIGNAL_DELAY = 1015,
  IDC_SIGNAL_WIDTH = 1017,
  IDC_SIGNAL_GRANULARITY = 1018,
  IDC_SIGNAL_PERIODIC = 1168,
  IDC_SIGNAL_DELAY_TEXT = 1016,
  IDC_SIGNAL_WIDTH_TEXT = 1019,
  IDC_SIGNAL_GRANULARITY_TEXT = 1020,
};

// Sent by the pulse generator dialog to the window it notifies when the user closes it.
inline constexpr UINT ID_SIGNAL_DIALOG_CLOSED = 1022;
