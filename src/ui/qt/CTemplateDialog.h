#pragma once
#include <map>
#include <string>

#include <QDialog>

#include "ui/DialogUnits.h"
#include "ui/qt/DialogTemplate.h"

// A dialog window built from a DialogTemplate: its client area is the template's size in
// dialog units of the desktop's default dialog font, and its controls are made in the
// template's order (which is also the tab order) at their positions, and reached by number.
//
// How a dialog uses it: derive, pass the template to the constructor, override the
// handlers below, and run it with DoModal(). Button clicks (push, check, radio and icon
// buttons) arrive as OnCommand(id); the default OnCommand ends the run with 1 for OK and 2
// for Cancel; Esc and the close box are command 2. The other notifications an edit's focus
// loss, a trackbar's scroll and an up-down's step arrive through their own handlers. The
// controls made for the kinds are QPushButton, QGroupBox, QLabel, QFrame, QLineEdit,
// QCheckBox, QRadioButton, QSlider, CHyperLink and CHoverButton; ControlAs<T>(id) reaches
// the widget itself where the numbered operations are not enough.
class CTemplateDialog : public QDialog {
 public:
  explicit CTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

  // Runs the dialog modally; returns the code it was ended with.
  int DoModal();
  void EndDialog(int code) { done(code); }

  // Controls by number; null (and the operations do nothing) for a number not in the table.
  QWidget* Control(int id) const;
  template <class Widget>
  Widget* ControlAs(int id) const {
    return dynamic_cast<Widget*>(Control(id));
  }
  void EnableControl(int id, bool enable);
  bool IsControlEnabled(int id) const;
  void ShowControl(int id, bool show);
  bool IsControlShown(int id) const;
  // Text of buttons, labels, group boxes and edits (UTF-8).
  void SetControlText(int id, const std::string& text);
  std::string ControlText(int id) const;
  // Check boxes and radio buttons: 1 checked, 0 not.
  void SetCheck(int id, int checked);
  int Check(int id) const;
  // Position and size in pixels of the dialog's client area.
  void MoveControl(int id, const QRect& rect);
  QRect ControlRect(int id) const;

  const DialogUnits& Units() const { return units_; }
  QRect ToPixels(int x, int y, int cx, int cy) const;
  int TemplateId() const { return templateId_; }

 protected:
  virtual void OnCommand(int id);
  virtual void OnEditFocusLost(int /*id*/) {}
  // The trackbar's position after the user's scroll action.
  virtual void OnTrackbarScroll(int /*id*/, int /*position*/) {}
  // An up-down's step: -1 for the up arrow, +1 for the down arrow.
  virtual void OnUpDown(int /*id*/, int /*delta*/) {}

  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeControl(const ControlTemplate& control, class QButtonGroup*& radioGroup);

  int templateId_;
  DialogUnits units_;
  std::map<int, QWidget*> controls_;
};

// The dialog units of a font: its average character width and height.
DialogUnits DialogUnitsOf(const QFont& font);
