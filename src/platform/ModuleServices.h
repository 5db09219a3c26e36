#pragma once
#include <string>

// What the module needs of the operating system around it.
namespace platform {

// Full path of the shared library (or executable) that holds this code; empty if unknown.
std::string ModulePath();

// The folder for temporary files: $TMPDIR when it names a folder, else /tmp.
std::string TemporaryFolder();

// Creates a new, empty, uniquely named file with the given name prefix in `folder`,
// readable and writable by the owner only, and returns its full path; empty on failure.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

// Takes a shared hold on the named marker for the rest of the process: a lock file of that
// name in the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), opened
// without following links, owner-only. Failures are ignored; true when the hold was taken.
bool HoldNamedMarker(const std::string& name);

// Opens a help file with the desktop's handler; command is passed on as a hint only.
bool OpenHelpFile(const std::string& path, unsigned command);

}  // namespace platform
