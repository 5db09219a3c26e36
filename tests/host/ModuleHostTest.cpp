// The module driven as a host drives it: loaded with the dynamic loader into a process that
// runs Qt already, DLLInitialization runs the real dialog, and a timer inside its modal loop
// works the window it finds: the file dialog, four clicks on the photograph, OK.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

namespace {

struct Module {
  void* handle = nullptr;
  int (*init)(int, int) = nullptr;
  const char* (*name)() = nullptr;
  int (*width)() = nullptr;
  int (*height)() = nullptr;
  int (*change)() = nullptr;
  void (*setHostName)(const char*) = nullptr;

  bool Load() {
    handle = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    init = reinterpret_cast<int (*)(int, int)>(dlsym(handle, "DLLInitialization"));
    name = reinterpret_cast<const char* (*)()>(dlsym(handle, "DLLGetTextureFileName"));
    width = reinterpret_cast<int (*)()>(dlsym(handle, "DLLGetTextureWidth"));
    height = reinterpret_cast<int (*)()>(dlsym(handle, "DLLGetTextureHeight"));
    change = reinterpret_cast<int (*)()>(dlsym(handle, "DLLIsChangeModel"));
    setHostName = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "DLLSetHostName"));
    return init && name && width && height && change && setHostName;
  }
  void Unload() {
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
  }
};

// A control of the module's dialog, found by the number its template gives it.
QWidget* Control(QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>())
    if (child->property("orvControlId").toInt() == id) return child;
  return nullptr;
}

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QWidget* WaitForModal(const std::function<bool(QWidget*)>& wanted) {
  QWidget* found = nullptr;
  // What was found tells the outcome; the wait's own result adds nothing.
  static_cast<void>(QTest::qWaitFor([&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && wanted(modal)) found = modal;
    return found != nullptr;
  }, 5000));
  return found;
}

// Left half red, right half blue, in blue-green-red order.
bool WriteTwoTonePhoto(const std::string& path, int width, int height) {
  MemoryImage photo;
  if (!photo.Create(width, height, Bgr, Depth8u, TopDown)) return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = photo.PictureRow(y);
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      row[3 * x] = left ? 0 : 255;
      row[3 * x + 1] = 0;
      row[3 * x + 2] = left ? 255 : 0;
    }
  }
  CImageFile file;
  return file.Save(path, photo, FormatBmp, 100, 0);
}

class ModuleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("orv_host_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    photo = (folder / "wall.bmp").string();
    ASSERT_TRUE(WriteTwoTonePhoto(photo, 200, 150));
  }
  void TearDown() override {
    module.Unload();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::string photo;
  Module module;
};

TEST_F(ModuleHostTest, DialogRunsInsideTheModuleAndTheHostReceivesTheTexture) {
  ASSERT_TRUE(module.Load()) << dlerror();
  const int windowsBefore = QApplication::topLevelWidgets().size();
  int nested = 0;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle() == "Orv Morvandel"; });
    ASSERT_NE(dialog, nullptr);
    nested = module.init(1, 1);  // the host calling again from inside the run

    QTimer::singleShot(0, [&] {
      auto* files = qobject_cast<QFileDialog*>(
          WaitForModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }));
      ASSERT_NE(files, nullptr);
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(photo));
      QTest::keyClick(name, Qt::Key_Return);
    });
    Click(Control(dialog, 3005));  // open
    ASSERT_EQ(dialog->windowTitle().toStdString(), photo + " - Orv Morvandel");

    // At 100 % the photograph sits centred in the view, one screen pixel per pixel.
    auto* label = qobject_cast<QLabel*>(Control(dialog, 3024));
    for (int i = 0; i < 30 && label->text() != "100 %"; ++i)
      Click(Control(dialog, label->text().section(QLatin1Char(' '), 0, 0).toInt() < 100 ? 3009 : 3008));
    ASSERT_EQ(label->text().toStdString(), "100 %");
    auto* view = dialog->findChild<QFrame*>(QStringLiteral("sourceView"));
    ASSERT_NE(view, nullptr);
    const QRect client = view->contentsRect();
    const QPoint origin = client.topLeft() + QPoint((client.width() - 200) / 2,
                                                    (client.height() - 150) / 2);
    for (QPoint corner : {QPoint(40, 30), QPoint(160, 30), QPoint(160, 120), QPoint(40, 120)}) {
      QTest::mouseMove(view, origin + corner);
      QTest::mousePress(view, Qt::LeftButton, {}, origin + corner);
      QTest::mouseRelease(view, Qt::LeftButton, {}, origin + corner);
    }
    ASSERT_TRUE(Control(dialog, 1)->isEnabled());
    Click(Control(dialog, 1));  // OK
  });
  ASSERT_EQ(module.init(4, 3), 1);
  EXPECT_EQ(nested, -1);

  // The outline is 120 x 90 pixels: at the face's 4:3 the texture covers it.
  const std::string texture = module.name();
  EXPECT_EQ(module.width(), 120);
  EXPECT_EQ(module.height(), 90);
  EXPECT_EQ(module.change(), 0);
  EXPECT_EQ(std::filesystem::path(texture).filename().string().rfind("Orv", 0), 0u);
  CImageFile file;
  MemoryImage written;
  ASSERT_TRUE(file.Load(texture, written, FormatJpeg, 0));
  ASSERT_EQ(written.Width(), 120);
  ASSERT_EQ(written.Height(), 90);
  // Red on the left of the wall, blue on its right (the file holds red, green, blue).
  const uint8_t* row = written.PictureRow(45);
  EXPECT_GT(row[0], 200);
  EXPECT_LT(row[2], 60);
  EXPECT_LT(row[3 * 119], 60);
  EXPECT_GT(row[3 * 119 + 2], 200);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);

  // A second run is a new window over the same dialog: Esc cancels it.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle().contains("Orv Morvandel"); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), photo + " - Orv Morvandel");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(module.init(4, 3), -1);
  EXPECT_STREQ(module.name(), "");
  EXPECT_EQ(module.width(), 120);

  // Unloading deletes the texture files; loading again starts afresh.
  module.Unload();
  EXPECT_FALSE(std::filesystem::exists(texture));
  ASSERT_TRUE(module.Load());
  QTimer::singleShot(0, [&] {
    QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle().contains("Orv Morvandel"); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Orv Morvandel");
    Click(Control(dialog, 2));
  });
  EXPECT_EQ(module.init(4, 3), -1);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

// The window active at the first call stays below the dialog, but a host that deletes it
// during a run deletes nothing of the module's: the run ends normally, and so do later ones.
TEST_F(ModuleHostTest, AHostWindowDeletedDuringTheRunLeavesTheDialogWhole) {
  ASSERT_TRUE(module.Load()) << dlerror();
  auto* hostWindow = new QWidget;
  hostWindow->show();
  QApplication::setActiveWindow(hostWindow);
  ASSERT_EQ(QApplication::activeWindow(), hostWindow);
  bool stillThere = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle().contains("Orv Morvandel"); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    delete hostWindow;
    QPointer<QWidget> guard(dialog);
    QTest::qWait(10);
    stillThere = guard != nullptr && dialog->isVisible();
    if (guard != nullptr) QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(module.init(4, 3), -1);
  EXPECT_TRUE(stillThere);
  QTimer::singleShot(0, [&] {
    QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle().contains("Orv Morvandel"); });
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(module.init(4, 3), -1);
}

// The texts that name the host name the one the host gives; null brings the first one back.
TEST_F(ModuleHostTest, TextsNameTheHostThatSetItsName) {
  ASSERT_TRUE(module.Load()) << dlerror();
  struct Case {
    const char* given;
    const char* groupTitle;
    const char* okTip;
  };
  const Case cases[] = {
      {"Blender", "Change model in Blender options", "Place obtained texture on the selected face in Blender"},
      {nullptr, "Change model in SketchUp options", "Place obtained texture on the selected face in SketchUp"},
  };
  for (const Case& c : cases) {
    module.setHostName(c.given);
    QTimer::singleShot(0, [&] {
      QWidget* dialog = WaitForModal([](QWidget* w) { return w->windowTitle().contains("Orv Morvandel"); });
      ASSERT_NE(dialog, nullptr);
      auto* group = qobject_cast<QGroupBox*>(Control(dialog, 3060));
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->title().toStdString(), c.groupTitle);
      EXPECT_EQ(Control(dialog, 1)->toolTip().toStdString(), c.okTip);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(module.init(4, 3), -1);
  }
}

}  // namespace
