// Resources by id: string table, menus, accelerators, tool bars, dialog
// templates, bitmaps and icons.
//
// Convention: every deliverable (and every area of the console) keeps a header
// of its ids (e.g. "resource.h" beside its code) and one source file that
// defines a ResourceTable and a registration function, e.g.
//
//   const ResourceTable& MonitorResources();   // in monitor/resources.cpp
//
// The program registers each table explicitly at start-up, before it loads
// anything: AfxRegisterResources(MonitorResources()). Explicit calls are used
// (not static constructors) so that static linking cannot drop a table.
// Lookups search the tables in registration order; the first table holding an
// id of the wanted kind wins, so a deliverable may register an override table
// first (an override must not give a registered string id another text:
// see AfxRegisterResources). Registering the same table twice is harmless. The framework's own
// standard texts (idle prompt, key-state indicators, standard command prompts)
// live in a table that is searched after all registered ones.
//
// Bitmaps and icons are image files: either a path (a Qt resource path ":/..."
// or a file path) or bytes compiled into the program. Images are drawn by our own
// scripts; the mask colour of a bitmap is chosen by its user (CImageList).
#pragma once

#include <vector>

#include "win32/types.h"

class QImage;
class QIcon;

// Menu item flags (for MenuItem::flags and CMenu calls).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

struct StringResource {
  UINT id;
  const char* text;  // 8-bit text as the system has it
};

struct MenuItem {
  const char* text;  // with '&' mnemonics and "\t" before the key name; null for a separator
  UINT id;           // command id; 0 for a pop-up or separator
  UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
  std::vector<MenuItem> items = {};  // the pop-up's items
};
struct MenuResource {
  UINT id;
  std::vector<MenuItem> items;  // the bar's pop-ups
};
// Helpers for readable menu tables.
inline MenuItem MenuPopup(const char* text, std::vector<MenuItem> items) { return {text, 0, MF_POPUP, std::move(items)}; }
inline MenuItem MenuCommand(const char* text, UINT id, UINT flags = 0) { return {text, id, flags, {}}; }
inline MenuItem MenuSeparator() { return {nullptr, 0, MF_SEPARATOR, {}}; }

// Accelerator flags.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct Accelerator {
  BYTE flags;  // FVIRTKEY plus modifiers; without FVIRTKEY key is a character
  WORD key;    // a VK_ code or a character
  UINT cmd;
};
struct AcceleratorTable {
  UINT id;
  std::vector<Accelerator> entries;
};

// Tool bar: the bitmap of the same id holds the button images side by side,
// in button order (separators take no image).
struct ToolBarResource {
  UINT id;
  int width;   // button image size, 16 x 15 for the system's bars
  int height;
  std::vector<UINT> buttons;  // command ids; ID_SEPARATOR (0) for a gap
};

struct ImageResource {
  UINT id;
  const char* path;                 // ":/..." or a file path; may be null when data is given
  const unsigned char* data = nullptr;  // an image file's bytes (BMP, PNG, ICO...)
  size_t size = 0;
};

// Dialog templates as control lists in dialog units.
// Window-style bits that dialogs and controls use.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_CENTER = 0x0800;
// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;
// Edit styles.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_RIGHT = 0x2;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_UPPERCASE = 0x8;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
// Static styles.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_ETCHEDFRAME = 0x12;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD SS_SUNKEN = 0x1000;
// Up-down styles.
constexpr DWORD UDS_WRAP = 0x1;
constexpr DWORD UDS_SETBUDDYINT = 0x2;
constexpr DWORD UDS_ALIGNRIGHT = 0x4;
constexpr DWORD UDS_AUTOBUDDY = 0x10;
constexpr DWORD UDS_ARROWKEYS = 0x20;
constexpr DWORD UDS_NOTHOUSANDS = 0x80;

// Control class names in templates (the common names of the original platform).
#define WC_BUTTON "Button"
#define WC_EDIT "Edit"
#define WC_STATIC "Static"
#define WC_LISTBOX "ListBox"
#define WC_COMBOBOX "ComboBox"
#define WC_SCROLLBAR "ScrollBar"
#define WC_LISTVIEW "SysListView32"
#define WC_TREEVIEW "SysTreeView32"
#define WC_UPDOWN "msctls_updown32"
#define WC_PROGRESS "msctls_progress32"
#define WC_MASKEDEDIT "MSMask"  // the masked edit control (fwdialogs)

struct DialogControl {
  const char* className;  // WC_* above
  const char* text;       // caption, or for SS_BITMAP/SS_ICON the image id as "#123"
  UINT id;                // control id (IDC_STATIC = -1 as UINT for labels)
  DWORD style;            // WS_* | control style; WS_CHILD | WS_VISIBLE are implied
  short x, y, cx, cy;     // dialog units
  DWORD exStyle = 0;
  bool hidden = false;    // created without WS_VISIBLE: stays hidden until the code shows it
};
struct DialogTemplate {
  UINT id;
  const char* caption;
  DWORD style;
  short x, y, cx, cy;  // dialog units
  const char* fontName = "MS Sans Serif";
  short fontSize = 8;
  std::vector<DialogControl> controls = {};  // in tab order
  DWORD exStyle = 0;
};

struct ResourceTable {
  const char* name = "";  // for messages only ("console", "sound module"...)
  std::vector<StringResource> strings = {};
  std::vector<MenuResource> menus = {};
  std::vector<AcceleratorTable> accelerators = {};
  std::vector<ToolBarResource> toolBars = {};
  std::vector<DialogTemplate> dialogs = {};
  std::vector<ImageResource> bitmaps = {};
  std::vector<ImageResource> icons = {};
};

// Registers a table (kept by address: it must outlive its use, a function-local
// static is the usual form). A table that gives a string id a text other than
// the one an already registered table gives it is refused: std::logic_error
// naming both tables, the id and the two texts.
void AfxRegisterResources(const ResourceTable& table);
// Removes every registered table (tests that register their own).
void AfxResetResources();

// Lookups; null when no table holds the id.
const char* AfxFindString(UINT id);
// A string of the active library module's own tables only (null in the program).
const char* AfxFindModuleString(UINT id);
const MenuResource* AfxFindMenu(UINT id);
const AcceleratorTable* AfxFindAccelerators(UINT id);
const ToolBarResource* AfxFindToolBar(UINT id);
const DialogTemplate* AfxFindDialog(UINT id);
const ImageResource* AfxFindBitmap(UINT id);
const ImageResource* AfxFindIcon(UINT id);
// Decoded images; a null image when missing or undecodable.
QImage AfxLoadBitmapImage(UINT id);
QIcon AfxLoadIconImage(UINT id);

// Dialog units to pixels for a template's font (the base units of the font),
// used by dialogs and property pages alike.
struct DialogUnits {
  int baseX;  // average character width in pixels
  int baseY;  // character height in pixels
  int ToPixelsX(int dlu) const { return (dlu * baseX + 2) / 4; }
  int ToPixelsY(int dlu) const { return (dlu * baseY + 4) / 8; }
};
DialogUnits AfxDialogUnits(const DialogTemplate& tmpl);

#define MAKEINTRESOURCE(i) (reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
