#pragma once
#include "host/HostDialog.h"

// The main dialog the module runs.
std::unique_ptr<HostDialog> CreateModuleDialog();
