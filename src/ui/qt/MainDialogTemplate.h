#pragma once
#include "ui/qt/DialogTemplate.h"

constexpr int kMainDialogId = 3000;
constexpr int kOptionsDialogId = 3026;

// The main dialog's template (3000) and the save options dialog's (3026).
const DialogTemplate& MainDialogTemplate();
const DialogTemplate& OptionsDialogTemplate();
