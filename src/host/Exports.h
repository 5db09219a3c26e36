#pragma once
#include <cstdint>

// The entry points a host resolves by their plain names.
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

ORV_EXPORT int32_t DLLInitialization(int32_t faceWidth, int32_t faceHeight);
ORV_EXPORT const char* DLLGetTextureFileName();
ORV_EXPORT int32_t DLLGetTextureWidth();
ORV_EXPORT int32_t DLLGetTextureHeight();
ORV_EXPORT int32_t DLLIsChangeModel();
// Optional, before DLLInitialization: the host's name for the dialog's texts that name it
// (UTF-8; null or empty keeps the first name).
ORV_EXPORT void DLLSetHostName(const char* nameUtf8);
// Optional, after DLLInitialization: how the calling thread's last run ended, so that a
// host can say why a texture did not come: 1 accepted, 2 cancelled, 3 no display (the
// dialog could not be shown), 4 already running (a run in progress, or on another
// thread), 5 failed (the dialog showed why); 0 before any run.
ORV_EXPORT int32_t DLLGetRunOutcome();
