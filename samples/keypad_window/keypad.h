/* The keypad calculator's logic and drawing, apart from its window: the key table, the state
 * a key press changes, and one frame drawn onto a canvas. */
#ifndef VYR_SAMPLE_KEYPAD_H
#define VYR_SAMPLE_KEYPAD_H

#include <stdbool.h>
#include <stdint.h>

#include "rt_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KEYPAD_TEXT_SIZE 128
#define KEYPAD_KEY_COUNT 29
/* An entry stops growing at this many characters. */
#define KEYPAD_ENTRY_MAX 24

/* The calculator's whole state; keypad_reset gives the start state. */
typedef struct KeypadState {
    char display_text[KEYPAD_TEXT_SIZE]; /* the entry, the last result or an error text */
    char history_text[KEYPAD_TEXT_SIZE]; /* the expression line above the display */
    char pending_op;                     /* '+', '-', '*', '/', '^', or 0 */
    double previous_val;                 /* left operand of pending_op */
    bool reset_on_next;                  /* the next digit or point starts a new entry */
    double memory_val;
} KeypadState;

/* One key: its box, its UTF-8 label, its colours and its id. */
typedef struct KeypadKey {
    float x, y, w, h;
    const char* label;
    uint32_t bg;
    uint32_t fg;
    int32_t id;
} KeypadKey;

/* The keys, row by row, left to right. */
extern const KeypadKey keypad_keys[KEYPAD_KEY_COUNT];

void keypad_reset(KeypadState* s);

/* The id of the first key whose box holds (mx, my), edges included, or -1. */
int32_t keypad_key_at(float mx, float my);

/* The action of the key with this id; unknown ids change nothing. */
void keypad_press(KeypadState* s, int32_t id);

/* Shows v: whole numbers without a point, others with up to six decimals. */
void keypad_set_display(KeypadState* s, double v);

/* One frame of the calculator with the mouse at (mx, my). */
void keypad_draw(VyrCanvas* canvas, const KeypadState* s, float mx, float my);

#ifdef __cplusplus
}
#endif

#endif /* VYR_SAMPLE_KEYPAD_H */
