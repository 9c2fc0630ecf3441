// Resource ids of the relay.
#pragma once

#include "framework/ids.h"

// Ids need to differ only within one kind of resource: 100 is both a dialog and a string.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDP_OLE_INIT_FAILED = 100;
constexpr UINT IDS_SERVICE_FAILED = 101;
constexpr UINT IDS_REQUIRED_FIELDS = 102;
// Names the string, menu, shortcuts, tool bar and images together; the About box repeats it as
// "#128".
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_PASHEL_CONFIG = 130;

constexpr UINT IDC_CLIENT = 1000;
constexpr UINT IDC_SERVER = 1001;
constexpr UINT IDC_EXECUTE = 1002;
constexpr UINT IDC_POKE = 1003;
constexpr UINT IDC_DDE_NAME = 1004;
constexpr UINT IDC_TOPIC = 1005;
constexpr UINT IDC_ITEM = 1006;
constexpr UINT IDC_DATA = 1007;
constexpr UINT IDC_COMMAND = 1008;
constexpr UINT IDC_ITEM_LABEL = 1009;
constexpr UINT IDC_DATA_LABEL = 1010;
constexpr UINT IDC_COMMAND_LABEL = 1011;
