// Collection classes: lists and maps of pointers and strings, iterated with
// POSITION the way the system's code does. Lists keep insertion order; maps
// iterate in an unspecified but stable order and never own what they point to.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "framework/object.h"
#include "framework/string.h"

// Supplies list, array and string-keyed map templates, then names concrete classes that pair
// CObject with one instance of a template. Lists own heap nodes linked both ways, arrays wrap
// std::vector and maps wrap std::map; elements are held by value, so the target of a stored
// pointer is not deleted here. POSITION is an opaque token with two encodings: a list puts a node
// address in it, a map puts 1 plus an index, so a position is good only for the container that
// gave it. Null means no element, which is how a walk ends.
struct __POSITION {};
using POSITION = __POSITION*;
// All bits set, so it differs from the null that ends a walk. It is not a node: the list methods
// would dereference it.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

// A doubly linked list of T (a pointer type). POSITION is the node address; a
// POSITION stays valid until its own node is removed.
template <typename T>
class CTypedPtrListBase {
 public:
  struct Node {
    Node* prev;
    Node* next;
    T data;
  };
  CTypedPtrListBase() = default;
  explicit CTypedPtrListBase(int /*nBlockSize*/) {}
  // The destructor deletes the nodes, so a member-wise copy would leave two lists freeing the same
  // ones.
  CTypedPtrListBase(const CTypedPtrListBase&) = delete;
  CTypedPtrListBase& operator=(const CTypedPtrListBase&) = delete;
  ~CTypedPtrListBase() { RemoveAll(); }

  int GetCount() const { return m_count; }
  int GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  // The list must not be empty: the head and tail accessors dereference the end node without a
  // check.
  T& GetHead() { return m_head->data; }
  T GetHead() const { return m_head->data; }
  T& GetTail() { return m_tail->data; }
  T GetTail() const { return m_tail->data; }
  POSITION GetHeadPosition() const { return pos(m_head); }
  POSITION GetTailPosition() const { return pos(m_tail); }

  // Moves rPos on before returning, so the caller may remove the element just returned and carry
  // on with rPos. rPos must not be null on entry; it becomes null after the last element.
  T& GetNext(POSITION& rPos) {
    Node* n = node(rPos);
    rPos = pos(n->next);
    return n->data;
  }
  T GetNext(POSITION& rPos) const {
    Node* n = node(rPos);
    rPos = pos(n->next);
    return n->data;
  }
  T& GetPrev(POSITION& rPos) {
    Node* n = node(rPos);
    rPos = pos(n->prev);
    return n->data;
  }
  T& GetAt(POSITION p) { return node(p)->data; }
  T GetAt(POSITION p) const { return node(p)->data; }
  void SetAt(POSITION p, T v) { node(p)->data = v; }

  POSITION AddHead(T v) { return InsertBefore(GetHeadPosition(), v); }
  POSITION AddTail(T v) { return InsertAfter(GetTailPosition(), v); }
  // Copies the elements and leaves other unchanged. other must be a different list, because the
  // loop runs until it meets the end that each append moves.
  void AddTail(CTypedPtrListBase* other) {
    for (Node* n = other->m_head; n; n = n->next) AddTail(n->data);
  }
  // A null p means append, which is also how AddHead and AddTail fill an empty list: with m_tail
  // null, the new node becomes both head and tail.
  POSITION InsertBefore(POSITION p, T v) {
    Node* at = node(p);
    Node* n = new Node{at ? at->prev : m_tail, at, v};
    if (!at) {
      // empty list or insertion at the end
      n->prev = m_tail;
      if (m_tail) m_tail->next = n; else m_head = n;
      m_tail = n;
    } else {
      // A node without a predecessor was the head, so m_head moves to the new node instead.
      if (at->prev) at->prev->next = n; else m_head = n;
      at->prev = n;
    }
    ++m_count;
    return pos(n);
  }
  POSITION InsertAfter(POSITION p, T v) {
    Node* at = node(p);
    // A null position goes through the append branch of InsertBefore, so linking at the end of an
    // empty list is handled in one place.
    if (!at) return InsertBefore(nullptr, v);
    Node* n = new Node{at, at->next, v};
    if (at->next) at->next->prev = n; else m_tail = n;
    at->next = n;
    ++m_count;
    return pos(n);
  }
  // Neighbours are relinked before the delete, and a missing neighbour means that m_head or m_tail
  // must move. Null is ignored; a position whose node is already gone must not be passed.
  void RemoveAt(POSITION p) {
    Node* n = node(p);
    if (!n) return;
    if (n->prev) n->prev->next = n->next; else m_head = n->next;
    if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
    delete n;
    --m_count;
  }
  T RemoveHead() {
    // The value is copied out first because RemoveAt frees the node that holds it.
    T v = m_head->data;
    RemoveAt(pos(m_head));
    return v;
  }
  T RemoveTail() {
    T v = m_tail->data;
    RemoveAt(pos(m_tail));
    return v;
  }
  void RemoveAll() {
    while (m_head) RemoveAt(pos(m_head));
  }
  // The search starts after startAfter, so passing back the previous result finds the next
  // duplicate. Pointer lists match by address, not by what is pointed to.
  POSITION Find(T v, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? node(startAfter)->next : m_head;
    for (; n; n = n->next)
      if (n->data == v) return pos(n);
    return nullptr;
  }
  // Zero-based and linear: index 2 follows two links to the third node. A negative index or one
  // past the end gives null.
  POSITION FindIndex(int nIndex) const {
    if (nIndex < 0) return nullptr;
    Node* n = m_head;
    while (n && nIndex--) n = n->next;
    return pos(n);
  }

 private:
  static POSITION pos(Node* n) { return reinterpret_cast<POSITION>(n); }
  static Node* node(POSITION p) { return reinterpret_cast<Node*>(p); }
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
};

class CObList : public CObject, public CTypedPtrListBase<CObject*> {
 public:
  using CTypedPtrListBase<CObject*>::CTypedPtrListBase;
};
class CPtrList : public CObject, public CTypedPtrListBase<void*> {
 public:
  using CTypedPtrListBase<void*>::CTypedPtrListBase;
};
class CStringList : public CObject, public CTypedPtrListBase<CString> {
 public:
  using CTypedPtrListBase<CString>::CTypedPtrListBase;
};

// Typed wrapper as the system declares its lists: CTypedPtrList<CObList, CFoo*>.
template <typename BASE, typename T>
class CTypedPtrList : public CObject, public CTypedPtrListBase<T> {
 public:
  using CTypedPtrListBase<T>::CTypedPtrListBase;
};

// Element access goes through std::vector::at, so a bad index, including a negative one converted
// to a huge unsigned value, throws std::out_of_range.
template <typename T>
class CTypedArrayBase {
 public:
  int GetSize() const { return static_cast<int>(m_v.size()); }
  int GetCount() const { return GetSize(); }
  // Gives -1 for an empty array, so a loop up to and including this bound runs zero times.
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_v.empty(); }
  // A negative size counts as 0. Growing adds null pointers or zeros, and shrinking drops elements
  // from the end.
  void SetSize(int n, int /*nGrowBy*/ = -1) { m_v.resize(n > 0 ? n : 0); }
  T GetAt(int i) const { return m_v.at(i); }
  T& ElementAt(int i) { return m_v.at(i); }
  void SetAt(int i, T v) { m_v.at(i) = v; }
  // With 3 elements and i = 5 the size becomes 6, and slots 3 and 4 hold default values.
  void SetAtGrow(int i, T v) {
    if (i >= GetSize()) SetSize(i + 1);
    m_v.at(i) = v;
  }
  T& operator[](int i) { return m_v.at(i); }
  T operator[](int i) const { return m_v.at(i); }
  int Add(T v) {
    m_v.push_back(v);
    return GetSize() - 1;
  }
  // Inserts nCount copies of v before i; i must lie between 0 and GetSize().
  void InsertAt(int i, T v, int nCount = 1) { m_v.insert(m_v.begin() + i, nCount, v); }
  // The whole range i to i + nCount must lie inside the array, since erase does not check it.
  void RemoveAt(int i, int nCount = 1) { m_v.erase(m_v.begin() + i, m_v.begin() + i + nCount); }
  void RemoveAll() { m_v.clear(); }

 private:
  std::vector<T> m_v;
};

class CPtrArray : public CObject, public CTypedArrayBase<void*> {};
class CObArray : public CObject, public CTypedArrayBase<CObject*> {};
class CStringArray : public CObject, public CTypedArrayBase<CString> {};
class CDWordArray : public CObject, public CTypedArrayBase<DWORD> {};
class CUIntArray : public CObject, public CTypedArrayBase<UINT> {};
// BASE is not used: the result does not derive from it and cannot be passed where a BASE is
// expected.
template <typename BASE, typename T>
class CTypedPtrArray : public CObject, public CTypedArrayBase<T> {};

// Maps keyed by a string, compared byte for byte. POSITION iterates them; an
// element added or removed during the walk ends it (like the original).
template <typename V>
class CStringKeyMap {
 public:
  CStringKeyMap() = default;
  explicit CStringKeyMap(int /*nBlockSize*/) {}
  int GetCount() const { return static_cast<int>(m_map.size()); }
  int GetSize() const { return GetCount(); }
  BOOL IsEmpty() const { return m_map.empty(); }
  // On a miss rValue keeps its old content, so test the return value before using it.
  BOOL Lookup(const char* key, V& rValue) const {
    auto it = m_map.find(CString(key));
    if (it == m_map.end()) return FALSE;
    rValue = it->second;
    return TRUE;
  }
  // Reading a missing key inserts it with a default value, such as a null pointer; use Lookup to
  // test for presence.
  V& operator[](const char* key) { return m_map[CString(key)]; }
  void SetAt(const char* key, V value) { m_map[CString(key)] = value; }
  BOOL RemoveKey(const char* key) { return m_map.erase(CString(key)) ? TRUE : FALSE; }
  void RemoveAll() { m_map.clear(); }
  // Does nothing, as a std::map has no buckets to size.
  void InitHashTable(UINT /*size*/) {}
  POSITION GetStartPosition() const {
    // Index 0 is stored as 1 to keep the first position distinct from null.
    return m_map.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
  }
  // POSITION holds 1 + the index of the next element.
  void GetNextAssoc(POSITION& rPos, CString& rKey, V& rValue) const {
    // With 3 entries the positions run 1, 2, 3, then null: at 3 the index is 2, and 2 + 1 < 3
    // fails. Each call steps from the beginning, so a full walk costs quadratic time. Keep the map
    // unchanged while walking, because a position is a count and not tied to an entry.
    auto index = reinterpret_cast<std::uintptr_t>(rPos) - 1;
    auto it = m_map.begin();
    std::advance(it, static_cast<long>(index));
    rKey = it->first;
    rValue = it->second;
    rPos = index + 1 < m_map.size() ? reinterpret_cast<POSITION>(index + 2) : nullptr;
  }

 private:
  std::map<CString, V> m_map;
};

class CMapStringToOb : public CObject, public CStringKeyMap<CObject*> {
 public:
  using CStringKeyMap<CObject*>::CStringKeyMap;
};
class CMapStringToPtr : public CObject, public CStringKeyMap<void*> {
 public:
  using CStringKeyMap<void*>::CStringKeyMap;
};
class CMapStringToString : public CObject, public CStringKeyMap<CString> {
 public:
  using CStringKeyMap<CString>::CStringKeyMap;
};
// BASE and K are both unused; keys are strings whatever K says.
template <typename BASE, typename K, typename V>
class CTypedPtrMap : public CObject, public CStringKeyMap<V> {};
