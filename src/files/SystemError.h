#pragma once
#include <string>

// The system's text for an errno value ("No such file or directory"), safe to call from
// several threads at once.
std::string SystemErrorText(int error);
