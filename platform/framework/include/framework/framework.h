// All of the application framework.
#pragma once

#include "framework/app.h"
#include "framework/collections.h"
#include "framework/controls.h"
#include "framework/doc.h"
#include "framework/exception.h"
#include "framework/frame.h"
#include "framework/gdi.h"
#include "framework/ids.h"
#include "framework/oleauto.h"
#include "framework/resources.h"
#include "framework/string.h"
#include "framework/time.h"
#include "framework/view.h"
#include "framework/wnd.h"
#if __has_include("framework/dialog.h")
#include "framework/dialog.h"
#endif
#if __has_include("framework/ddx.h")
#include "framework/ddx.h"
#endif
#if __has_include("framework/propsheet.h")
#include "framework/propsheet.h"
#endif
#if __has_include("framework/msgbox.h")
#include "framework/msgbox.h"
#endif
#if __has_include("framework/maskededit.h")
#include "framework/maskededit.h"
#endif
#if __has_include("framework/filedialog.h")
#include "framework/filedialog.h"
#endif
#if __has_include("framework/recttracker.h")
#include "framework/recttracker.h"
#endif
