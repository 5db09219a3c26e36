#pragma once
// `orv texture` with its stages overlapped on the worker pool.
#include "CliTextureRun.h"

class WorkerPool;

// Whether MakeTextureOverlapped takes the request on a pool of `threads`: a bilinear
// texture from a JPEG, PNG or TIFF photograph, on more than one thread.
bool OverlapApplies(const TextureRequest& request, int threads);

// What CliDialog::OpenPhoto (of TextureReadRegion) and MakeTexture do, with the stages
// overlapped: the photograph is decoded on a thread of its own while the outline is placed
// from its header; each band of texture rows is built on the pool as soon as the
// photograph rows it reads are decoded; a JPEG texture is encoded as its rows are built.
// The same file, fields and notes: true with the fields in `result` (the notes written).
// False, with nothing written or reported, when a step failed or the photograph is not
// decoded in the order the overlap needs it: the caller then runs the stages one after the
// other, which reports what failed.
bool MakeTextureOverlapped(const TextureRequest& request, WorkerPool& pool, CliResult& result);
