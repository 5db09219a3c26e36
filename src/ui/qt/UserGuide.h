#pragma once
#include <string>

// The file:// address of the module's user guide (platform::UserGuidePathOf): the target
// and text of the dialogs' hyperlinks. Empty when the module's path is unknown.
std::string UserGuideAddress();
// The same for a module at the given path.
std::string UserGuideAddressOf(const std::string& modulePath);
