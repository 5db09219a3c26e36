#include "platform/qt/QtPrompts.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpacerItem>

namespace platform::qt {

namespace {

QWidget* ActiveWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// A box sized by a short text is narrower than its caption, which the window manager then
// cuts off: a spacer across the bottom keeps it wide enough for the caption, the title
// bar's icon and buttons.
void WidenForCaption(QMessageBox& box) {
  constexpr int kTitleBarExtra = 140;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont title = box.font();
  title.setBold(true);
  const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// Qt's own file dialog opens so narrow that the size, type and date columns show cut off:
// it opens wide enough for them, within the screen, and those columns take their contents'
// width whenever a folder has been read.
void FitFileDialog(QFileDialog& dialog) {
  const QFontMetrics metrics(dialog.font());
  QSize size(std::max(dialog.sizeHint().width(), metrics.averageCharWidth() * 140),
             std::max(dialog.sizeHint().height(), metrics.height() * 32));
  if (const QScreen* screen = dialog.screen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size);
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (list == nullptr || model == nullptr) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] {
    for (int column = 1; column < list->header()->count(); ++column)
      list->resizeColumnToContents(column);
  });
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<FileFilter> entries;
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;  // the "||" at the end
    FileFilter entry;
    entry.label = parts[i];
    entry.patterns = parts[i + 1].split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                        Qt::SkipEmptyParts);
    entries.push_back(entry);
  }
  return entries;
}

MessageAnswer QtPrompts::ShowMessage(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                   : QMessageBox::Ok,
                  ActiveWindow());
  box.setWindowModality(Qt::ApplicationModal);
  WidenForCaption(box);
  if (onMessage) onMessage(box);
  const int answer = box.exec();
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void QtPrompts::Beep() { QApplication::beep(); }

void QtPrompts::BeginWaitCursor() {
  ++waitDepth_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPrompts::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  --waitDepth_;
  QApplication::restoreOverrideCursor();
}

bool QtPrompts::ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter,
                                 std::string& path) {
  const std::vector<FileFilter> entries = ParseFileFilter(filter);
  QFileDialog dialog(ActiveWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  if (!path.empty()) {
    const QFileInfo current(QString::fromStdString(path));
    if (current.absoluteDir().exists()) dialog.setDirectory(current.absolutePath());
  }
  QStringList labels;
  for (const FileFilter& entry : entries) labels << entry.label;
  dialog.setNameFilters(labels);
  // The labels keep their own wording ("*.jpg; *.jpeg"), which Qt would read as patterns
  // with the semicolon; the list view is given the patterns themselves.
  auto usePatterns = [&dialog, &entries](const QString& label) {
    QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return;
    for (const FileFilter& entry : entries)
      if (entry.label == label) model->setNameFilters(entry.patterns);
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
  if (!labels.isEmpty()) {
    dialog.selectNameFilter(labels.front());
    usePatterns(labels.front());
  }
  FitFileDialog(dialog);
  if (onFileDialog) onFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  path = chosen.front().toStdString();
  return true;
}

}  // namespace platform::qt
