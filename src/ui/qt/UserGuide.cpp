#include "ui/qt/UserGuide.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/ModuleServices.h"

std::string UserGuideAddress() { return UserGuideAddressOf(platform::ModulePath()); }

std::string UserGuideAddressOf(const std::string& module) {
  if (module.empty()) return std::string();
  const QFileInfo info(QString::fromStdString(module));
  const QString guide = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                        QStringLiteral(".html");
  return QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded).toStdString();
}
