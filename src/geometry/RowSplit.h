#pragma once
#include <functional>

// How a build shares out its rows. Given the row count and the work for a range of rows, it
// calls that work for consecutive ranges covering [0, rows), in any order and on any thread,
// and returns once every call has returned. The builds give the same bytes however the rows
// are split. The module never has one: its builds run on the caller's thread.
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
