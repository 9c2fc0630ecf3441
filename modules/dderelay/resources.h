/*
 * Declares the resource table that the application registers in its constructor.
 */
#pragma once

#include "framework/resources.h"

const ResourceTable& PashelResources();
