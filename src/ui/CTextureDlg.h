#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "geometry/FocalLength.h"
#include "geometry/Homography.h"
#include "geometry/Quadrangle.h"
#include "geometry/QuadrangleHistory.h"
#include "geometry/RatioEstimate.h"
#include "geometry/RowSplit.h"
#include "geometry/TextureSize.h"
#include "image/DibImage.h"
#include "image/PhotoRegion.h"
#include "imageio/TaskSplitter.h"
#include "ui/CDialogResizer.h"
#include "ui/DialogFields.h"
#include "ui/DialogLayout.h"
#include "ui/DialogWindow.h"
#include "ui/PhotoOpen.h"
#include "ui/ZoomLevels.h"

#include "platform/Prompts.h"

struct DecodeThreads;
class DialogWindow;

// The camera values of the photograph opened last: the Exif values (0 when absent), its
// Exif orientation (1 when absent), where the focal length in pixels came from, and the
// principal point (the photograph's centre unless the user gives one).
struct PhotoCamera {
  float focalLengthMm = 0;
  float sensorWidthMm = 0;
  float focalLength35mm = 0;
  int orientation = 1;
  FocalLengthSource focalSource = FocalLengthSource::Default;
  PointD principalPoint;
};

// The main dialog's state and rules, without a window: the photograph, the outline and its
// history, the texture settings and the texture, the save options and the model-change
// choice. The object lives as long as the module and keeps everything between runs; each
// run attaches a window side (DialogWindow) that turns user actions into the handler calls
// below and carries out the refresh operations the handlers name. Prompts answer the
// questions. Handlers pull the fields first and show them after changing members.
class CTextureDlg {
 public:
  // Texture and source states.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kPresent = 1;
  static constexpr int32_t kFailed = -1;

  explicit CTextureDlg(platform::Prompts& prompts);
  ~CTextureDlg();
  CTextureDlg(const CTextureDlg&) = delete;
  CTextureDlg& operator=(const CTextureDlg&) = delete;

  // The window side of the current run, or null between runs (the operations then go
  // nowhere). It must outlive its attachment.
  void AttachWindow(DialogWindow* window);
  // The selected face of the host, stored by every entry call.
  void SetFaceSize(int width, int height);
  // The application's help hook, which the Help command reaches with its command number.
  void SetHelpHook(std::function<void(unsigned)> hook) { helpHook_ = std::move(hook); }

  // The logic of a run start, after the window side has built its controls and views:
  // per-run resets, caption, refresh operations, the first run's outline reset, the layout
  // (resizer, the previous placement or the first run's rectangles and minimum size), and
  // the views given the photograph and texture kept from the previous run, fitted.
  void StartRun();

  // What the window side delivers. While a message box or another modal window of the
  // dialog is open, every one of these is ignored, so that no handler runs inside another's
  // question (see ModalOpen).
  // A button click or a menu or accelerator command, by control or command number.
  void OnCommand(int id);
  // The width, height or ratio field lost the keyboard focus.
  void OnEditFocusLost(int id);
  // The trackbar was scrolled; false when its default handling is not to run.
  bool OnSliderScrolled();
  // The width or height up-down control reported a position change.
  void OnSpin(int id, int reportedDelta);
  // A key before any control sees it (virtual-key numbers: Enter 13, Page Up 33, Page Down
  // 34, Left 37, Up 38, Right 39, Down 40, letters their capitals); true when consumed.
  // Alt with an arrow nudges the last-touched corner (see NudgeCorner); repeat marks the
  // key's auto-repeat.
  bool FilterKey(int virtualKey, bool keyDown, bool control, bool alt = false,
                 bool shift = false, bool repeat = false);
  // A wheel turn at a position in client coordinates; always consumed. Each 120 of the
  // summed turns is one zoom step about the pointer.
  void FilterWheel(int x, int y, int delta);
  // The client area was resized.
  void OnSize(int clientWidth, int clientHeight);
  // The close box: the placement is kept and the run is cancelled.
  void OnClose();
  // True while a message box, the file dialog or the options or about box is open.
  bool ModalOpen() const { return modalDepth_ > 0; }

  // Exchange with the controls.
  void ShowFields();
  void PullFields();

  // Photograph and outline.
  void OnOpen();  // the file-open dialog, then OpenImage
  // Loads the photograph, turned upright by its Exif orientation unless that is switched
  // off, and derives the focal length in pixels from its camera values.
  void OpenImage(const std::string& path);
  // OpenImage for a run that reads only the pixels of `needed` (batch texture builds): a
  // JPEG is then decoded only around them. Sizes, checks, the focal length and the
  // outline stay those of the whole photograph; the source image holds the part decoded.
  void OpenImagePart(const std::string& path, const PhotoRegion& needed);
  // OpenImage's steps after the read, for a run that read the photograph itself: `opened`,
  // `photo` and `reason` as OpenPhotograph gave them. The photograph is taken from `photo`.
  void ShowOpenedPhotograph(const std::string& path, PhotoOpenResult opened, OpenedPhoto& photo,
                            const std::string& reason);
  // For a run that opened a part: decodes the photograph opened last again around `needed`
  // (the photograph as shown), for a final build that reads past the part held. The
  // outline, the sizes and the camera stay. False, the source unchanged, when the file no
  // longer opens as the same photograph.
  bool RereadSourcePart(const PhotoRegion& needed);
  // Whether OpenImage applies the Exif orientation (on unless switched off).
  void SetAutoOrient(bool on) { autoOrient_ = on; }
  // A focal length in pixels the user gives for the photograph opened last; the guesses of
  // the outlines completed from now on use it.
  void GiveFocalLength(double pixels);
  // Where the optical axis meets the photograph opened last, in its pixels as shown (a
  // cropped photograph's is not its centre); the outlines completed from now on use it.
  void GivePrincipalPoint(PointD point) { camera_.principalPoint = point; }
  void ResetOutline(int resetHistory);
  void OnClear() { ResetOutline(0); }
  void OnUndo();
  void OnRedo();
  // Moves the corner placed, dragged or pointed at last by (dx, dy) photograph pixels,
  // within the photograph; a complete outline is rebuilt as after a drag. Each nudge is one
  // history step, except that a repeat merges into the nudge step before it. False when
  // there is no corner to move.
  bool NudgeCorner(int dx, int dy, bool repeat);
  // Copies the outline's texts into the fields and rebuilds the texture for that outline.
  void ApplyOutlineState();
  // Places a whole new outline as four clicks outside any placed corner would: a complete
  // outline is first reset and applied, then the corners are stored in order around their
  // centre, the outline is completed and a copy is pushed into the history.
  void PlaceOutline(const Point (&corners)[4]);

  // Refresh operations.
  void UpdateStepText();
  void UpdateTextureControls();
  // The Clear button, and the Undo and Redo buttons as the history allows.
  void UpdateClearButton();
  void UpdateHistoryButtons();
  // The views' pointer readout: status pane 1.
  void SetCoordinateText(const std::string& text);

  // Zoom and folder browsing.
  void SetSourceZoom(double factor, int force) { SetViewZoom(DialogView::Source, factor, force); }
  void SetPreviewZoom(double factor, int force) { SetViewZoom(DialogView::Preview, factor, force); }
  void FitSource() { FitView(DialogView::Source); }
  void FitPreview() { FitView(DialogView::Preview); }
  void ZoomSourceIn() { StepZoom(DialogView::Source, 1); }
  void ZoomSourceOut() { StepZoom(DialogView::Source, -1); }
  void ZoomPreviewIn() { StepZoom(DialogView::Preview, 1); }
  void ZoomPreviewOut() { StepZoom(DialogView::Preview, -1); }
  void UpdateSourceZoomButtons() { UpdateZoomButtons(DialogView::Source); }
  void UpdatePreviewZoomButtons() { UpdateZoomButtons(DialogView::Preview); }
  // Both views fitted again where they show a picture, as at the run start.
  void FitViews();
  void UpdateBrowseButtons();
  void ShowPreviousImage();
  void ShowNextImage();

  // Texture construction. The preview build: a, b are the requested size (explicit) or
  // the ratio to impose (from outline); force rebuilds an unchanged size. Any failure ends
  // in the construction message and texture state -1.
  void BuildTexture(int a, int b, SizeMode mode, int force);
  // The final build into the texture (the smooth one while "Smooth reduction" is on);
  // false when it could not be built. The smooth texture built ahead for the same outline,
  // size and photograph is taken, finished first where it is not yet.
  bool BuildFinalTexture(int width, int height);
  // The smooth final texture built ahead: while "Smooth reduction" is on and the preview of
  // a complete outline is shown, the final texture for that outline, the size shown and the
  // photograph is built in idle calls, each a few milliseconds' work on this thread, so that
  // OK finds it done. A change of any of these drops it.
  void OnIdle();
  // Whether a texture is being built ahead, or is ready, for the inputs it was started with.
  bool AheadBuildStarted() const;
  bool AheadBuildFinished() const;
  // The work of one idle call, at least one step however small (4 ms unless changed).
  void SetIdleStepBudget(std::chrono::microseconds budget) { idleStepBudget_ = budget; }
  // Who shares out the builds' rows (orv's worker threads); null, as in the module: this
  // thread builds them all. The splitter must outlive its use.
  void SetRowSplitter(const RowSplitter* split) { rowSplitter_ = split; }
  // Threads lent to the photograph's loads (orv's workers); null, as in the module: they
  // decode on this thread. They must outlive their use.
  void SetDecodeThreads(DecodeThreads* threads) { decodeThreads_ = threads; }
  // Who shares out the texture file's encode (orv's worker threads); null, as in the module:
  // this thread encodes it. The same file either way; the splitter must outlive its use.
  void SetSaveSplitter(const TaskSplitter* split) { saveSplitter_ = split; }
  // While a corner of a complete outline is dragged: the low-resolution preview of the
  // outline as it is now, shown without a message, a history step or a change of the
  // fields; an outline that cannot be built shows an empty preview until the release,
  // which builds as before.
  void PreviewWhileDragging();
  // The low-resolution preview check box clicked.
  void OnLowResolutionPreview();

  // Resolution and ratio rules.
  void QuadrangleComplete();
  void OnWidthChanged();   // the width field lost the focus
  void OnHeightChanged();  // the height field lost the focus
  void StepWidth(int delta);
  void StepHeight(int delta);
  // The width and height up-downs: the reported position change is subtracted (the up
  // arrow reports -1).
  void OnWidthSpin(int reportedDelta) { StepWidth(-reportedDelta); }
  void OnHeightSpin(int reportedDelta) { StepHeight(-reportedDelta); }
  // Left (down) and Right (up): one side step that ignores the ratio constraint.
  void StepRatio(bool up);
  void OnRatioChanged();  // the ratio field lost the focus
  // The ratio slider scrolled. False when the notification is to be ignored entirely (no
  // texture); true when the framework's default scroll handling is to run afterwards.
  bool OnSliderMoved();
  void OnOriginal();
  void OnGuess();
  void SyncRatioFromSize();

  // Texture output and options.
  void OnOk();
  void OnCancel();
  // Keeps the window placement for the next run.
  void RecordPlacement();
  // Builds the final texture from the width and height fields and writes it to path with
  // the writer the extension selects; false (after its message) when nothing was written.
  bool SaveTexture(const std::string& path, const std::string& extension, int quality);
  void OnOptions();
  // The "Smooth reduction" save option, as the options dialog sets it.
  void SetSmoothReduction(bool on) { smoothReduction_ = on; }
  void OnModelChangeClicked();  // any of the three model-change radio buttons

  // State, for the window side, the host and tests.
  DialogFields& Fields() { return fields_; }
  const DialogFields& Fields() const { return fields_; }
  Quadrangle& Outline() { return outline_; }
  const Quadrangle& Outline() const { return outline_; }
  QuadrangleHistory& History() { return history_; }
  const QuadrangleHistory& History() const { return history_; }
  const DibImage& SourceImage() const { return source_; }
  // Where the source image lies in the photograph (all of it unless OpenImagePart cut it).
  const PhotoPart& SourcePart() const { return sourcePart_; }
  const DibImage& TextureImage() const { return texture_; }
  int32_t SourceState() const { return sourceState_; }
  int32_t TextureState() const { return textureState_; }
  // Whether the size limits shaped the texture size shown: the last build's requested or
  // covering size had a side outside 2..2048, or Guess or Original derived such a side
  // from the size it kept (or kept a side that was itself fitted).
  bool SizeFitted() const { return sizeFitted_; }
  int32_t SourceWidth() const { return sourceWidth_; }
  int32_t SourceHeight() const { return sourceHeight_; }
  double FocalLength() const { return focalLength_; }
  const PhotoCamera& Camera() const { return camera_; }
  double GuessedRatio() const { return guessedRatio_; }
  // How the guessed ratio of the outline completed last was found: the focal length's
  // source, the outline's own focal length and how far the ratio may be off.
  const RatioGuess& Guess() const { return ratioGuess_; }
  const std::string& ImagePath() const { return imagePath_; }
  const std::string& WindowTitle() const { return windowTitle_; }
  int32_t FaceWidth() const { return faceWidth_; }
  int32_t FaceHeight() const { return faceHeight_; }
  int32_t ConstructionGuard() const { return constructionGuard_; }
  int32_t HonourConstrain() const { return honourConstrain_; }
  int32_t OutOfRange() const { return outOfRange_; }
  int32_t AutomaticModelChange() const { return automaticModelChange_; }
  int32_t ModelChangeChoice() const { return fields_.modelChange; }
  int32_t TextureSaved() const { return textureSaved_; }
  const std::string& TextureFilePath() const { return textureFilePath_; }
  // Why the last photograph open or texture save failed, as the file's reader or writer
  // gave it ("unsupported PNG colour type (palette)"); empty when that reason is the
  // dialog's own message, and after a success. The open failure's message shows it below
  // its own text.
  const std::string& FileFailureReason() const { return fileFailureReason_; }
  // What the last photograph open did not keep of its file ("alpha channel dropped"); empty
  // when nothing, and after a failure.
  const std::string& PhotoNote() const { return photoNote_; }
  int32_t TextureWidth() const { return textureWidth_; }
  int32_t TextureHeight() const { return textureHeight_; }
  int32_t SaveFormat() const { return saveFormat_; }
  int32_t JpegQuality() const { return jpegQuality_; }
  bool SmoothReduction() const { return smoothReduction_; }
  const ViewZoom& SourceZoom() const { return sourceZoom_; }
  const ViewZoom& PreviewZoom() const { return previewZoom_; }
  const InitialLayout& Layout() const { return initial_; }
  int32_t MinimumWidth() const { return minimumWidth_; }
  int32_t MinimumHeight() const { return minimumHeight_; }
  const WindowPlacement& SavedPlacement() const { return placement_; }
  int32_t RestoreFlag() const { return restorePlacement_; }
  const CDialogResizer& Resizer() const { return resizer_; }

 private:
  void OpenImageRegion(const std::string& path, const PhotoRegion& needed);
  // Null when the source image is the whole photograph.
  const PhotoPart* PartOfSource() const;
  bool RunPreviewBuild(int a, int b, SizeMode mode, int force, bool& waiting);
  // Starts the build ahead for the current inputs where it applies (keeps one already under
  // way for them), else drops it.
  void StartAheadBuild();
  void DropAheadBuild();
  // Whether the build ahead was started for the current outline and photograph at this size.
  bool AheadBuildFor(int width, int height) const;
  void ConstructionFailed(bool waiting);
  void OnSideChanged(bool widthSide);
  void RatioCommand(bool guess);
  void ChooseModelChangeForFixedSide();
  // Writes a side derived from the other into its field and the outline's copy; false, and
  // nothing written, when it lies outside the size limits.
  bool TakeDerivedSide(bool widthSide, int derived, int& width, int& height);
  // After a build that resolved the size from the outline: the outline keeps the size the
  // fields show, so that undo, redo and a refused entry come back to it.
  void KeepShownSize();
  // The face as a positive width and height; a face with a zero side, or sides of opposite
  // signs, counts as square.
  void FaceRatio(int& width, int& height) const;
  // The preview build that covers the outline at the face's ratio.
  void BuildAtFaceRatio(int force);
  void Message(const std::string& text, const char* caption, platform::MessageIcon icon);
  // A message box, counted as modal while it is open.
  platform::MessageAnswer Ask(const char* text, const char* caption, platform::MessageIcon icon,
                              platform::MessageButtons buttons);

  ViewZoom& Zoom(DialogView view) { return view == DialogView::Source ? sourceZoom_ : previewZoom_; }
  const ViewZoom& Zoom(DialogView view) const {
    return view == DialogView::Source ? sourceZoom_ : previewZoom_;
  }
  const DibImage& ViewImage(DialogView view) const {
    return view == DialogView::Source ? source_ : texture_;
  }
  int32_t ViewState(DialogView view) const {
    return view == DialogView::Source ? sourceState_ : textureState_;
  }
  // With an anchor (dialog client coordinates) the picture's point there stays there.
  void SetViewZoom(DialogView view, double factor, int force, const Point* anchor = nullptr);
  void FitView(DialogView view);
  // Steps the zoom by direction steps, within the first and last step.
  void StepZoom(DialogView view, int direction, const Point* anchor = nullptr);
  void UpdateZoomButtons(DialogView view);
  // The preview's pixels per texture pixel (below 1 for a low-resolution preview).
  double PreviewScale() const;
  // The fit factor of a view's image in its current viewport.
  double ViewFitFactor(DialogView view) const;
  // Whether a view's fit button applies: a picture not at its fit factor.
  bool FitApplies(DialogView view) const;
  // Both views emptied and every derived state refreshed: the folder holds no photograph.
  void ResetToEmptyFolder();
  // Opens the neighbouring photograph: the next one when forward, else the previous one.
  void BrowseFolder(bool forward);
  void StartLayout();
  // Runs a key step of the filter.
  bool KeyStep(int virtualKey);
  // A history step, with the Undo and Redo buttons brought up to date.
  void PushHistory(const Quadrangle& state);
  // The beep and the warning that a size or ratio cannot be met within the limits.
  void RefuseResolution();

  platform::Prompts& prompts_;
  DialogWindow* window_;
  std::function<void(unsigned)> helpHook_;
  int32_t modalDepth_ = 0;

  DialogFields fields_;
  int32_t faceWidth_ = 1;
  int32_t faceHeight_ = 1;
  std::string windowTitle_ = "Orv Morvandel";

  // Photograph.
  std::string imagePath_;
  int32_t sourceState_ = kNone;
  DibImage source_;
  PhotoPart sourcePart_;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  double focalLength_ = 0;
  PhotoCamera camera_;
  bool autoOrient_ = true;

  // Outline and texture.
  Quadrangle outline_;
  QuadrangleHistory history_;
  int32_t textureState_ = kNone;
  bool sizeFitted_ = false;
  DibImage texture_;
  int32_t constructionGuard_ = 0;

  // Ratio editing.
  int32_t honourConstrain_ = 1;
  int32_t outOfRange_ = 0;
  double guessedRatio_ = 1.0;
  RatioGuess ratioGuess_;
  int32_t automaticModelChange_ = 1;

  // Output.
  int32_t saveFormat_ = 0;
  int32_t jpegQuality_ = 95;
  bool smoothReduction_ = false;
  const RowSplitter* rowSplitter_ = nullptr;
  DecodeThreads* decodeThreads_ = nullptr;
  const TaskSplitter* saveSplitter_ = nullptr;
  struct AheadBuild;
  std::unique_ptr<AheadBuild> ahead_;
  std::chrono::microseconds idleStepBudget_{4000};
  // Counts the photographs taken into the source image, so that a build ahead knows its own.
  uint64_t sourceGeneration_ = 0;
  std::string textureFilePath_;
  std::string fileFailureReason_;
  std::string photoNote_;
  int32_t textureSaved_ = 0;
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;

  // Zoom.
  ViewZoom sourceZoom_;
  ViewZoom previewZoom_;

  // Layout.
  CDialogResizer resizer_;
  InitialLayout initial_;
  int32_t minimumWidth_ = 0;
  int32_t minimumHeight_ = 0;
  WindowPlacement placement_;
  int32_t restorePlacement_ = 0;

  // The history entry the last nudge made, which a repeated nudge replaces; -1 for none.
  int32_t nudgeEntry_ = -1;
  // Wheel turns not yet a whole notch (120), from high-resolution wheels and touchpads.
  int32_t wheelRemainder_ = 0;
};
