/*
 * Answers DDEML callbacks for the one server of the process. DdeCallback finds the server through
 * s_pServer, and HandleTransaction turns string handles into names and calls Request, Poke,
 * Execute or another virtual method. Those look up the topic, which looks up the item. What is not
 * handled goes to OnOtherTransaction. Conversations are counted objects in m_convs, added on
 * connecting and released on disconnecting.
 */
#include <cstdarg>
#include <vector>

#include "ddelib/dde.h"
#include "framework/app.h"
#include "win32/errors.h"

IMPLEMENT_DYNCREATE(CDDESystemItem, CDDEItem)
IMPLEMENT_DYNCREATE(CDDESystemItem_TopicList, CDDESystemItem)
IMPLEMENT_DYNCREATE(CDDESystemItem_ItemList, CDDESystemItem)
IMPLEMENT_DYNCREATE(CDDESystemItem_FormatList, CDDESystemItem)
IMPLEMENT_DYNCREATE(CDDEServerSystemTopic, CDDETopic)
IMPLEMENT_DYNCREATE(CDDEServer, CObject)

CString CDDESystemItem_TopicList::s_strAnswer;
CString CDDESystemItem_ItemList::s_strAnswer;
CString CDDESystemItem_FormatList::s_strAnswer;
CDDEServer* CDDEServer::s_pServer = nullptr;

namespace {
// Points the caller at the text without copying, so the text must outlive the call; that is why
// the answers are static. The size includes the closing zero.
BOOL Answer(CString& text, void** ppData, DWORD* pdwSize) {
  *ppData = const_cast<char*>(static_cast<const char*>(text));
  *pdwSize = static_cast<DWORD>(text.GetLength() + 1);
  return TRUE;
}
constexpr int kMaxFormats = 100;
}  // namespace

WORD* CDDESystemItem::GetFormatList() {
  static WORD formats[] = {CF_TEXT, 0};
  return formats;
}

// Answers for the topic this item was last added to. CDDETopic::Request calls RequestFor instead,
// so a shared item gets the right topic.
BOOL CDDESystemItem::Request(UINT wFmt, void** ppData, DWORD* pdwSize) {
  return RequestFor(m_pTopic, wFmt, ppData, pdwSize);
}

BOOL CDDESystemItem::RequestFor(CDDETopic*, UINT, void**, DWORD*) { return FALSE; }

// Lists the server's topics in the order they were added, with tabs between them. Without a topic
// or server the answer is an empty text, still a success.
BOOL CDDESystemItem_TopicList::RequestFor(CDDETopic* pTopic, UINT, void** ppData, DWORD* pdwSize) {
  s_strAnswer.Empty();
  CDDEServer* server = pTopic ? pTopic->m_pServer : nullptr;
  if (server) {
    for (POSITION pos = server->m_topics.GetHeadPosition(); pos;) {
      CDDETopic* t = server->m_topics.GetNextTopic(pos);
      if (!s_strAnswer.IsEmpty()) s_strAnswer += '\t';
      s_strAnswer += t->m_strName;
    }
  }
  return Answer(s_strAnswer, ppData, pdwSize);
}

// Lists the items of the topic that was asked, which m_pTopic could not tell because one object
// serves many topics.
BOOL CDDESystemItem_ItemList::RequestFor(CDDETopic* pTopic, UINT, void** ppData, DWORD* pdwSize) {
  s_strAnswer.Empty();
  if (pTopic) {
    for (POSITION pos = pTopic->m_items.GetHeadPosition(); pos;) {
      CDDEItem* item = pTopic->m_items.GetNextItem(pos);
      if (!s_strAnswer.IsEmpty()) s_strAnswer += '\t';
      s_strAnswer += item->m_strName;
    }
  }
  return Answer(s_strAnswer, ppData, pdwSize);
}

// Collects the formats of the topic's items, naming each once. A topic with a string item and the
// standard items, which all list CF_TEXT, answers just "TEXT".
BOOL CDDESystemItem_FormatList::RequestFor(CDDETopic* pTopic, UINT, void** ppData, DWORD* pdwSize) {
  s_strAnswer.Empty();
  std::vector<WORD> seen;
  if (pTopic) {
    for (POSITION pos = pTopic->m_items.GetHeadPosition(); pos;) {
      CDDEItem* item = pTopic->m_items.GetNextItem(pos);
      WORD* list = item->GetFormatList();
      for (; list && *list; ++list) {
        bool known = false;
        for (WORD f : seen) known = known || f == *list;
        if (known) continue;
        // Beyond the first hundred formats the rest are left out.
        if (static_cast<int>(seen.size()) >= kMaxFormats) break;
        seen.push_back(*list);
        if (!s_strAnswer.IsEmpty()) s_strAnswer += '\t';
        s_strAnswer += DDEFormatName(*list);
      }
    }
  }
  return Answer(s_strAnswer, ppData, pdwSize);
}

BOOL CDDEServerSystemTopic::Request(UINT wFmt, const char* pszItem, void** ppData, DWORD* pdwSize) {
  if (m_pServer) m_pServer->ReportStatus("System topic request: %s", pszItem);
  return CDDETopic::Request(wFmt, pszItem, ppData, pdwSize);
}

// The predefined formats count from 1, so 1 is names[0], "TEXT", and 8 is names[7], "DIB".
// Registered formats are looked up in the system; a number without a name gives an empty text.
CString DDEFormatName(WORD wFormat) {
  static const char* const names[] = {"TEXT", "BITMAP", "METAFILEPICT", "SYLK",    "DIF",  "TIFF",
                                      "OEMTEXT", "DIB", "PALETTE",      "PENDATA", "RIFF", "WAVE"};
  if (wFormat >= 1 && wFormat <= 12) return names[wFormat - 1];
  char buf[256];
  if (GetClipboardFormatNameA(wFormat, buf, sizeof buf) > 0) return buf;
  return CString();
}

CDDEServer::CDDEServer() {
  const char* app = AfxGetApp() ? AfxGetAppName() : nullptr;
  // The application's name serves until Start sets another one.
  m_strService = app ? app : "";
}

CDDEServer::~CDDEServer() { Stop(); }

UINT CDDEServer::GetDDEError() { return DdeGetLastError(m_dwInstance); }

HDDEDATA CDDEServer::OnOtherTransaction(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  // Null tells DDEML that the transaction was not processed.
  return nullptr;
}

// An unknown topic and an item that refuses both come back as FALSE, so the caller cannot tell
// them apart.
BOOL CDDEServer::Request(UINT wFmt, const char* pszTopic, const char* pszItem, void** ppData, DWORD* pdwSize) {
  CDDETopic* topic = FindTopic(pszTopic);
  return topic ? topic->Request(wFmt, pszItem, ppData, pdwSize) : FALSE;
}

BOOL CDDEServer::Poke(UINT wFmt, const char* pszTopic, const char* pszItem, void* pData, DWORD dwSize) {
  CDDETopic* topic = FindTopic(pszTopic);
  return topic ? topic->Poke(wFmt, pszItem, pData, dwSize) : FALSE;
}

// Goes to a conversation and not to a topic, because this data arrives for a link that our client
// side started.
BOOL CDDEServer::AdviseData(UINT wFmt, HCONV hConv, const char* pszTopic, const char* pszItem, void* pData,
                            DWORD dwSize) {
  CDDEConv* conv = FindConversation(hConv);
  return conv ? conv->AdviseData(wFmt, pszTopic, pszItem, pData, dwSize) : FALSE;
}

BOOL CDDEServer::Execute(const char* pszTopic, void* pData, DWORD dwSize) {
  CDDETopic* topic = FindTopic(pszTopic);
  return topic ? topic->Execute(pData, dwSize) : FALSE;
}

// Discards the text; a derived class overrides this to log it.
void CDDEServer::ReportStatus(const char*, ...) {}

// Adding a topic again changes nothing. Each new topic also gets the two shared standard items, so
// a client can ask it for its item list and formats.
BOOL CDDEServer::AddTopic(CDDETopic* pTopic) {
  if (m_topics.Find(pTopic)) return TRUE;
  m_topics.AddTail(pTopic);
  pTopic->m_pServer = this;
  pTopic->AddItem(&m_itemTopicItemList);
  pTopic->AddItem(&m_itemFormats);
  return TRUE;
}

BOOL CDDEServer::CanAdvise(UINT wFmt, const char* pszTopic, const char* pszItem) {
  CDDETopic* topic = FindTopic(pszTopic);
  return topic ? topic->CanAdvise(wFmt, pszItem) : FALSE;
}

// Works once in a process: s_pServer stays set after Stop, so a later Start returns FALSE.
BOOL CDDEServer::Start(const char* pszService, DWORD, DWORD* pdwInstance) {
  if (s_pServer) return FALSE;
  // Set before DDEML is initialised, because the callback has no other way to find the server.
  s_pServer = this;
  if (DdeInitializeA(&m_dwInstance, &CDDEServer::DdeCallback, 0, 0) != DMLERR_NO_ERROR) return FALSE;
  if (pdwInstance) *pdwInstance = m_dwInstance;
  m_strService = pszService;
  // Needs the new instance, and is needed in turn by the name registration and by wild connects.
  m_hszService.Create(this, m_strService);
  m_systemTopic.SetName("System");
  AddTopic(&m_systemTopic);
  m_itemTopics.SetName("Topics");
  m_itemSysItems.SetName("SysItems");
  m_itemTopicItemList.SetName("TopicItemList");
  m_itemFormats.SetName("Formats");
  m_systemTopic.AddItem(&m_itemTopics);
  m_systemTopic.AddItem(&m_itemSysItems);
  // AddTopic has already added this item and the next one, so AddItem finds them and adds nothing.
  m_systemTopic.AddItem(&m_itemTopicItemList);
  m_systemTopic.AddItem(&m_itemFormats);
  // Registered after the topics and items are set up, so a client that reacts at once finds them.
  DdeNameService(m_dwInstance, m_hszService, nullptr, DNS_REGISTER);
  m_bStarted = TRUE;
  // If OnStart returns FALSE, Start does too, but the server stays up until Stop.
  return OnStart();
}

void CDDEServer::Stop() {
  if (!m_bStarted) return;
  // Disconnecting one conversation can end others (a conversation with ourselves
  // ends both sides), so the list is walked from its head each time.
  while (!m_convs.IsEmpty()) {
    CDDEConv* conv = static_cast<CDDEConv*>(m_convs.GetHead());
    // Disconnect can drop the list's reference; this one keeps the object valid for the check
    // below.
    conv->AddRef();
    conv->Disconnect();
    // Disconnect returns early when the handle is already null and leaves the entry in the list.
    // It is removed here, or the loop would never end.
    if (!m_convs.IsEmpty() && m_convs.GetHead() == conv) {
      m_convs.RemoveHead();
      conv->Release();
    }
    conv->Release();
  }
  // The name is withdrawn while the instance still exists; DdeUninitialize ends it, so it comes
  // last.
  DdeNameService(m_dwInstance, m_hszService, nullptr, DNS_UNREGISTER);
  DdeUninitialize(m_dwInstance);
  m_bStarted = FALSE;
}

// DDEML passes no object pointer, so this is static and works on the started server.
HDDEDATA CDDEServer::DdeCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                 ULONG_PTR dwData1, ULONG_PTR dwData2) {
  CDDEServer* server = s_pServer;
  if (!server) return nullptr;
  server->ReportStatus("Callback %4.4XH", wType);
  switch (wType) {
    case XTYP_CONNECT:
    case XTYP_ADVSTART:
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
    case XTYP_ADVDATA:
    case XTYP_POKE:
    case XTYP_EXECUTE: {
      HDDEDATA result = nullptr;
      if (server->HandleTransaction(wType, wFmt, hConv, hsz1, hsz2, hData, &result)) return result;
      return server->OnOtherTransaction(wType, wFmt, hConv, hsz1, hsz2, hData, dwData1, dwData2);
    }
    case XTYP_WILDCONNECT: {
      // For a wild connect hsz2 is the service. Null means any service; a name other than ours is
      // refused.
      if (hsz2 && DdeCmpStringHandles(hsz2, server->m_hszService) != 0) return nullptr;
      server->ReportStatus("Wild connect to %s", static_cast<const char*>(server->HszToString(hsz1)));
      return server->AnswerWildConnect(hsz1);
    }
    case XTYP_CONNECT_CONFIRM:
      server->ReportStatus("Connect to %s", static_cast<const char*>(server->HszToString(hsz1)));
      // The conversation object is made now and not at XTYP_CONNECT, which only asks whether the
      // topic is accepted.
      server->AttachConversation(hConv, hsz1);
      return nullptr;
    case XTYP_DISCONNECT:
      server->ReportStatus("Disconnect");
      // The partner has ended the conversation, so the list's reference is dropped.
      server->RemoveConversation(hConv);
      return nullptr;
    default:
      return server->OnOtherTransaction(wType, wFmt, hConv, hsz1, hsz2, hData, dwData1, dwData2);
  }
}

BOOL CDDEServer::HandleTransaction(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                   HDDEDATA* phResult) {
  const CString topic = HszToString(hsz1);
  // An execute has a topic but no item, so it is dealt with before hsz2 is read.
  if (wType == XTYP_EXECUTE) {
    ReportStatus("Exec");
    DWORD size = 0;
    void* data = DdeAccessData(hData, &size);
    BOOL ok = data ? Execute(topic, data, size) : FALSE;
    // The data pointer ends here; the handler must have copied what it keeps.
    DdeUnaccessData(hData);
    if (ok) {
      *phResult = HandleFromNumber<HDDEDATA>(DDE_FACK);
      return TRUE;
    }
    ReportStatus("Exec failed");
    *phResult = nullptr;
    // OnOtherTransaction gets a chance at a command the topic refused.
    return FALSE;
  }
  // Here hsz2 names the service, not an item, so the connect is answered before hsz2 is taken for
  // an item. Connecting needs just a known topic.
  if (wType == XTYP_CONNECT) {
    if (FindTopic(topic)) {
      *phResult = HandleFromNumber<HDDEDATA>(TRUE);
      return TRUE;
    }
    return FALSE;
  }
  const CString item = HszToString(hsz2);
  switch (wType) {
    case XTYP_ADVSTART:
      if (CanAdvise(wFmt, topic, item)) {
        *phResult = HandleFromNumber<HDDEDATA>(TRUE);
        return TRUE;
      }
      ReportStatus("Can't advise on %s|%s", static_cast<const char*>(topic), static_cast<const char*>(item));
      return FALSE;
    case XTYP_REQUEST:
    // DDEML sends this after DdePostAdvise to fetch the new value for a link; it is answered like
    // a plain request.
    case XTYP_ADVREQ: {
      ReportStatus("Request %s|%s", static_cast<const char*>(topic), static_cast<const char*>(item));
      void* data = nullptr;
      DWORD size = 0;
      // The item lends its own buffer. DdeCreateDataHandle copies it below, so nothing is freed
      // here.
      if (!Request(wFmt, topic, item, &data, &size)) {
        ReportStatus("Request %s|%s failed", static_cast<const char*>(topic), static_cast<const char*>(item));
        *phResult = nullptr;
        return FALSE;
      }
      *phResult = DdeCreateDataHandle(m_dwInstance, static_cast<LPBYTE>(data), size, 0, hsz2, wFmt, 0);
      return TRUE;
    }
    case XTYP_ADVDATA: {
      DWORD size = 0;
      void* data = DdeAccessData(hData, &size);
      BOOL ok = data ? AdviseData(wFmt, hConv, topic, item, data, size) : FALSE;
      DdeUnaccessData(hData);
      if (ok) {
        *phResult = HandleFromNumber<HDDEDATA>(DDE_FACK);
      } else {
        ReportStatus("AdviseData %s|%s failed", static_cast<const char*>(topic), static_cast<const char*>(item));
        *phResult = nullptr;
      }
      // TRUE even after a failure, so unlike a failed poke or request this does not go on to
      // OnOtherTransaction.
      return TRUE;
    }
    case XTYP_POKE: {
      DWORD size = 0;
      void* data = DdeAccessData(hData, &size);
      BOOL ok = data ? Poke(wFmt, topic, item, data, size) : FALSE;
      DdeUnaccessData(hData);
      if (!ok) {
        ReportStatus("Poke %s|%s failed", static_cast<const char*>(topic), static_cast<const char*>(item));
        return FALSE;
      }
      CONVINFO ci{};
      // DdeQueryConvInfo needs the size filled in before the call.
      ci.cb = sizeof ci;
      // An accepted poke changed the item, so the linked partners are told. This is left out when
      // the conversation is with ourselves or cannot be queried.
      if (DdeQueryConvInfo(hConv, QID_SYNC, &ci) && !(ci.wStatus & ST_ISSELF)) DdePostAdvise(m_dwInstance, hsz1, hsz2);
      *phResult = HandleFromNumber<HDDEDATA>(DDE_FACK);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Offers the service and topic pairs a wild connect may open. A null topic gets a pair for each
// topic, a known one gets a single pair, and an unknown one is refused with null. With the System
// topic and one more, a null topic yields three pairs, the closing one included.
HDDEDATA CDDEServer::AnswerWildConnect(HSZ hszTopic) {
  CString topicText = "<null>";
  int count = 0;
  if (!hszTopic) {
    count = static_cast<int>(m_topics.GetCount());
  } else {
    topicText = HszToString(hszTopic);
    if (FindTopic(topicText)) count = 1;
  }
  if (count == 0) {
    ReportStatus("Wild connect to %s refused", static_cast<const char*>(topicText));
    return nullptr;
  }
  std::vector<HSZPAIR> pairs;
  if (hszTopic) {
    pairs.push_back({m_hszService, hszTopic});
  } else {
    for (POSITION pos = m_topics.GetHeadPosition(); pos;) {
      CDDETopic* t = m_topics.GetNextTopic(pos);
      pairs.push_back({DdeCreateStringHandleA(m_dwInstance, m_strService, CP_WINANSI),
                       DdeCreateStringHandleA(m_dwInstance, t->m_strName, CP_WINANSI)});
    }
  }
  // DDEML reads pairs until it meets this null one.
  pairs.push_back({nullptr, nullptr});
  // Copies the array, so the local vector may go out of scope.
  return DdeCreateDataHandle(m_dwInstance, reinterpret_cast<LPBYTE>(pairs.data()),
                             static_cast<DWORD>(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
}

// For incoming connections. A new object has count 0, so AddRef gives the list the sole reference,
// and removing the conversation deletes it unless someone else holds one.
CDDEConv* CDDEServer::AttachConversation(HCONV hConv, HSZ hszTopic) {
  auto* conv = new CDDEConv(this, hConv, hszTopic);
  conv->AddRef();
  m_convs.AddTail(conv);
  return conv;
}

// For connections opened by ConnectTo; the list takes a reference besides those the caller holds.
CDDEConv* CDDEServer::AddConversation(CDDEConv* pConv) {
  pConv->AddRef();
  m_convs.AddTail(pConv);
  return pConv;
}

BOOL CDDEServer::RemoveConversation(HCONV hConv) {
  for (POSITION pos = m_convs.GetHeadPosition(); pos;) {
    // Kept because GetNextConv moves pos on to the next entry.
    POSITION at = pos;
    CDDEConv* conv = m_convs.GetNextConv(pos);
    if (conv->m_hConv == hConv) {
      // The entry leaves the list before Release, which may delete the object; otherwise the list
      // could hold a dead pointer.
      m_convs.RemoveAt(at);
      conv->Release();
      return TRUE;
    }
  }
  return FALSE;
}

// Ignores case, and the first match in the order of adding wins.
CDDETopic* CDDEServer::FindTopic(const char* pszTopic) {
  for (POSITION pos = m_topics.GetHeadPosition(); pos;) {
    CDDETopic* t = m_topics.GetNextTopic(pos);
    if (DDECompareNoCase(t->m_strName, pszTopic) == 0) return t;
  }
  return nullptr;
}

// Null when the handle belongs to no listed conversation.
CDDEConv* CDDEServer::FindConversation(HCONV hConv) {
  for (POSITION pos = m_convs.GetHeadPosition(); pos;) {
    CDDEConv* conv = m_convs.GetNextConv(pos);
    if (conv->m_hConv == hConv) return conv;
  }
  return nullptr;
}

// Asks for the length first, then reads the text. The length leaves out the closing zero, hence
// the extra byte: "Item" reports 4 and gets a buffer of 5.
CString CDDEServer::HszToString(HSZ hsz) {
  DWORD len = DdeQueryStringA(m_dwInstance, hsz, nullptr, 0, CP_WINANSI);
  // A length of 0 covers a missing handle too; the placeholder keeps status lines readable.
  if (len == 0) return "<null>";
  CString text;
  char* buf = text.GetBuffer(static_cast<int>(len + 1));
  DWORD got = DdeQueryStringA(m_dwInstance, hsz, buf, len + 1, CP_WINANSI);
  text.ReleaseBuffer(static_cast<int>(got));
  if (got == 0) return "<error>";
  return text;
}

// Makes DDEML send XTYP_ADVREQ for the links on this item, which HandleTransaction answers by
// reading the item. The two string handles are temporary and freed on return.
BOOL CDDEServer::PostAdvise(CDDETopic* pTopic, CDDEItem* pItem) {
  CHSZ topic(this, pTopic->m_strName);
  CHSZ item(this, pItem->m_strName);
  return DdePostAdvise(m_dwInstance, topic, item);
}
