#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/DialogGeometry.h"

// Keeps the dialog's ordinary controls anchored to the window's edges while it is resized.
// Each registered control remembers its rectangle in doubles, so that moves by half a change
// add up exactly; a control is only ever placed at the truncated values.
class CDialogResizer {
 public:
  enum Flags : uint32_t {
    AnchorTop = 0x10,
    AnchorBottom = 0x20,
    AnchorLeft = 0x40,
    AnchorRight = 0x80,
    EraseBehind = 0x2000,
  };
  // Edges of the window that moved in the last change.
  enum Changes : uint32_t { LeftMoved = 0x40, TopMoved = 0x10, RightMoved = 0x80, BottomMoved = 0x20 };
  static constexpr int kMaxEntries = 256;

  // Empties the entry table.
  void Clear();
  // False, and nothing added, when the table is full.
  bool RegisterControl(int32_t id, uint32_t flags);
  // The window rectangle, the client rectangle and, for every entry, the control's client
  // rectangle; controlRect answers false for a control the dialog does not have, which then
  // never moves.
  void Attach(const Rect& window, const Rect& client,
              const std::function<bool(int32_t, Rect&)>& controlRect);
  // Applies a change of the window rectangle and returns the controls that move, with their
  // new rectangles, to be placed together in one batch.
  std::vector<ControlMove> ApplySize(const Rect& window);

  int EntryCount() const { return static_cast<int>(entries_.size()); }
  bool Attached() const { return attached_; }
  uint32_t ChangeFlags() const { return changeFlags_; }
  const Rect& ClientRect() const { return client_; }
  // Whether a control is registered to have the background painted under it; false for one
  // not registered.
  bool ErasesBehind(int32_t id) const;
  bool IsRegistered(int32_t id) const;

 private:
  struct Entry {
    int32_t id = 0;
    uint32_t flags = 0;
    double top = 0, left = 0, right = 0, bottom = 0;
    bool hasWindow = false;
  };

  std::vector<Entry> entries_;
  Rect previous_;
  Rect client_;
  bool attached_ = false;
  uint32_t changeFlags_ = 0;
};
