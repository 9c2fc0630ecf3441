// Hooks for the layer's own tests and fuzzer; not part of the WinSNMP calls.
#pragma once

#include <cstddef>

#include "model.h"

namespace orlix::winsnmp {

struct LayerCounts {
  std::size_t sessions, entities, contexts, pdus, vbls, pending, queued;
};
LayerCounts Counts();

// Hands out a PDU as if it had been received for the session.
HSNMP_PDU AdoptPduForTest(HSNMP_SESSION session, Pdu pdu);

}  // namespace orlix::winsnmp
