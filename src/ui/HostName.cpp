/*
 * Keeps one process-wide host name, which WithHostName reads afresh at each call.
 */
#include "ui/HostName.h"

namespace {
const std::string kFirstHostName = "SketchUp";
std::string hostName = kFirstHostName;
}  // namespace

const std::string& HostName() { return hostName; }

void SetHostName(const std::string& name) { hostName = name.empty() ? kFirstHostName : name; }

std::string WithHostName(const char* text) {
  std::string result = text != nullptr ? text : "";
  if (hostName == kFirstHostName) return result;
  // The search resumes after the inserted name, so a host name containing the first one cannot
  // loop forever.
  for (size_t at = result.find(kFirstHostName); at != std::string::npos;
       at = result.find(kFirstHostName, at + hostName.size()))
    result.replace(at, kFirstHostName.size(), hostName);
  return result;
}
