#include "models/model_docs.h"

#include "models/drive_tables.h"
#include "models/model_tree.h"
#include "models/resource_models.h"

namespace {

// Until their own trees are built, the RV3100 and RV6500 windows show their root.
const NodeSpec kRV3100Root{IDS_MODEL_RV3100, 0, NodeSlot::None, -1, NodeSlot::Root};
const NodeSpec kRV6500Root{IDS_MODEL_RV6500, 0, NodeSlot::None, -1, NodeSlot::Root};
const BuildStep kRV3100Steps[] = {NodeStep(kRV3100Root)};
const BuildStep kRV6500Steps[] = {NodeStep(kRV6500Root)};

}  // namespace

// The framework's open path hands the configured server over as the path name;
// no file is opened or read.
#define ORLIX_MODEL_DOC(theClass, steps)                                                         \
  IMPLEMENT_DYNCREATE(theClass, CServerDoc)                                                      \
  BEGIN_MESSAGE_MAP(theClass, CServerDoc)                                                        \
  END_MESSAGE_MAP()                                                                              \
  theClass::theClass() = default;                                                                \
  theClass::~theClass() = default;                                                               \
  void theClass::Serialize(CArchive&) {}                                                         \
  BOOL theClass::OnNewDocument() { return CServerDoc::OnNewDocument() ? TRUE : FALSE; }          \
  BOOL theClass::OnOpenDocument(LPCSTR lpszPathName) {                                           \
    m_pServerProperties = reinterpret_cast<CServerProperties*>(const_cast<char*>(lpszPathName)); \
    return TRUE;                                                                                 \
  }                                                                                              \
  void theClass::BuildTree(CServerTreeView* pView) {                                             \
    InstallDriveTables();                                                                        \
    BuildModelTree(this, pView, steps);                                                          \
  }

// The message maps are empty: Scan Now and DMI are the base document's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
ORLIX_MODEL_DOC(CRV3100Doc, kRV3100Steps)
ORLIX_MODEL_DOC(CRV5300Doc, RV5300Steps())
ORLIX_MODEL_DOC(CRV6500Doc, kRV6500Steps)
#pragma GCC diagnostic pop
