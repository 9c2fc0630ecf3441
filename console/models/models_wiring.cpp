/*
 * Registers the models' string table and hands the shell the run-time classes of the three server
 * documents.
 */
#include "models/models_wiring.h"

#include "models/model_docs.h"
#include "models/resource_models.h"
#include "shell_wiring.h"

void WireServerModels(ShellWiring& wiring) {
  AfxRegisterResources(ModelsResources());
  wiring.rv3100Doc = RUNTIME_CLASS(CRV3100Doc);
  wiring.rv5300Doc = RUNTIME_CLASS(CRV5300Doc);
  wiring.rv6500Doc = RUNTIME_CLASS(CRV6500Doc);
}
