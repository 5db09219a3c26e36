#pragma once
// Saves a widget's picture under the build folder, for a person to look at.
#include <QDir>
#include <QString>
#include <QWidget>

inline QString SaveScreenshot(QWidget& widget, const QString& name) {
  QDir().mkpath(QStringLiteral(ORV_SCREENSHOT_DIR));
  const QString path = QStringLiteral(ORV_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
  widget.grab().save(path);
  return path;
}
