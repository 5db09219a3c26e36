/*
 * Keeps snapshots in a fixed array where current_ marks the state shown and count_ the end of the
 * valid ones; undo and redo only move current_.
 */
#include "geometry/QuadrangleHistory.h"

#include <utility>

QuadrangleHistory::QuadrangleHistory() : slots_(new Quadrangle[kSlots]) {}

void QuadrangleHistory::Reset() {
  current_ = -1;
  count_ = 0;
}

void QuadrangleHistory::Push(const Quadrangle& state) {
  if (current_ >= 0 && count_ - current_ > 1) count_ = current_ + 1;
  // Here count_ equals current_ + 1, so a full history shifts down one slot and both numbers stay
  // as they are.
  if (count_ >= kSlots) {
    for (int i = 0; i + 1 < kSlots; ++i) slots_[i] = std::move(slots_[i + 1]);
    slots_[kSlots - 1] = state;
    return;
  }
  ++current_;
  slots_[current_] = state;
  ++count_;
}

bool QuadrangleHistory::CanUndo() const { return current_ > 0 && current_ <= count_; }

bool QuadrangleHistory::CanRedo() const { return current_ < count_ - 1; }

bool QuadrangleHistory::Undo(Quadrangle& out) {
  if (!CanUndo()) return false;
  --current_;
  out = slots_[current_];
  return true;
}

bool QuadrangleHistory::Redo(Quadrangle& out) {
  if (!CanRedo()) return false;
  ++current_;
  out = slots_[current_];
  return true;
}

void QuadrangleHistory::StepBack() {
  // count_ stays, so Redo still reaches the state until a push.
  if (current_ > 0) --current_;
}
