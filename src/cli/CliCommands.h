#pragma once
#include "CliCommon.h"

// Each subcommand defines its table row in its own file.
extern const CliCommand kInfoCommand;
extern const CliCommand kConvertCommand;
extern const CliCommand kGuessCommand;
extern const CliCommand kTextureCommand;
extern const CliCommand kDialogCommand;
extern const CliCommand kBatchCommand;
