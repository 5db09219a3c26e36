/*
 * Turns a module's path into its guide's address, by way of a local path.
 */
#include "ui/qt/UserGuide.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/ModuleServices.h"

std::string UserGuideAddress() { return UserGuideAddressOf(platform::ModulePath()); }

std::string UserGuideAddressOf(const std::string& module) {
  if (module.empty()) return std::string();
  const QString guide = QString::fromStdString(platform::UserGuidePathOf(module));
  // A relative path is first resolved against the working directory; a space becomes %20.
  return QUrl::fromLocalFile(QFileInfo(guide).absoluteFilePath())
      .toString(QUrl::FullyEncoded)
      .toStdString();
}
