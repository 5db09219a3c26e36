/*
 * Turns pointer events in the source view into changes of the dialog's outline. The outline's
 * editState carries the gesture: 1 while a corner is held, 0 while the pointer rests on one, -1
 * otherwise. Press takes or places a corner and Move drags it; Release or Leave then ends the
 * hold, reports a four-cornered outline through Complete if that is still due, and pushes the
 * state into the history.
 */
#include "ui/CornerEditor.h"

#include <cstdio>

#include "ui/CTextureDlg.h"

std::string CoordinateText(Point image) {
  char text[48];
  std::snprintf(text, sizeof text, " [%i; %i]", image.x, image.y);
  return text;
}

std::string CornerEditor::CoordinateText(Point client) const {
  return view_.InsideImage(client) ? ::CoordinateText(view_.ScreenToImage(client)) : std::string();
}

bool CornerEditor::Holding() const { return dialog_.Outline().editState == 1; }

int CornerEditor::CornerAt(Point client) const {
  const Quadrangle& q = dialog_.Outline();
  for (int i = 0; i < q.cornerCount && i < 4; ++i) {
    const Point s = view_.ImageToScreen(q.corners[i]);
    const long long dx = s.x - client.x;
    const long long dy = s.y - client.y;
    // An offset of 3 and 4 pixels gives 25 and hits; 4 and 4 gives 32 and misses.
    if (dx * dx + dy * dy <= kMarkerRadius * kMarkerRadius) return i;
  }
  return -1;
}

bool CornerEditor::Press(Point client) {
  if (!view_.InsideImage(client)) return false;
  Quadrangle& q = dialog_.Outline();
  int corner = CornerAt(client);
  fourthPlaced_ = false;
  if (corner < 0) {
    if (q.cornerCount == 0 || q.cornerCount == 4) q.newOutline = 1;
    // A click away from all four corners starts over: the dialog is brought into step with the
    // reset outline before the new corner is counted.
    if (q.cornerCount == 4) {
      q.Reset();
      dialog_.ApplyOutlineState();
      q.cornerCount = 1;
    } else {
      ++q.cornerCount;
    }
    corner = q.cornerCount - 1;
    fourthPlaced_ = q.cornerCount == 4;
  }
  q.activeCorner = corner;
  q.corners[corner] = view_.ScreenToImage(client);
  q.editState = 1;
  outlineReported_ = false;
  return true;
}

bool CornerEditor::Move(Point client) {
  Quadrangle& q = dialog_.Outline();
  if (q.editState == 1) {
    if (!view_.InsideImage(client)) return false;
    q.corners[q.activeCorner] = view_.ScreenToImage(client);
    outlineReported_ = false;
    return true;
  }
  const int before = q.editState;
  q.editState = -1;
  const int corner = CornerAt(client);
  if (corner >= 0) {
    q.activeCorner = corner;
    q.editState = 0;
  }
  return q.editState != before;
}

void CornerEditor::OrderNewOutline() {
  if (!fourthPlaced_) return;
  fourthPlaced_ = false;
  Quadrangle& q = dialog_.Outline();
  const Point held = q.corners[q.activeCorner];
  OrderAroundCentre(q.corners);
  for (int i = 0; i < 4; ++i)
    if (q.corners[i] == held) q.activeCorner = i;
}

void CornerEditor::Complete() {
  OrderNewOutline();
  // Set before the dialog is called, so that a Leave arriving during the call does not complete
  // the outline again.
  outlineReported_ = true;
  dialog_.QuadrangleComplete();
}

bool CornerEditor::Release() {
  Quadrangle& q = dialog_.Outline();
  if (q.editState != 1) return false;
  if (q.cornerCount == 4) {
    Complete();
  } else {
    dialog_.UpdateStepText();
  }
  // The history is handed the outline with no corner held or marked.
  q.editState = -1;
  dialog_.History().Push(q);
  q.editState = 0;  // the pointer rests on the corner just released
  dialog_.UpdateClearButton();
  return true;
}

bool CornerEditor::Leave() {
  Quadrangle& q = dialog_.Outline();
  dialog_.SetCoordinateText("");
  if (q.editState != 1) return false;
  // Letting go of corner 0 out of three leaves corner 2 active.
  if (q.activeCorner < q.cornerCount - 1) q.activeCorner = q.cornerCount - 1;
  if (q.cornerCount == 4 && !outlineReported_) {
    Complete();
  } else {
    dialog_.UpdateStepText();
  }
  q.editState = -1;
  dialog_.History().Push(q);
  dialog_.UpdateClearButton();
  return true;
}
