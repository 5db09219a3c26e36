/*
 * Describes the dialog's controls as constant data, so that tooltips, icons and the
 * texture-dependent enabled state can be read by looping over a single array. A row names only the
 * fields it needs and the rest keep the struct's defaults, so a reader must expect a null tooltip
 * and icon number 0. Rows whose state follows something else leave withTexture false: the zoom
 * buttons, for example, are switched by UpdateZoomButtons. Some controls, such as the view frames
 * and the zoom labels, have no row at all.
 */
#pragma once
#include "ui/ArtworkIds.h"
#include "ui/ControlIds.h"

// One row for each control of the main dialog with a tooltip, an icon pair or an enabled
// state that follows the texture: the window side takes the tooltips and icons from it, the
// dialog's logic the controls that exist only while a texture is built.
struct ControlRow {
  // The row's key, a ControlId value. Each id has one row here; a second row would give two
  // answers for the same control.
  int id = 0;
  // Null for the group boxes and the width and height labels, which have rows only for their
  // enabled state, so test it before using it as a string. The text is a literal and must not be
  // freed.
  const char* tooltip = nullptr;
  int icon = 0;  // the icon pair (enabled, disabled); 0 for a control without icons
  // Set in each row that sets icon, and in no other.
  int disabledIcon = 0;
  bool withTexture = false;  // enabled only while a texture exists
};

// Designated initializers must follow the declaration order of ControlRow, so reordering its
// fields breaks these rows. Being inline, the array is one object shared by the sources that
// include the header. The zoom buttons of the two views have separate rows but share icon numbers.
inline constexpr ControlRow kControlRows[] = {
    {.id = IdOk, .tooltip = "Place obtained texture on the selected face in SketchUp",
     .withTexture = true},
    {.id = IdCancel, .tooltip = "Cancel"},
    {.id = IdHelp, .tooltip = "Help"},
    {.id = IdWidth, .tooltip = "Texture width in pixels", .withTexture = true},
    {.id = IdHeight, .tooltip = "Texture height in pixels", .withTexture = true},
    {.id = IdOriginal, .tooltip = "Set texture ratio to the ratio of the selected face in SketchUp",
     .withTexture = true},
    {.id = IdGuess, .tooltip = "Guess texture ratio", .withTexture = true},
    {.id = IdOptions, .tooltip = "Texture autosave options", .withTexture = true},
    {.id = IdOpen, .tooltip = "Open image (Ctrl+O)", .icon = artwork::kIconOpen,
     .disabledIcon = artwork::kIconOpenDisabled},
    {.id = IdUndo, .tooltip = "Undo (Ctrl+Z)", .icon = artwork::kIconUndo,
     .disabledIcon = artwork::kIconUndoDisabled},
    {.id = IdRedo, .tooltip = "Redo (Ctrl+Y)", .icon = artwork::kIconRedo,
     .disabledIcon = artwork::kIconRedoDisabled},
    {.id = IdPrevious, .tooltip = "Previous image", .icon = artwork::kIconPrevious,
     .disabledIcon = artwork::kIconPreviousDisabled},
    {.id = IdNext, .tooltip = "Next image", .icon = artwork::kIconNext,
     .disabledIcon = artwork::kIconNextDisabled},
    {.id = IdSourceZoomOut, .tooltip = "Zoom out", .icon = artwork::kIconZoomOut,
     .disabledIcon = artwork::kIconZoomOutDisabled},
    {.id = IdSourceZoomIn, .tooltip = "Zoom in", .icon = artwork::kIconZoomIn,
     .disabledIcon = artwork::kIconZoomInDisabled},
    {.id = IdSourceFit, .tooltip = "Fit image to window", .icon = artwork::kIconFit,
     .disabledIcon = artwork::kIconFitDisabled},
    {.id = IdPreviewZoomOut, .tooltip = "Zoom out", .icon = artwork::kIconZoomOut,
     .disabledIcon = artwork::kIconZoomOutDisabled},
    {.id = IdPreviewZoomIn, .tooltip = "Zoom in", .icon = artwork::kIconZoomIn,
     .disabledIcon = artwork::kIconZoomInDisabled},
    {.id = IdPreviewFit, .tooltip = "Fit image to window", .icon = artwork::kIconFit,
     .disabledIcon = artwork::kIconFitDisabled},
    {.id = IdClear, .tooltip = "Clear current quadrangle selection"},
    {.id = IdConstrainRatio, .tooltip = "Constraint ratio", .withTexture = true},
    {.id = IdFixHeight, .tooltip = "Fix height for changing texture resolution",
     .withTexture = true},
    {.id = IdFixWidth, .tooltip = "Fix width for changing texture resolution", .withTexture = true},
    {.id = IdRatio, .tooltip = "Texture ratio value", .withTexture = true},
    {.id = IdNoModelChange, .tooltip = "Do not change model in SketchUp", .withTexture = true},
    {.id = IdChangeModelWidth,
     .tooltip = "Change model width in SketchUp according to texture ratio", .withTexture = true},
    {.id = IdChangeModelHeight,
     .tooltip = "Change model height in SketchUp according to texture ratio", .withTexture = true},
    {.id = IdLowResolution,
     .tooltip = "Whether to reduce texture preview to increase speed of displaying",
     .withTexture = true},
    {.id = IdWidthSpin, .tooltip = "Use Up/Down arrows to change texture width",
     .withTexture = true},
    {.id = IdHeightSpin, .tooltip = "Use PageUp/PageDown arrows to change texture height",
     .withTexture = true},
    {.id = IdRatioSlider,
     .tooltip = "Use right and left arrows for accurate adjustment of texture aspect ratio",
     .withTexture = true},
    {.id = IdResolutionGroup, .withTexture = true},
    {.id = IdWidthLabel, .withTexture = true},
    {.id = IdHeightLabel, .withTexture = true},
    {.id = IdRatioGroup, .withTexture = true},
    {.id = IdModelGroup, .withTexture = true},
};
