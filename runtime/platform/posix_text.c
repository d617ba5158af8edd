/* Text on POSIX systems: FreeType renders the glyphs of the sans face that fontconfig picks for
 * "Segoe UI" at the asked weight (the installed sans font where that face is missing), blended
 * into the back buffer through the canvas's transform and clip. Faces are opened once per
 * weight and slant and kept for the life of the process; like the rest of the window layer
 * they are used from one thread. Built without FreeType, text measures 0 and draws nothing. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "posix_gfx.h"
#include "vyr_gfx.h"

#if defined(VYR_HAVE_FREETYPE)

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

static FT_Library g_library;
static int g_library_state; /* 0 not tried, 1 ready, -1 unavailable */
static FT_Face g_faces[9][2];
static int g_face_tried[9][2];
static FT_Face g_icon_face;
static int g_icon_tried;

/* Closes the faces and both libraries when the process ends. */
static void release_fonts(void) {
    for (int w = 0; w < 9; w++) {
        for (int i = 0; i < 2; i++) {
            if (g_faces[w][i] != NULL) FT_Done_Face(g_faces[w][i]);
        }
    }
    if (g_icon_face != NULL) FT_Done_Face(g_icon_face);
    FT_Done_FreeType(g_library);
    FcFini();
}

static int library_ready(void) {
    if (g_library_state == 0) {
        g_library_state = (FcInit() && FT_Init_FreeType(&g_library) == 0) ? 1 : -1;
        if (g_library_state == 1) atexit(release_fonts);
    }
    return g_library_state == 1;
}

/* Opens the face fontconfig picks for the family at a weight (100 to 900) and slant. */
static FT_Face open_face(const char* family, int weight, int italic) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == NULL) return NULL;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(NULL, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(NULL, pattern, &result);
    FcPatternDestroy(pattern);
    FT_Face face = NULL;
    FcChar8* file = NULL;
    int index = 0;
    if (match != NULL && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FT_New_Face(g_library, (const char*)file, index, &face) != 0) face = NULL;
    }
    if (match != NULL) FcPatternDestroy(match);
    return face;
}

static FT_Face sans_face(int weight, int italic, int px) {
    if (!library_ready()) return NULL;
    int w = weight < 100 ? 0 : weight > 900 ? 8 : weight / 100 - 1;
    int i = italic ? 1 : 0;
    if (!g_face_tried[w][i]) {
        g_face_tried[w][i] = 1;
        g_faces[w][i] = open_face("Segoe UI", (w + 1) * 100, i);
    }
    FT_Face face = g_faces[w][i];
    if (face != NULL && FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px) != 0) return NULL;
    return face;
}

typedef struct PosixFont {
    int px, weight;
} PosixFont;

void* vyr_gfx_font_create(int px, int weight) {
    if (sans_face(weight, 0, px) == NULL) return NULL;
    PosixFont* font = malloc(sizeof *font);
    if (font != NULL) *font = (PosixFont){px, weight};
    return font;
}

void vyr_gfx_font_release(void* font) {
    free(font);
}

float vyr_gfx_text_width(VyrSurface* s, const uint32_t* text, int n, int px, int weight) {
    (void)s;
    FT_Face face = sans_face(weight, 0, px);
    if (face == NULL) return 0;
    FT_Set_Transform(face, NULL, NULL);
    long width = 0;
    for (int i = 0; i < n; i++) {
        if (FT_Load_Char(face, text[i], FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x;
    }
    return (float)(width / 64);
}

/* Blends a rendered glyph bitmap with its top-left corner at device (left, top). */
static void blend_bitmap(VyrSurface* s, const FT_Bitmap* bm, int left, int top, uint32_t colour,
                         const int clip[4]) {
    for (unsigned row = 0; row < bm->rows; row++) {
        int y = top + (int)row;
        if (y < clip[1] || y >= clip[3]) continue;
        const unsigned char* line = bm->buffer + (long)row * bm->pitch;
        for (unsigned col = 0; col < bm->width; col++) {
            int x = left + (int)col;
            unsigned coverage = bm->pixel_mode == FT_PIXEL_MODE_MONO
                                    ? ((line[col >> 3] >> (7 - (col & 7))) & 1) * 255
                                    : line[col];
            if (coverage == 0 || x < clip[0] || x >= clip[2]) continue;
            vyr_gfx_posix_blend(s, x, y, colour, coverage);
        }
    }
}

/* Draws the glyphs with the pen starting at logical (x, y + ascent), every glyph turned and
 * scaled by the world transform; a slant is added when the face has no italic of its own. */
static void draw_glyphs(VyrSurface* s, FT_Face face, const uint32_t* text, int n, int x, int y,
                        int slant, uint32_t colour) {
    float m[6];
    int clip[4];
    vyr_gfx_posix_view(s, m, clip);
    if (clip[0] >= clip[2] || clip[1] >= clip[3]) return;
    /* Glyph space is y-up, the surface y-down: the glyph matrix is the transform seen with
     * both y axes flipped, after the slant. */
    double shear = slant ? 0.2 : 0.0;
    FT_Matrix matrix = {
        (FT_Fixed)lround(m[0] * 65536.0), (FT_Fixed)lround((shear * m[0] - m[2]) * 65536.0),
        (FT_Fixed)lround(-m[1] * 65536.0), (FT_Fixed)lround((m[3] - shear * m[1]) * 65536.0)};
    FT_Set_Transform(face, &matrix, NULL);
    double baseline = y + face->size->metrics.ascender / 64.0;
    double pen_x = x * m[0] + baseline * m[2] + m[4];
    double pen_y = x * m[1] + baseline * m[3] + m[5];
    for (int i = 0; i < n; i++) {
        if (fabs(pen_x) > 1e7 || fabs(pen_y) > 1e7) break;
        if (FT_Load_Char(face, text[i], FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        int left = (int)floor(pen_x + 0.5) + g->bitmap_left;
        int top = (int)floor(pen_y + 0.5) - g->bitmap_top;
        blend_bitmap(s, &g->bitmap, left, top, colour, clip);
        pen_x += g->advance.x / 64.0;
        pen_y -= g->advance.y / 64.0;
    }
    FT_Set_Transform(face, NULL, NULL);
}

void vyr_gfx_text_draw(VyrSurface* s, const uint32_t* text, int n, int x, int y, int px, int weight,
                       int italic, uint32_t colour) {
    FT_Face face = sans_face(weight, italic, px);
    if (face == NULL) return;
    int slant = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    draw_glyphs(s, face, text, n, x, y, slant, colour);
}

/* The icons the programs ask for, by their code points in the Windows icon font, as the glyphs
 * of the same meaning in Material Icons (Debian's fonts-material-design-icons-iconfont). */
typedef struct IconGlyph {
    uint32_t code_point, glyph;
} IconGlyph;

static const IconGlyph kIconGlyphs[] = {
    {0xE713, 0xE8B8}, /* settings: gear */
    {0xE73E, 0xE5CA}, /* check mark */
    {0xE80F, 0xE88A}, /* home */
    {0xE9D9, 0xE6E1}, /* diagnostic: line chart */
    {0xE9E9, 0xE01D}, /* equalizer */
    {0xEA18, 0xE9E0}, /* shield */
};

/* The icon face at px pixels; NULL when fontconfig finds no Material Icons (it would offer
 * another family instead, whose glyphs at those code points are not icons). */
static FT_Face icon_face(int px) {
    if (!library_ready()) return NULL;
    if (!g_icon_tried) {
        g_icon_tried = 1;
        g_icon_face = open_face("Material Icons", 400, 0);
        if (g_icon_face != NULL && (g_icon_face->family_name == NULL ||
                                    strcmp(g_icon_face->family_name, "Material Icons") != 0)) {
            FT_Done_Face(g_icon_face);
            g_icon_face = NULL;
        }
    }
    if (g_icon_face != NULL && FT_Set_Pixel_Sizes(g_icon_face, 0, (FT_UInt)px) != 0) return NULL;
    return g_icon_face;
}

int vyr_gfx_icon_draw(VyrSurface* s, uint32_t code_point, int x, int y, int px, uint32_t colour) {
    for (size_t i = 0; i < sizeof kIconGlyphs / sizeof kIconGlyphs[0]; i++) {
        if (kIconGlyphs[i].code_point != code_point) continue;
        FT_Face face = icon_face(px);
        uint32_t glyph = kIconGlyphs[i].glyph;
        if (face == NULL || FT_Get_Char_Index(face, glyph) == 0) return -1;
        draw_glyphs(s, face, &glyph, 1, x, y, 0, colour);
        return 0;
    }
    /* Not an icon of the table: a glyph the sans face happens to hold (an arrow, a check mark)
     * is drawn, anything else falls back to the caller's disc. */
    FT_Face face = sans_face(400, 0, px);
    if (face == NULL || FT_Get_Char_Index(face, code_point) == 0) return -1;
    draw_glyphs(s, face, &code_point, 1, x, y, 0, colour);
    return 0;
}

#else /* without FreeType */

void* vyr_gfx_font_create(int px, int weight) {
    (void)px, (void)weight;
    return NULL;
}

void vyr_gfx_font_release(void* font) {
    (void)font;
}

float vyr_gfx_text_width(VyrSurface* s, const uint32_t* text, int n, int px, int weight) {
    (void)s, (void)text, (void)n, (void)px, (void)weight;
    return 0;
}

void vyr_gfx_text_draw(VyrSurface* s, const uint32_t* text, int n, int x, int y, int px, int weight,
                       int italic, uint32_t colour) {
    (void)s, (void)text, (void)n, (void)x, (void)y, (void)px, (void)weight, (void)italic,
        (void)colour;
}

int vyr_gfx_icon_draw(VyrSurface* s, uint32_t code_point, int x, int y, int px, uint32_t colour) {
    (void)s, (void)code_point, (void)x, (void)y, (void)px, (void)colour;
    return -1;
}

#endif
