// Trap action modules for the tests: automation objects that answer the
// module contract and record every call they receive. One class per module
// kind ("dde", "email", "sound", "screen"); the screen class numbers its
// members as the outside screen module does (Trap 1, bIsActive 2, Configure 3).
// Which ProgID reaches which class is chosen by how a test registers them.
//
// Records go to the file named by ORLIX_TEST_MODULE_LOG, one line per call:
//   <kind> <pid> <member> <argument>...
// with each text argument as hexadecimal bytes ("-" for an empty text) and the
// Configure window handle in decimal. Control files beside the log, read on
// every call: "<log>.inactive" lists kinds whose bIsActive answers FALSE;
// "<log>.slow" holds "<kind> <milliseconds>", a time Trap takes; "<log>.box"
// lists kinds whose Configure shows a message box.
#pragma once

#include "framework/framework.h"
#include "framework/oleauto.h"

class CRecordingModule : public CCmdTarget {
 public:
  CRecordingModule();
  ~CRecordingModule() override;

  void Configure(long hWndParent);
  BOOL bIsActive();
  BOOL Trap(LPCTSTR lpszFirst, LPCTSTR lpszSecond, LPCTSTR lpszThird);

 protected:
  virtual const char* Kind() const = 0;
};

#define ORLIX_RECORDING_MODULE(theClass)         \
  class theClass : public CRecordingModule {     \
    DECLARE_DYNCREATE(theClass)                  \
    DECLARE_OLECREATE(theClass)                  \
   protected:                                    \
    const char* Kind() const override;           \
    DECLARE_DISPATCH_MAP()                       \
  };

ORLIX_RECORDING_MODULE(CRecordingDdeModule)
ORLIX_RECORDING_MODULE(CRecordingEMailModule)
ORLIX_RECORDING_MODULE(CRecordingSoundModule)
ORLIX_RECORDING_MODULE(CRecordingScreenModule)
