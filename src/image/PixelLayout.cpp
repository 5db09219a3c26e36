/*
 * Turns the layout codes into sample counts and sample sizes, whose product gives the bytes an
 * image spends per pixel.
 */
#include "image/PixelLayout.h"

int ChannelCount(PixelFormat format) {
  switch (format) {
    case Gray: return 1;
    case Rgb: return 3;
    case Bgr: return 3;
    case FourChannel: return 4;
  }
  return -1;
}

int ChannelBytes(ChannelDepth depth) {
  switch (depth) {
    case Depth8u: return 1;
    case Depth16u: return 2;
    case Depth32: return 4;
    case Depth32f: return 4;
    case Depth64f: return 8;
  }
  return -1;
}
