#pragma once
#include <string>

// The web address of the user guide that ships beside the module (a file:// address of
// the module's path with the extension "html"): the target and text of the dialogs'
// hyperlinks. Empty when the module's path is unknown.
std::string UserGuideAddress();
// The same for a module at the given path.
std::string UserGuideAddressOf(const std::string& modulePath);
