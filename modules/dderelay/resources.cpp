/*
 * Builds the program's strings, menu, shortcuts, tool bar, dialogs and pictures in code, as one
 * table. The pictures are drawn by functions that give a colour for each pixel, and MakeBmp turns
 * those colours into the bytes of a bitmap file. PashelResources assembles everything on its first
 * call and returns the same table afterwards. The table holds bare pointers to the picture bytes,
 * so the vectors behind them are static and must not change once built.
 */
#include "resources.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/framework.h"
#include "resource.h"

namespace {

// Given only to the configuration dialog, as the last value of its template; the About box leaves
// it out.
constexpr DWORD kAppWindow = 0x00040000;  // a button of its own on the task bar

using Pixel = std::function<COLORREF(int x, int y)>;

// A 24-bit bottom-up BMP file of w x h pixels.
std::vector<unsigned char> MakeBmp(int w, int h, const Pixel& px) {
  // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gets 16; the
  // widths used here, 128 and 32, give 384 and 96 with no padding.
  const int row = (w * 3 + 3) & ~3;
  // The pixels follow a 14-byte file header and a 40-byte info header, 54 bytes in all. The
  // tool-bar strip comes to 54 + 384 * 15 = 5814 bytes.
  const int size = 54 + row * h;
  // Starting from zeros covers the row padding and the header fields not set below, among them the
  // compression field, where zero means uncompressed.
  std::vector<unsigned char> b(static_cast<std::size_t>(size), 0);
  auto put32 = [&](int at, DWORD v) {
    // Writes the lowest byte first, as the format demands whatever the machine's byte order: 5814,
    // or 0x16B6, is stored as B6 16 00 00.
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<DWORD>(size));
  // Offset of the first pixel from the start of the file.
  put32(10, 54);
  // Size of the info header, which also tells a reader which header layout follows.
  put32(14, 40);
  put32(18, static_cast<DWORD>(w));
  // A positive height marks the rows as stored from the bottom up, which the loop below relies on.
  put32(22, static_cast<DWORD>(h));
  // One colour plane, then 24 bits per pixel. Both are 16-bit fields whose high bytes stay zero.
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<DWORD>(row * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The drawing functions count y from the top, while the file starts with the bottom row: at
      // height 15, file row 0 asks for y = 14.
      COLORREF c = px(x, h - 1 - y);
      std::size_t at = static_cast<std::size_t>(54 + y * row + x * 3);
      // A COLORREF keeps red in its lowest byte, but the file wants blue, green, red. Navy,
      // 0x00800000, is therefore written as 80 00 00.
      b[at] = static_cast<unsigned char>((c >> 16) & 0xFF);
      b[at + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
      b[at + 2] = static_cast<unsigned char>(c & 0xFF);
    }
  }
  return b;
}

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kTeal = RGB(0, 128, 128);

// Both corners belong to the box, so 4 to 11 is eight pixels wide.
bool In(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// The outline is one pixel thick and lies inside the box, so a matching fill starts one pixel
// further in on each side.
bool Edge(int x, int y, int x0, int y0, int x1, int y1) {
  return In(x, y, x0, y0, x1, y1) && (x == x0 || x == x1 || y == y0 || y == y1);
}

// One 16 x 15 glyph per tool-bar button.
COLORREF Glyph(int button, int x, int y) {
  // The numbers follow the tool bar's button order with its separators left out: print is the
  // ninth entry in the list but picture 6. A new button needs its picture at the same place in
  // this order. Within a case the first test that matches decides the pixel, so what lies on top
  // is tested first.
  switch (button) {
    case 0:  // new: a page with a folded corner
      // The second condition is the diagonal x + y = 13 from x = 9 on, which passes through (9,4)
      // and (11,2) to the page's corner at (12,1).
      if (Edge(x, y, 3, 1, 12, 14) || (x - 9 == 1 - y + 3 && x >= 9)) return kBlack;
      if (In(x, y, 4, 2, 11, 13)) return kWhite;
      break;
    case 1:  // open: a folder
      // The tab's lower line falls on the top line of the body, both at y = 4, so the two boxes
      // read as one shape.
      if (Edge(x, y, 1, 4, 14, 13) || Edge(x, y, 1, 2, 6, 4)) return kBlack;
      if (In(x, y, 2, 5, 13, 12)) return kYellow;
      break;
    case 2:  // save: a disk
      if (Edge(x, y, 1, 1, 14, 14)) return kBlack;
      if (In(x, y, 4, 2, 11, 6)) return kWhite;
      if (In(x, y, 5, 10, 10, 13)) return kGrey;
      // This fill covers the whole inside of the disk, so it must come after the white label and
      // the grey shutter or it would hide them.
      if (In(x, y, 2, 2, 13, 13)) return kNavy;
      break;
    case 3:  // cut: two crossing blades
      // One blade runs from (3,3) down to (9,9), the other from (12,3) down to (6,9). They meet in
      // the four pixels around (7,7) and (8,8), and each ends diagonally next to a handle.
      if ((x == y && x > 2 && x < 10) || (x + y == 15 && x > 5 && x < 13)) return kBlack;
      if (Edge(x, y, 2, 10, 5, 13) || Edge(x, y, 10, 10, 13, 13)) return kNavy;
      break;
    case 4:  // copy: two pages
      if (Edge(x, y, 1, 1, 8, 10) || Edge(x, y, 6, 4, 14, 14)) return kBlack;
      if (In(x, y, 7, 5, 13, 13) || In(x, y, 2, 2, 7, 9)) return kWhite;
      break;
    case 5:  // paste: a board with a page
      if (Edge(x, y, 1, 2, 10, 14) || Edge(x, y, 7, 6, 14, 14)) return kBlack;
      // White is tested before the brown board, so the page covers the board where they overlap in
      // columns 8 and 9.
      if (In(x, y, 8, 7, 13, 13)) return kWhite;
      if (In(x, y, 2, 3, 9, 13)) return RGB(128, 96, 0);
      // The clip shows only in rows 0 and 1, because its row 2 is already taken by the board's
      // black top line.
      if (In(x, y, 4, 0, 7, 2)) return kGrey;
      break;
    case 6:  // print: a printer with paper
      if (Edge(x, y, 1, 6, 14, 11) || Edge(x, y, 4, 1, 11, 6) || Edge(x, y, 4, 11, 11, 14)) return kBlack;
      if (In(x, y, 4, 1, 11, 5) || In(x, y, 4, 12, 11, 14)) return kWhite;
      if (In(x, y, 2, 7, 13, 10)) return kGrey;
      break;
    case 7: {  // about: a question mark in a balloon
      int dx = x - 7, dy = y - 6;
      // A disc of radius 6 around (7,6): (13,6) gives 36 and is inside, (12,10) gives 25 + 16 = 41
      // and is not.
      if (dx * dx + dy * dy <= 36) {
        // The strokes run along the top, down the right side, back to the middle and down to y =
        // 8. Row 9 stays empty to set off the dot at (7,10).
        bool mark = (y == 3 && x >= 5 && x <= 9) || (x == 9 && y >= 3 && y <= 5) || (y == 6 && x >= 7 && x <= 9) ||
                    (x == 7 && y >= 6 && y <= 8) || (x == 7 && y == 10);
        return mark ? kWhite : kNavy;
      }
      // The balloon's tail, reached only by pixels outside the disc.
      if (In(x, y, 3, 12, 5, 14)) return kNavy;
      break;
    }
  }
  // Whatever no test claimed gets the button's face colour, and so would a button number without a
  // case.
  return kFace;
}

const std::vector<unsigned char>& ToolBarArt() {
  // Eight glyphs stand side by side in one strip of 128 x 15 pixels. Column 37 belongs to button
  // 37 / 16 = 2 and is its column 37 % 16 = 5. One more glyph means widening the factor 8.
  static const std::vector<unsigned char> bmp = MakeBmp(16 * 8, 15, [](int x, int y) { return Glyph(x / 16, x % 16, y); });
  return bmp;
}

// The main icon: two boxes joined by a lightning arrow (an alert passed on).
const std::vector<unsigned char>& IconArt() {
  static const std::vector<unsigned char> bmp = MakeBmp(32, 32, [](int x, int y) -> COLORREF {
    // The boxes are tested before the bolt, so they cover it where they meet: at y = 23 the bolt's
    // columns 21 to 23 lie inside the lower box and stay navy.
    if (Edge(x, y, 1, 3, 12, 14) || Edge(x, y, 19, 17, 30, 28)) return kBlack;
    if (In(x, y, 2, 4, 11, 13)) return kTeal;
    if (In(x, y, 20, 18, 29, 27)) return kNavy;
    // The bolt from the upper box down to the lower one.
    if ((y >= 9 && y <= 16 && std::abs(x - (13 + (y - 9))) <= 1) || (y >= 16 && y <= 17 && x >= 15 && x <= 22) ||
        (y >= 17 && y <= 23 && std::abs(x - (16 + (y - 17))) <= 1))
      return kYellow;
    return kWhite;
  });
  return bmp;
}

}  // namespace

const ResourceTable& PashelResources() {
  // Some entries depend on code elsewhere. The %d of IDS_SERVICE_FAILED takes the int that
  // StartDDEServer passes. The IDR_MAINFRAME string is the document template's, seven fields split
  // by newlines whose order is fixed and whose empty fields must stay; the sixth is the program id
  // for automation. In command strings, the newline parts the status-bar text from the tool tip.
  // The tool bar's 16 and 15 must equal the glyph size drawn above.
  static const ResourceTable table{
      "relay",
      {
          {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
          {IDS_SERVICE_FAILED, "Service failed to start error %d"},
          {IDS_REQUIRED_FIELDS, "Please enter data into the required fields"},
          {IDR_MAINFRAME, "Pashel\n\nPashel\n\n\nVelkoraOrlix.Pashel.1\nVelkoraPashel"},
          {AFX_IDS_APP_TITLE, "Pashel"},
          {ID_INDICATOR_CAPS, "CAP"},
          {ID_INDICATOR_NUM, "NUM"},
          {ID_INDICATOR_SCRL, "SCRL"},
          {ID_FILE_NEW, "Create a new document\nNew"},
          {ID_FILE_OPEN, "Open an existing document\nOpen"},
          {ID_FILE_SAVE, "Save the active document\nSave"},
          {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
          {ID_FILE_PRINT, "Print the active document\nPrint"},
          {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
          {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
          {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
          {ID_EDIT_UNDO, "Undo the last action\nUndo"},
          {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
          {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
          {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
          {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
          {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
          {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
      },
      {MenuResource{IDR_MAINFRAME,
                    {
                        MenuPopup("&File", {MenuCommand("&New\tCtrl+N", ID_FILE_NEW),
                                            MenuCommand("&Open...\tCtrl+O", ID_FILE_OPEN),
                                            MenuCommand("&Save\tCtrl+S", ID_FILE_SAVE),
                                            MenuCommand("Save &As...", ID_FILE_SAVE_AS), MenuSeparator(),
                                            MenuCommand("&Print...\tCtrl+P", ID_FILE_PRINT),
                                            MenuCommand("Print Pre&view", ID_FILE_PRINT_PREVIEW),
                                            MenuCommand("P&rint Setup...", ID_FILE_PRINT_SETUP), MenuSeparator(),
                                            MenuCommand("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED), MenuSeparator(),
                                            MenuCommand("E&xit", ID_APP_EXIT)}),
                        MenuPopup("&Edit", {MenuCommand("&Undo\tCtrl+Z", ID_EDIT_UNDO), MenuSeparator(),
                                            MenuCommand("Cu&t\tCtrl+X", ID_EDIT_CUT),
                                            MenuCommand("&Copy\tCtrl+C", ID_EDIT_COPY),
                                            MenuCommand("&Paste\tCtrl+V", ID_EDIT_PASTE)}),
                        MenuPopup("&View", {MenuCommand("&Toolbar", ID_VIEW_TOOLBAR),
                                            MenuCommand("&Status Bar", ID_VIEW_STATUS_BAR)}),
                        MenuPopup("&Help", {MenuCommand("&About Pashel...", ID_APP_ABOUT)}),
                    }}},
      {AcceleratorTable{IDR_MAINFRAME,
                        {
                            {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                            {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
                            {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
                            {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
                            {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
                            {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
                            {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
                            {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
                        }}},
      {ToolBarResource{IDR_MAINFRAME,
                       16,
                       15,
                       {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY,
                        ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT}}},
      {
          DialogTemplate{IDD_ABOUTBOX,
                         "About Pashel",
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                         0,
                         0,
                         217,
                         55,
                         "MS Sans Serif",
                         8,
                         {
                             {WC_STATIC, "#128", static_cast<UINT>(IDC_STATIC), SS_ICON, 11, 17, 20, 20},
                             {WC_STATIC, "Pashel Version 1.0", static_cast<UINT>(IDC_STATIC), SS_LEFT, 40, 10, 119,
                              8},
                             {WC_BUTTON, "OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 178, 7, 32, 14},
                         }},
          DialogTemplate{
              IDD_PASHEL_CONFIG,
              "DDE Trap Configuration",
              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
              0,
              0,
              237,
              181,
              "MS Sans Serif",
              8,
              {
                  {WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 180, 7, 50, 14},
                  {WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP, 180, 24, 50, 14},
                  {WC_BUTTON, "DDE Enabled", static_cast<UINT>(IDC_STATIC), BS_GROUPBOX, 180, 67, 50, 37, 0, true},
                  {WC_BUTTON, "Client", IDC_CLIENT, WS_TABSTOP | BS_AUTOCHECKBOX, 190, 78, 33, 10, 0, true},
                  {WC_BUTTON, "Server", IDC_SERVER, WS_TABSTOP | BS_AUTOCHECKBOX, 187, 93, 37, 10, 0, true},
                  {WC_BUTTON, "DDE Client Configuration", static_cast<UINT>(IDC_STATIC), BS_GROUPBOX, 13, 5, 158,
                   142},
                  {WC_BUTTON, "Execute", IDC_EXECUTE, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 20, 24, 42, 10},
                  {WC_BUTTON, "Poke", IDC_POKE, BS_AUTORADIOBUTTON, 89, 24, 33, 10},
                  {WC_STATIC, "DDE Name:", static_cast<UINT>(IDC_STATIC), SS_LEFT | WS_GROUP, 20, 47, 42, 8},
                  {WC_EDIT, "", IDC_DDE_NAME, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 65, 44, 95, 14},
                  {WC_STATIC, "Topic:", static_cast<UINT>(IDC_STATIC), SS_LEFT, 20, 66, 29, 8},
                  {WC_EDIT, "", IDC_TOPIC, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 65, 63, 95, 14},
                  {WC_STATIC, "Item:", IDC_ITEM_LABEL, SS_LEFT, 20, 109, 24, 8},
                  {WC_EDIT, "", IDC_ITEM, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 65, 104, 95, 14},
                  {WC_STATIC, "Data:", IDC_DATA_LABEL, SS_LEFT, 20, 128, 28, 8},
                  {WC_EDIT, "", IDC_DATA, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 65, 125, 95, 14},
                  {WC_STATIC, "Command:", IDC_COMMAND_LABEL, SS_LEFT, 20, 88, 34, 8},
                  {WC_EDIT, "", IDC_COMMAND, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 65, 84, 96, 14},
                  {WC_STATIC, "The string $ALERT$ will be replaced with the actual alert string ",
                   static_cast<UINT>(IDC_STATIC), SS_LEFT, 13, 153, 204, 16},
              },
              kAppWindow},
      },
      {ImageResource{IDR_MAINFRAME, nullptr, ToolBarArt().data(), ToolBarArt().size()}},
      {ImageResource{IDR_MAINFRAME, nullptr, IconArt().data(), IconArt().size()}},
  };
  // In the configuration dialog, WS_GROUP on Execute opens the radio group and WS_GROUP on the
  // "DDE Name:" label closes it. Execute and Poke exclude each other only while they stand
  // together between those two, so the order of the controls matters, as it does for the tab
  // order.
  return table;
}

// The version block, in a section of its own so installers can read it from the file.
__attribute__((section("orlix_version"), used)) const char kPashelVersionBlock[] =
    "CompanyName\0Velkora\0"
    "FileDescription\0Orlix DDE trap relay\0"
    "FileVersion\0" "1.0.0.1\0"
    "InternalName\0Pashel\0"
    "LegalCopyright\0Copyright Velkora\0"
    "OriginalFilename\0pashel\0"
    "ProductName\0Orlix\0"
    "ProductVersion\0" "1.0.0.1\0";
