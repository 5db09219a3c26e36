#pragma once
#include <string>

#include "ui/ZoomView.h"

class CTextureDlg;

// Placing and dragging the four corners of the outline in the source view, without a
// window. It works on the dialog's outline and history and calls only what CTextureDlg
// offers: the quadrangle-complete step, the step text, the Clear button and the
// coordinate pane. Screen points are client points of the view; the view's ZoomView maps
// them.
class CornerEditor {
 public:
  static constexpr int kMarkerRadius = 5;

  CornerEditor(CTextureDlg& dialog, const ZoomView& view) : dialog_(dialog), view_(view) {}

  // The first placed corner whose screen position lies within the marker radius of the
  // point (squared distance <= radius squared), in slot order; -1 for none.
  int CornerAt(Point client) const;

  // Each returns true when the view must be redrawn.
  // Left button down without Shift: grabs the corner under the pointer or places a new one
  // (a fifth starts a new outline); the corner jumps to the click.
  bool Press(Point client);
  // Mouse move while not panning: drags the held corner, or marks the corner under the
  // pointer.
  bool Move(Point client);
  // Left button up: a complete outline is handed to the dialog, the state pushed into the
  // history. The fourth corner of a new outline first puts the four clicks in order around
  // their centre, so that any click order gives the same simple outline.
  bool Release();
  // The pointer left the view: a held corner is let go as on release.
  bool Leave();

  // The coordinate pane's text for a pointer at the point: " [x; y]" inside the image.
  std::string CoordinateText(Point client) const;
  bool OutlineReported() const { return outlineReported_; }
  bool Holding() const;

 private:
  void Complete();
  // The clicks of a new outline in order around their centre; the held corner stays held.
  void OrderNewOutline();

  CTextureDlg& dialog_;
  const ZoomView& view_;
  bool outlineReported_ = false;
  bool fourthPlaced_ = false;  // the held corner is a new outline's fourth click
};

// The coordinate pane's text for an image point: " [%i; %i]".
std::string CoordinateText(Point image);
