/*
 * Drives the dialog's logic for the commands: it opens a photograph, hands over the camera values
 * given as options and places the outline of the wall. Opening comes first, because the corners
 * are checked against the size of the photograph the dialog holds. Each step returns -1 when the
 * caller may go on, or an exit status once the failure has been reported.
 */
#include "CliDialog.h"

#include <cstdint>
#include <string>

#include "CliTextureRun.h"
#include "imageio/ExifReader.h"
#include "ui/PhotoOpen.h"

CliDialog::CliDialog() {
  dialog_.AttachWindow(&window_);
  dialog_.StartRun();
}

// Detached before the members go, so the dialog's own destructor runs with no window attached.
CliDialog::~CliDialog() { dialog_.AttachWindow(nullptr); }

// Nothing here clears lastError, so the answer fits only the step that has just failed.
std::string CliDialog::FailureReason() const {
  const std::string& reason = dialog_.FileFailureReason();
  return reason.empty() ? Reason(prompts_.lastError) : reason;
}

int CliDialog::OpenPhoto(const std::string& path, const PhotoOptions& options,
                         const PhotoRegion* needed) {
  dialog_.SetAutoOrient(options.autoOrient);
  {
    // The collector is not passed to the open: it has to exist while the reader runs and be read
    // before the braces end.
    ExifDiagnostics diagnostics;
    if (needed != nullptr) {
      dialog_.OpenImagePart(path, *needed);
    } else {
      dialog_.OpenImage(path);
    }
    if (options.verbose) {
      for (const std::string& message : diagnostics.messages) ReportNote(path, message);
    }
  }
  return ReportOpened(path, options);
}

int CliDialog::OpenPhotoFacts(const std::string& path, const PhotoOptions& options) {
  dialog_.SetAutoOrient(options.autoOrient);
  {
    ExifDiagnostics diagnostics;
    OpenedPhoto photo;
    std::string reason;
    const PhotoOpenResult opened = ReadPhotographFacts(path, photo, reason, options.autoOrient);
    dialog_.ShowOpenedPhotograph(path, opened, photo, reason);
    if (options.verbose) {
      for (const std::string& message : diagnostics.messages) ReportNote(path, message);
    }
  }
  return ReportOpened(path, options);
}

int CliDialog::ReportOpened(const std::string& path, const PhotoOptions& options) {
  if (dialog_.SourceState() != CTextureDlg::kPresent)
    return ReportError(path, FailureReason(), kExitFailure);
  if (!dialog_.PhotoNote().empty()) ReportNote(path, dialog_.PhotoNote());
  const double given = GivenFocalPixels(options, dialog_.SourceWidth(), dialog_.SourceHeight());
  // 0 means that no option gave a focal length, and the dialog then keeps the one it found itself.
  if (given > 0) dialog_.GiveFocalLength(given);
  if (options.principalGiven) dialog_.GivePrincipalPoint(options.principal);
  return -1;
}

int CliDialog::PlaceOutline(const Point (&corners)[4], const std::string& photoPath) {
  for (const Point& p : corners) {
    // In a 4000x3000 photograph the last corner accepted is 3999,2999.
    if (p.x < 0 || p.y < 0 || p.x >= dialog_.SourceWidth() || p.y >= dialog_.SourceHeight()) {
      return ReportError(photoPath,
                         "corner " + std::to_string(p.x) + "," + std::to_string(p.y) +
                             " lies outside the " + std::to_string(dialog_.SourceWidth()) + "x" +
                             std::to_string(dialog_.SourceHeight()) + " photograph",
                         kExitUsage);
    }
  }
  Point ordered[4] = {corners[0], corners[1], corners[2], corners[3]};
  OrderAroundCentre(ordered);
  // Two equal corners or three on one line enclose no wall: the homography through them is
  // singular, and whatever a build made of them would not be the wall.
  for (int k = 0; k < 4; ++k) {
    // The four turns cover every triple of the corners. For 0,0 10,0 20,0 the product is 10*0 -
    // 0*10 = 0, a straight line.
    const Point& a = ordered[k];
    const Point& b = ordered[(k + 1) % 4];
    const Point& c = ordered[(k + 2) % 4];
    const int64_t cross = (int64_t{b.x} - a.x) * (int64_t{c.y} - b.y) -
                          (int64_t{b.y} - a.y) * (int64_t{c.x} - b.x);
    if (cross == 0)
      return ReportError(photoPath, "the corners enclose no wall (two are equal or three lie on one line)",
                         kExitFailure);
  }
  dialog_.PlaceOutline(ordered);
  return -1;
}
