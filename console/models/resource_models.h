// String ids of the server models: node labels, variable names, units,
// descriptions and the texts of the value decoders. The table itself is in
// resource_models.cpp; the program registers it at start-up:
//   AfxRegisterResources(ModelsResources());
#pragma once

#include "framework/resources.h"

const ResourceTable& ModelsResources();

// Texts the decoders and row handlers use in code.
constexpr UINT IDS_MODEL_FLOPPY_DRIVE = 534;
constexpr UINT IDS_MODEL_DISK = 673;
constexpr UINT IDS_MODEL_UNKNOWN = 720;
constexpr UINT IDS_MODEL_UNABLE_TO_DECODE = 727;
constexpr UINT IDS_MODEL_NORMAL = 755;
constexpr UINT IDS_MODEL_ABNORMAL = 756;
constexpr UINT IDS_MODEL_FLOPPY_DRIVE_A = 924;
constexpr UINT IDS_MODEL_FLOPPY_DRIVE_B = 925;
constexpr UINT IDS_MODEL_LETTER_A = 926;
constexpr UINT IDS_MODEL_LETTER_B = 927;
constexpr UINT IDS_MODEL_RAID = 930;
constexpr UINT IDS_MODEL_DPT = 931;
constexpr UINT IDS_MODEL_LOCKED = 980;
constexpr UINT IDS_MODEL_UNLOCKED = 981;
constexpr UINT IDS_MODEL_NOT_AVAILABLE = 5397;

// Messages of typed input.
constexpr UINT IDS_MODEL_OUT_OF_RANGE = 1066;
constexpr UINT IDS_MODEL_INTEGERS_ONLY = 1067;
constexpr UINT IDS_MODEL_NOT_SETTABLE = 5399;
constexpr UINT IDS_MODEL_DATE_NOT_SETTABLE = 5398;

// Root labels of the three models.
constexpr UINT IDS_MODEL_RV3100 = 450;
constexpr UINT IDS_MODEL_RV5300 = 451;
constexpr UINT IDS_MODEL_RV6500 = 986;
