// A small DDE class library over DDEML: counted objects, string handles, items,
// topics, the one server of a process with its System topic, and conversations.
#pragma once

#include "ddeml/ddeml.h"
#include "framework/collections.h"
#include "framework/object.h"
#include "framework/string.h"

class CDDEServer;
class CDDETopic;

// Compares two names as the library does: case-insensitive in Latin-1.
int DDECompareNoCase(const char* a, const char* b);

// The count starts at 0, so whoever creates an object with new must call AddRef. The Release that
// brings the count back to 0 deletes the object, so one that was not made with new must not get
// there.
class CDDECountedObject : public CObject {
  DECLARE_DYNCREATE(CDDECountedObject)
 public:
  CDDECountedObject() = default;
  ~CDDECountedObject() override = default;
  int AddRef() { return ++m_nRefCount; }
  int Release();
  int m_nRefCount = 0;
};

// Owns one DDEML string handle and frees it when destroyed or created anew. Copying is disabled
// because two owners would free the same handle.
class CHSZ : public CObject {
  DECLARE_DYNCREATE(CHSZ)
 public:
  CHSZ() = default;
  CHSZ(CDDEServer* pServer, const char* pszName);
  ~CHSZ() override;
  CHSZ(const CHSZ&) = delete;
  CHSZ& operator=(const CHSZ&) = delete;
  void Create(CDDEServer* pServer, const char* pszName);
  operator HSZ() const { return m_hsz; }
  HSZ m_hsz = nullptr;
  // The instance the handle was made with; freeing it needs the same one.
  DWORD m_dwInstance = 0;

 private:
  void Free();
};

// The base class refuses requests and pokes and lists no formats, so advise links are refused too.
// A derived class overrides what it supports.
class CDDEItem : public CObject {
  DECLARE_DYNCREATE(CDDEItem)
 public:
  CDDEItem() = default;
  ~CDDEItem() override = default;
  // On success *ppData points at storage the item keeps. The caller copies it before the item
  // changes and does not free it, unlike the result of CDDEConv::Request.
  virtual BOOL Request(UINT wFmt, void** ppData, DWORD* pdwSize);
  virtual BOOL Poke(UINT wFmt, void* pData, DWORD dwSize);
  virtual BOOL IsSupportedFormat(WORD wFormat);
  // The list ends with a 0; null means no formats.
  virtual WORD* GetFormatList();
  virtual BOOL CanAdvise(UINT wFmt);
  void SetName(const char* pszName) { m_strName = pszName; }
  void NotifyChange();

  CString m_strName;
  // Set by CDDETopic::AddItem. An item added to several topics points to the last one.
  CDDETopic* m_pTopic = nullptr;
};

// An item that holds one text and offers it as CF_TEXT. SetData announces the change to linked
// partners; Poke stores the text and calls OnPoke, and leaves the announcement to the server.
class CDDEStringItem : public CDDEItem {
  DECLARE_DYNCREATE(CDDEStringItem)
 public:
  BOOL Request(UINT wFmt, void** ppData, DWORD* pdwSize) override;
  BOOL Poke(UINT wFmt, void* pData, DWORD dwSize) override;
  WORD* GetFormatList() override;
  virtual void OnPoke() {}
  virtual void SetData(const char* pszData);
  virtual CString GetData() { return m_strText; }

  CString m_strText;
};

// Lists of plain pointers: they neither own nor delete what they hold.
class CDDEItemList : public CObList {
  DECLARE_DYNCREATE(CDDEItemList)
 public:
  // The cast is unchecked, so the list may hold nothing but items.
  CDDEItem* GetNextItem(POSITION& pos) { return static_cast<CDDEItem*>(GetNext(pos)); }
};
class CDDETopicList : public CObList {
  DECLARE_DYNCREATE(CDDETopicList)
 public:
  CDDETopic* GetNextTopic(POSITION& pos);
};
class CDDEConv;
class CDDEConvList : public CObList {
  DECLARE_DYNCREATE(CDDEConvList)
 public:
  CDDEConv* GetNextConv(POSITION& pos);
};

// A named group of items. It finds the item by name and passes the call on. It does not own its
// items, so they must stay alive while they are listed.
class CDDETopic : public CObject {
  DECLARE_DYNCREATE(CDDETopic)
 public:
  CDDETopic() = default;
  ~CDDETopic() override = default;
  virtual BOOL Request(UINT wFmt, const char* pszItem, void** ppData, DWORD* pdwSize);
  virtual BOOL Poke(UINT wFmt, const char* pszItem, void* pData, DWORD dwSize);
  // The server passes memory that is valid during the call; an override that needs it later must
  // copy it.
  virtual BOOL Execute(void* pData, DWORD dwSize);
  virtual CDDEItem* FindItem(const char* pszItem);
  virtual BOOL CanAdvise(UINT wFmt, const char* pszItem);
  void SetName(const char* pszName) { m_strName = pszName; }
  BOOL AddItem(CDDEItem* pItem);
  BOOL NotifyChange(CDDEItem* pItem);

  CString m_strName;
  // Null until AddTopic; until then NotifyChange returns FALSE.
  CDDEServer* m_pServer = nullptr;
  CDDEItemList m_items;
};

// The standard items of the System topic and of every topic. Each class keeps
// its answer in one text shared by all its objects, rebuilt on every request.
class CDDESystemItem : public CDDEItem {
  DECLARE_DYNCREATE(CDDESystemItem)
 public:
  WORD* GetFormatList() override;
  // Answers on behalf of the topic the request came to.
  virtual BOOL RequestFor(CDDETopic* pTopic, UINT wFmt, void** ppData, DWORD* pdwSize);
  BOOL Request(UINT wFmt, void** ppData, DWORD* pdwSize) override;
};
class CDDESystemItem_TopicList : public CDDESystemItem {
  DECLARE_DYNCREATE(CDDESystemItem_TopicList)
 public:
  BOOL RequestFor(CDDETopic* pTopic, UINT wFmt, void** ppData, DWORD* pdwSize) override;
  // The pointer a request hands out lasts until the next request to this class, whichever object
  // gets it.
  static CString s_strAnswer;
};
class CDDESystemItem_ItemList : public CDDESystemItem {
  DECLARE_DYNCREATE(CDDESystemItem_ItemList)
 public:
  BOOL RequestFor(CDDETopic* pTopic, UINT wFmt, void** ppData, DWORD* pdwSize) override;
  static CString s_strAnswer;
};
class CDDESystemItem_FormatList : public CDDESystemItem {
  DECLARE_DYNCREATE(CDDESystemItem_FormatList)
 public:
  BOOL RequestFor(CDDETopic* pTopic, UINT wFmt, void** ppData, DWORD* pdwSize) override;
  static CString s_strAnswer;
};

class CDDEServerSystemTopic : public CDDETopic {
  DECLARE_DYNCREATE(CDDEServerSystemTopic)
 public:
  BOOL Request(UINT wFmt, const char* pszItem, void** ppData, DWORD* pdwSize) override;
};

CString DDEFormatName(WORD wFormat);

// Serves topics to other programs and supplies the DDEML instance that client conversations use as
// well. Start has to succeed before a conversation can connect. Topics are not owned and must
// outlive their use here.
class CDDEServer : public CObject {
  DECLARE_DYNCREATE(CDDEServer)
 public:
  CDDEServer();
  ~CDDEServer() override;
  CDDEServer(const CDDEServer&) = delete;
  CDDEServer& operator=(const CDDEServer&) = delete;

  // Called as the last step of Start, which returns its result.
  virtual BOOL OnStart() { return TRUE; }
  virtual UINT GetDDEError();
  virtual HDDEDATA OnOtherTransaction(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                      ULONG_PTR dwData1, ULONG_PTR dwData2);
  // The default versions of this and the next calls look up the topic or conversation and forward
  // to it.
  virtual BOOL Request(UINT wFmt, const char* pszTopic, const char* pszItem, void** ppData, DWORD* pdwSize);
  virtual BOOL Poke(UINT wFmt, const char* pszTopic, const char* pszItem, void* pData, DWORD dwSize);
  virtual BOOL AdviseData(UINT wFmt, HCONV hConv, const char* pszTopic, const char* pszItem, void* pData,
                          DWORD dwSize);
  virtual BOOL Execute(const char* pszTopic, void* pData, DWORD dwSize);
  virtual void ReportStatus(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  virtual BOOL AddTopic(CDDETopic* pTopic);
  virtual BOOL CanAdvise(UINT wFmt, const char* pszTopic, const char* pszItem);

  BOOL Start(const char* pszService, DWORD dwFlags = 0, DWORD* pdwInstance = nullptr);
  void Stop();
  static HDDEDATA DdeCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                              ULONG_PTR dwData1, ULONG_PTR dwData2);
  // TRUE means *phResult is the final answer, even if null; FALSE passes the transaction to
  // OnOtherTransaction.
  BOOL HandleTransaction(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData, HDDEDATA* phResult);
  HDDEDATA AnswerWildConnect(HSZ hszTopic);
  CDDEConv* AttachConversation(HCONV hConv, HSZ hszTopic);
  CDDEConv* AddConversation(CDDEConv* pConv);
  BOOL RemoveConversation(HCONV hConv);
  CDDETopic* FindTopic(const char* pszTopic);
  CDDEConv* FindConversation(HCONV hConv);
  CString HszToString(HSZ hsz);
  BOOL PostAdvise(CDDETopic* pTopic, CDDEItem* pItem);

  DWORD m_dwInstance = 0;
  CDDETopicList m_topics;
  BOOL m_bStarted = FALSE;
  CString m_strService;
  CHSZ m_hszService;
  // Holds one reference to each conversation in it.
  CDDEConvList m_convs;
  CDDEServerSystemTopic m_systemTopic;
  CDDESystemItem_TopicList m_itemTopics;
  // This and the next member share a class and differ in the name Start gives them.
  CDDESystemItem_ItemList m_itemSysItems;
  CDDESystemItem_ItemList m_itemTopicItemList;
  CDDESystemItem_FormatList m_itemFormats;

  // The started server of the process; set by the first Start and never cleared.
  static CDDEServer* s_pServer;
};

// One end of a conversation: the server creates it for an incoming connection, or ConnectTo opens
// it to another program. While connected it is kept alive by the server's list. Disconnect gives
// that reference up, so a caller that uses the object afterwards needs a reference of its own.
class CDDEConv : public CDDECountedObject {
  DECLARE_DYNCREATE(CDDEConv)
 public:
  CDDEConv() = default;
  explicit CDDEConv(CDDEServer* pServer) : m_pServer(pServer) {}
  CDDEConv(CDDEServer* pServer, HCONV hConv, HSZ hszTopic) : m_pServer(pServer), m_hConv(hConv), m_hszTopic(hszTopic) {}
  ~CDDEConv() override;

  virtual BOOL ConnectTo(const char* pszService, const char* pszTopic);
  virtual BOOL Disconnect();
  // Receives the data of links begun with Advise. The base class refuses it, so a class that wants
  // the data overrides this.
  virtual BOOL AdviseData(UINT wFmt, const char* pszTopic, const char* pszItem, void* pData, DWORD dwSize);
  // The caller owns *ppData and frees it with delete[].
  virtual BOOL Request(const char* pszItem, void** ppData, DWORD* pdwSize);
  virtual BOOL Advise(const char* pszItem);
  virtual BOOL Execute(const char* pszCommand);
  virtual BOOL Poke(UINT wFmt, const char* pszItem, void* pData, DWORD dwSize);

  CDDEServer* m_pServer = nullptr;
  // Null while not connected.
  HCONV m_hConv = nullptr;
  // Set by the constructor for incoming connections; ConnectTo leaves it null.
  HSZ m_hszTopic = nullptr;

  // The longest a transaction waits for the partner, in milliseconds.
  static constexpr DWORD kTimeoutMs = 5000;
};
