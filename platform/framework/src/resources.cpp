/*
 * Keeps the registry of resource tables and looks up strings, menus, dialogs, bitmaps and the like
 * by id. AfxRegisterResources files a table under the module that defines it, and the AfxFind
 * functions search the active module's tables, then the program's, then the framework's own texts.
 * The registry stores pointers, so a table must stay alive while registered, and results point
 * into it. Image loaders decode what a lookup finds, and AfxDialogUnits supplies the font measure
 * that dialog layouts are scaled by.
 */
#include "framework/resources.h"
#include "framework/oleauto.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "framework/ids.h"

namespace {

// The framework's own texts: searched after every registered table.
const ResourceTable& StandardResources() {
  // In command texts, the part before the newline is by MFC convention the status bar prompt and
  // the part after it the tooltip. The numbered marks such as %1 are for the caller to fill in.
  static const ResourceTable table{
      "framework",
      {
          {AFX_IDS_APP_TITLE, ""},
          {AFX_IDS_IDLEMESSAGE, "Ready"},
          {AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
          {AFX_IDS_UNTITLED, "Untitled"},
          {ID_INDICATOR_EXT, "EXT"},
          {ID_INDICATOR_CAPS, "CAP"},
          {ID_INDICATOR_NUM, "NUM"},
          {ID_INDICATOR_SCRL, "SCRL"},
          {ID_FILE_NEW, "Create a new document\nNew"},
          {ID_FILE_OPEN, "Open an existing document\nOpen"},
          {ID_FILE_CLOSE, "Close the active document\nClose"},
          {ID_FILE_SAVE, "Save the active document\nSave"},
          {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
          {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
          {ID_FILE_PRINT, "Print the active document\nPrint"},
          {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
          {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
          {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
          {ID_HELP_INDEX, "Opens Help\nHelp Topics"},
          {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
          {ID_HELP_USING, "Display instructions about how to use help\nHelp"},
          {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
          {ID_HELP, "Display help for current task or command\nHelp"},
          {ID_EDIT_CLEAR, "Erase the selection\nErase"},
          {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
          {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
          {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
          {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
          {ID_EDIT_UNDO, "Undo the last action\nUndo"},
          {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
          {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
          {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
          {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
          {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows"},
          {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
          {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
          {AFX_IDP_PARSE_INT, "Please enter an integer."},
          {AFX_IDP_PARSE_REAL, "Please enter a number."},
          {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
          {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
          {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
          {AFX_IDP_PARSE_RADIO_BUTTON, "Please select a button."},
          {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
          {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
      },
  };
  return table;
}

// Each table belongs to the module whose code defines it.
struct TableEntry {
  // Neither pointer is owned.
  const ResourceTable* table;
  const AFX_MODULE_STATE* module;
};
// Never destroyed: modules unloading at exit still remove their tables.
std::vector<TableEntry>& Tables() {
  static auto* tables = new std::vector<TableEntry>;
  return *tables;
}

// The member pointer picks which list of the table to scan, so one search order serves every kind
// of resource. If a DLL and the program both define id 100, the DLL gets its own while it is
// active, and another DLL without that id gets the program's. The result is null when no table has
// it.
template <typename T, typename F>
const T* Search(F member, UINT id) {
  auto probe = [&](const ResourceTable* t) -> const T* {
    for (const T& e : t->*member)
      if (e.id == id) return &e;
    return nullptr;
  };
  // The active module's tables first, then the program's; never another module's.
  const AFX_MODULE_STATE* active = AfxGetModuleState();
  // When the program itself is active this pass is skipped, since the next one covers its tables.
  if (active->m_bDLL)
    for (const TableEntry& t : Tables())
      if (t.module == active)
        if (const T* e = probe(t.table)) return e;
  for (const TableEntry& t : Tables())
    if (!t.module->m_bDLL)
      if (const T* e = probe(t.table)) return e;
  return probe(&StandardResources());
}

// Tries embedded bytes first and the file path last. A null resource or a failed decode gives a
// null image, which callers test with isNull.
QImage Decode(const ImageResource* r) {
  QImage img;
  if (!r) return img;
  if (r->data && r->size >= 2 && r->data[0] == 'B' && r->data[1] == 'M') {
    // A BMP goes straight to the toolkit's own reader: guessing the format
    // would load every image plug-in first.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(r->data), static_cast<qsizetype>(r->size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    img = reader.read();
  }
  // Takes other formats, and also a BMP that the direct read could not decode.
  if (img.isNull() && r->data && r->size) img.loadFromData(r->data, static_cast<int>(r->size));
  if (img.isNull() && r->path) img.load(QString::fromUtf8(r->path));
  return img;
}

}  // namespace

// Registering the same table twice has no effect. The new table is added after the checks, so a
// refusal by exception leaves the registry as it was.
void AfxRegisterResources(const ResourceTable& table) {
  auto& t = Tables();
  if (std::find_if(t.begin(), t.end(), [&](const TableEntry& e) { return e.table == &table; }) != t.end()) return;
  AFX_MODULE_STATE* module = AfxModuleStateFor(&table);
  // Lookups take the first table of a module holding an id, so two tables of one
  // module that give a string id different texts would show whichever came
  // first: refuse the later. Other modules' tables never meet in a lookup.
  for (const TableEntry& other : t) {
    if (other.module != module) continue;
    // Equal texts are allowed: if one table gives 200 as "Open", another of the same module may
    // repeat "Open", but "Load" throws. A null text counts as empty. Other kinds of resource are
    // not compared, and for those the table registered first wins.
    for (const StringResource& mine : table.strings) {
      for (const StringResource& theirs : other.table->strings) {
        if (mine.id != theirs.id) continue;
        const char* a = mine.text ? mine.text : "";
        const char* b = theirs.text ? theirs.text : "";
        if (std::strcmp(a, b) == 0) continue;
        throw std::logic_error("resource table \"" + std::string(table.name ? table.name : "") + "\" gives string " +
                               std::to_string(mine.id) + " as \"" + a + "\", but table \"" +
                               std::string(other.table->name ? other.table->name : "") + "\" already gives it as \"" +
                               b + "\"");
      }
    }
  }
  t.push_back({&table, module});
}

// The framework's own texts are not in this list and can still be found afterwards.
void AfxResetResources() { Tables().clear(); }

// Has to run before a module's memory goes away, because later searches would read its tables.
// Pointers found earlier in them must not be used after the unload.
void AfxRemoveModuleResources(const AFX_MODULE_STATE* module) {
  auto& t = Tables();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TableEntry& e) { return e.module == module; }), t.end());
}

// Null means the id is unknown, or that its entry has no text.
const char* AfxFindString(UINT id) {
  const StringResource* s = Search<StringResource>(&ResourceTable::strings, id);
  return s ? s->text : nullptr;
}
// Looks in the active DLL alone, with no fallback to the program or the framework; for the program
// itself the answer is null.
const char* AfxFindModuleString(UINT id) {
  const AFX_MODULE_STATE* active = AfxGetModuleState();
  if (!active->m_bDLL) return nullptr;
  for (const TableEntry& t : Tables()) {
    if (t.module != active) continue;
    for (const StringResource& e : t.table->strings)
      if (e.id == id) return e.text;
  }
  return nullptr;
}
// This and the finders below return null for an unknown id. The result belongs to its table, so
// callers do not free it.
const MenuResource* AfxFindMenu(UINT id) { return Search<MenuResource>(&ResourceTable::menus, id); }
const AcceleratorTable* AfxFindAccelerators(UINT id) {
  return Search<AcceleratorTable>(&ResourceTable::accelerators, id);
}
const ToolBarResource* AfxFindToolBar(UINT id) { return Search<ToolBarResource>(&ResourceTable::toolBars, id); }
const DialogTemplate* AfxFindDialog(UINT id) { return Search<DialogTemplate>(&ResourceTable::dialogs, id); }
const ImageResource* AfxFindBitmap(UINT id) { return Search<ImageResource>(&ResourceTable::bitmaps, id); }
const ImageResource* AfxFindIcon(UINT id) { return Search<ImageResource>(&ResourceTable::icons, id); }

QImage AfxLoadBitmapImage(UINT id) { return Decode(AfxFindBitmap(id)); }

// A missing icon and one that cannot be decoded both give an empty QIcon, so callers need a single
// isNull test.
QIcon AfxLoadIconImage(UINT id) {
  const ImageResource* r = AfxFindIcon(id);
  if (!r) return QIcon();
  QImage img = Decode(r);
  if (img.isNull()) return QIcon();
  return QIcon(QPixmap::fromImage(img));
}

DialogUnits AfxDialogUnits(const DialogTemplate& tmpl) {
  // The original's 8-point dialog font gives base units of about 6 x 13 pixels;
  // measure the font we show instead, so controls fit their texts.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {6, 13};
  QFont f;
  // The template decides the size alone; the family is the application's default font.
  f.setPointSize(tmpl.fontSize > 0 ? tmpl.fontSize : 8);
  QFontMetrics fm(f);
  int avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The string has 52 letters, so dividing by 26 gives twice the mean width, and adding 1 before
  // halving rounds it. A width of 338 gives 13, then 14, then 7 for a mean of 6.5.
  int baseX = (avg / 26 + 1) / 2;
  // The lower bounds keep a tiny or odd font from collapsing the dialog.
  return {std::max(baseX, 4), std::max(fm.height(), 8)};
}
