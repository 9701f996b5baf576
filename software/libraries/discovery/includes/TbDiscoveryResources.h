// Resource identifiers of the device finder and set-IP dialogs. The resources themselves are
// declared with the dialogs' code and belong to this library's module (TbDiscoveryModule), so
// they never meet a host program's resources of the same numbers.
#pragma once

#include "MfcResources.h"

enum : UINT {
  IDB_DEVICE_PICTURES = 101,
  IDI_DEVICE_FINDER = 105,
  IDD_DEVICE_FINDER = 172,
  IDD_SET_IP = 174,
  IDR_DEVICE_MENU = 175,

  IDS_CANNOT_INSERT = 2,
  IDS_ROOT_NAME_IP = 3,
  IDS_ROOT_MAC_IP = 4,
  IDS_ROOT_NAME = 5,
  IDS_ROOT_MAC = 6,
  IDS_PATH_DRIVER = 7,
  IDS_PATH_STACK = 8,
  IDS_PATH_FILTER = 9,
};

enum : int {
  IDC_FINDER_STATUS = 1004,
  IDC_FINDER_STATUS_LABEL = 1005,
  IDC_FINDER_TIMEOUT_LABEL = 1006,
  IDC_FINDER_SHOW_HIDDEN = 1007,
  IDC_FINDER_HINT_USE = 1008,
  IDC_FINDER_HINT_MENU = 1009,
  IDC_FINDER_REFRESH = 1219,
  IDC_FINDER_TREE = 1221,
  IDC_FINDER_TIMEOUT = 1223,
  IDC_SETIP_ADDRESS = 1227,
  IDC_SETIP_MAC = 1228,
};

enum : UINT {
  ID_DEVICE_SELECT = 40002,
  ID_DEVICE_HIDE = 40005,
  ID_DEVICE_UNHIDE = 40006,
  ID_DEVICE_SET_IP = 32781,
};

// The module that holds the dialogs' resources; dialogs of this library are constructed with
// it current.
AFX_MODULE_STATE* TbDiscoveryModule();
