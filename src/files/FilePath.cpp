/*
 * Keeps a path as text with a style, answers some questions from the text alone and hands the text
 * to POSIX calls for the rest. Constructors and assignments go through Normalize, so the queries
 * need to look for just one separator character. FullPath makes the text rooted and lets Collapse
 * tidy it; MakeFolders relies on that to walk down from the root. System calls that fail are
 * reported as false.
 */
#include "files/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

char SeparatorChar(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// Both styles share these helpers; only Windows style knows drive letters.
bool HasDrive(const std::string& text, PathStyle style) {
  return style == PathStyle::Windows && text.size() >= 2 && text[1] == ':';
}

// A drive alone is enough: Windows "C:notes" counts as rooted, and Collapse then turns it into
// "C:\notes".
bool IsRooted(const std::string& text, PathStyle style) {
  return (!text.empty() && text[0] == SeparatorChar(style)) || HasDrive(text, style);
}

// The working folder, as long as it is; the buffer grows until getcwd fits.
bool WorkingFolder(std::string& folder) {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      folder = buffer.data();
      return true;
    }
    // ERANGE means just that the buffer was too small; after another error a bigger one would not
    // help.
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that can't be
// examined is neither kind.
bool StatIs(const std::string& path, mode_t kind) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & S_IFMT) == kind;
}

// Lexical resolution: the root is kept, "." and empty components dropped, ".." removes
// the component before it (never the root), a trailing separator is kept.
std::string Collapse(const std::string& text, PathStyle style) {
  // For example, native "/a/./b/../c/" keeps the parts a and c and gives "/a/c/", while "/.."
  // stays "/".
  const char separator = SeparatorChar(style);
  std::string root;
  size_t start = 0;
  if (HasDrive(text, style)) {
    root = text.substr(0, 2) + separator;
    start = 2;
  } else if (!text.empty() && text[0] == separator) {
    root = std::string(1, separator);
  }
  std::vector<std::string> parts;
  // start may equal the size, after a trailing separator or for empty text; that pass sees one
  // empty part and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += separator;
    result += parts[i];
  }
  // With no parts left the root already ends in the separator, so adding another would double it.
  // Having a part also means text is not empty, which back() needs.
  if (!parts.empty() && text.back() == separator) result += separator;
  return result;
}

}  // namespace

const std::string& PathSeparator(PathStyle style) {
  static const std::string native = "/";
  static const std::string windows = "\\";
  return style == PathStyle::Windows ? windows : native;
}

FilePath::FilePath(const std::string& text, PathStyle style) : text_(text), style_(style) {
  Normalize();
}

FilePath::FilePath(const char* text, PathStyle style) : text_(text ? text : ""), style_(style) {
  Normalize();
}

// Assignment replaces the text but keeps the style, so the new text is normalized by the style the
// object already had.
FilePath& FilePath::operator=(const std::string& text) {
  text_ = text;
  Normalize();
  return *this;
}

FilePath& FilePath::operator=(const char* text) {
  text_ = text ? text : "";
  Normalize();
  return *this;
}

void FilePath::Normalize() {
  // A native "\" is an ordinary character of a name, so only Windows style rewrites.
  if (style_ != PathStyle::Windows) return;
  for (char& c : text_) {
    if (c == '/') c = '\\';
  }
}

// Folder "/a" and name "b" give "/a/b.txt" whether the extension is "txt" or ".txt". An empty
// folder adds no separator, which would otherwise root the name.
FilePath FilePath::Join(const std::string& folder, const std::string& name,
                        const std::string& extension, PathStyle style) {
  std::string text = folder;
  // In Windows style a trailing "/" becomes the separator too, so it counts as one.
  if (!text.empty() && text.back() != SeparatorChar(style) &&
      !(style == PathStyle::Windows && text.back() == '/')) {
    text += PathSeparator(style);
  }
  text += name;
  if (!extension.empty()) {
    if (extension[0] != '.') text += '.';
    text += extension;
  }
  return FilePath(text, style);
}

std::string FilePath::Folder() const {
  const size_t last = text_.rfind(SeparatorChar(style_));
  if (last == std::string::npos) return std::string();
  size_t length = last;
  // The root keeps its separator: "C:\x" finds it at 2 and returns "C:\", and the next line makes
  // "/x" return "/" instead of nothing.
  if (length > 0 && style_ == PathStyle::Windows && text_[length - 1] == ':') ++length;
  if (length == 0) length = 1;
  return text_.substr(0, length);
}

std::string FilePath::FileName() const {
  const size_t last = text_.rfind(SeparatorChar(style_));
  return last == std::string::npos ? text_ : text_.substr(last + 1);
}

// Searches the file name alone, so a dot in a folder's name is not taken for an extension.
// "a.tar.gz" gives "gz", and ".profile" gives "profile" with an empty Stem.
std::string FilePath::Extension() const {
  const std::string name = FileName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FilePath::Stem() const {
  const std::string name = FileName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void FilePath::Split(std::string* folder, std::string* name, std::string* extension) const {
  if (folder) *folder = Folder();
  // The name keeps its extension unless the caller asks for that separately.
  if (name) *name = extension ? Stem() : FileName();
  if (extension) *extension = Extension();
}

bool FilePath::CurrentFolder() {
  std::string folder;
  if (!WorkingFolder(folder)) return false;
  *this = folder;
  return true;
}

// The working folder belongs to the whole process, so this also moves what relative paths and
// FullPath start from.
bool FilePath::ChangeFolder() const {
  if (text_.empty()) return false;
  return chdir(text_.c_str()) == 0;
}

bool FilePath::IsFile() const { return StatIs(text_, S_IFREG); }

bool FilePath::IsFolder() const { return StatIs(text_, S_IFDIR); }

bool FilePath::ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      *this = std::string(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    // A result that fills the buffer may have been cut short.
    buffer.resize(buffer.size() * 2);
  }
}

// The names are bare, without this folder in front, and take its style. A null pattern lists
// everything but "." and ".."; the list is emptied even when the folder can't be opened.
bool FilePath::ListEntries(std::vector<FilePath>& names, const char* pattern) const {
  names.clear();
  DIR* folder = opendir(text_.empty() ? "." : text_.c_str());
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (pattern && WildcardMatch(pattern, name.c_str()) != 1) continue;
    names.emplace_back(name, style_);
  }
  return closedir(folder) == 0;
}

// Makes one level: the parent must exist, and a folder already there gives false.
bool FilePath::MakeFolder() const {
  if (text_.empty()) return true;
  return mkdir(text_.c_str(), 0777) == 0;
}

bool FilePath::MakeFolders() const {
  if (text_.empty()) return false;
  FilePath full = *this;
  if (!full.FullPath("")) return false;
  const std::string& text = full.Text();
  const char separator = SeparatorChar(style_);
  const size_t first = text.find(separator);
  if (first == std::string::npos) return true;
  // Starts after the root's separator and makes what precedes each later one. "/a/b/c" makes /a
  // and /a/b but not c, which may be a file name; "/a/b/c/" makes c too.
  for (size_t at = text.find(separator, first + 1); at != std::string::npos;
       at = text.find(separator, at + 1)) {
    const std::string folder = text.substr(0, at);
    if (StatIs(folder, S_IFDIR)) continue;
    if (mkdir(folder.c_str(), 0777) != 0) return false;
  }
  return true;
}

bool FilePath::RemoveFolder() const {
  if (text_.empty()) return false;
  return rmdir(text_.c_str()) == 0;
}

bool FilePath::RemoveFile() const {
  if (text_.empty()) return false;
  return unlink(text_.c_str()) == 0;
}

bool FilePath::FullPath(const std::string& base) {
  // Resolved by text against base (or the working folder), which is never changed.
  std::string anchor;
  if (!WorkingFolder(anchor)) return false;
  // Normalized like text_, so in Windows style "/home/me" becomes "\home\me" and Collapse can
  // split it.
  anchor = FilePath(anchor, style_).Text();
  const char separator = SeparatorChar(style_);
  if (!base.empty()) {
    const FilePath folder(base, style_);
    // A base that could not be made the working folder refuses the resolution.
    if (!StatIs(folder.Text(), S_IFDIR) || access(folder.CStr(), X_OK) != 0) return false;
    anchor = IsRooted(folder.Text(), style_) ? folder.Text()
                                             : anchor + separator + folder.Text();
  }
  // Doubled separators do no harm here, since Collapse drops empty parts: base "/tmp/" and text
  // "../x" combine to "/tmp//../x" and end as "/x".
  std::string combined = text_;
  if (text_.empty()) {
    combined = anchor;
  } else if (!IsRooted(text_, style_)) {
    combined = anchor + separator + text_;
  }
  text_ = Collapse(combined, style_);
  return true;
}
