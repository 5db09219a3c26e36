/*
 * Works out where a dialog's controls go when its window changes size. Controls are registered
 * first, Attach then records their starting rectangles, and each ApplySize moves them by the
 * difference from the window rectangle seen last. An entry registered after Attach stays still
 * until Attach runs again.
 */
#include "ui/CDialogResizer.h"

void CDialogResizer::Clear() { entries_.clear(); }

// Ids are not checked for duplicates; a repeated id gets its own entry, and ErasesBehind answers
// from the first one.
bool CDialogResizer::RegisterControl(int32_t id, uint32_t flags) {
  if (entries_.size() >= kMaxEntries) return false;
  Entry entry;
  entry.id = id;
  entry.flags = flags;
  entries_.push_back(entry);
  return true;
}

void CDialogResizer::Attach(const Rect& window, const Rect& client,
                            const std::function<bool(int32_t, Rect&)>& controlRect) {
  previous_ = window;
  client_ = client;
  for (Entry& entry : entries_) {
    Rect rect;
    entry.hasWindow = controlRect && controlRect(entry.id, rect);
    if (!entry.hasWindow) continue;
    entry.left = rect.left;
    entry.top = rect.top;
    entry.right = rect.right;
    entry.bottom = rect.bottom;
  }
  attached_ = true;
}

namespace {

// One direction of an entry: low and high edges with the anchors at each end.
bool MoveSpan(double& low, double& high, bool lowAnchor, bool highAnchor, int change) {
  // An anchor at the low edge alone leaves the span as it is, both anchors stretch it, the high
  // one alone shifts it, and none shifts it by half. Two changes of 5 take a low edge from 10 to
  // 12.5 and then to 15, with no half lost.
  const double size = high - low;
  if (lowAnchor && !highAnchor) return false;
  if (lowAnchor && highAnchor) {
    high += change;
  } else {
    low += highAnchor ? change : change / 2.0;
    high = low + size;
  }
  return true;
}

}  // namespace

std::vector<ControlMove> CDialogResizer::ApplySize(const Rect& window) {
  changeFlags_ = 0;
  if (window.left != previous_.left) changeFlags_ |= LeftMoved;
  if (window.top != previous_.top) changeFlags_ |= TopMoved;
  if (window.right != previous_.right) changeFlags_ |= RightMoved;
  if (window.bottom != previous_.bottom) changeFlags_ |= BottomMoved;
  const int widthChange = window.Width() - previous_.Width();
  const int heightChange = window.Height() - previous_.Height();
  client_.right += widthChange;
  client_.bottom += heightChange;

  std::vector<ControlMove> moves;
  moves.reserve(entries_.size());
  // Moving the window without resizing it sets the change flags but moves no control.
  const bool horizontal = (changeFlags_ & (LeftMoved | RightMoved)) && widthChange != 0;
  const bool vertical = (changeFlags_ & (TopMoved | BottomMoved)) && heightChange != 0;
  for (Entry& entry : entries_) {
    if (!entry.hasWindow) continue;
    bool moved = false;
    if (horizontal)
      moved |= MoveSpan(entry.left, entry.right, entry.flags & AnchorLeft,
                        entry.flags & AnchorRight, widthChange);
    if (vertical)
      moved |= MoveSpan(entry.top, entry.bottom, entry.flags & AnchorTop,
                        entry.flags & AnchorBottom, heightChange);
    if (!moved) continue;
    const int32_t left = static_cast<int32_t>(entry.left);
    const int32_t top = static_cast<int32_t>(entry.top);
    // The size is truncated separately from the position, so rounding cannot alter it: edges -0.5
    // and 49.5 give 0 and 50, not 0 and 49.
    moves.push_back({entry.id,
                     {left, top, left + static_cast<int32_t>(entry.right - entry.left),
                      top + static_cast<int32_t>(entry.bottom - entry.top)}});
  }
  previous_ = window;
  return moves;
}

bool CDialogResizer::ErasesBehind(int32_t id) const {
  for (const Entry& entry : entries_)
    if (entry.id == id) return (entry.flags & EraseBehind) != 0;
  return false;
}

bool CDialogResizer::IsRegistered(int32_t id) const {
  for (const Entry& entry : entries_)
    if (entry.id == id) return true;
  return false;
}
