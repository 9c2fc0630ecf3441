/*
 * Implements the library's objects apart from server and conversation. A request or poke goes from
 * the topic through FindItem to the item that holds the value. A change takes the way back: the
 * item tells its topic, and the topic asks its server to post an advise. Names are matched without
 * regard to case throughout.
 */
#include <cstring>

#include "ddelib/dde.h"

namespace {
unsigned char FoldLatin1(unsigned char c) {
  // In Latin-1 a small letter lies 32 above its capital: 0xC4 becomes 0xE4. 0xD7 is the
  // multiplication sign, not a letter, and stays.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  return c;
}
}  // namespace

// Returns -1, 0 or 1 by the first folded byte that differs. Null counts as an empty text.
int DDECompareNoCase(const char* a, const char* b) {
  a = a ? a : "";
  b = b ? b : "";
  for (;; ++a, ++b) {
    unsigned char ca = FoldLatin1(static_cast<unsigned char>(*a));
    unsigned char cb = FoldLatin1(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

IMPLEMENT_DYNCREATE(CDDECountedObject, CObject)
IMPLEMENT_DYNCREATE(CHSZ, CObject)
IMPLEMENT_DYNCREATE(CDDEItem, CObject)
IMPLEMENT_DYNCREATE(CDDEStringItem, CDDEItem)
IMPLEMENT_DYNCREATE(CDDEItemList, CObject)
IMPLEMENT_DYNCREATE(CDDETopicList, CObject)
IMPLEMENT_DYNCREATE(CDDEConvList, CObject)
IMPLEMENT_DYNCREATE(CDDETopic, CObject)

CDDETopic* CDDETopicList::GetNextTopic(POSITION& pos) { return static_cast<CDDETopic*>(GetNext(pos)); }

int CDDECountedObject::Release() {
  // Kept in a local because the member is gone after the delete.
  int n = --m_nRefCount;
  if (n == 0) delete this;
  return n;
}

CHSZ::CHSZ(CDDEServer* pServer, const char* pszName) {
  m_dwInstance = pServer->m_dwInstance;
  m_hsz = DdeCreateStringHandleA(m_dwInstance, pszName, CP_WINANSI);
}

CHSZ::~CHSZ() { Free(); }

void CHSZ::Free() {
  if (m_hsz) DdeFreeStringHandle(m_dwInstance, m_hsz);
  m_hsz = nullptr;
}

void CHSZ::Create(CDDEServer* pServer, const char* pszName) {
  // Comes before the instance is replaced, since the old handle belongs to the old instance.
  Free();
  m_dwInstance = pServer->m_dwInstance;
  m_hsz = DdeCreateStringHandleA(m_dwInstance, pszName, CP_WINANSI);
}

BOOL CDDEItem::Request(UINT, void**, DWORD*) { return FALSE; }
BOOL CDDEItem::Poke(UINT, void*, DWORD) { return FALSE; }

BOOL CDDEItem::IsSupportedFormat(WORD wFormat) {
  WORD* list = GetFormatList();
  if (!list) return FALSE;
  for (; *list; ++list)
    if (*list == wFormat) return TRUE;
  return FALSE;
}

WORD* CDDEItem::GetFormatList() { return nullptr; }
// An item can be linked in the formats it can be asked for.
BOOL CDDEItem::CanAdvise(UINT wFmt) { return IsSupportedFormat(static_cast<WORD>(wFmt)); }

void CDDEItem::NotifyChange() {
  if (m_pTopic) m_pTopic->NotifyChange(this);
}

// Lends out the text itself, closing zero included: "abc" gives size 4.
BOOL CDDEStringItem::Request(UINT, void** ppData, DWORD* pdwSize) {
  *ppData = const_cast<char*>(static_cast<const char*>(m_strText));
  *pdwSize = static_cast<DWORD>(m_strText.GetLength() + 1);
  return TRUE;
}

// Stops at the first zero or at dwSize, so the data need not be terminated: the 4 bytes a, b, 0, x
// store "ab".
BOOL CDDEStringItem::Poke(UINT, void* pData, DWORD dwSize) {
  const char* p = static_cast<const char*>(pData);
  DWORD n = 0;
  while (p && n < dwSize && p[n]) ++n;
  m_strText = CString(p, static_cast<int>(n));
  OnPoke();
  return TRUE;
}

WORD* CDDEStringItem::GetFormatList() {
  // Static, because callers walk the list after the return.
  static WORD formats[] = {CF_TEXT, 0};
  return formats;
}

void CDDEStringItem::SetData(const char* pszData) {
  // Stored before the notice, since the advise makes the server read the text again.
  m_strText = pszData;
  NotifyChange();
}

BOOL CDDETopic::Request(UINT wFmt, const char* pszItem, void** ppData, DWORD* pdwSize) {
  CDDEItem* item = FindItem(pszItem);
  if (!item) return FALSE;
  // The standard items answer for the topic they are asked on.
  if (auto* sys = dynamic_cast<CDDESystemItem*>(item)) return sys->RequestFor(this, wFmt, ppData, pdwSize);
  return item->Request(wFmt, ppData, pdwSize);
}

BOOL CDDETopic::Poke(UINT wFmt, const char* pszItem, void* pData, DWORD dwSize) {
  CDDEItem* item = FindItem(pszItem);
  return item ? item->Poke(wFmt, pData, dwSize) : FALSE;
}

BOOL CDDETopic::Execute(void*, DWORD) { return FALSE; }

// The first item with a matching name wins; null when there is none.
CDDEItem* CDDETopic::FindItem(const char* pszItem) {
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    CDDEItem* item = m_items.GetNextItem(pos);
    if (DDECompareNoCase(item->m_strName, pszItem) == 0) return item;
  }
  return nullptr;
}

BOOL CDDETopic::CanAdvise(UINT wFmt, const char* pszItem) {
  CDDEItem* item = FindItem(pszItem);
  return item ? item->CanAdvise(wFmt) : FALSE;
}

BOOL CDDETopic::AddItem(CDDEItem* pItem) {
  // Adding an item twice is harmless: it keeps its place and the call still succeeds.
  if (m_items.Find(pItem)) return TRUE;
  m_items.AddTail(pItem);
  pItem->m_pTopic = this;
  return TRUE;
}

BOOL CDDETopic::NotifyChange(CDDEItem* pItem) { return m_pServer ? m_pServer->PostAdvise(this, pItem) : FALSE; }
