/*
 * Turns four corners picked on a photograph into a rectangular texture, keeping all state in one
 * object that outlives the window it is shown in. Opening a photograph replaces the source image
 * and resets the outline and its history; a completed, undone or placed outline goes through
 * BuildTexture, which resolves a size, samples a preview and refreshes the controls. The final
 * texture may be prepared ahead in short idle steps and is taken over only if the outline, size
 * and photograph still match. The field texts are shared state: a build first pulls them from the
 * controls, so changed texts must be shown before it is called.
 */
#include "ui/CTextureDlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "files/FilePath.h"
#include "geometry/Homography.h"
#include "geometry/RatioEstimate.h"
#include "geometry/Rounding.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureConstraints.h"
#include "imageio/ImageFormats.h"
#include "platform/Prompts.h"
#include "ui/ControlIds.h"
#include "ui/ControlTable.h"
#include "ui/DialogWindow.h"
#include "ui/PhotoOpen.h"

namespace {

// Appended straight to the photograph's path to form the caption, so it carries its own separator.
constexpr const char* kTitleSuffix = " - Orv Morvandel";

constexpr const char* kStepOpen = " Open image.";
constexpr const char* kStepAdjust =
    " Adjust texture ratio and resolution if necessary. Press 'Guess' button to guess ratio. "
    "Press 'OK' button when texture is ready.";
constexpr const char* kStepSelect =
    " Select building's wall with four left mouse clicks. Use Shift+Left click or Right click "
    "for Pan mode.";

constexpr const char* kConstructionFailed =
    "Texture construction failed. Perhaps the selection is self-intersecting or non-convex.";


// The window side between runs: nothing is shown and the members stay as they are. It
// answers as an unplaced window would: a 400 x 300 viewport in an 800 x 500 window without
// controls, and a cancelled options dialog.
class NoWindow : public DialogWindow {
 public:
  void ShowFields(const DialogFields&) override {}
  void PullFields(DialogFields&) override {}
  void EnableControl(int, bool) override {}
  void SetStatusText(int, const std::string&) override {}
  void SetCaption(const std::string&) override {}
  void FocusDialog() override {}
  void SetViewImage(DialogView, const DibImage&) override {}
  void ShowViewEmpty(DialogView, bool) override {}
  void RedrawView(DialogView) override {}
  void SetViewZoom(DialogView, double) override {}
  void ViewportSize(DialogView, int& width, int& height) const override {
    width = 400;
    height = 300;
  }
  void PlaceView(DialogView, const Rect&) override {}
  Rect WindowRect() const override { return kWindowRect; }
  Rect ClientRect() const override { return {0, 0, kWindowRect.Width(), kWindowRect.Height()}; }
  // False reports that there is no such control, so the rectangle passed in is left unset.
  bool ControlRect(int, Rect&) const override { return false; }
  void MoveControls(const std::vector<ControlMove>&) override {}
  void PlaceStatusBar(const Rect&) override {}
  void SetMinimumSize(int, int) override {}
  WindowPlacement Placement() const override { return {kWindowRect, false}; }
  void RestorePlacement(const WindowPlacement&) override {}
  bool RunOptionsDialog(COptionsDlg&) override { return false; }
  void RunAboutBox() override {}
  void EndDialog(int) override {}

 private:
  static constexpr Rect kWindowRect{0, 0, 800, 500};
};

// One shared instance is enough because the class holds no per-object state. It is created at the
// first call and lives to the end of the program, so the pointer kept in window_ stays valid.
NoWindow& NoWindowSide() {
  static NoWindow none;
  return none;
}

}  // namespace

// The smooth final texture built ahead, and what it is built from.
struct CTextureDlg::AheadBuild {
  AheadBuild(const DibImage& photo, const std::vector<Point>& corners, int width, int height,
             const PhotoPart* part, uint64_t generation)
      : corners(corners),
        width(width),
        height(height),
        generation(generation),
        job(photo, corners, width, height, texture, part) {}

  // The corners, the size and the generation are the key that AheadBuildFor compares with the
  // current inputs. They are const, so a build cannot be retargeted, only dropped and started
  // again.
  const std::vector<Point> corners;
  const int width, height;
  const uint64_t generation;
  DibImage texture;
  // The job is constructed with the texture above as its target, so it must stay declared after
  // it: members are initialised in declaration order. The object is held by pointer and never
  // moved, which keeps the texture at one address while the job fills it.
  SmoothTextureJob job;
};

CTextureDlg::CTextureDlg(platform::Prompts& prompts)
    : prompts_(prompts), window_(&NoWindowSide()) {}

CTextureDlg::~CTextureDlg() = default;

// A null window is replaced by the do-nothing one, so window_ is never null and the handlers call
// it without a check.
void CTextureDlg::AttachWindow(DialogWindow* window) {
  // Only an attached window makes the idle calls; a new run starts the build again.
  DropAheadBuild();
  window_ = window != nullptr ? window : &NoWindowSide();
}

// The sides are stored as given, including zero and negative ones; FaceRatio makes them usable
// each time they are read.
void CTextureDlg::SetFaceSize(int width, int height) {
  faceWidth_ = width;
  faceHeight_ = height;
}

void CTextureDlg::BuildAtFaceRatio(int force) {
  int faceWidth = 1;
  int faceHeight = 1;
  FaceRatio(faceWidth, faceHeight);
  BuildTexture(faceWidth, faceHeight, SizeMode::FromOutline, force);
}

void CTextureDlg::FaceRatio(int& width, int& height) const {
  if (faceWidth_ > 0 && faceHeight_ > 0) {
    width = faceWidth_;
    // Two negative sides give the same ratio as their positive counterparts, so -3 by -2 becomes 3
    // by 2. INT32_MIN is excluded because its negation does not fit in 32 bits. A zero side or
    // mixed signs, such as 3 by -2, end as 1 by 1.
    height = faceHeight_;
  } else if (faceWidth_ < 0 && faceHeight_ < 0 && faceWidth_ != INT32_MIN &&
             faceHeight_ != INT32_MIN) {
    width = -faceWidth_;
    height = -faceHeight_;
  } else {
    width = 1;
    height = 1;
  }
}

// Per-run values are reset here, while the photograph, outline, history and texture survive from
// the run before. Only the first run, recognised by the layout not being recorded yet, resets the
// outline as well.
void CTextureDlg::StartRun() {
  ShowFields();
  const Rect client = window_->ClientRect();
  window_->PlaceStatusBar(StatusBarRect(client.Width(), client.Height(), kStatusBarStartHeight));
  UpdateStepText();
  textureSaved_ = 0;
  textureFilePath_.clear();
  automaticModelChange_ = 1;
  constructionGuard_ = 0;
  modalDepth_ = 0;
  window_->SetCaption(windowTitle_);
  honourConstrain_ = 1;
  UpdateBrowseButtons();
  UpdateSourceZoomButtons();
  UpdateTextureControls();
  UpdateClearButton();
  UpdatePreviewZoomButtons();
  if (!initial_.Recorded()) {
    initial_.clientWidth = client.Width();
    initial_.clientHeight = client.Height();
    ResetOutline(1);
  }
  StartLayout();
  // The window of this run has not been given the images yet, so those kept from an earlier run
  // are handed over before FitViews works on them.
  if (sourceState_ == kPresent) window_->SetViewImage(DialogView::Source, source_);
  if (textureState_ == kPresent) window_->SetViewImage(DialogView::Preview, texture_);
  FitViews();
  // AttachWindow dropped the build of the previous run, so a texture still on show gets a new one.
  StartAheadBuild();
}

void CTextureDlg::ShowFields() { window_->ShowFields(fields_); }
void CTextureDlg::PullFields() { window_->PullFields(fields_); }

void CTextureDlg::Message(const std::string& text, const char* caption,
                          platform::MessageIcon icon) {
  Ask(text.c_str(), caption, icon, platform::MessageButtons::Ok);
}

platform::MessageAnswer CTextureDlg::Ask(const char* text, const char* caption,
                                         platform::MessageIcon icon,
                                         platform::MessageButtons buttons) {
  // While the depth is above zero ModalOpen reports true and the window's events are ignored. It
  // is a counter rather than a flag, so that one box closing inside another does not end the outer
  // one's protection.
  ++modalDepth_;
  platform::MessageAnswer answer = prompts_.ShowMessage(text, caption, icon, buttons);
  --modalDepth_;
  return answer;
}

namespace {

// The filter's "Image Files" entry moved to the front, so that the dialog opens on every
// photograph it can read.
std::string ImageFilesFirst(const std::string& filter) {
  std::vector<std::string> pairs;
  size_t at = 0;
  while (at < filter.size() && filter[at] != '|') {
    const size_t bar = filter.find('|', at);
    const size_t end = bar == std::string::npos ? std::string::npos : filter.find('|', bar + 1);
    // An entry without its closing bar cannot be moved as a unit, so the whole filter is returned
    // unchanged.
    if (end == std::string::npos) return filter;
    pairs.push_back(filter.substr(at, end + 1 - at));
    at = end + 1;
  }
  // The stable partition keeps the other entries in their given order.
  std::stable_partition(pairs.begin(), pairs.end(),
                        [](const std::string& p) { return p.rfind("Image Files", 0) == 0; });
  std::string text;
  for (const std::string& p : pairs) text += p;
  // The rest from the stopping point is the closing bar, which must stay at the end of the list.
  return text + filter.substr(at);
}

}  // namespace

void CTextureDlg::OnOpen() {
  // The dialog starts in the current photograph's folder.
  std::string path = imagePath_;
  ++modalDepth_;
  const bool chosen = prompts_.ChooseFileToOpen("jpg", ImageFilesFirst(OpenFilterText()), path);
  --modalDepth_;
  if (chosen) OpenImage(path);
}

void CTextureDlg::OpenImage(const std::string& path) { OpenImageRegion(path, PhotoRegion{}); }

void CTextureDlg::OpenImagePart(const std::string& path, const PhotoRegion& needed) {
  OpenImageRegion(path, needed);
}

void CTextureDlg::OpenImageRegion(const std::string& path, const PhotoRegion& needed) {
  // The views see the new photograph's states while it is read.
  sourceState_ = kPresent;
  textureState_ = kNone;
  imagePath_ = FilePath(path).Text();
  OpenedPhoto photo;
  std::string reason;
  // Opening a large photograph takes a moment: the wait cursor shows while it is read.
  prompts_.BeginWaitCursor();
  const PhotoOpenResult opened =
      OpenPhotograph(path, needed, photo, reason, autoOrient_, decodeThreads_);
  prompts_.EndWaitCursor();
  ShowOpenedPhotograph(path, opened, photo, reason);
}

void CTextureDlg::ShowOpenedPhotograph(const std::string& path, PhotoOpenResult opened,
                                       OpenedPhoto& photo, const std::string& reason) {
  // These are set again although OpenImageRegion has done so, because a run that read the
  // photograph itself enters here directly.
  sourceState_ = kPresent;
  textureState_ = kNone;
  imagePath_ = FilePath(path).Text();
  fileFailureReason_ = reason;
  photoNote_ = opened == PhotoOpenResult::Opened ? photo.note : std::string();
  camera_ = PhotoCamera();
  // A photograph refused as too small was still read, so its camera values are taken too. Only a
  // failed read leaves the defaults, such as orientation 1.
  if (opened != PhotoOpenResult::FileFailed) {
    camera_ = {photo.focalLengthMm, photo.sensorWidthMm, photo.focalLength35mm,
               photo.orientation, photo.focalSource, PointD()};
  }
  switch (opened) {
    case PhotoOpenResult::FileFailed:
      // The reader's reason goes below the message, for the user to act on.
      Message(fileFailureReason_.empty() ? std::string("Opening file failed!")
                                         : "Opening file failed!\n\n" + fileFailureReason_,
              "Opening error", platform::MessageIcon::Error);
      sourceState_ = kFailed;
      break;
    case PhotoOpenResult::TooSmall:
      Message("Image width and height should be at least 2 pixels.", "Open Image",
              platform::MessageIcon::Error);
      sourceState_ = kFailed;
      break;
    case PhotoOpenResult::Opened:
      break;
  }
  if (sourceState_ == kPresent) {
    // The decoded image becomes the photograph without a copy.
    DropAheadBuild();
    // The new number makes AheadBuildFor refuse anything built from an earlier photograph, even
    // when the corners and the size happen to be equal.
    ++sourceGeneration_;
    source_ = std::move(photo.image);
    sourcePart_ = photo.part;
    textureSaved_ = 0;
    // The size is that of the whole photograph, not of the decoded part. With a 1000 x 800 part of
    // a 4000 x 3000 photograph these are 4000 and 3000, and outline coordinates refer to that.
    sourceWidth_ = sourcePart_.photoWidth;
    sourceHeight_ = sourcePart_.photoHeight;
    focalLength_ = photo.focalLengthPx;
    camera_.principalPoint = PhotoCentre(sourceWidth_, sourceHeight_);
    window_->SetViewImage(DialogView::Source, source_);
    FitSource();
  } else {
    // After a failure source_ and its size still hold the previous photograph, so sourceState_ has
    // to be checked before they are used.
    window_->ShowViewEmpty(DialogView::Source, true);
    UpdateSourceZoomButtons();
  }
  window_->ShowViewEmpty(DialogView::Preview, false);
  UpdatePreviewZoomButtons();
  UpdateTextureControls();
  UpdateClearButton();
  ResetOutline(1);
  windowTitle_ = path + kTitleSuffix;
  window_->SetCaption(windowTitle_);
  UpdateBrowseButtons();
}

// With no corners left, ApplyOutlineState only clears the preview and refreshes the controls. A
// full reset then pushes two empty outlines, the state UpdateHistoryButtons recognises as the
// start; a plain clear pushes one, so it can be undone.
void CTextureDlg::ResetOutline(int resetHistory) {
  UpdateStepText();
  ShowFields();
  outline_.Reset();
  ApplyOutlineState();
  if (resetHistory) {
    history_.Reset();
    PushHistory(Quadrangle());
  }
  PushHistory(outline_);
  window_->RedrawView(DialogView::Source);
  textureState_ = kNone;
  window_->ShowViewEmpty(DialogView::Preview, false);
  UpdateTextureControls();
  UpdatePreviewZoomButtons();
}

// Undo writes the earlier state into outline_, and applying it rebuilds the texture without
// pushing anything, so the entries ahead stay available for redo. The buttons are refreshed even
// when there was nothing to undo.
void CTextureDlg::OnUndo() {
  if (history_.Undo(outline_)) ApplyOutlineState();
  UpdateHistoryButtons();
}

void CTextureDlg::OnRedo() {
  if (history_.Redo(outline_)) ApplyOutlineState();
  UpdateHistoryButtons();
}

void CTextureDlg::ApplyOutlineState() {
  fields_.widthText = outline_.widthText;
  fields_.heightText = outline_.heightText;
  fields_.ratioText = outline_.ratioText;
  int width = 0;
  int height = 0;
  bool haveSize = ReadSizeText(fields_.widthText, width) && ReadSizeText(fields_.heightText, height);
  // An outline whose construction failed keeps no size texts; its texture is then the size
  // last built from it.
  if (!haveSize && outline_.builtWidth > 0 && outline_.builtHeight > 0) {
    width = outline_.builtWidth;
    height = outline_.builtHeight;
    haveSize = true;
  }
  // The cast keeps the division from being an integer one: 300 by 200 gives 1.5, not 1.
  if (haveSize && height != 0) fields_.sliderPosition = SliderFromRatio(double(width) / height);
  // No resolved size equals -1, so the build below cannot take its unchanged-size shortcut and
  // leave the texture of another outline on show.
  outline_.builtWidth = -1;
  outline_.builtHeight = -1;
  // The build pulls the fields from the controls first, so the outline's texts must already be
  // there or the old ones would come back.
  ShowFields();
  // With fewer than four corners the width and height may still be 0; the build returns before
  // using them.
  if (haveSize || outline_.cornerCount < 4) {
    BuildTexture(width, height, SizeMode::Explicit, 0);
  } else {
    BuildAtFaceRatio(0);
  }
  UpdateClearButton();
  UpdateStepText();
  window_->RedrawView(DialogView::Source);
}

void CTextureDlg::PlaceOutline(const Point (&corners)[4]) {
  if (outline_.cornerCount != 0) {
    outline_.Reset();
    ApplyOutlineState();
  }
  // Marks the outline as new, which makes the next preview build fit the view instead of keeping
  // the zoom step.
  outline_.newOutline = 1;
  for (int i = 0; i < 4; ++i) outline_.corners[i] = corners[i];
  OrderAroundCentre(outline_.corners);
  outline_.cornerCount = 4;
  outline_.activeCorner = 3;
  QuadrangleComplete();
  outline_.editState = -1;
  // Pushed last, so that the history entry holds the completed outline with its edit state already
  // cleared.
  PushHistory(outline_);
  UpdateClearButton();
  window_->RedrawView(DialogView::Source);
}

void CTextureDlg::UpdateStepText() {
  const char* text = kStepSelect;
  if (sourceState_ != kPresent)
    text = kStepOpen;
  else if (outline_.cornerCount == 4 && textureState_ != kFailed)
    text = kStepAdjust;  // after a failed build the wall is still to be selected
  window_->SetStatusText(kStepPane, text);
}

void CTextureDlg::UpdateTextureControls() {
  bool enable = textureState_ == kPresent;
  for (const ControlRow& row : kControlRows)
    if (row.withTexture) window_->EnableControl(row.id, enable);
}

void CTextureDlg::SetCoordinateText(const std::string& text) {
  window_->SetStatusText(kCoordinatePane, text);
}

void CTextureDlg::UpdateClearButton() {
  window_->EnableControl(IdClear, outline_.cornerCount >= 1);
  UpdateHistoryButtons();
}

void CTextureDlg::UpdateHistoryButtons() {
  // A new photograph's history starts with two empty outlines: nothing to undo yet.
  const bool onlyTheStart = history_.CurrentIndex() == 1 && outline_.cornerCount == 0;
  window_->EnableControl(IdUndo, history_.CanUndo() && !onlyTheStart);
  window_->EnableControl(IdRedo, history_.CanRedo());
}

void CTextureDlg::PushHistory(const Quadrangle& state) {
  history_.Push(state);
  UpdateHistoryButtons();
}

// Exceptions, such as a failed allocation, and plain false results end in the same failure path.
// The waiting flag is passed by reference so that this path knows whether a wait cursor is still
// to be ended.
void CTextureDlg::BuildTexture(int a, int b, SizeMode mode, int force) {
  bool waiting = false;
  bool built = false;
  try {
    built = RunPreviewBuild(a, b, mode, force, waiting);
  } catch (...) {
    built = false;
  }
  if (!built) ConstructionFailed(waiting);
}

// The steps of the preview build; false on any failure, which the caller reports.
bool CTextureDlg::RunPreviewBuild(int a, int b, SizeMode mode, int force, bool& waiting) {
  // Overwrites fields_ with what the controls show, including the low-resolution check box read
  // further down.
  PullFields();
  if (outline_.cornerCount < 4) {
    DropAheadBuild();
    textureState_ = kNone;
    window_->ShowViewEmpty(DialogView::Preview, false);
    UpdateTextureControls();
    UpdatePreviewZoomButtons();
    return true;
  }
  TextureSize size = ResolveTextureSize(a, b, mode, outline_.orderedCorners);
  sizeFitted_ = size.fitted;
  fields_.widthText = SizeText(size.width);
  fields_.heightText = SizeText(size.height);
  // An unforced request for the size already built keeps the texture: after a 400 x 300 build,
  // asking for 400 x 300 again only makes sure the build ahead is running.
  if (!force && size.width == outline_.builtWidth && size.height == outline_.builtHeight) {
    outline_.newOutline = 0;
    StartAheadBuild();
    return true;
  }
  // Recorded before sampling, so that a failed build also leaves its size behind for
  // ApplyOutlineState to use.
  outline_.builtWidth = size.width;
  outline_.builtHeight = size.height;
  bool lowResolution = fields_.lowResolutionPreview != 0;
  TextureSize sampling = PreviewSamplingSize(size.width, size.height, lowResolution);
  // Only a full-resolution preview shows the wait cursor. The flag is set right after it begins,
  // so a failure from here on ends it exactly once.
  if (!lowResolution) {
    prompts_.BeginWaitCursor();
    waiting = true;
  }
  if (!BuildPreviewTexture(source_, outline_.orderedCorners, sampling.width, sampling.height,
                           texture_, PartOfSource(), rowSplitter_))
    return false;
  textureState_ = kPresent;
  window_->SetViewImage(DialogView::Preview, texture_);
  // A new outline, or a preview that was fitted, is fitted again; otherwise the zoom step
  // the user chose stays.
  if (outline_.newOutline || previewZoom_.fitted) {
    outline_.newOutline = 0;
    FitPreview();
  } else {
    SetPreviewZoom(ZoomStepFactor(previewZoom_.step), 1);
  }
  textureSaved_ = 0;
  UpdateTextureControls();
  UpdateStepText();
  ShowFields();
  if (waiting) {
    waiting = false;
    prompts_.EndWaitCursor();
  }
  StartAheadBuild();
  return true;
}

void CTextureDlg::ConstructionFailed(bool waiting) {
  DropAheadBuild();
  if (waiting) prompts_.EndWaitCursor();
  // The message box is open during the next steps, and the guard keeps PreviewWhileDragging from
  // building the same outline meanwhile. The failed state is set only after the box is closed.
  constructionGuard_ = 1;
  // A broken installation says what is missing below the message.
  const std::string missing = HomographyUnavailableReason();
  Message(missing.empty() ? std::string(kConstructionFailed)
                          : std::string(kConstructionFailed) + "\n\n" + missing,
          "Texture Construction", platform::MessageIcon::Error);
  textureState_ = kFailed;
  window_->ShowViewEmpty(DialogView::Preview, false);
  UpdatePreviewZoomButtons();
  UpdateTextureControls();
  UpdateStepText();
  constructionGuard_ = 0;
}

void CTextureDlg::PreviewWhileDragging() {
  if (sourceState_ != kPresent || outline_.cornerCount != 4 || constructionGuard_) return;
  DropAheadBuild();  // the outline is moving
  // All work is done on a copy, so neither the outline nor its corner order changes before the
  // release.
  Quadrangle shape = outline_;
  // A new outline's clicks are put in order at the release; the preview already shows that.
  if (shape.newOutline) OrderAroundCentre(shape.corners);
  OrderCorners(shape);
  int width = 0;
  int height = 0;
  TextureSize size;
  // A new outline has no size of its own yet and the fields may still show another's, so its size
  // is derived from the corners and the face ratio instead.
  if (!shape.newOutline && ReadSizeText(fields_.widthText, width) &&
      ReadSizeText(fields_.heightText, height)) {
    size = {width, height};
  } else {
    FaceRatio(width, height);
    size = ResolveTextureSize(width, height, SizeMode::FromOutline, shape.orderedCorners);
  }
  const TextureSize sampling = PreviewSamplingSize(size.width, size.height, true);
  // Taken before the build, which writes into the same texture_, so that a change of size can be
  // noticed afterwards.
  const int shownWidth = texture_.Width();
  const int shownHeight = texture_.Height();
  bool built = false;
  try {
    built = BuildPreviewTexture(source_, shape.orderedCorners, sampling.width, sampling.height,
                                texture_, PartOfSource());
  } catch (...) {
    built = false;
  }
  if (!built) {
    window_->ShowViewEmpty(DialogView::Preview, false);
    return;
  }
  window_->SetViewImage(DialogView::Preview, texture_);
  // A preview of another size, or one that was fitted, is fitted; else its zoom stays.
  const bool resized = texture_.Width() != shownWidth || texture_.Height() != shownHeight;
  if (resized || textureState_ != kPresent || previewZoom_.fitted)
    FitPreview();
  else
    SetPreviewZoom(ZoomStepFactor(previewZoom_.step), 1);
}

void CTextureDlg::GiveFocalLength(double pixels) {
  focalLength_ = pixels;
  camera_.focalSource = FocalLengthSource::Given;
}

bool CTextureDlg::BuildFinalTexture(int width, int height) {
  if (smoothReduction_ && ahead_ != nullptr && AheadBuildFor(width, height)) {
    // Only the rows the idle steps have not reached are left to do, and here they may be shared
    // out through the row splitter.
    ahead_->job.Finish(rowSplitter_);
    if (ahead_->job.Succeeded()) {
      texture_ = std::move(ahead_->texture);
      ahead_.reset();
      return true;
    }
    // A build that failed ahead is tried again: its allocation may succeed now.
  }
  DropAheadBuild();
  if (smoothReduction_)
    return BuildSmoothTexture(source_, outline_.orderedCorners, width, height, texture_,
                              PartOfSource(), rowSplitter_);
  // The leading colons are needed: inside this class the plain name would find the member function
  // instead of the free one.
  return ::BuildFinalTexture(source_, outline_.orderedCorners, width, height, texture_,
                             PartOfSource(), rowSplitter_);
}

namespace {

// Rows a step of the build ahead takes at most: a few tenths of a millisecond each.
constexpr int kAheadRows = 4;

}  // namespace

// Callers may repeat this freely: a build already matching the current inputs is kept, and one
// that no longer matches is replaced. Without a shown texture, four corners, readable sizes and
// smooth reduction, it is dropped.
void CTextureDlg::StartAheadBuild() {
  int width = 0;
  int height = 0;
  const bool applies = smoothReduction_ && sourceState_ == kPresent &&
                       textureState_ == kPresent && outline_.cornerCount == 4 &&
                       ReadSizeText(fields_.widthText, width) &&
                       ReadSizeText(fields_.heightText, height);
  if (!applies) return DropAheadBuild();
  if (ahead_ == nullptr || !AheadBuildFor(width, height)) {
    DropAheadBuild();
    try {
      ahead_ = std::make_unique<AheadBuild>(source_, outline_.orderedCorners, width, height,
                                            PartOfSource(), sourceGeneration_);
    } catch (...) {
      return;  // OK builds it then
    }
  }
  // Each idle call has to be asked for; OnIdle asks again until the job is finished.
  if (!ahead_->job.Finished()) window_->RequestIdle();
}

void CTextureDlg::DropAheadBuild() { ahead_.reset(); }

bool CTextureDlg::AheadBuildFor(int width, int height) const {
  return ahead_ != nullptr && ahead_->generation == sourceGeneration_ &&
         ahead_->width == width && ahead_->height == height &&
         ahead_->corners == outline_.orderedCorners;
}

bool CTextureDlg::AheadBuildStarted() const { return ahead_ != nullptr; }

bool CTextureDlg::AheadBuildFinished() const {
  return ahead_ != nullptr && ahead_->job.Finished();
}

// Advances the job for one time slice so that the dialog stays responsive between slices. It
// compares the field texts as last pulled and does not read the controls itself.
void CTextureDlg::OnIdle() {
  if (ahead_ == nullptr || ahead_->job.Finished()) return;
  try {
    int width = 0;
    int height = 0;
    // Inputs changed without a handler seeing it yet: the build is of no use.
    if (!smoothReduction_ || !ReadSizeText(fields_.widthText, width) ||
        !ReadSizeText(fields_.heightText, height) || !AheadBuildFor(width, height))
      return DropAheadBuild();
    const auto start = std::chrono::steady_clock::now();
    // The time is checked after a step, so even a zero budget makes progress. With the default 4
    // ms and steps of 0.3 ms, 13 steps take 3.9 ms and a 14th follows, giving 56 rows in the call.
    do {
      ahead_->job.Advance(kAheadRows);
    } while (!ahead_->job.Finished() &&
             std::chrono::steady_clock::now() - start < idleStepBudget_);
    if (!ahead_->job.Finished()) window_->RequestIdle();
  } catch (...) {
    DropAheadBuild();  // OK builds it then
  }
}

// The file is read into a local photograph first, so a failure leaves source_ and its part
// untouched. A file that now has other dimensions is refused, because the outline's coordinates
// would no longer fit it.
bool CTextureDlg::RereadSourcePart(const PhotoRegion& needed) {
  if (sourceState_ != kPresent) return false;
  OpenedPhoto photo;
  std::string reason;
  if (OpenPhotograph(imagePath_, needed, photo, reason, autoOrient_, decodeThreads_) !=
          PhotoOpenResult::Opened ||
      photo.part.photoWidth != sourceWidth_ || photo.part.photoHeight != sourceHeight_) {
    fileFailureReason_ = reason;
    return false;
  }
  // The job was started from the old pixels, so it goes before they are replaced.
  DropAheadBuild();
  ++sourceGeneration_;
  source_ = std::move(photo.image);
  sourcePart_ = photo.part;
  window_->SetViewImage(DialogView::Source, source_);
  return true;
}

// The pointer refers to the member itself, so its contents follow the next photograph taken. A
// 4000 x 3000 image at offset 0, 0 of a 4000 x 3000 photograph gives null; any offset or smaller
// size gives the part.
const PhotoPart* CTextureDlg::PartOfSource() const {
  const bool whole = sourcePart_.left == 0 && sourcePart_.top == 0 &&
                     sourcePart_.photoWidth == source_.Width() &&
                     sourcePart_.photoHeight == source_.Height();
  return whole ? nullptr : &sourcePart_;
}

void CTextureDlg::OnLowResolutionPreview() {
  PullFields();
  int width = 0;
  int height = 0;
  if (!ReadSizeText(fields_.widthText, width) || !ReadSizeText(fields_.heightText, height)) return;
  // Forced because the texture size is the same as before and only the sampling changes; without
  // it the unchanged-size shortcut would keep the old preview.
  BuildTexture(width, height, SizeMode::Explicit, 1);
}
