#pragma once
#include <string>
#include <utility>

// Writes a file by replacing it whole. The content goes to a new file beside the target,
// which is renamed over the target only once it has been written, flushed and closed; a
// write that fails or is abandoned removes only that new file, so whatever was at the target
// (a file, or a link and the file it points to) stays as it was. Of several writers of one
// target the last rename wins, and the target always holds one whole file.
//
// A link at the target is written through: the file it points to is replaced. A file that
// is replaced keeps its permission bits; a new one gets the mode a plain new file would get.
class FileReplacement {
 public:
  explicit FileReplacement(std::string target) : target_(std::move(target)) {}
  ~FileReplacement();  // discards the new file unless it was committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new, empty file. False when the target exists but is not a regular file,
  // or when no file can be created beside it; Reason() then says why.
  [[nodiscard]] bool Begin();
  // The file to write the content to, by name; valid after Begin.
  const std::string& TemporaryPath() const { return temporary_; }
  // Gives the written file its final mode, syncs it to the disk and renames it over the
  // target. False when any step fails; the new file is then removed.
  [[nodiscard]] bool Commit();
  // Removes the new file; the target is not touched.
  void Discard();

  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(const std::string& reason);

  std::string target_;     // as given
  std::string final_;      // the file that is replaced: the target, or what its link names
  std::string temporary_;
  int descriptor_ = -1;    // the new file, held open to set its mode and sync it
  unsigned mode_ = 0;
  bool replacing_ = false; // the final file exists
  unsigned owner_ = 0;
  unsigned group_ = 0;
  std::string reason_;
};
