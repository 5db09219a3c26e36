/*
 * Builds a dialog's widgets from a template and turns their Qt signals into calls of virtual
 * handlers that carry the control's number. The constructor measures the font first, because
 * positions and sizes are converted with it, then makes the controls in order; MakeControl passes
 * the current radio group from one call to the next. controls_ maps numbers to widgets for the
 * operations by number, which do nothing or return an empty value for an unknown number. Edits and
 * radio buttons also go through eventFilter, which reports lost focus and handles the arrow keys.
 */
#include "ui/qt/CTemplateDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "ui/HostName.h"
#include "ui/qt/CHoverButton.h"
#include "ui/qt/CHyperLink.h"
#include "ui/qt/resources/Artwork.h"

namespace {

const char* const kIdProperty = "orvControlId";
// Whether the template makes a radio button a tab stop.
const char* const kTabStopProperty = "orvTabStop";

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

// An up-down control without a buddy: two arrows that report steps.
class UpDownControl : public QWidget {
 public:
  explicit UpDownControl(QWidget* parent) : QWidget(parent) {
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
      button->setAutoRepeat(true);
      // Without focus of their own the arrows leave it where it is, so clicking one does not make
      // an edit report a lost focus.
      button->setFocusPolicy(Qt::NoFocus);
    }
  }
  QToolButton* Up() const { return up_; }
  QToolButton* Down() const { return down_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 15 gives 7 and 8.
    down_->setGeometry(0, half, width(), height() - half);
  }

 private:
  QToolButton* up_;
  QToolButton* down_;
};

// A radio group whose template marks any of its buttons a tab stop is one tab stop: its
// checked button, or the first while none is checked. The others take the focus by a click.
void OneTabStop(QButtonGroup& group) {
  const QList<QAbstractButton*> buttons = group.buttons();
  bool stops = false;
  for (QAbstractButton* b : buttons) stops |= b->property(kTabStopProperty).toBool();
  if (!stops || buttons.isEmpty()) return;
  QAbstractButton* stop = group.checkedButton() != nullptr ? group.checkedButton() : buttons.front();
  for (QAbstractButton* b : buttons) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

DialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  DialogUnits units;
  units.baseX = DialogUnits::AverageCharWidth(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
  units.baseY = metrics.height();
  // A base of 0 from a font without usable metrics would shrink the controls to nothing.
  if (units.baseX < 1) units.baseX = 1;
  if (units.baseY < 1) units.baseY = 1;
  return units;
}

CTemplateDialog::CTemplateDialog(const DialogTemplate& t, QWidget* parent)
    : QDialog(parent), templateId_(t.id) {
  setWindowTitle(FromUtf8(t.caption));
  // Set before the units are measured, so that they fit the font the controls inherit.
  setFont(QApplication::font());
  units_ = DialogUnitsOf(font());
  const QSize client(units_.ToPixelsX(t.cx), units_.ToPixelsY(t.cy));
  if (t.styles & kResizable) {
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);
    resize(client);
  } else {
    setFixedSize(client);
  }
  QButtonGroup* radioGroup = nullptr;
  for (const ControlTemplate& control : t.controls) {
    QWidget* widget = MakeControl(control, radioGroup);
    widget->setGeometry(ToPixels(control.x, control.y, control.cx, control.cy));
    // A picture takes its bitmap's own size, as a bitmap control does.
    if (control.kind == ControlKind::Picture) widget->resize(widget->sizeHint());
    widget->setEnabled(!(control.styles & kDisabled));
    // Before the dialog is shown this sets just the control's own state: a hidden one stays hidden
    // when the dialog opens.
    widget->setVisible(!(control.styles & kHidden));
    if (control.id != kNoControlId) {
      widget->setProperty(kIdProperty, control.id);
      // If a number occurs twice, the later widget is the one found by number; the earlier still
      // sends its commands.
      controls_[control.id] = widget;
    }
    // A group box or frame made after the controls it surrounds would lie over them and take
    // their clicks: it goes beneath every control and lets the pointer through.
    if (control.kind == ControlKind::GroupBox || control.kind == ControlKind::Frame) {
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget->lower();
    }
  }
}

QWidget* CTemplateDialog::MakeControl(const ControlTemplate& c, QButtonGroup*& radioGroup) {
  const QString text = QString::fromStdString(WithHostName(c.text));
  const int id = c.id;
  const bool tab = c.styles & kTabStop;
  // A control with the group style, of whatever kind, ends the running radio group, and the next
  // radio button made, perhaps this one, starts another.
  if (c.styles & kGroup) radioGroup = nullptr;
  auto focus = [tab](QWidget* widget) {
    widget->setFocusPolicy(tab ? Qt::StrongFocus : Qt::ClickFocus);
    return widget;
  };
  auto command = [this, id](QAbstractButton* button) {
    // clicked comes from the user or click(), not from setChecked, so SetCheck does not come back
    // as a command.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
  };
  switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(text, this);
      // With auto-default on, the focused button would take Enter away from the template's default
      // button.
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::DefaultPushButton);
      return focus(command(button));
    }
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(text, this);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::Text: {
      auto* label = new QLabel(text, this);
      // Otherwise the label would guess, and text that looks like markup would be shown formatted.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment((c.styles & kCentred) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::Picture: {
      auto* label = new QLabel(this);
      label->setPixmap(artwork::Bitmap(c.resource));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (c.styles & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case ControlKind::Frame: {
      auto* frame = new QFrame(this);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::WindowText, Qt::black);
      frame->setPalette(palette);
      return frame;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(text, this);
      if (c.styles & kRightAligned) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->installEventFilter(this);
      return focus(edit);
    }
    case ControlKind::CheckBox:
      return focus(command(new QCheckBox(text, this)));
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, this);
      // Auto-exclusion goes by the common parent, which here is the dialog for all radio buttons;
      // the QButtonGroup keeps separate groups apart instead.
      radio->setAutoExclusive(false);
      if (radioGroup == nullptr) {
        radioGroup = new QButtonGroup(this);
        radioGroup->setExclusive(true);
        // The group is one tab stop, its checked button; the arrows move within it.
        QButtonGroup* group = radioGroup;
        connect(group, &QButtonGroup::buttonToggled, this, [group] { OneTabStop(*group); });
      }
      radioGroup->addButton(radio);
      radio->setProperty(kTabStopProperty, tab);
      radio->installEventFilter(this);
      focus(command(radio));
      // Follows focus(), which would otherwise overwrite the policy, and needs the tab stop
      // property set above. Run for each button added, as a later one can be the first marked.
      OneTabStop(*radioGroup);
      return radio;
    }
    case ControlKind::Trackbar: {
      auto* slider = new QSlider(Qt::Horizontal, this);
      slider->setTickPosition(QSlider::NoTicks);
      // Sent for the user's actions while the slider's value is still the old one, so the position
      // is passed instead. setValue does not trigger it.
      connect(slider, &QAbstractSlider::actionTriggered, this,
              [this, id, slider](int) { OnTrackbarScroll(id, slider->sliderPosition()); });
      return focus(slider);
    }
    case ControlKind::UpDown: {
      auto* upDown = new UpDownControl(this);
      connect(upDown->Up(), &QToolButton::clicked, this, [this, id] { OnUpDown(id, -1); });
      connect(upDown->Down(), &QToolButton::clicked, this, [this, id] { OnUpDown(id, 1); });
      upDown->setFocusPolicy(Qt::NoFocus);
      return upDown;
    }
    case ControlKind::HyperLink: {
      auto* link = new CHyperLink(this);
      link->SetText(c.text);
      return link;
    }
    case ControlKind::IconButton:
      return focus(command(new CHoverButton(this)));
  }
  // The constructor uses the result unchecked, so a kind without a case still gets a widget.
  return new QWidget(this);
}

int CTemplateDialog::DoModal() { return exec(); }

QWidget* CTemplateDialog::Control(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CTemplateDialog::EnableControl(int id, bool enable) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enable);
}

bool CTemplateDialog::IsControlEnabled(int id) const {
  QWidget* widget = Control(id);
  return widget != nullptr && widget->isEnabled();
}

void CTemplateDialog::ShowControl(int id, bool show) {
  if (QWidget* widget = Control(id)) widget->setVisible(show);
}

bool CTemplateDialog::IsControlShown(int id) const {
  QWidget* widget = Control(id);
  // isVisible() would be false for all controls until the dialog itself is shown; isHidden() asks
  // for the control's own state.
  return widget != nullptr && !widget->isHidden();
}

void CTemplateDialog::SetControlText(int id, const std::string& text) {
  QWidget* widget = Control(id);
  const QString value = QString::fromUtf8(text.data(), qsizetype(text.size()));
  if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* box = dynamic_cast<QGroupBox*>(widget)) {
    box->setTitle(value);
  } else if (auto* link = dynamic_cast<CHyperLink*>(widget)) {
    link->SetText(text);
  }
}

std::string CTemplateDialog::ControlText(int id) const {
  QWidget* widget = Control(id);
  QString value;
  if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
    value = edit->text();
  } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    value = button->text();
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    value = label->text();
  } else if (auto* box = dynamic_cast<QGroupBox*>(widget)) {
    value = box->title();
  } else if (auto* link = dynamic_cast<CHyperLink*>(widget)) {
    return link->Text();
  }
  return value.toStdString();
}

void CTemplateDialog::SetCheck(int id, int checked) {
  if (auto* button = dynamic_cast<QAbstractButton*>(Control(id))) {
    // Clearing the checked button of an exclusive group has no effect; checking another one moves
    // the mark.
    if (button->isCheckable()) button->setChecked(checked != 0);
  }
}

int CTemplateDialog::Check(int id) const {
  auto* button = dynamic_cast<QAbstractButton*>(Control(id));
  return button != nullptr && button->isCheckable() && button->isChecked() ? 1 : 0;
}

void CTemplateDialog::MoveControl(int id, const QRect& rect) {
  if (QWidget* widget = Control(id)) widget->setGeometry(rect);
}

QRect CTemplateDialog::ControlRect(int id) const {
  QWidget* widget = Control(id);
  return widget != nullptr ? widget->geometry() : QRect();
}

QRect CTemplateDialog::ToPixels(int x, int y, int cx, int cy) const {
  const int left = units_.ToPixelsX(x);
  const int top = units_.ToPixelsY(y);
  // The size is the difference of the converted edges, so that controls sharing an edge in the
  // template also share it in pixels. If edges 3 and 5 convert to 5 and 9, the width is 4,
  // whatever 2 alone would convert to.
  return QRect(left, top, units_.ToPixelsX(x + cx) - left, units_.ToPixelsY(y + cy) - top);
}

void CTemplateDialog::OnCommand(int id) {
  if (id == 1 || id == 2) done(id);
}

// Esc and the close box reach QDialog here; sending them through OnCommand lets an override keep
// the dialog open by not calling done.
void CTemplateDialog::reject() { OnCommand(2); }

bool CTemplateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* radio = qobject_cast<QRadioButton*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool on = key == Qt::Key_Right || key == Qt::Key_Down;
    if (radio != nullptr && radio->group() != nullptr && (back || on)) {
      // The arrows check the group's previous or next enabled button, round the group.
      const QList<QAbstractButton*> buttons = radio->group()->buttons();
      const int count = static_cast<int>(buttons.size());
      const int at = static_cast<int>(buttons.indexOf(radio));
      for (int k = 1; k < count; ++k) {
        // Adding count before the second % lifts negative results: from button 0 of 3, one step
        // back is -1, then 2, the last button.
        QAbstractButton* next = buttons[((at + (back ? -k : k)) % count + count) % count];
        if (!next->isEnabled() || next->isHidden()) continue;
        next->setFocus(Qt::TabFocusReason);
        // click() both checks the button and sends its command, as a mouse click would.
        next->click();
        break;
      }
      // Consumed even when no other button could be chosen, so that Qt's own arrow handling does
      // not act as well.
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) != nullptr) {
    const QVariant id = watched->property(kIdProperty);
    // An edit without a number has no such property and is not reported. The event still reaches
    // the edit below.
    if (id.isValid()) OnEditFocusLost(id.toInt());
  }
  return QDialog::eventFilter(watched, event);
}
