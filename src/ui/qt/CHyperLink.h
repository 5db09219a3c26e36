#pragma once
#include <functional>
#include <string>

#include <QFont>
#include <QWidget>

// A text that looks like a web link: the parent's font underlined, blue (0, 0, 255),
// shortened in the middle when it is wider than the control. Over
// the text's own extent the pointer becomes a hand (not on the first move after it
// enters), and a left click there opens the target with the desktop's handler without
// waiting for it; the rest of the control does nothing. A shortened text shows the whole
// of it as its tooltip.
//
// The main dialog and the about box get it from their templates (kind HyperLink, whose
// text it shows), set the target with SetTarget and, at every run start, call ResetFont so
// that the underlined font is built anew from the new window's font.
class CHyperLink : public QWidget {
 public:
  using Opener = std::function<void(const std::string& target)>;

  explicit CHyperLink(QWidget* parent = nullptr);

  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  void SetTarget(const std::string& target) { target_ = target; }
  const std::string& Target() const { return target_; }
  // The next paint builds the underlined font again.
  void ResetFont() { fontReady_ = false; }
  // What opens the target; the desktop's handler unless replaced (tests replace it).
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // Whether a client point lies on the text (after it has been measured).
  bool HitTest(QPoint point) const;
  bool IsTracking() const { return tracking_; }
  // The tooltip the text gets: the whole text when the control shows it shortened, else none.
  QString ToolTipText();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildFont();
  void Measure();
  QString Shown() const;

  std::string text_;
  std::string target_;
  QFont underlined_;
  bool fontReady_ = false;
  bool tracking_ = false;
  bool extentKnown_ = false;
  int textWidth_ = 0;
  int textHeight_ = 0;
  Opener opener_;
};
