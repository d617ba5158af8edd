/* What the rasterizer shares with the other drawing files on POSIX systems (text). */
#ifndef VYR_PLATFORM_POSIX_GFX_H
#define VYR_PLATFORM_POSIX_GFX_H

#include <stdint.h>

#include "../rt_ui.h"

/* The current world transform {m11, m12, m21, m22, dx, dy} and clip {l, t, r, b} (device
 * pixels, right and bottom excluded, always inside the surface). */
void vyr_gfx_posix_view(VyrSurface* s, float m[6], int clip[4]);

/* Blends colour over the device pixel (x, y) by coverage 0 to 255; the caller keeps (x, y)
 * inside the clip. */
void vyr_gfx_posix_blend(VyrSurface* s, int x, int y, uint32_t colour, unsigned coverage);

#endif /* VYR_PLATFORM_POSIX_GFX_H */
