/*
 * Gives each test a private folder in root_ and remembers the working folder in saved_. A fixture
 * that overrides SetUp or TearDown must still call the base versions.
 */
#pragma once
// A fresh folder under /tmp (its real path), removed with its contents afterwards; the
// working folder is put back as it was.
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string WorkingFolder() {
  // With a null buffer getcwd allocates the text, so it is freed here; failure gives an empty
  // string.
  char* text = getcwd(nullptr, 0);
  std::string folder = text ? text : "";
  std::free(text);
  return folder;
}

class ScratchFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = WorkingFolder();
    // A writable array, since mkdtemp fills in the X characters in place.
    char pattern[] = "/tmp/orv-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(pattern, resolved), nullptr);
    root_ = resolved;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    // Contents go before their folder, and links are removed, not followed.
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  std::string At(const std::string& name) const { return root_ + "/" + name; }
  void WriteFile(const std::string& name) const {
    std::FILE* file = std::fopen(At(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }

  std::string saved_;
  std::string root_;

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
  }
};
