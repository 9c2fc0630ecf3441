// A model's tree and variable table built without a window, and helpers that
// read the lists of its nodes; shared by the tree tests of the three models.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "server_properties.h"
#include "test_support.h"

namespace modeltest {

template <class T>
std::vector<T*> Items(const CPtrList& list) {
  std::vector<T*> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
    out.push_back(static_cast<T*>(list.GetNext(pos)));
  return out;
}

inline std::vector<std::string> Labels(CServerComponent* pNode) {
  std::vector<std::string> out;
  for (CServerComponent* p : Items<CServerComponent>(pNode->m_listChildren))
    out.push_back(p->m_strLabel.GetString());
  return out;
}

// Every node from pNode down, parents before children, with its depth below pNode.
inline void Walk(CServerComponent* pNode, const std::function<void(CServerComponent*, int)>& f, int depth = 0) {
  f(pNode, depth);
  for (CServerComponent* p : Items<CServerComponent>(pNode->m_listChildren))
    Walk(p, f, depth + 1);
}

class BuiltTree : public ::testing::Test {
 protected:
  BuiltTree(const char* pszName, int nServerType, const CRuntimeClass* pDocClass)
      : m_props(pszName, nServerType, "127.0.0.1", "public"), m_pDocClass(pDocClass) {}

  void SetUp() override {
    App();
    m_pDoc = static_cast<CServerDoc*>(m_pDocClass->CreateObject());
    ASSERT_NE(m_pDoc, nullptr);
    ASSERT_TRUE(m_pDoc->OnOpenDocument(reinterpret_cast<LPCSTR>(&m_props)));
    ASSERT_EQ(m_pDoc->m_pServerProperties, &m_props);
    m_pDoc->BuildTree(nullptr);
  }
  void TearDown() override { delete m_pDoc; }

  CSnmpVariable* Var(const std::string& oid) {
    CObject* p = nullptr;
    return m_pDoc->m_oidMap.Lookup(oid.c_str(), p) ? static_cast<CSnmpVariable*>(p) : nullptr;
  }

  CServerProperties m_props;
  const CRuntimeClass* m_pDocClass;
  CServerDoc* m_pDoc = nullptr;
};

}  // namespace modeltest
