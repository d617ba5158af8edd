/* What the Windows drawing layer shares with the window that presents its back buffer. */
#ifndef VYR_PLATFORM_WIN32_GFX_H
#define VYR_PLATFORM_WIN32_GFX_H

#include <windows.h>

/* Fills info with the back buffer's pixel layout: width x height, 32 bits, top-down. */
void vyr_gfx_win32_bitmap_info(BITMAPINFO* info, int width, int height);

#endif /* VYR_PLATFORM_WIN32_GFX_H */
