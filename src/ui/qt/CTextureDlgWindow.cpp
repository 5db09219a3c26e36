#include "ui/qt/CTextureDlgWindow.h"

#include <algorithm>
#include <map>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include "platform/Prompts.h"
#include "ui/COptionsDlg.h"
#include "ui/ControlIds.h"
#include "ui/ControlTable.h"
#include "ui/DialogLayout.h"
#include "ui/HostName.h"
#include "ui/qt/CAboutDlg.h"
#include "ui/qt/CHoverButton.h"
#include "ui/qt/CHyperLink.h"
#include "ui/qt/COptionsWindow.h"
#include "ui/qt/CPreviewView.h"
#include "ui/qt/CSourceView.h"
#include "ui/qt/MainDialogTemplate.h"
#include "ui/qt/UserGuide.h"
#include "ui/qt/resources/Artwork.h"

namespace {

constexpr int kModelChoices[] = {IdNoModelChange, IdChangeModelWidth, IdChangeModelHeight};
constexpr int kFixedSides[] = {IdFixWidth, IdFixHeight};

// The key numbers the filter works with.
int VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  return 0;
}

Rect ToRect(const QRect& r) { return RectAt(r.x(), r.y(), r.width(), r.height()); }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

CTextureDlgWindow::CTextureDlgWindow(CTextureDlg& dialog, platform::Prompts& prompts,
                                     QWidget* parent)
    : CTemplateDialog(MainDialogTemplate(), parent), dialog_(dialog), prompts_(prompts) {
  // Enter hands the focus to the window itself; Tab and clicks never stop on it, where
  // nothing would show the focus.
  setFocusPolicy(Qt::NoFocus);
  setWindowIcon(artwork::WindowIcon());
  // A zero interval times out once the event loop has no event waiting: one idle call a
  // request, each a short step, so the window answers between them.
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  idleTimer_->setInterval(0);
  connect(idleTimer_, &QTimer::timeout, this, [this] {
    if (running_) dialog_.OnIdle();
  });
  if (auto* slider = ControlAs<QSlider>(IdRatioSlider)) slider->setRange(0, 2048);
  for (const ControlRow& row : kControlRows) {
    if (row.icon != 0)
      if (auto* button = ControlAs<CHoverButton>(row.id)) button->SetIcons(row.icon, row.disabledIcon);
    if (row.tooltip != nullptr)
      if (QWidget* control = Control(row.id))
        control->setToolTip(QString::fromStdString(WithHostName(row.tooltip)));
  }
  if (auto* link = ControlAs<CHyperLink>(IdHyperlink)) {
    const std::string guide = UserGuideAddress();
    link->SetText(guide);
    link->SetTarget(guide);
    link->ResetFont();
  }
  FitTexts();
  if (QWidget* logo = Control(IdLogo)) {
    logo->setToolTip(QString::fromUtf8("About Orv Morvandel"));
  }

  // The status bar: the step text stretches, the coordinates take 66 pixels, or what five-digit
  // coordinates need where the desktop's font is wider than the template's.
  statusBar_ = new QWidget(this);
  statusBar_->setObjectName(QStringLiteral("statusBar"));
  auto* layout = new QHBoxLayout(statusBar_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  stepPane_ = new QLabel(statusBar_);
  coordinatePane_ = new QLabel(statusBar_);
  for (QLabel* pane : {stepPane_, coordinatePane_}) {
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setTextFormat(Qt::PlainText);
  }
  coordinatePane_->setFixedWidth(CoordinatePaneWidth(*coordinatePane_));
  layout->addWidget(stepPane_, 1);
  layout->addWidget(coordinatePane_, 0);

  // The views over their hidden frames.
  source_ = new CSourceView(this);
  preview_ = new CPreviewView(this);
  source_->setObjectName(QStringLiteral("sourceView"));
  preview_->setObjectName(QStringLiteral("previewView"));
  source_->setGeometry(CTemplateDialog::ControlRect(IdSourceFrame));
  preview_->setGeometry(CTemplateDialog::ControlRect(IdPreviewFrame));
  source_->SetOwner(&dialog_);
  preview_->SetOwner(&dialog_);
}

int CTextureDlgWindow::CoordinatePaneWidth(const QLabel& pane) {
  const int frame = 2 * pane.frameWidth() + 2 * pane.margin() + 4;
  const int text = pane.fontMetrics().horizontalAdvance(QStringLiteral(" [88888; 88888]"));
  return std::max(66, text + frame);
}

CTextureDlgWindow::~CTextureDlgWindow() {
  if (running_) dialog_.AttachWindow(nullptr);
}

// The template is laid out for a narrower dialog font than most desktops use. A check box or
// radio button whose text would be cut off first takes the free room to its right (up to the
// next control beside it, the edge of its group box or of the dialog); what still does not fit
// gets its font a little smaller, down to 80 %, and the other buttons of its group box take the
// same size, so that one group never mixes sizes.
void CTextureDlgWindow::FitTexts() {
  const int gap = Units().ToPixelsX(2);
  const int inset = Units().ToPixelsX(4);
  std::vector<QWidget*> controls;
  std::vector<QGroupBox*> boxes;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isHidden()) continue;
    if (auto* box = qobject_cast<QGroupBox*>(child)) boxes.push_back(box);
    else controls.push_back(child);
  }
  // The smallest group box around a control, or none.
  auto boxOf = [&boxes](const QRect& r) -> QGroupBox* {
    QGroupBox* found = nullptr;
    for (QGroupBox* box : boxes)
      if (box->geometry().contains(r) &&
          (found == nullptr || box->geometry().width() < found->geometry().width()))
        found = box;
    return found;
  };
  std::map<QGroupBox*, std::vector<QAbstractButton*>> groups;
  for (QWidget* control : controls) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (qobject_cast<QCheckBox*>(button) == nullptr && qobject_cast<QRadioButton*>(button) == nullptr)
      continue;
    QRect r = button->geometry();
    QGroupBox* box = boxOf(r);
    groups[box].push_back(button);
    if (button->sizeHint().width() <= r.width()) continue;
    int right = (box != nullptr ? box->geometry().right() : width() - 1) - inset;
    for (QWidget* other : controls)
      if (other != button && other->geometry().left() > r.left() &&
          other->geometry().top() <= r.bottom() && other->geometry().bottom() >= r.top())
        right = std::min(right, other->geometry().left() - gap);
    r.setRight(std::min(right, r.left() + button->sizeHint().width() - 1));
    if (r.width() > button->width()) button->setGeometry(r);
  }
  for (auto& [box, buttons] : groups) {
    double smallest = 0;
    for (QAbstractButton* button : buttons) {
      QFont font = button->font();
      const double size = font.pointSizeF();
      if (size <= 0) continue;
      double scaled = size;
      while (button->sizeHint().width() > button->width() && scaled > size * 0.8) {
        scaled -= 0.25;
        font.setPointSizeF(scaled);
        button->setFont(font);
      }
      if (smallest == 0 || scaled < smallest) smallest = scaled;
    }
    if (box == nullptr) continue;  // buttons outside a group box are not compared
    for (QAbstractButton* button : buttons) {
      QFont font = button->font();
      if (smallest > 0 && font.pointSizeF() > smallest) {
        font.setPointSizeF(smallest);
        button->setFont(font);
      }
    }
  }
}

int CTextureDlgWindow::Run() {
  BeginRun();
  const int code = exec();
  EndRun();
  return code;
}

void CTextureDlgWindow::BeginRun() {
  dialog_.AttachWindow(this);
  running_ = true;
  dialog_.StartRun();
  qApp->installEventFilter(&inputFilter_);
}

void CTextureDlgWindow::EndRun() {
  idleTimer_->stop();
  qApp->removeEventFilter(&inputFilter_);
  dialog_.AttachWindow(nullptr);
  running_ = false;
}

void CTextureDlgWindow::ShowFields(const DialogFields& f) {
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (int id : {IdWidth, IdHeight, IdRatio, IdRatioSlider, IdConstrainRatio, IdLowResolution})
    if (QWidget* w = Control(id)) blockers.push_back(std::make_unique<QSignalBlocker>(w));
  SetControlText(IdWidth, f.widthText);
  SetControlText(IdHeight, f.heightText);
  SetControlText(IdRatio, f.ratioText);
  if (auto* slider = ControlAs<QSlider>(IdRatioSlider)) slider->setValue(f.sliderPosition);
  SetCheck(IdConstrainRatio, f.constrainRatio);
  SetCheck(IdLowResolution, f.lowResolutionPreview);
  for (int i = 0; i < 3; ++i) SetCheck(kModelChoices[i], f.modelChange == i);
  for (int i = 0; i < 2; ++i) SetCheck(kFixedSides[i], f.fixedSide == i);
  SetControlText(IdSourceZoomLabel, f.sourceZoomLabel);
  SetControlText(IdPreviewZoomLabel, f.previewZoomLabel);
}

void CTextureDlgWindow::PullFields(DialogFields& f) {
  f.widthText = ControlText(IdWidth);
  f.heightText = ControlText(IdHeight);
  f.ratioText = ControlText(IdRatio);
  // While the user drags, the thumb's position is ahead of the slider's value.
  if (auto* slider = ControlAs<QSlider>(IdRatioSlider)) f.sliderPosition = slider->sliderPosition();
  f.constrainRatio = Check(IdConstrainRatio);
  f.lowResolutionPreview = Check(IdLowResolution);
  for (int i = 0; i < 3; ++i)
    if (Check(kModelChoices[i])) f.modelChange = i;
  for (int i = 0; i < 2; ++i)
    if (Check(kFixedSides[i])) f.fixedSide = i;
  f.sourceZoomLabel = ControlText(IdSourceZoomLabel);
  f.previewZoomLabel = ControlText(IdPreviewZoomLabel);
}

void CTextureDlgWindow::SetStatusText(int pane, const std::string& text) {
  if (QLabel* label = StatusPane(pane)) label->setText(QString::fromStdString(text));
}

void CTextureDlgWindow::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void CTextureDlgWindow::FocusDialog() { setFocus(Qt::OtherFocusReason); }

void CTextureDlgWindow::SetViewImage(DialogView view, const DibImage& image) {
  View(view)->SetImage(image);
}

void CTextureDlgWindow::ShowViewEmpty(DialogView view, bool loadFailedNotice) {
  if (view == DialogView::Source)
    source_->ShowEmpty(loadFailedNotice);
  else
    preview_->ShowEmpty();
}

void CTextureDlgWindow::RedrawView(DialogView view) { View(view)->Redraw(); }

void CTextureDlgWindow::SetViewZoom(DialogView view, double factor) { View(view)->SetZoom(factor); }

void CTextureDlgWindow::SetViewZoomAbout(DialogView view, double factor, int x, int y) {
  ZoomViewWidget* widget = View(view);
  const QPoint local = widget->mapFrom(this, QPoint(x, y)) - widget->ClientArea().topLeft();
  widget->SetZoomAbout(factor, {local.x(), local.y()});
}

void CTextureDlgWindow::ViewportSize(DialogView view, int& width, int& height) const {
  const Rect viewport = View(view)->ViewportRect();
  width = viewport.Width();
  height = viewport.Height();
}

void CTextureDlgWindow::PlaceView(DialogView view, const Rect& rect) {
  View(view)->setGeometry(ToQRect(rect));
  View(view)->Redraw();
}

Rect CTextureDlgWindow::WindowRect() const { return ToRect(geometry()); }
Rect CTextureDlgWindow::ClientRect() const { return RectAt(0, 0, width(), height()); }

bool CTextureDlgWindow::ControlRect(int id, Rect& rect) const {
  if (Control(id) == nullptr) return false;
  rect = ToRect(CTemplateDialog::ControlRect(id));
  return true;
}

void CTextureDlgWindow::MoveControls(const std::vector<ControlMove>& moves) {
  if (moves.empty()) return;
  // One batch: nothing is painted until every control is in its place.
  setUpdatesEnabled(false);
  for (const ControlMove& move : moves) MoveControl(move.id, ToQRect(move.rect));
  setUpdatesEnabled(true);
}

void CTextureDlgWindow::PlaceStatusBar(const Rect& rect) { statusBar_->setGeometry(ToQRect(rect)); }

void CTextureDlgWindow::SetMinimumSize(int width, int height) {
  if (width > 0 && height > 0) setMinimumSize(width, height);
}

WindowPlacement CTextureDlgWindow::Placement() const {
  QRect normal = normalGeometry();
  if (normal.isNull() || !isMaximized()) normal = geometry();
  return {ToRect(normal), isMaximized()};
}

Rect CTextureDlgWindow::AvailableScreen() const {
  const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  return where != nullptr ? ToRect(where->availableGeometry()) : Rect{};
}

void CTextureDlgWindow::RestorePlacement(const WindowPlacement& placement) {
  // A screen that was there when the last run ended may be gone now.
  std::vector<Rect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.push_back(ToRect(s->availableGeometry()));
  setGeometry(ToQRect(PlaceOnScreens(placement.normal, screens)));
  // The geometry stays the normal one: the window manager keeps what the window had when it
  // was maximised as the size to restore to.
  if (placement.maximised) setWindowState(windowState() | Qt::WindowMaximized);
  // A hidden window hears of its new size only when it is shown; the views, fitted at the
  // run start, stay fitted through whatever size the desktop then gives it.
  if (!isVisible()) dialog_.OnSize(width(), height());
}

bool CTextureDlgWindow::RunOptionsDialog(COptionsDlg& options) {
  COptionsWindow window(options, prompts_, this);
  return window.DoModal() == 1;
}

void CTextureDlgWindow::RunAboutBox() {
  CAboutDlg about(nullptr);
  about.DoModal();
  // The box belongs to no window, so nothing hands the focus back to this one by itself.
  activateWindow();
}

void CTextureDlgWindow::RequestIdle() {
  if (running_ && !idleTimer_->isActive()) idleTimer_->start();
}

void CTextureDlgWindow::OnCommand(int id) { dialog_.OnCommand(id); }
void CTextureDlgWindow::OnEditFocusLost(int id) { dialog_.OnEditFocusLost(id); }
void CTextureDlgWindow::OnTrackbarScroll(int, int) { dialog_.OnSliderScrolled(); }
void CTextureDlgWindow::OnUpDown(int id, int delta) { dialog_.OnSpin(id, delta); }

void CTextureDlgWindow::resizeEvent(QResizeEvent* event) {
  CTemplateDialog::resizeEvent(event);
  dialog_.OnSize(width(), height());
}

void CTextureDlgWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (running_ && isVisible()) dialog_.OnClose();
}

void CTextureDlgWindow::contextMenuEvent(QContextMenuEvent* event) {
  ShowAboutMenu(event->globalPos());
}

void CTextureDlgWindow::ShowAboutMenu(const QPoint& globalPosition) {
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(AboutEntryText()));
  if (menu.exec(globalPosition) == about) dialog_.OnCommand(CmdAbout);
}

// Every key and wheel event of this window and its children passes here before the control
// it is meant for sees it.
bool CTextureDlgWindow::FilterInput(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonRelease && watched == Control(IdLogo)) {
    dialog_.OnCommand(CmdAbout);
    return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::Wheel)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this || !running_) return false;
  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Accepted, so that Qt does not hand the same turn on to the parents.
    wheel->accept();
    const QPoint at = mapFromGlobal(wheel->globalPosition().toPoint());
    dialog_.FilterWheel(at.x(), at.y(), wheel->angleDelta().y());
    return true;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const bool control = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  const bool alt = key->modifiers() & Qt::AltModifier;
  const int k = key->key();
  const bool sideways = k == Qt::Key_Left || k == Qt::Key_Right;
  // A radio group's arrows move within the group, an edit's Left and Right move the caret.
  if (!alt && qobject_cast<QRadioButton*>(widget) != nullptr &&
      (sideways || k == Qt::Key_Up || k == Qt::Key_Down))
    return false;
  if (!alt && sideways && qobject_cast<QLineEdit*>(widget) != nullptr) return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  return dialog_.FilterKey(VirtualKey(key->key()), type == QEvent::KeyPress, control,
                           modifiers & Qt::AltModifier, modifiers & Qt::ShiftModifier,
                           key->isAutoRepeat());
}
