#pragma once
#include <cstdint>

// The five entry points a host resolves by their plain names.
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

ORV_EXPORT int32_t DLLInitialization(int32_t faceWidth, int32_t faceHeight);
ORV_EXPORT const char* DLLGetTextureFileName();
ORV_EXPORT int32_t DLLGetTextureWidth();
ORV_EXPORT int32_t DLLGetTextureHeight();
ORV_EXPORT int32_t DLLIsChangeModel();
