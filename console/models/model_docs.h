// The documents of the three server models. Each adds nothing to CServerDoc but
// its model's component tree and variable table, built when the window's tree
// view is first updated. Nothing is read or stored: the document is opened with
// the configured server's CServerProperties in place of a path name.
#pragma once

#include "monitor/server_doc.h"

class CRV3100Doc : public CServerDoc {
  DECLARE_DYNCREATE(CRV3100Doc)

 protected:
  CRV3100Doc();

 public:
  ~CRV3100Doc() override;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  void BuildTree(CServerTreeView* pView) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CRV5300Doc : public CServerDoc {
  DECLARE_DYNCREATE(CRV5300Doc)

 protected:
  CRV5300Doc();

 public:
  ~CRV5300Doc() override;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  void BuildTree(CServerTreeView* pView) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CRV6500Doc : public CServerDoc {
  DECLARE_DYNCREATE(CRV6500Doc)

 protected:
  CRV6500Doc();

 public:
  ~CRV6500Doc() override;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  void BuildTree(CServerTreeView* pView) override;

 protected:
  DECLARE_MESSAGE_MAP()
};
