#pragma once

// Control numbers of the main dialog (3000) and the save options dialog (3026).
enum ControlId : int {
  IdOk = 1,
  IdCancel = 2,
  IdClear = 3001,
  IdOriginal = 3002,
  IdGuess = 3003,
  IdOptions = 3004,
  IdOpen = 3005,
  IdPrevious = 3006,
  IdNext = 3007,
  IdSourceZoomOut = 3008,
  IdSourceZoomIn = 3009,
  IdSourceFit = 3010,
  IdPreviewZoomOut = 3011,
  IdPreviewZoomIn = 3012,
  IdPreviewFit = 3013,
  IdUndo = 3014,
  IdRedo = 3015,
  IdWidth = 3016,
  IdHeight = 3017,
  IdPreviewFrame = 3018,
  IdSourceFrame = 3019,
  IdWidthLabel = 3020,
  IdHeightLabel = 3021,
  IdResolutionGroup = 3022,
  IdSourceZoomLabel = 3024,
  IdPreviewZoomLabel = 3025,
  IdConstrainRatio = 3032,
  IdRatioSlider = 3035,
  IdRatio = 3036,
  IdRatioGroup = 3037,
  IdLowResolution = 3039,
  IdNoModelChange = 3055,
  IdChangeModelWidth = 3056,
  IdChangeModelHeight = 3057,
  IdModelGroup = 3060,
  IdFixWidth = 3062,
  IdFixHeight = 3063,
  IdWidthSpin = 3065,
  IdHeightSpin = 3066,
  IdLogo = 3058,
  IdTopFrame = 3059,
  IdMakerName = 3061,
  IdHyperlink = 3064,
  IdHelp = 57670,
  IdStatusBar = 59393,

  // Save options dialog.
  IdOptionsQuality = 3027,
  IdOptionsJpeg = 3028,
  IdOptionsTiff = 3029,
  IdOptionsBmp = 3030,
  IdOptionsPng = 3031,
  IdOptionsQualityLabel = 3050,
  IdOptionsSmoothReduction = 3070,
};

// Commands without a control: the accelerators and the about entry of the window menu.
enum CommandId : int {
  CmdAbout = 16,
  CmdUndo = 32771,
  CmdRedo = 32772,
  CmdOpen = 32773,
};

// Status bar panes.
constexpr int kStepPane = 0;
constexpr int kCoordinatePane = 1;
