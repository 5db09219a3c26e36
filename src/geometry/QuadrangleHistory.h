#pragma once
#include <memory>

#include "geometry/Quadrangle.h"

// The outline states behind undo and redo: up to 1024 snapshots; the oldest is dropped
// when a push finds the history full.
class QuadrangleHistory {
 public:
  static constexpr int kSlots = 1024;

  QuadrangleHistory();

  // Empty: current index -1, count 0.
  void Reset();
  // Drops the states after the current one, then stores the state as the newest.
  void Push(const Quadrangle& state);
  bool CanUndo() const;
  bool CanRedo() const;
  // Step to the previous (next) state and copy it into out; false, out untouched, when
  // there is none.
  bool Undo(Quadrangle& out);
  bool Redo(Quadrangle& out);
  int CurrentIndex() const { return current_; }
  int Count() const { return count_; }
  // Current index - 1 when it is above 0: the current state is discarded by the next push.
  void StepBack();

 private:
  std::unique_ptr<Quadrangle[]> slots_;
  int current_ = -1;
  int count_ = 0;
};
