// The local-server test module: a program that COM starts with -Embedding
// for each object it creates; the process ends with its last object.
#include "recording_module.h"

class CRecordingServerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (!AfxOleInit()) return FALSE;
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (info.m_bRunEmbedded || info.m_bRunAutomated) return COleObjectFactory::RegisterAll();
    // Started by hand: write the registration of the four classes and end.
    COleObjectFactory::UpdateRegistryAll(TRUE);
    return FALSE;
  }
};

CRecordingServerApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
