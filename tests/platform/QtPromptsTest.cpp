// The prompts on Qt, answered by a user: the message boxes' texts, icons and buttons, and the
// file dialog's filter and typed path.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/qt/QtApplication.h"
#include "platform/qt/QtPrompts.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// Labels and pattern lists alternate between the bars, and a double bar ends the text. The labels
// contain semicolons too, so only the pattern half of an entry may be split at them.
constexpr const char* kFilter =
    "JPEG Files (*.jpg; *.jpeg)|*.jpg; *.jpeg|BMP Files (*.bmp)|*.bmp|Image Files (*.jpg; "
    "*.bmp)|*.jpg; *.bmp||";

TEST(QtPrompts, FilterEntriesKeepTheirLabelsAndSplitTheirPatterns) {
  auto entries = platform::qt::ParseFileFilter(kFilter);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label.toStdString(), "JPEG Files (*.jpg; *.jpeg)");
  EXPECT_EQ(entries[0].patterns, QStringList({"*.jpg", "*.jpeg"}));
  EXPECT_EQ(entries[2].patterns, QStringList({"*.jpg", "*.bmp"}));
}

TEST(QtPrompts, MessageBoxesShowTheTextsAndReportTheButtonPressed) {
  platform::qt::QtPrompts prompts;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool yes = true;
  // The hook receives the box before it is answered. The zero timer postpones the click until the
  // box's event loop runs, and naming the box as context drops the timer if the box is destroyed
  // first. The variables are captured by reference, so the checks after ShowMessage see what the
  // box showed.
  prompts.onMessage = [&](QMessageBox& box) {
    QTimer::singleShot(0, &box, [&, b = &box] {
      caption = b->windowTitle();
      text = b->text();
      icon = b->icon();
      b->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
  };
  EXPECT_EQ(prompts.ShowMessage("Can it?", "Guess Ratio", MessageIcon::Question,
                                MessageButtons::YesNo),
            MessageAnswer::Yes);
  EXPECT_EQ(caption.toStdString(), "Guess Ratio");
  EXPECT_EQ(text.toStdString(), "Can it?");
  EXPECT_EQ(icon, QMessageBox::Question);
  // The hook reads this flag when its timer fires, so changing it is enough to get the other
  // answer from the second box.
  yes = false;
  EXPECT_EQ(prompts.ShowMessage("Again?", "Guess Ratio", MessageIcon::Question,
                                MessageButtons::YesNo),
            MessageAnswer::No);

  int width = 0;
  // This box has only an Ok button, and button() returns null for one that is missing, so the
  // earlier hook cannot be used here. The width is taken inside the event loop, when the box has
  // been laid out.
  prompts.onMessage = [&](QMessageBox& box) {
    QTimer::singleShot(0, &box, [&, b = &box] {
      icon = b->icon();
      width = b->width();
      b->button(QMessageBox::Ok)->click();
    });
  };
  EXPECT_EQ(prompts.ShowMessage("Opening file failed!", "Opening error", MessageIcon::Error,
                                MessageButtons::Ok),
            MessageAnswer::Ok);
  EXPECT_EQ(icon, QMessageBox::Critical);
  // A box is wide enough for its caption, beside the title bar's icon and buttons.
  const QString longCaption = QStringLiteral("A caption much longer than the text of its box");
  // The text is kept very short so that only the caption can account for the width measured.
  EXPECT_EQ(prompts.ShowMessage("No.", longCaption.toStdString(), MessageIcon::Error,
                                MessageButtons::Ok),
            MessageAnswer::Ok);
  EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(longCaption) + 100);
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("orv_prompts_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Two files match the first filter entry, c.bmp matches only the later ones, and d.png matches
    // none.
    for (const char* name : {"a.jpg", "b.jpeg", "c.bmp", "d.png"}) std::ofstream(folder / name) << "x";
  }
  // GoogleTest calls this after a failed assertion as well, so the folder does not stay behind.
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(FileDialogTest, ShowsTheFirstFilterAndTakesATypedPathWithEnter) {
  platform::qt::QtPrompts prompts;
  QStringList shown;
  QString selectedFilter;
  bool nativeDialog = true;
  bool looked = false;
  prompts.onFileDialog = [&](QFileDialog& dialog) {
    // The starting folder is taken from the path passed in, although the file elsewhere.jpg is
    // never created.
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.string());
    const QString where = QString::fromStdString(folder.string());
    dialog.setDirectory(where);
    // Both the loaded signal and the long timer can call this, so the flag lets it act once. The
    // connections keep copies of the lambda, because the original ends with the hook; what it
    // refers to lives in the test and outlasts the dialog.
    const auto look = [&, d = &dialog] {
      if (looked) return;
      looked = true;
      nativeDialog = !d->testOption(QFileDialog::DontUseNativeDialog);
      selectedFilter = d->selectedNameFilter();
      QFileSystemModel* model = d->findChild<QFileSystemModel*>();
      const QModelIndex root = model->index(QString::fromStdString(folder.string()));
      for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex entry = model->index(i, 0, root);
        // A file system model can keep files that fail the filter in its list and merely disable
        // them, so only enabled entries count as shown.
        if (model->flags(entry) & Qt::ItemIsEnabled) shown << model->fileName(entry);
      }
      QLineEdit* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setFocus();
      // The typed path names a BMP while the JPEG filter is selected: the filter limits what is
      // listed, not what may be typed.
      QTest::keyClicks(name, QString::fromStdString((folder / "c.bmp").string()));
      QTest::keyClick(name, Qt::Key_Return);
    };
    // The model lists the folder on its own thread: look once it says the folder is loaded
    // (connected before the loop runs, so the signal cannot pass unseen). The long timer
    // only keeps a model that never says so from hanging the test.
    QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The model may report other folders too, so the signal is compared with the wanted one, after
    // cleaning both paths so that differences in spelling do not matter.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                     [=](const QString& loaded) {
                       if (QDir::cleanPath(loaded) == QDir::cleanPath(where))
                         QTimer::singleShot(0, model, look);
                     });
    QTimer::singleShot(10000, &dialog, look);
  };
  std::string path = (folder / "elsewhere.jpg").string();  // the folder it starts in
  ASSERT_TRUE(prompts.ChooseFileToOpen("jpg", kFilter, path));
  EXPECT_EQ(path, (folder / "c.bmp").string());
  EXPECT_FALSE(nativeDialog);
  EXPECT_EQ(selectedFilter.toStdString(), "JPEG Files (*.jpg; *.jpeg)");
  // Sorting makes the check independent of the order in which the model lists the files.
  shown.sort();
  EXPECT_EQ(shown, QStringList({"a.jpg", "b.jpeg"}));
}

TEST_F(FileDialogTest, CancelChoosesNothing) {
  platform::qt::QtPrompts prompts;
  prompts.onFileDialog = [](QFileDialog& dialog) {
    // The rejection is queued, so it arrives once the dialog is running, as a user's would.
    QTimer::singleShot(0, &dialog, [d = &dialog] { d->reject(); });
  };
  std::string path = "unchanged";
  EXPECT_FALSE(prompts.ChooseFileToOpen("jpg", kFilter, path));
  EXPECT_EQ(path, "unchanged");
}

TEST(QtApplication, NoDisplayMeansNoPlatformAndAnExistingApplicationIsUsed) {
  // The values are copied because setenv and unsetenv may invalidate what getenv returned.
  // Afterwards the pointers serve only to tell whether a variable was set.
  const char* saved = getenv("QT_QPA_PLATFORM");
  const std::string keep = saved ? saved : "";
  const char* display = getenv("DISPLAY");
  const std::string keepDisplay = display ? display : "";
  // The environment changes between the calls and the expected answer changes with it, so
  // DisplayAvailable must not remember an earlier result.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("DISPLAY", ":193", 1);  // nothing listens there
  EXPECT_FALSE(platform::qt::DisplayAvailable());
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  EXPECT_FALSE(platform::qt::DisplayAvailable());
  // DISPLAY is still unset here: the offscreen platform needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_TRUE(platform::qt::DisplayAvailable());
  setenv("QT_QPA_PLATFORM", "nosuchplatform", 1);  // Qt would abort: no such plugin
  EXPECT_FALSE(platform::qt::DisplayAvailable());
  // Entries are separated by semicolons and may carry arguments after a colon. With DISPLAY unset
  // xcb cannot start, so the answer depends on the second entry being tried and on its arguments
  // being split off.
  setenv("QT_QPA_PLATFORM", "xcb;offscreen:configfile=/nowhere", 1);  // the first that works
  EXPECT_TRUE(platform::qt::DisplayAvailable());
  if (saved) setenv("QT_QPA_PLATFORM", keep.c_str(), 1);
  if (display) setenv("DISPLAY", keepDisplay.c_str(), 1);
  // The test's own application object is the one the module would use.
  EXPECT_TRUE(platform::qt::EnsureApplication());
  EXPECT_EQ(QApplication::instance(), qApp);
}

}  // namespace
