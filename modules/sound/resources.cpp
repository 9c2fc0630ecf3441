/*
 * Builds the sound module's strings and configuration dialog as one in-memory table and places a
 * version block in the binary. The application object's constructor passes the table to
 * AfxRegisterResources while the library is being loaded. CSondrelConfigDlg then refers to its
 * template by IDD_SONDREL_CONFIG, to its controls by the IDC_ ids and to its messages by the IDS_
 * ids. Those ids are the only link between a template entry and the code that exchanges or handles
 * it, so both sides must change together.
 */
#include "resources.h"

#include "framework/framework.h"
#include "resource.h"

namespace {
// Shown with a button of its own on the task bar.
constexpr DWORD kAppWindow = 0x00040000;
}  // namespace

// The interval field and its up-down control are placed by hand: the edit starts at x 98 and is 46
// wide, so the up-down at x 144 touches its right edge. Moving or widening one means moving the
// other.
const ResourceTable& SondrelResources() {
  // Built on the first call, so it is ready even though that call comes from the constructor of a
  // global object in another source file. A table at namespace scope might not be constructed yet
  // at that point.
  static const ResourceTable table{
      "sound module",
      {
          {IDS_FILE_NOT_READABLE, "The file does not exist and/or the file \n does not have read access"},
          {IDS_NO_FILENAME, "Please Type in a Filename "},
          {IDS_SOUND_TRAP_ERROR, "Sound Trap Error"},
      },
      {},
      {},
      {},
      {DialogTemplate{
          IDD_SONDREL_CONFIG,
          "Sound Trap Module Configuration",
          WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
          0, 0, 290, 140, "MS Sans Serif", 8,
          {
              {WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 233, 7, 50, 14},
              {WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP, 233, 24, 50, 14},
              {WC_BUTTON, " Configuration ", static_cast<UINT>(IDC_STATIC), BS_GROUPBOX, 7, 4, 219, 129},
              {WC_BUTTON, "", static_cast<UINT>(IDC_STATIC), BS_GROUPBOX, 14, 15, 205, 54},
              {WC_STATIC, "The Sound File (*.Wav) to be played whenever alert arrives.",
               static_cast<UINT>(IDC_STATIC), SS_LEFT, 20, 24, 193, 16},
              {WC_STATIC, "Filename :", static_cast<UINT>(IDC_STATIC), SS_LEFT, 20, 46, 38, 8},
              {WC_EDIT, "", IDC_FILENAME, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 44, 110, 13},
              {WC_BUTTON, "Browse...", IDC_BROWSE, WS_TABSTOP, 174, 44, 40, 13},
              {WC_BUTTON, "", static_cast<UINT>(IDC_STATIC), BS_GROUPBOX, 14, 73, 205, 54},
              {WC_STATIC, "Interval of time between continuous WAV files being played.",
               static_cast<UINT>(IDC_STATIC), SS_LEFT, 20, 82, 193, 16},
              {WC_STATIC, "Time Interval (Secs) :", static_cast<UINT>(IDC_STATIC), SS_LEFT, 20, 104, 76, 8},
              {WC_EDIT, "", IDC_INTERVAL, WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 98, 102, 46, 13},
              {WC_UPDOWN, "", IDC_SPIN_INTERVAL,
               UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 144, 102, 11, 13},
          },
          kAppWindow}},
  };
  return table;
}

// The version block, in a section of its own so installers can read it from the
// file without loading the library: key and value pairs, each text ending in a
// zero byte. "OLESelfRegister" says the library registers itself.
__attribute__((section("orlix_version"), used)) const char kSondrelVersionBlock[] =
    "CompanyName\0Velkora\0"
    "FileDescription\0Orlix sound trap module\0"
    "FileVersion\0" "1.0.0.1\0"
    "InternalName\0Sondrel\0"
    "LegalCopyright\0Copyright Velkora\0"
    "OriginalFilename\0libsondrel.so\0"
    "ProductName\0Orlix\0"
    "ProductVersion\0" "1.0.0.1\0"
    "OLESelfRegister\0";
