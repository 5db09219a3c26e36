// Opening a photograph, the outline and its history, and the preview build, driven as a
// user drives the dialog.
#include <algorithm>
#include <cmath>

#include "DialogScript.h"
#include "SamplePhoto.h"
#include "ui/CornerEditor.h"
#include "ui/ZoomView.h"

namespace {

using dialog_texts::kStepAdjust;
using dialog_texts::kStepOpen;
using dialog_texts::kStepSelect;
using dialog_texts::kTextureControls;

void ExpectTextureControls(const RecordingWindow& window, bool enabled) {
  for (int id : kTextureControls) EXPECT_EQ(window.IsEnabled(id), enabled) << "control " << id;
}

TEST_F(DialogTest, FirstRunShowsTheEmptyDialog) {
  EXPECT_EQ(window.Caption(), "Orv Morvandel");
  EXPECT_EQ(window.StatusText(kStepPane), kStepOpen);
  ExpectTextureControls(window, false);
  EXPECT_FALSE(window.IsEnabled(IdClear));
  EXPECT_EQ(dlg.AutomaticModelChange(), 1);
  EXPECT_EQ(dlg.HonourConstrain(), 1);
}

TEST_F(DialogTest, OpenCommandUsesTheFileDialog) {
  dlg.OnOpen();  // cancelled: nothing changes
  EXPECT_EQ(dlg.SourceState(), CTextureDlg::kNone);
  EXPECT_EQ(prompts.openExtension, "jpg");
  // "Image Files" first, then each format's entry.
  EXPECT_EQ(prompts.openFilter,
            "Image Files (*.jpg; *.jpeg; *.bmp; *.png; *.tif; *.tiff; *.heic; *.heif; *.hif; "
            "*.avif; *.webp)|*.jpg; *.jpeg; *.bmp; *.png; *.tif; *.tiff; *.heic; *.heif; *.hif; "
            "*.avif; *.webp|JPEG Files (*.jpg; *.jpeg)|*.jpg; *.jpeg|BMP Files (*.bmp)|*.bmp|"
            "TIFF Files (*.tif; *.tiff)|*.tif; *.tiff|PNG Files (*.png)|*.png|HEIF Files "
            "(*.heic; *.heif; *.hif; *.avif)|*.heic; *.heif; *.hif; *.avif|WebP Files (*.webp)|"
            "*.webp||");
  EXPECT_EQ(prompts.openStartPath, "");

  prompts.fileToOpen = photoPath;
  dlg.OnOpen();
  dlg.OnOpen();  // the second time the dialog starts beside the photograph
  EXPECT_EQ(prompts.openStartPath, photoPath);
  EXPECT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  EXPECT_EQ(dlg.SourceWidth(), 400);
  EXPECT_EQ(dlg.SourceHeight(), 300);
  EXPECT_EQ(dlg.SourceImage().Format(), Bgr);
  EXPECT_DOUBLE_EQ(dlg.FocalLength(), 400.0);  // no Exif: the longer side
  EXPECT_EQ(window.Caption(), photoPath + " - Orv Morvandel");
  EXPECT_EQ(window.StatusText(kStepPane), kStepSelect);
  EXPECT_TRUE(window.Source().hasImage);
  EXPECT_EQ(window.Source().imageWidth, 400);
  EXPECT_DOUBLE_EQ(window.Source().zoom, 1.0);  // fitted to the 400 x 300 viewport
  EXPECT_EQ(Shown().sourceZoomLabel, "100 %");
  EXPECT_TRUE(prompts.messages.empty());
  ExpectTextureControls(window, false);
}

struct OpenFailure {
  const char* name;
  int width;  // 0: no file at all
  int height;
  const char* text;
  const char* caption;
  bool withReason;  // the reader's reason follows, after an empty line
};

class OpenFailureTest : public DialogTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, ReportsDropsTheOldPhotographAndKeepsTheNewPath) {
  OpenAndOutline();
  ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  const OpenFailure& c = GetParam();
  std::string path = folder.File("bad.bmp");
  if (c.width > 0) {
    ASSERT_TRUE(WritePatternPhoto(path, c.width, c.height));
  }
  dlg.OpenImage(path);

  ASSERT_EQ(prompts.messages.size(), 1u);
  if (c.withReason) {
    EXPECT_NE(dlg.FileFailureReason(), "");
    EXPECT_EQ(prompts.messages[0].text, std::string(c.text) + "\n\n" + dlg.FileFailureReason());
  } else {
    EXPECT_EQ(prompts.messages[0].text, c.text);
  }
  EXPECT_EQ(prompts.messages[0].caption, c.caption);
  EXPECT_EQ(prompts.messages[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(dlg.SourceState(), CTextureDlg::kFailed);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kNone);
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_FALSE(dlg.History().CanRedo());
  EXPECT_FALSE(window.Source().hasImage);
  EXPECT_TRUE(window.Source().loadFailedNotice);
  EXPECT_FALSE(window.Preview().hasImage);
  EXPECT_EQ(Shown().sourceZoomLabel, "");
  EXPECT_FALSE(window.IsEnabled(IdSourceFit));
  EXPECT_EQ(window.Caption(), path + " - Orv Morvandel");
  EXPECT_EQ(dlg.ImagePath(), path);
  EXPECT_EQ(window.StatusText(kStepPane), kStepOpen);
  ExpectTextureControls(window, false);
  EXPECT_FALSE(window.IsEnabled(IdClear));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"Missing", 0, 0, "Opening file failed!", "Opening error", true},
        OpenFailure{"OnePixelWide", 1, 40, "Image width and height should be at least 2 pixels.",
                    "Open Image", false},
        OpenFailure{"OnePixelHigh", 40, 1, "Image width and height should be at least 2 pixels.",
                    "Open Image", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ExifFocalLengthAndSensorGiveTheFocalLengthInPixels) {
  // The sample camera: 6 mm lens, 1600 pixels over 0.64 cm of sensor: 1500 pixels.
  std::string path = folder.File("facade.jpg");
  Point wall[4];
  ASSERT_TRUE(WriteSamplePhoto(path, wall));
  dlg.OpenImage(path);
  ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  EXPECT_NEAR(dlg.FocalLength(), 1500.0, 1e-3);

  // The wall is 10 m by 6.25 m; its outline seen at 30 degrees gives that ratio back.
  dlg.PlaceOutline(wall);
  EXPECT_NEAR(dlg.GuessedRatio(), 1.6, 0.01);
}

struct NewOutlineCase {
  const char* name;
  int faceWidth, faceHeight;
  const char* width;
  const char* height;
  const char* ratio;
  int sampledWidth, sampledHeight;  // at low resolution
};

class NewOutlineTest : public DialogTest, public ::testing::WithParamInterface<NewOutlineCase> {};

TEST_P(NewOutlineTest, TakesTheFaceRatioAndCoversTheOutline) {
  const NewOutlineCase& c = GetParam();
  dlg.SetFaceSize(c.faceWidth, c.faceHeight);
  OpenAndOutline();

  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  EXPECT_EQ(Shown().widthText, c.width);
  EXPECT_EQ(Shown().heightText, c.height);
  EXPECT_EQ(Shown().ratioText, c.ratio);
  EXPECT_EQ(dlg.Outline().ratioText, c.ratio);
  EXPECT_EQ(dlg.Outline().lastValidRatioText, c.ratio);
  EXPECT_EQ(Shown().modelChange, DoNotChange);
  EXPECT_EQ(window.Preview().imageWidth, c.sampledWidth);
  EXPECT_EQ(window.Preview().imageHeight, c.sampledHeight);
  // Fitted to the 400 x 300 viewport.
  EXPECT_DOUBLE_EQ(window.Preview().zoom,
                   std::min(400.0 / c.sampledWidth, 300.0 / c.sampledHeight));
  EXPECT_FALSE(window.IsEnabled(IdPreviewFit));
  EXPECT_EQ(dlg.Outline().newOutline, 0);
  EXPECT_EQ(window.StatusText(kStepPane), kStepAdjust);
  ExpectTextureControls(window, true);
  EXPECT_TRUE(window.IsEnabled(IdClear));
  EXPECT_NEAR(dlg.GuessedRatio(), 300.0 / 225, 1e-6);
  // The open shows the wait cursor; a low-resolution build shows none.
  EXPECT_EQ(prompts.waitBegun, 1);
  EXPECT_EQ(prompts.waitEnded, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, NewOutlineTest,
    ::testing::Values(NewOutlineCase{"FourByThree", 4, 3, "300", "225", "1.3333", 256, 192},
                      NewOutlineCase{"Square", 1, 1, "300", "300", "1.0000", 256, 256},
                      NewOutlineCase{"TwoByOne", 2, 1, "450", "225", "2.0000", 256, 128},
                      NewOutlineCase{"ZeroFaceCountsAsSquare", 5, 0, "300", "300", "1.0000", 256,
                                     256}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, FullResolutionPreviewShowsTheWaitCursor) {
  OpenAndOutline();
  window.Controls().lowResolutionPreview = 0;
  dlg.OnLowResolutionPreview();
  EXPECT_EQ(window.Preview().imageWidth, 300);
  EXPECT_EQ(window.Preview().imageHeight, 225);
  EXPECT_EQ(prompts.waitBegun, 2);  // the open's, then the build's
  EXPECT_EQ(prompts.waitEnded, 2);
  EXPECT_EQ(ShownSize(), "300x225");  // the fields always hold the full size
}

TEST_F(DialogTest, PreviewSamplesTheNearestPhotographPixel) {
  OpenAndOutline();
  window.Controls().lowResolutionPreview = 0;
  dlg.OnLowResolutionPreview();
  // Texture pixel (j, i) of a 300 x 225 texture over an outline 300 x 225 pixels wide lies on
  // photograph pixel (50 + j * 300/299, 40 + i * 225/224) rounded.
  const DibImage& texture = dlg.TextureImage();
  const DibImage& photo = dlg.SourceImage();
  for (int i : {0, 100, 224}) {
    for (int j : {0, 150, 299}) {
      int x = static_cast<int>(std::floor(50 + j * 300.0 / 299 + 0.5));
      int y = static_cast<int>(std::floor(40 + i * 225.0 / 224 + 0.5));
      for (int b = 0; b < 3; ++b)
        ASSERT_EQ(texture.PictureRow(i)[3 * j + b], photo.PictureRow(y)[3 * x + b])
            << j << "," << i;
    }
  }
}

TEST_F(DialogTest, UnchangedSizeIsNotRebuiltAndAZoomedPreviewKeepsItsStep) {
  OpenAndOutline();
  dlg.ZoomPreviewIn();  // fitted at 1.5625, nearest step 150 %: in to 200 %
  ASSERT_DOUBLE_EQ(window.Preview().zoom, 2.0);
  window.ViewOf(DialogView::Preview).hasImage = false;
  TypeWidth("300");  // the constrained height stays 225: nothing is built
  EXPECT_FALSE(window.Preview().hasImage);

  window.ViewOf(DialogView::Preview).zoom = 0;
  TypeWidth("400");  // a new size keeps the zoom step the user chose
  EXPECT_EQ(ShownSize(), "400x300");
  EXPECT_EQ(window.Preview().imageWidth, 256);
  EXPECT_DOUBLE_EQ(window.Preview().zoom, 2.0);
  // The label speaks of the 400-pixel texture, not of the 256-pixel preview.
  EXPECT_EQ(Shown().previewZoomLabel, "128 %");

  dlg.FitPreview();  // a fitted preview is fitted again after the next build
  TypeWidth("200");
  EXPECT_EQ(window.Preview().imageWidth, 200);
  EXPECT_EQ(window.Preview().imageHeight, 150);
  EXPECT_DOUBLE_EQ(window.Preview().zoom, 2.0);
  EXPECT_FALSE(window.IsEnabled(IdPreviewFit));
}

TEST_F(DialogTest, ConstructionFailureReportsAndBlocksCompletionMeanwhile) {
  dlg.OpenImage(photoPath);
  // A dart: the third corner is pulled inside, so the outline is not convex.
  const Point dart[4] = {{10, 10}, {300, 10}, {160, 60}, {10, 250}};
  int guardWhileShown = -1;
  prompts.whileShown = [&] {
    guardWhileShown = dlg.ConstructionGuard();
    // Releasing a corner while the message is up does nothing.
    int before = dlg.Outline().builtWidth;
    dlg.QuadrangleComplete();
    EXPECT_EQ(dlg.Outline().builtWidth, before);
  };
  dlg.PlaceOutline(dart);
  prompts.whileShown = nullptr;

  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text,
            "Texture construction failed. Perhaps the selection is self-intersecting or "
            "non-convex.");
  EXPECT_EQ(prompts.messages[0].caption, "Texture Construction");
  EXPECT_EQ(prompts.messages[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(guardWhileShown, 1);
  EXPECT_EQ(dlg.ConstructionGuard(), 0);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kFailed);
  EXPECT_FALSE(window.Preview().hasImage);
  EXPECT_FALSE(window.IsEnabled(IdPreviewZoomIn));
  ExpectTextureControls(window, false);
  EXPECT_EQ(dlg.Outline().cornerCount, 4);
  EXPECT_TRUE(window.IsEnabled(IdClear));

  // A convex outline afterwards builds again; dragging a corner across the outline then
  // fails, and the step text no longer says the texture is ready.
  dlg.PlaceOutline(kRectangle);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  ExpectTextureControls(window, true);
  EXPECT_EQ(window.StatusText(kStepPane), kStepAdjust);
  dlg.Outline().corners[2] = {200, 100};
  dlg.QuadrangleComplete();
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kFailed);
  EXPECT_EQ(window.StatusText(kStepPane), kStepSelect);
}

// Four clicks in any order give the one simple outline, as orv's corners do: crossed orders
// are put in order around their centre when the fourth click completes the outline.
TEST_F(DialogTest, AnyClickOrderGivesTheSameOutline) {
  dlg.OpenImage(photoPath);
  ZoomView view;
  view.SetImageSize(400, 300);
  view.SetZoom(1.0, 400, 300, 16);
  CornerEditor editor(dlg, view);
  // Slots of kRectangle (top-left, top-right, bottom-right, bottom-left) in click order.
  const int orders[][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {0, 2, 1, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (const auto& order : orders) {
    const std::string name = std::to_string(order[0]) + std::to_string(order[1]) +
                             std::to_string(order[2]) + std::to_string(order[3]);
    dlg.OnClear();
    for (int slot : order) {
      EXPECT_TRUE(editor.Press(view.ImageToScreen(kRectangle[slot]))) << name;
      EXPECT_TRUE(editor.Release()) << name;
    }
    EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent) << name;
    EXPECT_TRUE(prompts.messages.empty()) << name;
    EXPECT_EQ(ShownSize(), "300x225") << name;
    ASSERT_EQ(dlg.Outline().orderedCorners.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(dlg.Outline().orderedCorners[k], kRectangle[k]) << name;
    // The corner clicked last is still the one the pointer rests on.
    EXPECT_EQ(dlg.Outline().corners[dlg.Outline().activeCorner], kRectangle[order[3]]) << name;
  }
}

TEST_F(DialogTest, ClearThenUndoBringsTheOutlineBack) {
  OpenAndOutline();
  TypeWidth("400");
  ASSERT_EQ(ShownSize(), "400x300");

  dlg.OnClear();
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kNone);
  EXPECT_EQ(ShownSize(), "x");
  EXPECT_FALSE(window.IsEnabled(IdClear));
  EXPECT_EQ(window.StatusText(kStepPane), kStepSelect);
  ExpectTextureControls(window, false);

  dlg.OnUndo();
  EXPECT_EQ(dlg.Outline().cornerCount, 4);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  EXPECT_EQ(ShownSize(), "400x300");
  EXPECT_EQ(Shown().ratioText, "1.3333");
  EXPECT_EQ(window.StatusText(kStepPane), kStepAdjust);
  EXPECT_TRUE(window.IsEnabled(IdClear));

  dlg.OnUndo();  // the outline as completed, before the width was typed
  EXPECT_EQ(ShownSize(), "300x225");
  dlg.OnRedo();
  EXPECT_EQ(ShownSize(), "400x300");
  dlg.OnRedo();
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_FALSE(dlg.History().CanRedo());
}

TEST_F(DialogTest, OpeningResetsTheHistory) {
  OpenAndOutline();
  TypeWidth("400");
  dlg.OpenImage(photoPath);
  while (dlg.History().CanUndo()) dlg.OnUndo();
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kNone);
}

TEST_F(DialogTest, ANewOutlineReplacesACompleteOne) {
  OpenAndOutline();
  TypeWidth("400");
  const Point smaller[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  dlg.PlaceOutline(smaller);
  EXPECT_EQ(ShownSize(), "133x100");  // the face ratio 4:3 again, height driving
  EXPECT_EQ(Shown().modelChange, DoNotChange);
}

TEST_F(DialogTest, EditedOutlineKeepsTheRatioAndTheFixedSide) {
  OpenAndOutline();
  TypeRatio("2");
  ASSERT_EQ(ShownSize(), "300x150");
  // Dragging a corner: the outline is no longer new.
  dlg.Outline().corners[2] = {330, 250};
  dlg.QuadrangleComplete();
  EXPECT_EQ(ShownSize(), "300x150");
  EXPECT_EQ(Shown().ratioText, "2.0000");
  EXPECT_EQ(Shown().modelChange, ChangeHeight);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);

  // A ratio typed but not yet applied that the limits cannot meet: the texture covers the
  // outline at that ratio instead, and the outline keeps that size for undo and redo.
  window.Controls().ratioText = "0.01";
  dlg.QuadrangleComplete();
  EXPECT_EQ(ShownSize(), "20x2048");
  EXPECT_EQ(dlg.Outline().widthText, "20");
  EXPECT_EQ(dlg.Outline().heightText, "2048");
}

TEST_F(DialogTest, LaterRunShowsThePreviousPhotographAndTexture) {
  OpenAndOutline();
  dlg.OnModelChangeClicked();
  dlg.AttachWindow(nullptr);

  ScriptedWindow next;
  dlg.AttachWindow(&next);
  dlg.StartRun();
  EXPECT_EQ(next.Caption(), photoPath + " - Orv Morvandel");
  EXPECT_EQ(next.StatusText(kStepPane), kStepAdjust);
  EXPECT_TRUE(next.Source().hasImage);
  EXPECT_DOUBLE_EQ(next.Source().zoom, 1.0);
  EXPECT_TRUE(next.Preview().hasImage);
  EXPECT_DOUBLE_EQ(next.Preview().zoom, 400.0 / 256);
  EXPECT_EQ(next.Controls().widthText, "300");
  ExpectTextureControls(next, true);
  EXPECT_EQ(dlg.AutomaticModelChange(), 1);
  EXPECT_EQ(dlg.Outline().cornerCount, 4);
  dlg.AttachWindow(nullptr);
}

}  // namespace
