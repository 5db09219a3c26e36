#pragma once
#include <string>
#include <vector>

// How a path is spelled. Native is the platform's own form ("/" separates folders, "\" is
// an ordinary character of a name); Windows turns every "/" into "\" and keeps a drive
// root's backslash.
enum class PathStyle { Native, Windows };

// The separator of a style: "/" for Native, "\" for Windows.
const std::string& PathSeparator(PathStyle style = PathStyle::Native);

// A path value with the operations that cut it into folder, name and extension, join the
// pieces again and ask the file system about it. Every construction and assignment from
// text normalises it for its style.
class FilePath {
 public:
  FilePath() = default;
  FilePath(const std::string& text, PathStyle style = PathStyle::Native);
  FilePath(const char* text, PathStyle style = PathStyle::Native);
  FilePath& operator=(const std::string& text);
  FilePath& operator=(const char* text);

  const std::string& Text() const { return text_; }
  const char* CStr() const { return text_.c_str(); }
  PathStyle Style() const { return style_; }
  bool IsEmpty() const { return text_.empty(); }

  void Normalize();
  static FilePath Join(const std::string& folder, const std::string& name,
                       const std::string& extension, PathStyle style = PathStyle::Native);
  std::string Folder() const;
  std::string FileName() const;
  std::string Extension() const;
  std::string Stem() const;
  void Split(std::string* folder, std::string* name, std::string* extension) const;

  bool CurrentFolder();
  bool ChangeFolder() const;
  bool IsFile() const;
  bool IsFolder() const;
  bool ExecutablePath();
  bool ListEntries(std::vector<FilePath>& names, const char* pattern = nullptr) const;
  bool MakeFolder() const;
  bool MakeFolders() const;
  bool RemoveFolder() const;
  bool RemoveFile() const;
  bool FullPath(const std::string& base);

 private:
  std::string text_;
  PathStyle style_ = PathStyle::Native;
};

// 1 when text matches pattern ("?" one character, "*" any run, "\" escapes, ASCII case
// folded), 0 when not, 2 when no later start position can match either.
int WildcardMatch(const char* pattern, const char* text);
