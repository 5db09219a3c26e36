#pragma once
// What the main dialog shows, written out once for the tests of its logic and of its window:
// the step texts of the status bar and the controls that exist only while a texture is built.

namespace dialog_texts {

constexpr const char* kStepOpen = " Open image.";
constexpr const char* kStepSelect =
    " Select building's wall with four left mouse clicks. Use Shift+Left click or Right click "
    "for Pan mode.";
constexpr const char* kStepAdjust =
    " Adjust texture ratio and resolution if necessary. Press 'Guess' button to guess ratio. "
    "Press 'OK' button when texture is ready.";

// By control number, OK (1) among them.
constexpr int kTextureControls[] = {3022, 3020, 3021, 3032, 3037, 3062, 3063, 3036,
                                    3035, 3016, 3017, 3002, 3003, 3004, 3065, 3066,
                                    3060, 3055, 3056, 3057, 3039, 1};

}  // namespace dialog_texts
