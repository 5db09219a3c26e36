// The zoom steps and the fit rule of both views, and the previous and next photograph of
// the folder.
#include <algorithm>
#include <fstream>

#include "../imageio/PhoneFormatEncoders.h"
#include "DialogScript.h"
#include "image/MemoryImage.h"
#include "ui/FolderBrowse.h"
#include "ui/ZoomLevels.h"

namespace {

// Checks the zoom and folder-browsing rules both as functions on plain values and through the
// dialog with a recorded window. A fit keeps its exact factor together with the nearest zoom step,
// and stepping in or out continues from that step. Browsing filters a folder listing by extension,
// sorts it with NaturalLess and looks for the neighbour of the current path; the result names the
// file to open and the buttons to enable. The dialog tests write their own photographs, and a
// BrowseTest folder starts out holding wall.bmp, the file at photoPath.
struct FitCase {
  // Becomes part of the generated test's name, so it must be unique and made of letters, digits
  // and underscores.
  const char* name;
  double factor;
  int step;
};

class NearestStepTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(NearestStepTest, PicksTheNearestStepAndTheLowerOneOnTies) {
  // 2.5 lies halfway between 2.0 (step 16) and 3.0 (step 17) and gives 16; 2.5001 gives 17.
  // Factors outside the table give the first or the last step, 0 or 26.
  EXPECT_EQ(NearestZoomStep(GetParam().factor), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, NearestStepTest,
    ::testing::Values(FitCase{"Smallest", 0.001, 0}, FitCase{"One", 1.0, 14},
                      FitCase{"TieBetween200And300", 2.5, 16},
                      FitCase{"JustAboveTheTie", 2.5001, 17}, FitCase{"Largest", 32.0, 26},
                      FitCase{"Beyond", 100.0, 26}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomLevels, LabelsRoundHalfUpAndFitTakesTheSmallerQuotient) {
  // 12.5 has to become 13; rounding halves to the even number would give 12.
  EXPECT_EQ(ZoomLabel(0.125), "13 %");
  EXPECT_EQ(ZoomLabel(2.5), "250 %");
  EXPECT_EQ(ZoomLabel(0.994), "99 %");
  EXPECT_EQ(ZoomLabel(32), "3200 %");
  // The smaller quotient keeps the whole picture visible: 400 / 800 = 0.5 and 300 / 300 = 1 give
  // 0.5. A picture without size gives 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(FitFactor(400, 300, 800, 300), 0.5);
  EXPECT_DOUBLE_EQ(FitFactor(400, 300, 100, 300), 1.0);
  EXPECT_EQ(FitFactor(400, 300, 0, 0), 0);
}

// The fit, the steps and the buttons as decisions on plain values.
TEST(ZoomDecisions, FitStepAndButtons) {
  const struct {
    int viewportW, viewportH, imageW, imageH;
    double factor;
    int step;
  } fits[] = {
      {400, 300, 160, 120, 2.5, 16},   // the exact factor, the nearest step below on a tie
      {400, 300, 800, 300, 0.5, 12},
      {400, 300, 3, 2, 32.0, 26},      // beyond 3200 %: the last step
      {400, 300, 30000, 20, 400.0 / 30000, 0},
      {0, 0, 40, 30, 0.01, 0},         // no viewport: the smallest step
  };
  for (const auto& f : fits) {
    const ViewZoom z = FitView(f.viewportW, f.viewportH, f.imageW, f.imageH, ViewZoom{});
    EXPECT_DOUBLE_EQ(z.factor, f.factor) << f.imageW;
    EXPECT_EQ(z.step, f.step) << f.imageW;
    EXPECT_TRUE(z.fitted);
  }
  ViewZoom z = FitView(400, 300, 160, 120, ViewZoom{});
  // The last argument is the factor that would fit now. A view already fitted has nothing to fit,
  // so the button is off.
  EXPECT_FALSE(ZoomButtonStates(z, true, 2.5).fit);
  // The step counts from the nearest step, 16, so the factor goes from 2.5 to 3.0, and the view no
  // longer counts as fitted.
  z = StepView(z, 1);
  EXPECT_EQ(z.step, 17);
  EXPECT_DOUBLE_EQ(z.factor, 3.0);
  EXPECT_FALSE(z.fitted);
  EXPECT_TRUE(ZoomButtonStates(z, true, 2.5).fit);
  // Steps past either end are clamped: 17 + 40 gives kLastZoomStep, and -40 from there gives the
  // first step, where zooming out is off.
  z = StepView(z, 40);
  EXPECT_EQ(z.step, kLastZoomStep);
  const ZoomButtons last = ZoomButtonStates(z, true, 2.5);
  EXPECT_FALSE(last.zoomIn);
  EXPECT_TRUE(last.zoomOut);
  EXPECT_FALSE(ZoomButtonStates(StepView(z, -40), true, 2.5).zoomOut);
  EXPECT_FALSE(ZoomButtonStates(z, true, kFitFactorLimit).fit);  // a fit beyond any step
  const ZoomButtons none = ZoomButtonStates(z, false, 2.5);
  EXPECT_FALSE(none.zoomOut || none.zoomIn || none.fit);
}

// The dialog with the pattern photograph open in a 400 x 300 source viewport.
class ZoomTest : public DialogTest {
 protected:
  // A failed ASSERT returns from this helper and not from the calling test, which runs on.
  void OpenSized(int width, int height) {
    std::string path = folder.File("photo.bmp");
    ASSERT_TRUE(WritePatternPhoto(path, width, height));
    dlg.OpenImage(path);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  }
  bool Enabled(int id) const { return window.IsEnabled(id); }
};

TEST_F(ZoomTest, FitUsesTheExactFactorAndTheStepsContinueFromTheNearest) {
  OpenSized(160, 120);  // fits at 2.5: step 16 (200 %), shown at 250 %
  EXPECT_DOUBLE_EQ(window.Source().zoom, 2.5);
  EXPECT_EQ(dlg.SourceZoom().step, 16);
  EXPECT_EQ(Shown().sourceZoomLabel, "250 %");
  EXPECT_FALSE(Enabled(IdSourceFit));
  EXPECT_TRUE(Enabled(IdSourceZoomIn));
  EXPECT_TRUE(Enabled(IdSourceZoomOut));
  EXPECT_TRUE(Enabled(IdSourceZoomLabel));

  dlg.ZoomSourceIn();
  EXPECT_DOUBLE_EQ(window.Source().zoom, 3.0);
  EXPECT_EQ(Shown().sourceZoomLabel, "300 %");
  EXPECT_TRUE(Enabled(IdSourceFit));
  // From step 17 two steps out lead past 200 % to 150 %, step 15; the exact factor 2.5 is not met
  // again until FitSource.
  dlg.ZoomSourceOut();
  dlg.ZoomSourceOut();
  EXPECT_DOUBLE_EQ(window.Source().zoom, 1.5);
  EXPECT_EQ(dlg.SourceZoom().step, 15);
  const int focusBefore = window.focusCount;
  dlg.FitSource();
  EXPECT_DOUBLE_EQ(window.Source().zoom, 2.5);
  EXPECT_EQ(window.focusCount, focusBefore + 1);  // the focus goes to the dialog
}

TEST_F(ZoomTest, ATinyPhotographStopsAt3200PercentWithFitStillEnabled) {
  OpenSized(3, 2);  // would fit at 133
  EXPECT_DOUBLE_EQ(window.Source().zoom, 32.0);
  EXPECT_EQ(dlg.SourceZoom().step, 26);
  EXPECT_EQ(Shown().sourceZoomLabel, "3200 %");
  EXPECT_FALSE(Enabled(IdSourceZoomIn));
  EXPECT_TRUE(Enabled(IdSourceZoomOut));
  EXPECT_TRUE(Enabled(IdSourceFit));
  dlg.ZoomSourceIn();  // beyond the last step: nothing
  EXPECT_EQ(dlg.SourceZoom().step, 26);
}

TEST_F(ZoomTest, TheLowestStepDisablesZoomOutAndNoPhotographDisablesAll) {
  OpenSized(30000, 20);  // fits at 0.0133: step 0
  EXPECT_EQ(dlg.SourceZoom().step, 0);
  EXPECT_FALSE(Enabled(IdSourceZoomOut));
  EXPECT_TRUE(Enabled(IdSourceZoomIn));

  // The failed load replaces the open photograph, so the zoom controls go off and the label is
  // emptied.
  dlg.OpenImage(folder.File("missing.bmp"));
  for (int id : {IdSourceZoomOut, IdSourceZoomIn, IdSourceFit, IdSourceZoomLabel})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(Shown().sourceZoomLabel, "");
}

// A folder of files written in the test; the buttons step in the file dialog's order.
class BrowseTest : public DialogTest {
 protected:
  std::string Touch(const std::string& name) {
    std::string path = folder.File(name);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(path) << "not a picture";
    return path;
  }
  std::string Photo(const std::string& name) {
    std::string path = folder.File(name);
    EXPECT_TRUE(WritePatternPhoto(path, 40, 30));
    return path;
  }
  // The folder's photographs other than wall.bmp, in listing order.
  std::vector<std::string> ListedImages() const {
    std::vector<std::string> images;
    // photoPath serves to name the folder here and need not exist: some tests remove the file
    // first.
    for (const std::string& entry : ListPhotographFolder(photoPath))
      if (IsBrowsablePhotograph(entry) && entry != photoPath) images.push_back(entry);
    std::sort(images.begin(), images.end(), NaturalLess);
    return images;
  }
  bool Previous() const { return window.IsEnabled(IdPrevious); }
  bool Next() const { return window.IsEnabled(IdNext); }
};

// The file dialog's order: numbers as numbers, letters without case, the folder aside.
TEST(NaturalOrder, SortsAsTheFileDialogShows) {
  // The two long numbers are too large for 64 bits, so digit runs cannot be compared by converting
  // them to such an integer; as plain text, the one starting with 1 would come before the one
  // starting with 9. IMG_2 from /q lands before img_9 because the folder part is ignored.
  std::vector<std::string> names = {"/p/IMG_10.jpg", "/p/img_9.jpg",  "/p/IMG_0009b.jpg",
                                    "/p/b.jpg",      "/p/A.jpg",      "/p/IMG_100.jpg",
                                    "/p/a2.jpg",     "/p/a10.jpg",    "/q/IMG_2.jpg",
                                    "/p/x99999999999999999999.jpg", "/p/x100000000000000000000.jpg"};
  std::sort(names.begin(), names.end(), NaturalLess);
  const std::vector<std::string> expected = {
      "/p/A.jpg",      "/p/a2.jpg",   "/p/a10.jpg",     "/p/b.jpg",
      "/q/IMG_2.jpg",  "/p/img_9.jpg", "/p/IMG_0009b.jpg", "/p/IMG_10.jpg",
      "/p/IMG_100.jpg", "/p/x99999999999999999999.jpg", "/p/x100000000000000000000.jpg"};
  EXPECT_EQ(names, expected);
}

// The decisions of Previous and Next on plain lists, in any listing order.
TEST(BrowseDecisions, OpenTheNeighbourInNaturalOrderAndSayWhatLiesBeyond) {
  // The listing is out of order. Sorted and filtered it is IMG_9, IMG_10, IMG_11; the text and PCX
  // files are not offered.
  const std::vector<std::string> folder = {"/f/IMG_10.jpg", "/f/notes.txt", "/f/IMG_9.jpg",
                                           "/f/IMG_11.png", "/f/IMG_8.pcx"};
  const struct {
    const char* current;
    bool forward;
    // Empty when there is nothing to open. Otherwise the two button values describe the file being
    // opened, not the one left: going forward from IMG_9 opens IMG_10, which has neighbours on
    // both sides.
    const char* open;
    bool previous, next, empty;
  } cases[] = {
      {"/f/IMG_9.jpg", true, "/f/IMG_10.jpg", true, true, false},
      {"/f/IMG_10.jpg", true, "/f/IMG_11.png", true, false, false},
      {"/f/IMG_10.jpg", false, "/f/IMG_9.jpg", false, true, false},
      {"/f/img_11.PNG", false, "/f/IMG_10.jpg", true, true, false},  // the same file by case
      {"/f/IMG_11.png", true, "", false, false, false},               // nothing beyond
      {"/f/gone.jpg", false, "/f/IMG_9.jpg", false, true, false},     // gone: the first
      {"/f/gone.jpg", true, "/f/IMG_11.png", true, false, false},     // gone: the last
  };
  for (const auto& c : cases) {
    const BrowseDecision d = BrowseStep(folder, c.current, c.forward);
    EXPECT_EQ(d.open, c.open) << c.current << c.forward;
    EXPECT_EQ(d.previousEnabled, c.previous) << c.current << c.forward;
    EXPECT_EQ(d.nextEnabled, c.next) << c.current << c.forward;
    EXPECT_EQ(d.emptyFolder, c.empty) << c.current << c.forward;
  }
  EXPECT_TRUE(BrowseStep({"/f/notes.txt"}, "/f/gone.jpg", true).emptyFolder);

  const BrowseDecision middle = BrowseButtons(folder, "/f/IMG_10.jpg");
  EXPECT_TRUE(middle.previousEnabled);
  EXPECT_TRUE(middle.nextEnabled);
  EXPECT_FALSE(BrowseButtons(folder, "/f/IMG_9.jpg").previousEnabled);
  EXPECT_FALSE(BrowseButtons(folder, "/f/IMG_11.png").nextEnabled);
  // A current file missing from the list has no position in it, so BrowseButtons sets keepPrevious
  // and turns Next off.
  const BrowseDecision gone = BrowseButtons(folder, "/f/gone.jpg");
  EXPECT_TRUE(gone.keepPrevious);
  EXPECT_FALSE(gone.nextEnabled);
}

// The folder holds wall.bmp, but without an opened path there is no place to browse from.
TEST_F(BrowseTest, NothingOpenedLeavesBothButtonsDisabled) {
  EXPECT_TRUE(dlg.ImagePath().empty());
  EXPECT_FALSE(Previous());
  EXPECT_FALSE(Next());
}

TEST_F(BrowseTest, StepsThroughTheFolderSkippingOtherFiles) {
  std::filesystem::remove(photoPath);
  // a.txt and d.pcx sort before and after the photographs, so the buttons must go off at the outer
  // photographs although other files lie beyond them.
  Touch("a.txt");
  Photo("b.jpg.bmp");
  Photo("c.PNG.bmp");
  Touch("d.pcx");
  std::vector<std::string> images = ListedImages();
  ASSERT_EQ(images.size(), 2u);

  dlg.OpenImage(images[0]);
  EXPECT_FALSE(Previous());
  EXPECT_TRUE(Next());
  dlg.ShowNextImage();
  EXPECT_EQ(dlg.ImagePath(), images[1]);
  EXPECT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  EXPECT_TRUE(Previous());
  EXPECT_FALSE(Next());
  dlg.ShowPreviousImage();
  EXPECT_EQ(dlg.ImagePath(), images[0]);
  EXPECT_FALSE(Previous());
  EXPECT_TRUE(Next());
}

TEST_F(BrowseTest, ExtensionsAndTheCurrentFileCompareWithoutCase) {
  EXPECT_TRUE(IsBrowsablePhotograph("/x/a.JPEG"));
  EXPECT_TRUE(IsBrowsablePhotograph("/x/a.Tif"));
  EXPECT_TRUE(IsBrowsablePhotograph("/x/IMG_0001.HEIC"));
  EXPECT_TRUE(IsBrowsablePhotograph("/x/a.hif"));
  EXPECT_TRUE(IsBrowsablePhotograph("/x/a.avif"));
  EXPECT_TRUE(IsBrowsablePhotograph("/x/a.WebP"));
  EXPECT_FALSE(IsBrowsablePhotograph("/x/a.pcx"));
  EXPECT_FALSE(IsBrowsablePhotograph("/x/a.tga"));
  EXPECT_FALSE(IsBrowsablePhotograph("/x/jpg"));
  EXPECT_TRUE(IsSamePhotograph("/X/Wall.BMP", "/x/wall.bmp"));
}

TEST_F(BrowseTest, APcxPhotographIsFoundButPcxNeighboursAreNotOffered) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(8, 8, Bgr, Depth8u, TopDown));
  CImageFile file;
  std::string pcx = folder.File("wall.pcx");
  ASSERT_TRUE(file.Save(pcx, picture, FormatPcx, 100, 0));
  ASSERT_TRUE(file.Save(folder.File("other.pcx"), picture, FormatPcx, 100, 0));
  dlg.OpenImage(pcx);
  ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  // wall.bmp is offered on whichever side of wall.pcx it is listed.
  EXPECT_NE(Previous(), Next());
}

TEST_F(BrowseTest, ADeletedCurrentFileOpensTheFirstOrTheLastPhotograph) {
  Photo("b.bmp");
  Photo("c.bmp");
  std::string gone = Photo("gone.bmp");
  dlg.OpenImage(gone);
  std::filesystem::remove(gone);
  std::vector<std::string> all = ListPhotographFolder(photoPath);
  std::sort(all.begin(), all.end(), NaturalLess);
  ASSERT_EQ(all.size(), 3u);

  // In natural order gone.bmp stood between c.bmp and wall.bmp. Previous still opens b.bmp, the
  // first, since the place of a missing file is not reconstructed.
  dlg.ShowPreviousImage();
  EXPECT_EQ(dlg.ImagePath(), all.front());
  EXPECT_FALSE(Previous());
  EXPECT_TRUE(Next());

  dlg.OpenImage(gone);  // fails to load, but the path is the deleted file's
  dlg.ShowNextImage();
  EXPECT_EQ(dlg.ImagePath(), all.back());
  EXPECT_TRUE(Previous());
  EXPECT_FALSE(Next());
}

TEST_F(BrowseTest, AFolderWithoutPhotographsEmptiesTheDialog) {
  OpenAndOutline();
  ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  std::filesystem::remove(photoPath);
  Touch("notes.txt");
  const std::string caption = window.Caption();

  dlg.ShowNextImage();
  EXPECT_EQ(dlg.SourceState(), CTextureDlg::kFailed);
  EXPECT_NE(dlg.TextureState(), CTextureDlg::kPresent);
  EXPECT_FALSE(window.Source().hasImage);
  // kFailed here means that there is no photograph, not that a file was broken, so the notice
  // about a failed load stays hidden.
  EXPECT_FALSE(window.Source().loadFailedNotice);
  EXPECT_FALSE(window.Preview().hasImage);
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  dlg.OnUndo();  // the history was reset: no earlier outline comes back
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_FALSE(Previous());
  EXPECT_FALSE(Next());
  EXPECT_FALSE(window.IsEnabled(IdOk));
  EXPECT_FALSE(window.IsEnabled(IdSourceZoomIn));
  EXPECT_EQ(window.Caption(), caption);
  EXPECT_EQ(window.StatusText(kStepPane), dialog_texts::kStepOpen);
}

// Phone and web photographs are offered and open upright: a HEIC turned by its container,
// a WebP by its Exif orientation.
TEST_F(BrowseTest, StepsThroughHeifAndWebpPhotographs) {
  std::filesystem::remove(photoPath);
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(48, 32, Rgb, Depth8u, TopDown));
  codec_test::FillBlocks(picture);
  codec_test::HeifFixture heif;
  heif.orientation = heif_orientation_rotate_90_cw;
  ASSERT_TRUE(codec_test::WriteHeif(folder.File("phone.HEIC"), picture, heif));
  codec_test::WebpFixture webp;
  webp.exif = codec_test::CameraExif(8, 42, 26);
  const std::vector<uint8_t> bytes = codec_test::EncodeWebp(picture, webp);
  // The temporary stream is flushed and closed at the end of the statement, before the dialog
  // opens the file; binary mode keeps the bytes as they are.
  std::ofstream(folder.File("web.webp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> images = ListedImages();
  ASSERT_EQ(images.size(), 2u);
  dlg.OpenImage(images[0]);
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    // The second photograph is reached through Next rather than opened by its path, so this also
    // covers that both extensions are offered.
    if (image != images[0]) dlg.ShowNextImage();
    EXPECT_EQ(dlg.ImagePath(), image);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent) << dlg.FileFailureReason();
    // The picture is stored 48 x 32, and a quarter turn makes it 32 x 48 upright, so these sizes
    // do not match if the turn is skipped.
    EXPECT_EQ(dlg.SourceWidth(), 32);
    EXPECT_EQ(dlg.SourceHeight(), 48);
  }
}

}  // namespace
