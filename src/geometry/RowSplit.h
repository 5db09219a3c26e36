#pragma once
#include <functional>

// How a build shares out its rows. Given the row count and the work for a range of rows, it
// calls that work for consecutive ranges covering [0, rows), in any order and on any thread,
// and returns once every call has returned. The builds give the same bytes however the rows
// are split. The module never has one: its builds run on the caller's thread. A splitter
// that leaves the work out leaves the texture's pixels unspecified: orv's does so for the
// preview builds of a run that never shows the preview.
using RowSplitter =
    std::function<void(int rows, const std::function<void(int begin, int end)>& work)>;

// The work over [0, rows) through split, or in one call on this thread when it is null.
inline void SplitRows(const RowSplitter* split, int rows,
                      const std::function<void(int begin, int end)>& work) {
  if (rows <= 0) return;
  if (split != nullptr && *split) {
    (*split)(rows, work);
  } else {
    work(0, rows);
  }
}
