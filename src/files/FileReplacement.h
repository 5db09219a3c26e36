#pragma once
#include <string>
#include <utility>

// Writes a file by replacing it whole. The content goes to a new file in the target's
// folder, made without a name, which is given one and renamed over the target only once it
// has been written, flushed and synced; a write that fails or is abandoned, or a process
// killed half-way by any signal, leaves nothing behind, so whatever was at the target (a
// file, or a link and the file it points to) stays as it was. Of several writers of one
// target the last rename wins, and the target always holds one whole file. Where the file
// system cannot make a file without a name, the new file is a hidden one beside the target
// (".NAME.XXXXXX"), removed on failure and, in a program that asks for it
// (RemoveUnfinishedFilesOnSignals), on SIGINT and SIGTERM.
//
// A link at the target is written through: the file it points to is replaced. It is
// followed only where the kernel's rule for links in shared folders lets it be: the link
// belongs to the caller, or the folder holding it is not both sticky and writable by
// everyone, or the link belongs to that folder's owner; otherwise Begin refuses. A file
// that is replaced keeps its permission bits; a new one gets the mode a plain new file
// would get.
class FileReplacement {
 public:
  explicit FileReplacement(std::string target) : target_(std::move(target)) {}
  ~FileReplacement();  // discards the new file unless it was committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new, empty file. False when the target exists but is not a regular file,
  // or when no file can be created beside it; Reason() then says why.
  [[nodiscard]] bool Begin();
  // The file to write the content to, by name; valid after Begin. For a file without a
  // name it is the descriptor's /proc/self/fd entry: opening it opens that file.
  const std::string& TemporaryPath() const { return temporary_; }
  // Gives the written file its final mode, syncs it to the disk and renames it over the
  // target. False when any step fails; the new file is then removed.
  [[nodiscard]] bool Commit();
  // Removes the new file; the target is not touched.
  void Discard();

  const std::string& Reason() const { return reason_; }

  // Removes the hidden files of replacements still being written; safe to call from a
  // signal handler.
  static void RemoveUnfinishedFiles();
  // Whether files without a name are tried first (the default); tests turn it off to take
  // the hidden-file route.
  static void UseUnnamedFiles(bool use);
  // For a program of its own: the file a commit replaces is held open across the rename and
  // its descriptor given to `release`, which must close it. The replaced file's storage is
  // then freed where it is closed, not inside the rename (a millisecond or more for a file
  // of some megabytes), and its cached pages are dropped already by Begin. Null, the
  // default, lets the rename free it.
  static void ReleaseReplacedFilesWith(void (*release)(int descriptor));
  // For a program of its own: Begin gives `sync` a second descriptor of the new, still
  // empty file, which it must sync (on a thread of its own) and close. That sync commits
  // what the file system holds from other writers while the content is being made, so the
  // commit's own sync, unchanged, has only this file's data left. Null, the default, does
  // nothing.
  static void SyncNewFilesEarlyWith(void (*sync)(int descriptor));

 private:
  bool Fail(const std::string& reason);
  bool BeginNamed(const std::string& folder);
  bool GiveName(std::string& name);

  std::string target_;     // as given
  std::string final_;      // the file that is replaced: the target, or what its link names
  std::string temporary_;
  int descriptor_ = -1;    // the new file, held open to set its mode and sync it
  bool unnamed_ = false;   // made with O_TMPFILE; temporary_ is its /proc/self/fd entry
  int pending_ = -1;       // its slot among the files removed on a signal, or -1
  unsigned mode_ = 0;
  bool replacing_ = false; // the final file exists
  unsigned owner_ = 0;
  unsigned group_ = 0;
  std::string reason_;
};

// For a program of its own, never for a module inside a host: SIGINT and SIGTERM remove
// the hidden files of unfinished replacements, then end the process as the signal would
// have. A signal the process ignores stays ignored.
void RemoveUnfinishedFilesOnSignals();
