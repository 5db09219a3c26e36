#pragma once
#include <string>

// The host application the dialog's texts name: "SketchUp" until a host gives its own.
const std::string& HostName();
// An empty name brings the first one back.
void SetHostName(const std::string& name);
// The text with every "SketchUp" in it replaced by the host's name.
std::string WithHostName(const char* text);
