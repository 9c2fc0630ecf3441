#pragma once

struct ResourceTable;

// The module's string table and dialog template.
const ResourceTable& SondrelResources();

