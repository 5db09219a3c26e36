#pragma once
#include <string>

// What the module needs of the operating system around it.
namespace platform {

// Full path of the shared library (or executable) that holds this code; empty if unknown.
std::string ModulePath();

// The user guide of a module at modulePath, named after it with the extension "html": beside
// the module where it is there (the build tree), else in the installed documentation folder
// found from the module's folder (lib/ to share/doc/orv-morvandel/). Empty for an empty path.
std::string UserGuidePathOf(const std::string& modulePath);

// The folder for temporary files: $TMPDIR when it names a folder, else /tmp.
std::string TemporaryFolder();

// Creates a new, empty, uniquely named file with the given name prefix in `folder`,
// readable and writable by the owner only, and returns its full path; empty on failure.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

// A shared hold on a named marker, from construction to destruction (the module's load to
// its unload): a lock file in the user's runtime folder ($XDG_RUNTIME_DIR), or in the
// temporary folder with the user id appended to the name, since that folder is shared by
// all users. The file is opened without following links, must belong to the user and is
// kept owner-only. A marker that cannot be held is not held; nothing else fails.
class NamedMarker {
 public:
  explicit NamedMarker(const std::string& name);
  ~NamedMarker();
  NamedMarker(const NamedMarker&) = delete;
  NamedMarker& operator=(const NamedMarker&) = delete;

  bool Held() const { return descriptor_ >= 0; }
  // The lock file's path, also when it could not be held.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int descriptor_ = -1;
};

// Opens a help file with the desktop's handler; command is passed on as a hint only.
bool OpenHelpFile(const std::string& path, unsigned command);

// Opens a web address with the desktop's handler, without waiting for it.
bool OpenWebAddress(const std::string& address);

}  // namespace platform
