/*
 * Builds in code the resource table that the shell uses for its strings, menus, accelerators, tool
 * bar, dialogs, bitmaps and icons. ShellResources runs BuildTable on the first call and hands out
 * the same read-only table from then on. BuildTable fills the table section by section and leaves
 * repeated work to helpers: WindowMenu puts a menu bar together, Page sets a wizard page's
 * controls into a common frame, and Art finds picture data by file name. Ids tie the parts
 * together: a dialog names its picture by number in the control text, and a command id links a
 * menu item to its prompt, key and button.
 */
#include "resources.h"

#include <cstring>

#include "console_art.h"
#include "framework/ids.h"
#include "resource.h"


namespace {

// Looks a picture up by its exact, case-sensitive file name and files its data under the given id.
// A name that is not in the art list does not stop the table from being built: the entry keeps its
// id but has null data and size 0, so a misspelt file name shows up only when the picture is used.
ImageResource Art(UINT id, const char* file) {
  std::size_t count = 0;
  const ConsoleArtFile* files = ConsoleArtFiles(&count);
  // The scan is linear and stops at the first match, so with two files of one name the later one
  // is not reached. It runs once per picture while the table is built.
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(files[i].name, file) == 0) return ImageResource{id, nullptr, files[i].data, files[i].size};
  return ImageResource{id, nullptr, nullptr, 0};
}

// Menus of all window types share one layout; server windows add the
// Variables menu, RV3100 windows also "DMI..." under Tools.
MenuResource WindowMenu(UINT id, bool serverWindow, bool dmi) {
  // Puts the popups into the bar from left to right, so the order of the push_back calls is the
  // order on screen. Without the Variables menu Tools stands at index 3 (Server 0, View 1, Traps
  // 2); with it Tools moves to 4, and Window and Help shift by one as well. Code that finds a
  // popup by position has to allow for this.
  std::vector<MenuItem> bar;
  // Server has to stay the first popup, and its entries have to keep their places:
  // CServerManagerView::PrepareContextMenu takes submenu 0 and removes one entry by position. The
  // positions here run from Connect at 0 to Exit at 7, with the separator before Exit at 6.
  bar.push_back(MenuPopup("&Server", {
                                         MenuCommand("&Connect", ID_SERVER_CONNECT),
                                         MenuSeparator(),
                                         MenuCommand("&New...", ID_SERVER_NEW),
                                         MenuCommand("&Delete \t Del", ID_SERVER_DELETE),
                                         MenuSeparator(),
                                         MenuCommand("P&roperties...", ID_SERVER_PROPERTIES),
                                         MenuSeparator(),
                                         MenuCommand("E&xit", ID_APP_EXIT),
                                     }));
  // The four list modes sit in a nested popup of the same name, so they are one level deeper than
  // the tool bar and status bar switches.
  bar.push_back(MenuPopup("&View", {
                                       MenuCommand("&Toolbar", ID_VIEW_TOOLBAR),
                                       MenuCommand("&Status Bar", ID_VIEW_STATUS_BAR),
                                       MenuSeparator(),
                                       MenuPopup("&View", {
                                                              MenuCommand("Lar&ge Icons", ID_VIEW_LARGEICONS),
                                                              MenuCommand("S&mall Icons", ID_VIEW_SMALLICONS),
                                                              MenuCommand("&List", ID_VIEW_LIST),
                                                              MenuCommand("&Details", ID_VIEW_DETAILS),
                                                          }),
                                   }));
  // Text after the tab is the key name shown at the right edge of the item. It is display text and
  // binds no key; the key comes from the accelerator table of the window type and has to be
  // changed there too.
  bar.push_back(MenuPopup("&Traps", {
                                        MenuCommand("&Delete\tDel", ID_TRAPS_DELETE),
                                        MenuCommand("Delete &All", ID_TRAPS_DELETEALL),
                                    }));
  // This block has to stay between Traps and Tools, because the place of the call decides where
  // the menu appears.
  if (serverWindow)
    bar.push_back(MenuPopup("V&ariables", {
                                              MenuCommand("&Edit...", ID_VARIABLES_EDIT),
                                              MenuCommand("&Description...", ID_VARIABLES_DESCRIPTION),
                                              MenuSeparator(),
                                              MenuCommand("&Scan Now\tF5", ID_VARIABLES_SCANNOW),
                                          }));
  // Tools is collected in a vector of its own because its length depends on the window type: one
  // entry normally, three with DMI.
  std::vector<MenuItem> tools = {MenuCommand("&Options...", ID_TOOLS_OPTIONS)};
  if (dmi) {
    // The separator is added together with the DMI item, so that the other windows do not end
    // their Tools menu with a stray line.
    tools.push_back(MenuSeparator());
    tools.push_back(MenuCommand("DMI...", ID_TOOLS_DMI));
  }
  // The move empties the local vector into the popup; further Tools entries have to be pushed
  // before this line.
  bar.push_back(MenuPopup("T&ools", std::move(tools)));
  bar.push_back(MenuPopup("&Window", {
                                         MenuCommand("&Cascade", ID_WINDOW_CASCADE),
                                         MenuCommand("&Tile", ID_WINDOW_TILE_HORZ),
                                         MenuCommand("&Arrange Icons", ID_WINDOW_ARRANGE),
                                     }));
  bar.push_back(MenuPopup("&Help", {
                                       MenuCommand("&Help Topics\tF1", ID_HELP_FINDER),
                                       MenuSeparator(),
                                       MenuCommand("&About Orlix...", ID_APP_ABOUT),
                                   }));
  return MenuResource{id, std::move(bar)};
}

// Pages are child windows of a property sheet, which takes the text of a page's tab from the
// caption in its template. DS_SETFONT says that the template carries a font, and so goes with the
// face name and size given in each dialog below.
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_SETFONT;
// With SS_BITMAP the text of a static control is not shown but names the bitmap to draw; a text of
// the form "#175" means the resource with the number 175.
constexpr DWORD kPicture = SS_BITMAP;

// Pictures and banner common to the four server pages.
std::vector<DialogControl> PageFrame(const char* banner) {
  // Positions are in dialog units. The side picture fills the full page height of 130 and is 54
  // wide; the banner runs from 60 to 253 across the top and is 24 high, which is why the pages put
  // their own controls at x 64 or more and y 30 or more. The banner has an id of its own because
  // CommonActivation in the server pages hides it when the sheet is not a wizard.
  return {
      {WC_STATIC, "#175", IDC_STATIC, kPicture, 0, 0, 54, 130},
      {WC_STATIC, banner, IDC_BANNER, kPicture, 60, 0, 193, 24},
  };
}

// The frame controls go in first and the page's own controls after them, in the order given, which
// is also the order of the Tab key. The size is fixed at 255 by 130, so a control has to end
// within that: a prompt at x 64 with width 185 ends at 249.
DialogTemplate Page(UINT id, const char* title, const char* banner, std::vector<DialogControl> controls) {
  std::vector<DialogControl> all = PageFrame(banner);
  all.insert(all.end(), controls.begin(), controls.end());
  return DialogTemplate{id, title, kPageStyle, 0, 0, 255, 130, "MS Sans Serif", 8, std::move(all)};
}

// Each section is a list of its own, so one id may stand in several of them. IDR_MAINFRAME, for
// instance, keys a string, a menu, an accelerator table, a tool bar, a bitmap and an icon.
ResourceTable BuildTable() {
  ResourceTable t;
  t.name = "console shell";
  // Not all of these texts are for display. The key, section and value names are used to reach
  // stored settings: LoadServers opens the IDS_SERVERS_KEY path and DefaultCommunity reads a value
  // through IDS_SECTION_SETTINGS and IDS_VALUE_DEFAULT_COMMUNITY. Rewording or translating one of
  // them makes the program look in a different place, and settings already saved under the old
  // name are no longer found.
  t.strings = {
      {IDR_MAINFRAME, "Velkora Orlix"},
      {IDS_LOCAL_NAME_HEADING, "Local name"},
      {IDS_SERVER_TYPE_HEADING, "Server type"},
      {IDS_SERVER_MANAGER, "Server Manager"},
      {IDS_RV3100, "RV3100"},
      {IDS_RV5300, "RV5300"},
      {IDS_RV6500, "RV6500"},
      {IDS_VALUE_SERVER_TYPE, "Server Type"},
      {IDS_VALUE_IP_ADDRESS, "IP Address"},
      {IDS_VALUE_COMMUNITY, "Snmp Community"},
      {IDS_OLE_INIT_FAILED, "OLE initialisation failed"},
      {IDS_SOCKETS_INIT_FAILED, "Sockets initialisation failed"},
      {IDS_STATUS_SNMP, "Initialising SNMP libraries..."},
      {IDS_SNMP_STARTUP_FAILED, "Failed to initialise WinSNMP.  Cannot continue."},
      {IDS_SNMP_TRANSLATE_FAILED, "Failed to set SNMP translation mode, but will continue."},
      {IDS_STATUS_SETTINGS, "Loading application settings..."},
      {IDS_SECTION_SETTINGS, "Settings"},
      {IDS_VALUE_PASSWORD, "Password"},
      {IDS_BAD_COMMAND_LINE_PASSWORD, "Password supplied from command line was incorrect"},
      {IDS_VALUE_POLLING_INTERVAL, "Polling Interval"},
      {IDS_STATUS_TRAPS, "Loading trap database..."},
      {IDS_STATUS_SERVERS, "Loading server database..."},
      {IDS_STATUS_COMPLETE, "Complete!"},
      {IDS_OPTIONS, "Options"},
      {IDS_UNKNOWN_SERVER_TYPE, "Failed to identify server type"},
      {IDS_SETTINGS_KEY, "Software\\Velkora\\Orlix\\Settings"},
      {IDS_SECTION_SERVERS, "Configured Servers"},
      {IDS_SERVERS_KEY, "Software\\Velkora\\Orlix\\Configured Servers"},
      {IDS_SERVER_WIZARD, "Server Wizard"},
      {IDS_COMPANY, "Velkora"},
      {IDS_NEW_SERVER, "New Server"},
      {IDS_BAD_POLL_INTERVAL, "Invalid polling interval, please enter a number between 30 and 3600."},
      {IDS_AMEND_LOCAL_NAME, "Amend the local name for this server as required."},
      {IDS_NAME_BAD_CHARACTER, "The Local Name must not contain a backslash or control characters."},
      {IDS_NAME_TOO_LONG, "Maximum length is 32 characters"},
      {IDS_NAME_EMPTY, "Please enter the local name for this server."},
      {IDS_NAME_LEADING_SPACE, "The first character of the Local Name must not be a space."},
      {IDS_BAD_IP_ADDRESS, "IP Address is invalid."},
      {IDS_HOST_NOT_FOUND, "< not found >"},
      {IDS_COMMUNITY_EMPTY, "Please enter an SNMP Community string."},
      {IDS_COMMUNITY_LEADING_SPACE, "The first character of the community must not be space."},
      {IDS_NAME_EXISTS, "A server of this name is already configured."},
      {IDS_COMMUNITY_HEADING, "SNMP Community"},
      {IDS_IP_ADDRESS_HEADING, "IP Address"},
      {IDS_TRAPVAR_CHIPSET, "Chip set supply voltage"},
      {IDS_TRAPVAR_PROCESSOR, "Processor supply voltage"},
      {IDS_TRAPVAR_GTL, "GTL bus supply voltage"},
      {IDS_TRAPVAR_PLUS12V, "Motherboard 12 volt supply voltage"},
      {IDS_TRAPVAR_PLUS5V, "Motherboard 5 volt supply voltage"},
      {IDS_TRAPVAR_MINUS12V, "Motherboard -12 volt supply voltage"},
      {IDS_TRAPVAR_MINUS5V, "Motherboard -5 volt supply voltage"},
      {IDS_TRAPVAR_CABINET_TEMP, "Cabinet temperature"},
      {IDS_TRAPVAR_SECURITY, "Security status"},
      {IDS_LOCKED, "Locked"},
      {IDS_UNLOCKED, "Unlocked"},
      {IDS_STATUS_AUTOMATION, "Loading automation objects..."},
      {IDS_NO_NETWORK,
       "The Server details cannot be viewed as the network is not configured properly. Please configure the "
       "machine to use the TCP/IP protocol. "},
      {IDS_DEFAULT_COMMUNITY, "tarnel"},
      {IDS_VALUE_DEFAULT_COMMUNITY, "Default Community"},
      {57344, "Orlix"},
      {57345, "For Help, press F1"},
      // Command prompts: status-bar text, then the tool tip.
      {ID_TRAPS_DELETE, "Delete the currently highlighted trap\nDelete Trap"},
      {ID_TRAPS_DELETEALL, "Delete all traps\nDelete All Traps"},
      {ID_TOOLS_OPTIONS, "Display application options\nOptions"},
      {ID_VARIABLES_EDIT, "Edit a variable\nEdit"},
      {ID_VARIABLES_DESCRIPTION, "Display a variable description\nDescription"},
      {ID_VARIABLES_SCANNOW, "Rescan all the variables\nScan Now"},
      {ID_TOOLS_DMI, "Launches Intel Lan Desk Client Manager if installed"},
      {ID_SERVER_NEW, "Create a new server configuration\nNew Server"},
      {ID_SERVER_DELETE, "Delete a server configuration\nDelete Server"},
      {ID_SERVER_PROPERTIES, "Display the properties for this server configuration\nProperties"},
      {ID_VIEW_LARGEICONS, "View large icons\nLarge Icons"},
      {ID_VIEW_SMALLICONS, "View small icons\nSmall Icons"},
      {ID_VIEW_LIST, "List View\nList View"},
      {ID_VIEW_DETAILS, "Detail view\nDetail View"},
      {ID_SERVER_CONNECT, "Connect to a server\nConnect"},
      {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
      {ID_APP_EXIT, "Quit the application\nExit"},
      {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
  };
  // The two flags after the id are serverWindow and dmi. The main frame, the server list and the
  // trap window get six popups, the three server types get seven, and RV3100 alone has the DMI
  // entry.
  t.menus = {
      WindowMenu(IDR_MAINFRAME, false, false),       WindowMenu(IDR_SERVERLISTTYPE, false, false),
      WindowMenu(IDR_TRAPSTYPE, false, false),       WindowMenu(IDR_SERVERTYPE_RV3100, true, true),
      WindowMenu(IDR_SERVERTYPE_RV5300, true, false), WindowMenu(IDR_SERVERTYPE_RV6500, true, false),
  };
  // Keys are bound per window type, which lets Delete remove a server in the server list and a
  // trap in the trap window. FVIRTKEY is needed because the codes are virtual keys: read as
  // characters, VK_DELETE (0x2E) would be the full stop and VK_F5 (0x74) the letter t.
  t.accelerators = {
      {IDR_MAINFRAME, {{FVIRTKEY, VK_F1, ID_HELP}}},
      {IDR_SERVERLISTTYPE, {{FVIRTKEY, VK_DELETE, ID_SERVER_DELETE}}},
      {IDR_TRAPSTYPE, {{FVIRTKEY, VK_DELETE, ID_TRAPS_DELETE}}},
      {IDR_SERVERTYPE_RV3100, {{FVIRTKEY, VK_F5, ID_VARIABLES_SCANNOW}}},
      {IDR_SERVERTYPE_RV5300, {{FVIRTKEY, VK_F5, ID_VARIABLES_SCANNOW}}},
      {IDR_SERVERTYPE_RV6500, {{FVIRTKEY, VK_F5, ID_VARIABLES_SCANNOW}}},
  };
  // The ids are listed from left to right. ID_SEPARATOR marks a gap, so the eleven entries give
  // eight buttons. The pictures come from the bitmap filed under the same id, toolbar.bmp, whose
  // images have to follow the order of the buttons; the tool tips are the part after the line
  // break in the command prompts above.
  t.toolBars = {
      {IDR_MAINFRAME,
       16,
       15,
       {ID_SERVER_NEW, ID_SEPARATOR, ID_SERVER_PROPERTIES, ID_SERVER_DELETE, ID_SEPARATOR, ID_VIEW_LARGEICONS,
        ID_VIEW_SMALLICONS, ID_VIEW_LIST, ID_VIEW_DETAILS, ID_SEPARATOR, ID_APP_ABOUT}},
  };

  // The two pictures stand side by side: the left one ends at 107 and the right one starts at 112.
  // OK uses the standard IDOK id and the default button style, so Enter closes the box as well.
  // The group box without a title frames the two lines of text below the pictures.
  t.dialogs.push_back(DialogTemplate{
      IDD_ABOUTBOX,
      "About Velkora Orlix",
      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
      0, 0, 261, 122, "MS Sans Serif", 8,
      {
          {WC_STATIC, "#216", IDC_ABOUT_LEFT, kPicture | SS_SUNKEN, 7, 7, 100, 74},
          {WC_STATIC, "#224", IDC_ABOUT_RIGHT, kPicture | SS_SUNKEN, 112, 7, 100, 74},
          {WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 218, 7, 36, 14},
          {WC_BUTTON, "", IDC_STATIC, BS_GROUPBOX, 7, 84, 247, 32},
          {WC_STATIC, "Velkora Orlix Version 1.0, released December 2026", IDC_STATIC, SS_LEFT, 14, 93, 234, 8},
          {WC_STATIC, "Derived from the RSA Data Security, Inc. MD4 Message-Digest Algorithm", IDC_STATIC, SS_LEFT,
           14, 104, 234, 8},
      }});
  // Without a caption or a button the user has nothing to close this window with, so the code that
  // shows it has to take it down. The status line starts empty and has its own id, so that its
  // text can be set while the window is up.
  t.dialogs.push_back(DialogTemplate{
      IDD_SPLASH,
      "",
      WS_POPUP | DS_MODALFRAME | WS_VISIBLE | DS_SETFONT,
      0, 0, 181, 210, "MS Sans Serif", 8,
      {
          {WC_STATIC, "#160", IDC_SPLASH_PICTURE, kPicture | SS_SUNKEN, 7, 7, 167, 184},
          {WC_STATIC, "", IDC_SPLASH_STATUS, SS_LEFT, 7, 196, 167, 8},
      }});
  // The prompt has its own id, unlike the fixed texts on the other pages, because
  // CLocalNameDlg::OnSetActive replaces it when the page edits an existing server.
  t.dialogs.push_back(Page(IDD_LOCAL_NAME, "Local Name", "#154",
                           {
                               {WC_STATIC, "Please enter a name for the server being added.", IDC_LOCAL_NAME_PROMPT,
                                SS_LEFT, 64, 32, 185, 16},
                               {WC_EDIT, "", IDC_LOCAL_NAME, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 64, 52, 120, 13},
                           }));
  // The radio buttons work as one group that starts at the button with WS_GROUP. DDX_Radio turns
  // the choice into a position counted from 0, so RV5300 gives 1, and the page saves that number
  // as the server type. The order of the three buttons therefore has to agree with the SERVER_TYPE
  // values.
  t.dialogs.push_back(Page(IDD_SERVER_TYPE, "Server Type", "#152",
                           {
                               {WC_STATIC, "What kind of machine is this?", IDC_STATIC, SS_LEFT, 64, 30, 185, 10},
                               {WC_BUTTON, "RV3100", IDC_RV3100, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 64, 46, 60, 10},
                               {WC_BUTTON, "RV5300", IDC_RV5300, BS_AUTORADIOBUTTON, 64, 60, 60, 10},
                               {WC_BUTTON, "RV6500", IDC_RV6500, BS_AUTORADIOBUTTON, 64, 74, 60, 10},
                               {WC_STATIC, "#212", IDC_MODEL_PICTURE, kPicture, 150, 34, 74, 88},
                               {WC_STATIC, "#228", IDC_STATIC, kPicture, 64, 96, 22, 20},
                           }));
  // The page has two edit fields: the address that is saved, and below it in the group box a host
  // name that serves the lookup alone. Lookup writes its result into the upper field.
  t.dialogs.push_back(Page(IDD_IP_ADDRESS, "IP Address", "#153",
                           {
                               {WC_STATIC, "Please enter the IP Address of this machine", IDC_STATIC, SS_LEFT, 64, 30, 185, 10},
                               {WC_EDIT, "", IDC_IP_ADDRESS, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 64, 44, 80, 13},
                               {WC_BUTTON, "Lookup IP Address", IDC_STATIC, BS_GROUPBOX, 64, 64, 185, 62},
                               {WC_STATIC,
                                "Enter the name of a machine on your network below and press \"Lookup\" to find its IP "
                                "address.",
                                IDC_STATIC, SS_LEFT, 70, 75, 172, 18},
                               {WC_EDIT, "", IDC_HOST_NAME, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 100, 110, 13},
                               {WC_BUTTON, "Lookup", IDC_LOOKUP, BS_PUSHBUTTON | WS_TABSTOP, 188, 99, 50, 14},
                           }));
  // ES_PASSWORD makes the field show masking characters in place of the community, in keeping with
  // the server list, which masks that column too.
  t.dialogs.push_back(Page(IDD_SNMP_SETTINGS, "SNMP Settings", "#151",
                           {
                               {WC_STATIC, "Please enter the SNMP settings for this connection", IDC_STATIC, SS_LEFT, 64,
                                30, 185, 10},
                               {WC_STATIC, "SNMP Community", IDC_STATIC, SS_LEFT, 64, 51, 60, 10},
                               {WC_EDIT, "", IDC_COMMUNITY, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 128,
                                49, 100, 13},
                           }));
  // Built without Page because it has neither the side picture nor a banner and is much smaller.
  // The limits 30 and 3600 are written out in the last text and again in IDS_BAD_POLL_INTERVAL, so
  // a change of range has to reach both.
  t.dialogs.push_back(DialogTemplate{
      IDD_CONFIGURE_POLLING,
      "Polling",
      kPageStyle,
      0, 0, 186, 50, "MS Sans Serif", 8,
      {
          {WC_STATIC, "#193", IDC_STATIC, SS_ICON, 7, 7, 20, 20},
          {WC_STATIC, "Poll each server every", IDC_STATIC, SS_LEFT, 34, 10, 74, 8},
          {WC_EDIT, "", IDC_POLL_INTERVAL, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 110, 8, 32, 13},
          {WC_STATIC, "seconds", IDC_STATIC, SS_LEFT, 146, 10, 34, 8},
          {WC_STATIC, "Minimum is 30, Maximum is 3600 (every hour)", IDC_STATIC, SS_LEFT, 34, 30, 150, 8},
      }});

  // Dialogs refer to these entries by number in their control texts, such as "#175", while the
  // entries use the names from resource.h. Renumbering a picture there means changing the dialog
  // text as well, since the compiler cannot see the link.
  t.bitmaps = {
      Art(IDR_MAINFRAME, "toolbar.bmp"),       Art(IDB_SERVERS_LARGE, "servers_large.bmp"),
      Art(IDB_SERVERS_SMALL, "servers_small.bmp"), Art(IDB_BANNER_SNMP, "banner_snmp.bmp"),
      Art(IDB_BANNER_TYPE, "banner_type.bmp"), Art(IDB_BANNER_ADDRESS, "banner_address.bmp"),
      Art(IDB_BANNER_NAME, "banner_name.bmp"), Art(IDB_SPLASH, "splash.bmp"),
      Art(IDB_WIZARD_SIDE, "wizard_side.bmp"), Art(IDB_SERVER_MODEL, "server_type.bmp"),
      Art(IDB_ABOUT_LEFT, "about_left.bmp"),   Art(IDB_ABOUT_RIGHT, "about_right.bmp"),
      Art(IDB_MONITOR, "monitor.bmp"),
  };
  // Bitmaps and icons are looked up separately, so IDR_MAINFRAME can mean the tool bar strip above
  // and an icon here.
  t.icons = {
      Art(IDR_MAINFRAME, "icon128.bmp"),        Art(IDR_SERVERTYPE_RV3100, "icon130.bmp"),
      Art(IDR_TRAPSTYPE, "icon131.bmp"),        Art(IDR_SERVERLISTTYPE, "icon133.bmp"),
      Art(IDR_SERVERTYPE_RV5300, "icon134.bmp"), Art(IDI_POLLING, "icon193.bmp"),
  };
  return t;
}

}  // namespace

// The table is built on first use rather than at program start, so callers do not depend on the
// order in which static objects are set up. C++ guarantees that a local static is initialised
// once, even with several threads calling. The reference stays valid until the program's static
// objects are destroyed.
const ResourceTable& ShellResources() {
  static const ResourceTable table = BuildTable();
  return table;
}
