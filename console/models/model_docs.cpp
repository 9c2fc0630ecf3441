#include "models/model_docs.h"

#include "models/drive_tables.h"
#include "models/model_tree.h"
#include "models/resource_models.h"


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
ORLIX_MODEL_DOC(CRV3100Doc, RV3100Steps())
ORLIX_MODEL_DOC(CRV5300Doc, RV5300Steps())
ORLIX_MODEL_DOC(CRV6500Doc, RV6500Steps())
