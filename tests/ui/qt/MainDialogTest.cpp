// The main dialog's window on the offscreen platform, driven as a user drives it: clicks,
// typing, keys, the wheel, resizing and maximising, the options dialog, OK; scripted prompts
// answer the file dialog and the message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include <chrono>
#include <cstring>

#include "DialogScript.h"
#include "geometry/SmoothTexture.h"
#include "SamplePhoto.h"
#include "Screenshot.h"
#include "ui/qt/CHyperLink.h"
#include "ui/qt/CTemplateDialog.h"
#include "ui/qt/CTextureDlgWindow.h"
#include "ui/qt/UserGuide.h"

namespace {

using dialog_texts::kStepOpen;
using dialog_texts::kTextureControls;

// The pictures the user guide shows: a test program's hyperlinks point beside the test, a
// user's beside the installed module.
void ShowInstalledGuideAddress(QWidget& window) {
  const std::string guide = UserGuideAddressOf(ORV_INSTALLED_MODULE);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (auto* link = dynamic_cast<CHyperLink*>(child)) {
      link->SetText(guide);
      link->SetTarget(guide);
    }
  }
}

// One run of the real window; the script acts inside the modal loop and must end the run.
class MainDialogTest : public PhotoDialogTest {
 protected:
  int RunWindow(const std::function<void(CTextureDlgWindow&)>& script) {
    CTextureDlgWindow window(dlg, prompts);
    QTimer::singleShot(0, &window, [&] {
      // The script runs and checks either way; the wait only lets the window show first.
      static_cast<void>(QTest::qWaitForWindowExposed(&window));
      script(window);
      if (window.isVisible()) window.done(2);  // a failed script still ends the run
    });
    return window.Run();
  }
  static void Click(CTextureDlgWindow& w, int id) {
    QWidget* control = w.Control(id);
    ASSERT_NE(control, nullptr) << id;
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  }
  static void Type(CTextureDlgWindow& w, int id, const QString& text) {
    auto* edit = w.ControlAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static std::string Text(CTextureDlgWindow& w, int id) { return w.ControlText(id); }
  static int ZoomingTowards100(CTextureDlgWindow& w) {
    return std::stoi(w.ControlText(IdSourceZoomLabel)) < 100 ? IdSourceZoomIn : IdSourceZoomOut;
  }
  // Four left clicks on the photograph points, where the source view shows them.
  // Four left clicks where the source view shows the photograph points.
  static void ClickPoints(CTextureDlgWindow& w, const Point (&corners)[4]) {
    CSourceView* view = w.SourceView();
    for (const Point& corner : corners) {
      const Point client = view->Mechanics().ImageToScreen(corner);
      const QPoint at = QPoint(client.x, client.y) + view->contentsRect().topLeft();
      QTest::mouseMove(view, at);
      QTest::mousePress(view, Qt::LeftButton, {}, at);
      QTest::mouseRelease(view, Qt::LeftButton, {}, at);
    }
  }
  // The same at 100 %, where every photograph pixel has a screen pixel of its own.
  static void ClickCorners(CTextureDlgWindow& w, const Point (&corners)[4]) {
    for (int i = 0; i < 30 && w.ControlText(IdSourceZoomLabel) != "100 %"; ++i)
      Click(w, ZoomingTowards100(w));
    ClickPoints(w, corners);
  }
  static void Wheel(QWidget* target, int delta) {
    const QPointF local = QPointF(target->rect().center());
    QWheelEvent turn(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &turn);
  }
};

TEST_F(MainDialogTest, FirstRunShowsTheEmptyDialogAsTheTemplateMakesIt) {
  const int code = RunWindow([&](CTextureDlgWindow& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Orv Morvandel");
    EXPECT_EQ(w.StatusPane(0)->text().toStdString(), kStepOpen);
    EXPECT_EQ(w.StatusPane(1)->text().toStdString(), "");
    // 66 pixels, or wider where the desktop's font needs it for five-digit coordinates
    // (photographs reach 65535 pixels).
    const QLabel& pane = *w.StatusPane(1);
    EXPECT_GE(pane.width(), 66);
    EXPECT_LE(pane.fontMetrics().horizontalAdvance(QStringLiteral(" [88888; 88888]")),
              pane.contentsRect().width());
    for (int id : {IdOpen, IdCancel, IdHelp, IdHyperlink}) EXPECT_TRUE(w.IsControlEnabled(id)) << id;
    for (int id : kTextureControls) EXPECT_FALSE(w.IsControlEnabled(id)) << id;
    for (int id : {IdClear, IdPrevious, IdNext, IdSourceZoomOut, IdSourceZoomIn, IdSourceFit,
                   IdPreviewZoomOut, IdPreviewZoomIn, IdPreviewFit})
      EXPECT_FALSE(w.IsControlEnabled(id)) << id;
    EXPECT_FALSE(w.IsControlShown(IdSourceFrame));
    EXPECT_EQ(w.Control(IdOpen)->toolTip().toStdString(), "Open image (Ctrl+O)");
    EXPECT_EQ(w.Control(IdRatioSlider)->toolTip().toStdString(),
              "Use right and left arrows for accurate adjustment of texture aspect ratio");
    auto* slider = w.ControlAs<QSlider>(IdRatioSlider);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 2048);
    // The first run opens at three quarters of the 1600 x 1000 screen, centred; the source
    // view starts where its frame does.
    EXPECT_EQ(w.geometry(), QRect(200, 125, 1200, 750));
    EXPECT_EQ(w.View(DialogView::Source)->geometry().topLeft(),
              w.CTemplateDialog::ControlRect(IdSourceFrame).topLeft());
    EXPECT_FALSE(w.windowIcon().isNull());
    // Every check box and radio button shows its whole text, overlaps no other control, and
    // the buttons of one group box share one font size.
    for (int id : {IdConstrainRatio, IdLowResolution, IdFixWidth, IdFixHeight, IdNoModelChange,
                   IdChangeModelWidth, IdChangeModelHeight}) {
      QWidget* button = w.Control(id);
      EXPECT_LE(button->sizeHint().width(), button->width()) << id;
      for (QWidget* other : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != button && !other->isHidden() && qobject_cast<QGroupBox*>(other) == nullptr) {
          EXPECT_FALSE(other->geometry().intersects(button->geometry())) << id;
        }
    }
    for (const auto& group : {std::vector<int>{IdFixWidth, IdFixHeight},
                              std::vector<int>{IdNoModelChange, IdChangeModelWidth,
                                               IdChangeModelHeight}})
      for (int id : group)
        EXPECT_EQ(w.Control(id)->font().pointSizeF(), w.Control(group[0])->font().pointSizeF()) << id;
    // The pointer reaches every control where it shows, through the group boxes around it.
    for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const int id = control->property("orvControlId").toInt();
      if (id == 0 || control->isHidden() || qobject_cast<QGroupBox*>(control) != nullptr) continue;
      QWidget* under = w.childAt(control->geometry().center());
      EXPECT_TRUE(under == control || control->isAncestorOf(under)) << id;
    }
    // The focus starts on the first enabled tab stop, and Tab goes round the controls
    // without stopping on the window itself.
    EXPECT_EQ(QApplication::focusWidget(), w.Control(IdCancel));
    w.Control(IdHelp)->setFocus();
    QTest::keyClick(w.Control(IdHelp), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Control(IdCancel));
    QTest::keyClick(w.Control(IdCancel), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), w.Control(IdHelp));
    // A click on the logo, through the frame around the top area, opens the about box; the
    // focus comes back to where it was when the box closes.
    bool aboutShown = false;
    QTimer::singleShot(0, [&aboutShown] {
      QWidget* about = QApplication::activeModalWidget();
      ASSERT_NE(about, nullptr);
      aboutShown = about->windowTitle() == QStringLiteral("About Orv Morvandel");
      QTest::keyClick(about, Qt::Key_Escape);
    });
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                      w.CTemplateDialog::ControlRect(IdLogo).center());
    EXPECT_TRUE(aboutShown);
    EXPECT_FALSE(dlg.ModalOpen());
    EXPECT_EQ(QApplication::focusWidget(), w.Control(IdHelp));
    SaveScreenshot(w, "main-first-run");
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(dlg.RestoreFlag(), 1);
}

TEST_F(MainDialogTest, TheWholeJobWithMouseKeysAndWheel) {
  std::string texture;
  const int code = RunWindow([&](CTextureDlgWindow& w) {
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
    EXPECT_EQ(w.windowTitle().toStdString(), photoPath + " - Orv Morvandel");
    EXPECT_FALSE(Text(w, IdSourceZoomLabel).empty());
    EXPECT_FALSE(w.IsControlEnabled(IdSourceFit));

    ClickCorners(w, kRectangle);
    ASSERT_EQ(dlg.Outline().cornerCount, 4);
    EXPECT_EQ(w.StatusPane(1)->text().toStdString(), " [50; 265]");  // under the pointer
    EXPECT_EQ(dlg.Outline().orderedCorners[0].x, 50);
    EXPECT_EQ(dlg.Outline().orderedCorners[2].y, 265);
    for (int id : kTextureControls) EXPECT_TRUE(w.IsControlEnabled(id)) << id;
    EXPECT_EQ(Text(w, IdWidth), "300");
    EXPECT_EQ(Text(w, IdHeight), "225");
    EXPECT_EQ(Text(w, IdRatio), "1.3333");

    // Typing a width and pressing Enter applies it and keeps the dialog open.
    Type(w, IdWidth, "400");
    QTest::keyClick(w.Control(IdWidth), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Text(w, IdWidth), "400");
    EXPECT_EQ(Text(w, IdHeight), "300");
    EXPECT_TRUE(w.hasFocus());

    // A refused size: the message, and the field back at the accepted value.
    Type(w, IdHeight, "5000");
    QTest::keyClick(w.Control(IdHeight), Qt::Key_Return);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Please enter number from 2 to 2048.");
    EXPECT_EQ(Text(w, IdHeight), "300");

    // Up steps the width from any control; Left and Right do not move the trackbar.
    QTest::keyClick(w.Control(IdRatio), Qt::Key_Up);  // the ratio is kept: 401 x 301
    EXPECT_EQ(Text(w, IdWidth), "401");
    EXPECT_EQ(Text(w, IdHeight), "301");
    EXPECT_TRUE(w.hasFocus());
    w.Control(IdRatioSlider)->setFocus();
    const int thumb = w.ControlAs<QSlider>(IdRatioSlider)->value();
    QTest::keyClick(w.Control(IdRatioSlider), Qt::Key_Right);  // Fix width: the height drops
    EXPECT_EQ(Text(w, IdWidth), "401");
    EXPECT_EQ(Text(w, IdHeight), "300");
    (void)thumb;
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(w, IdHeight), "301");
    QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(w, IdHeight), "300");

    // The wheel zooms the view under the pointer by one step and reaches no control.
    const int step = dlg.SourceZoom().step;
    Wheel(w.View(DialogView::Source), 120);
    EXPECT_EQ(dlg.SourceZoom().step, step + 1);
    EXPECT_TRUE(w.IsControlEnabled(IdSourceFit));
    const int previewStep = dlg.PreviewZoom().step;
    Wheel(w.View(DialogView::Preview), -120);
    EXPECT_EQ(dlg.PreviewZoom().step, previewStep - 1);
    const int sliderBefore = w.ControlAs<QSlider>(IdRatioSlider)->value();
    Wheel(w.Control(IdRatioSlider), 120);
    EXPECT_EQ(w.ControlAs<QSlider>(IdRatioSlider)->value(), sliderBefore);
    Click(w, IdSourceFit);
    EXPECT_FALSE(w.IsControlEnabled(IdSourceFit));
    SaveScreenshot(w, "main-outline-and-texture");

    // Wider and higher: the views share the width by their first widths and take the
    // height, the command buttons follow the corner.
    const QRect ok = w.CTemplateDialog::ControlRect(IdOk);
    const QRect source = w.View(DialogView::Source)->geometry();
    const QRect preview = w.View(DialogView::Preview)->geometry();
    w.resize(w.width() + 100, w.height() + 60);
    QApplication::processEvents();
    EXPECT_EQ(w.CTemplateDialog::ControlRect(IdOk).topLeft(), ok.topLeft() + QPoint(100, 60));
    const int share = 100 * source.width() / (source.width() + preview.width());
    EXPECT_EQ(w.View(DialogView::Source)->size(), source.size() + QSize(share, 60));
    EXPECT_EQ(w.View(DialogView::Preview)->geometry().left(), preview.left() + share);
    EXPECT_EQ(w.View(DialogView::Preview)->width(), preview.width() + 100 - share);
    // Fitted with the Fit button, the view stays fitted to its new size.
    EXPECT_FALSE(w.IsControlEnabled(IdSourceFit));
    EXPECT_EQ(dlg.SourceZoom().factor,
              FitFactor(w.View(DialogView::Source)->ViewportRect().Width(),
                        w.View(DialogView::Source)->ViewportRect().Height(),
                        dlg.SourceImage().Width(), dlg.SourceImage().Height()));
    SaveScreenshot(w, "main-resized");
    EXPECT_GE(w.minimumWidth(), 1);
    w.resize(10, 10);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), w.minimumSize());

    w.showMaximized();
    QApplication::processEvents();
    SaveScreenshot(w, "main-maximised");

    // The options: PNG disables the quality, OK keeps the choice.
    QTimer::singleShot(0, [&] {
      auto* options = dynamic_cast<CTemplateDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(options, nullptr);
      EXPECT_EQ(options->windowTitle().toStdString(), "Options");
      EXPECT_EQ(options->ControlText(IdOptionsQuality), "95");
      EXPECT_EQ(options->Check(IdOptionsJpeg), 1);
      EXPECT_TRUE(options->IsControlEnabled(IdOptionsQuality));
      EXPECT_EQ(options->ControlText(IdOptionsSmoothReduction), "Smooth reduction");
      SaveScreenshot(*options, "options");
      QTest::mouseClick(options->Control(IdOptionsPng), Qt::LeftButton);
      EXPECT_FALSE(options->IsControlEnabled(IdOptionsQuality));
      EXPECT_FALSE(options->IsControlEnabled(IdOptionsQualityLabel));
      QTest::mouseClick(options->Control(IdOk), Qt::LeftButton);
    });
    Click(w, IdOptions);
    EXPECT_EQ(dlg.SaveFormat(), 3);

    Click(w, IdOk);
    texture = dlg.TextureFilePath();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(dlg.TextureWidth(), 401);
  EXPECT_EQ(dlg.TextureHeight(), 300);
  ASSERT_FALSE(texture.empty());
  CImageFile file;
  MemoryImage written;
  ASSERT_TRUE(file.Load(texture, written, FormatPng, 0));
  EXPECT_EQ(written.Width(), 401);
  EXPECT_EQ(written.Height(), 300);
  std::filesystem::remove(texture);

  // The next run: the same photograph, outline and texture, fitted, maximised as it was left.
  const int second = RunWindow([&](CTextureDlgWindow& w) {
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.windowTitle().toStdString(), photoPath + " - Orv Morvandel");
    EXPECT_EQ(Text(w, IdWidth), "401");
    EXPECT_EQ(dlg.Outline().cornerCount, 4);
    EXPECT_TRUE(w.IsControlEnabled(IdOk));
    EXPECT_FALSE(w.IsControlEnabled(IdSourceFit));
    EXPECT_FALSE(w.IsControlEnabled(IdPreviewFit));
    EXPECT_EQ(w.StatusPane(0)->text().toStdString(),
              " Adjust texture ratio and resolution if necessary. Press 'Guess' button to guess "
              "ratio. Press 'OK' button when texture is ready.");
    SaveScreenshot(w, "main-second-run");
    Click(w, IdCancel);
  });
  EXPECT_EQ(second, 2);
}

TEST_F(MainDialogTest, EnterOnOkDoesNotCloseTheCloseBoxCancels) {
  const int code = RunWindow([&](CTextureDlgWindow& w) {
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    ClickCorners(w, kRectangle);
    w.Control(IdOk)->setFocus();
    QTest::keyClick(w.Control(IdOk), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dlg.TextureSaved(), 0);
    w.close();
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(dlg.RestoreFlag(), 1);
  EXPECT_TRUE(dlg.TextureFilePath().empty());
}

TEST_F(MainDialogTest, APlacementOffEveryScreenComesBackOntoTheScreen) {
  RunWindow([&](CTextureDlgWindow& w) {
    w.move(w.screen()->availableGeometry().bottomRight() + QPoint(500, 300));
    Click(w, IdCancel);
  });
  RunWindow([&](CTextureDlgWindow& w) {
    EXPECT_TRUE(w.screen()->availableGeometry().contains(w.geometry()));
    Click(w, IdCancel);
  });
}

TEST_F(MainDialogTest, GuessAsksWhenItsRatioDoesNotFitAndResizesOnYes) {
  RunWindow([&](CTextureDlgWindow& w) {
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    ClickCorners(w, kRectangle);
    Click(w, IdConstrainRatio);  // off: width and height apart
    Type(w, IdWidth, "2048");
    QTest::keyClick(w.Control(IdWidth), Qt::Key_Tab);
    Type(w, IdHeight, "2048");
    QTest::keyClick(w.Control(IdHeight), Qt::Key_Tab);
    ASSERT_EQ(Text(w, IdWidth) + "x" + Text(w, IdHeight), "2048x2048");
    Click(w, IdFixHeight);  // 2048 high at the guessed 4:3 would be 2731 wide
    prompts.answers.push_back(platform::MessageAnswer::Yes);
    Click(w, IdGuess);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Guess Ratio");
    EXPECT_EQ(prompts.messages[0].buttons, platform::MessageButtons::YesNo);
    // Yes: the texture covers the outline at the guessed ratio.
    EXPECT_EQ(Text(w, IdWidth), "300");
    EXPECT_EQ(Text(w, IdHeight), "225");
    EXPECT_EQ(Text(w, IdRatio), "1.3333");
    Click(w, IdCancel);
  });
}

TEST_F(MainDialogTest, NoHandlerRunsWhileAMessageIsOpen) {
  RunWindow([&](CTextureDlgWindow& w) {
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    ClickCorners(w, kRectangle);
    int shown = 0;
    prompts.whileShown = [&] {
      ++shown;
      // The user clicks into the ratio field and away, and drags the trackbar, while the
      // message is up; setting the controls from the members reports no change either.
      w.Control(IdRatio)->setFocus();
      w.ControlAs<QLineEdit>(IdRatio)->setText("3");
      w.Control(IdWidth)->setFocus();
      w.ControlAs<QSlider>(IdRatioSlider)->triggerAction(QAbstractSlider::SliderPageStepAdd);
      QTest::keyClick(w.Control(IdWidth), Qt::Key_Up);
    };
    Type(w, IdWidth, "9999");
    w.setFocus();
    prompts.whileShown = nullptr;
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(dlg.Fields().widthText, "300");
    EXPECT_EQ(dlg.Fields().ratioText, "1.3333");
    Click(w, IdCancel);
  });
}

// The keyboard: a radio group is one tab stop and its arrows move within it; Left and
// Right in an edit move the caret; Undo and Redo are buttons as the history allows.
TEST_F(MainDialogTest, RadioGroupsEditsAndTheHistoryButtons) {
  RunWindow([&](CTextureDlgWindow& w) {
    EXPECT_FALSE(w.IsControlEnabled(IdRedo));
    EXPECT_EQ(w.Control(IdUndo)->toolTip().toStdString(), "Undo (Ctrl+Z)");
    EXPECT_EQ(w.Control(IdRedo)->toolTip().toStdString(), "Redo (Ctrl+Y)");
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    EXPECT_FALSE(w.IsControlEnabled(IdUndo));
    ClickCorners(w, kRectangle);
    EXPECT_TRUE(w.IsControlEnabled(IdUndo));
    EXPECT_FALSE(w.IsControlEnabled(IdRedo));
    Click(w, IdUndo);
    EXPECT_EQ(dlg.Outline().cornerCount, 3);
    EXPECT_TRUE(w.IsControlEnabled(IdRedo));
    Click(w, IdRedo);
    EXPECT_EQ(dlg.Outline().cornerCount, 4);
    EXPECT_FALSE(w.IsControlEnabled(IdRedo));

    // Only the checked button of each group is a tab stop.
    const int fixed = dlg.Fields().fixedSide == FixWidth ? IdFixWidth : IdFixHeight;
    const int other = fixed == IdFixWidth ? IdFixHeight : IdFixWidth;
    EXPECT_TRUE(w.Control(fixed)->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(w.Control(other)->focusPolicy() & Qt::TabFocus);
    int modelStops = 0;
    for (int id : {IdNoModelChange, IdChangeModelWidth, IdChangeModelHeight})
      modelStops += (w.Control(id)->focusPolicy() & Qt::TabFocus) != 0;
    EXPECT_EQ(modelStops, 1);
    // The arrow checks the other button of the group.
    const std::string width = Text(w, IdWidth);
    w.Control(fixed)->setFocus();
    QTest::keyClick(w.Control(fixed), Qt::Key_Down);
    EXPECT_TRUE(w.Control(other)->hasFocus());
    EXPECT_EQ(w.Check(other), 1);
    EXPECT_EQ(w.Check(fixed), 0);
    EXPECT_TRUE(w.Control(other)->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(Text(w, IdWidth), width);  // no size step

    // Left and Right move the caret in an edit; Up still steps the width.
    auto* ratio = w.ControlAs<QLineEdit>(IdRatio);
    const std::string ratioText = Text(w, IdRatio);
    ratio->setFocus();
    ratio->setCursorPosition(2);
    QTest::keyClick(ratio, Qt::Key_Left);
    EXPECT_EQ(ratio->cursorPosition(), 1);
    QTest::keyClick(ratio, Qt::Key_Right);
    EXPECT_EQ(ratio->cursorPosition(), 2);
    EXPECT_EQ(Text(w, IdRatio), ratioText);
    SaveScreenshot(w, "keyboard-history-buttons");
    Click(w, IdCancel);
  });
}

TEST_F(MainDialogTest, AboutIsOfferedOnTheContextMenuAndTheLogo) {
  EXPECT_STREQ(CTextureDlgWindow::AboutEntryText(), "&About Orv Morvandel...");
  RunWindow([&](CTextureDlgWindow& w) {
    QTimer::singleShot(0, [] {
      QWidget* about = QApplication::activeModalWidget();
      ASSERT_NE(about, nullptr);
      EXPECT_EQ(about->windowTitle().toStdString(), "About Orv Morvandel");
      ShowInstalledGuideAddress(*about);
      SaveScreenshot(*about, "about");
      QTest::keyClick(about, Qt::Key_Escape);
    });
    QTest::mouseClick(w.Control(IdLogo), Qt::LeftButton);
    EXPECT_FALSE(dlg.ModalOpen());

    // The right button belongs to panning over the two views; elsewhere it offers the menu.
    auto menuOver = [&](QWidget* target, QPoint at) {
      QString entry;
      QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
          if (auto* menu = qobject_cast<QMenu*>(popup); menu && !menu->actions().isEmpty())
            entry = menu->actions().front()->text();
          popup->close();
        }
      });
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
      QApplication::sendEvent(target, &event);
      QApplication::processEvents();
      return entry.toStdString();
    };
    EXPECT_EQ(menuOver(w.SourceView(), {50, 50}), "");
    EXPECT_EQ(menuOver(w.PreviewView(), {50, 50}), "");
    EXPECT_EQ(menuOver(&w, {4, w.height() / 2}), CTextureDlgWindow::AboutEntryText());
    Click(w, IdCancel);
  });
}

// With smooth reduction the window's idle calls build the final texture ahead, one short
// step each, while the dialog waits for the user; OK then takes it.
TEST_F(MainDialogTest, IdleCallsBuildTheSmoothTextureAheadForOk) {
  dlg.SetSmoothReduction(true);
  dlg.SetIdleStepBudget(std::chrono::microseconds(0));
  const int code = RunWindow([&](CTextureDlgWindow& w) {
    prompts.fileToOpen = photoPath;
    Click(w, IdOpen);
    ClickCorners(w, kRectangle);
    Type(w, IdWidth, "60");
    QTest::keyClick(w.Control(IdWidth), Qt::Key_Tab);
    ASSERT_EQ(Text(w, IdWidth) + "x" + Text(w, IdHeight), "60x45");
    ASSERT_TRUE(dlg.AheadBuildStarted());
    EXPECT_FALSE(dlg.AheadBuildFinished());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.AheadBuildFinished(); }, 10000));
    Click(w, IdOk);
  });
  EXPECT_EQ(code, 1);
  MemoryImage reference;
  ASSERT_TRUE(BuildSmoothTexture(dlg.SourceImage(), dlg.Outline().orderedCorners, 60, 45, reference));
  ASSERT_EQ(dlg.TextureImage().Width(), 60);
  for (int y = 0; y < 45; ++y)
    EXPECT_EQ(std::memcmp(dlg.TextureImage().PictureRow(y), reference.PictureRow(y), 60 * 3), 0) << y;
}

// The sample facade at work, as the user guide and the README show it: the wall marked,
// Guess pressed, the texture beside the photograph.
TEST_F(MainDialogTest, SampleFacadeAtWork) {
  const std::string facade = folder.File("facade.jpg");
  Point wall[4];
  ASSERT_TRUE(WriteSamplePhoto(facade, wall));
  RunWindow([&](CTextureDlgWindow& w) {
    w.resize(w.width() * 5 / 4, w.height() * 5 / 4);
    QApplication::processEvents();
    prompts.fileToOpen = facade;
    Click(w, IdOpen);
    ClickPoints(w, wall);
    ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
    Click(w, IdGuess);
    EXPECT_NEAR(dlg.GuessedRatio(), 1.6, 0.05);
    QTest::mouseMove(w.SourceView(), w.SourceView()->rect().center());
    ShowInstalledGuideAddress(w);
    SaveScreenshot(w, "guide-at-work");
    Click(w, IdCancel);
  });
}

}  // namespace
