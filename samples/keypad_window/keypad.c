/* The keypad calculator: key actions on the display and history texts, and the drawing of one
 * frame. Every text is written with bounded formatting into its 128-byte buffer. */
#include "keypad.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A click becomes a key id in keypad_key_at, and keypad_press turns that id into a change of
   KeypadState, which keypad_draw then reads to paint a frame. The display text is itself the
   current number: operations parse it back, so they work with the digits shown. A binary key
   stores the left operand and the operator, and the equals key combines them with the display.
   reset_on_next makes the next digit or point start a new number instead of extending the old one.
   keypad_reset must come before the first press. */
#define FUNC_BG 0xFF352E47u
#define FUNC_FG 0xFFC4B5FDu
#define OP_BG 0xFF22384Au
#define OP_FG 0xFF7DD3FCu
#define DIGIT_BG 0xFF282828u
#define DIGIT_FG 0xFFFFFFFFu
#define MEM_FG 0xFF6EE7B7u

/* Key in column c of row r: 74 x 52 on a grid of 82 x 62 from (18, 140). */
#define KEY(c, r, label, bg, fg, id) \
    { 18.0f + 82.0f * (c), 140.0f + 62.0f * (r), 74.0f, 52.0f, label, bg, fg, id }

/* One table serves hit testing, drawing and dispatch. Ids 0 to 9 are the digits themselves, and
   each id from 101 up must have its case in keypad_press. Keys are 74 wide at a pitch of 82, so
   neighbours do not overlap. The last key is 156 = 82 + 74 wide and fills two columns, which is
   why it is written without KEY. */
const KeypadKey keypad_keys[KEYPAD_KEY_COUNT] = {
    KEY(0, 0, "sin", FUNC_BG, FUNC_FG, 101),
    KEY(1, 0, "cos", FUNC_BG, FUNC_FG, 102),
    KEY(2, 0, "tan", FUNC_BG, FUNC_FG, 103),
    KEY(3, 0, "\xE2\x88\x9A", FUNC_BG, FUNC_FG, 104), /* √ */
    KEY(4, 0, "C", 0xFFF43F5Eu, 0xFFFFFFFFu, 105),
    KEY(0, 1, "ln", FUNC_BG, FUNC_FG, 106),
    KEY(1, 1, "x\xCA\xB8", FUNC_BG, FUNC_FG, 107), /* xʸ */
    KEY(2, 1, "n!", FUNC_BG, FUNC_FG, 108),
    KEY(3, 1, "\xCF\x80", FUNC_BG, FUNC_FG, 109), /* π */
    KEY(4, 1, "\xC3\xB7", OP_BG, OP_FG, 110),     /* ÷ */
    KEY(0, 2, "7", DIGIT_BG, DIGIT_FG, 7),
    KEY(1, 2, "8", DIGIT_BG, DIGIT_FG, 8),
    KEY(2, 2, "9", DIGIT_BG, DIGIT_FG, 9),
    KEY(3, 2, "e", FUNC_BG, FUNC_FG, 111),
    KEY(4, 2, "\xC3\x97", OP_BG, OP_FG, 112), /* × */
    KEY(0, 3, "4", DIGIT_BG, DIGIT_FG, 4),
    KEY(1, 3, "5", DIGIT_BG, DIGIT_FG, 5),
    KEY(2, 3, "6", DIGIT_BG, DIGIT_FG, 6),
    KEY(3, 3, "MS", FUNC_BG, MEM_FG, 113),
    KEY(4, 3, "\xE2\x88\x92", OP_BG, OP_FG, 114), /* − */
    KEY(0, 4, "1", DIGIT_BG, DIGIT_FG, 1),
    KEY(1, 4, "2", DIGIT_BG, DIGIT_FG, 2),
    KEY(2, 4, "3", DIGIT_BG, DIGIT_FG, 3),
    KEY(3, 4, "MR", FUNC_BG, MEM_FG, 115),
    KEY(4, 4, "+", OP_BG, OP_FG, 116),
    KEY(0, 5, "0", DIGIT_BG, DIGIT_FG, 0),
    KEY(1, 5, ".", DIGIT_BG, DIGIT_FG, 117),
    KEY(2, 5, "MC", FUNC_BG, MEM_FG, 118),
    {18.0f + 82.0f * 3, 140.0f + 62.0f * 5, 156.0f, 52.0f, "=", 0xFF38BDF8u, 0xFF022C22u, 119},
};

/* snprintf into a text buffer, cut to its size: the one way the calculator writes a text. */
__attribute__((format(printf, 3, 4))) static void put_text(char* out, size_t size,
                                                           const char* format, ...) {
    va_list args;
    va_start(args, format);
    /* The arguments must not point into out, because formatting a buffer into itself is undefined. */
    vsnprintf(out, size, format, args);
    va_end(args);
}

void keypad_reset(KeypadState* s) {
    /* Zeroing also empties the history and the memory and leaves no operator pending; only the
       display needs a visible starting text. */
    memset(s, 0, sizeof *s);
    put_text(s->display_text, sizeof s->display_text, "0");
}

static bool key_holds(const KeypadKey* k, float mx, float my) {
    /* All four edges count as inside. */
    return k->x <= mx && mx <= k->x + k->w && k->y <= my && my <= k->y + k->h;
}

int32_t keypad_key_at(float mx, float my) {
    /* The point (60, 150) lies in the first key and gives 101; (95, 150) falls in the gap between
       x = 92 and x = 100 and gives -1. */
    for (int i = 0; i < KEYPAD_KEY_COUNT; i++) {
        if (key_holds(&keypad_keys[i], mx, my)) return keypad_keys[i].id;
    }
    return -1;
}

/* The display read as a number; an error text reads as 0. */
static double display_value(const KeypadState* s) {
    /* Texts such as "inf" that keypad_set_display can write are parsed back to the same special
       value. */
    return atof(s->display_text);
}

/* Removes trailing zeros after a decimal point, and the point when no digit follows it. */
static void trim_fraction(char* text) {
    /* Without this test the zeros of a whole number would go too, and "100" would become "1". */
    if (strchr(text, '.') == NULL) return;
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    /* "2.500000" has become "2.5" by now, while "3.000000" is "3." and loses its point here. */
    if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

void keypad_set_display(KeypadState* s, double v) {
    char* out = s->display_text;
    size_t size = sizeof s->display_text;
    /* Only values that a 64-bit integer holds are truncated to one (2^63 is the first that
     * it does not); infinities, not-a-number and larger values print as decimals. */
    if (isfinite(v) && fabs(v) < 9223372036854775808.0) {
        long long whole = (long long)trunc(v);
        /* Absorbs small rounding errors just past a whole number: sin of 180 degrees comes out
           near 1.2e-16 and shows as 0. */
        if (fabs(v - (double)whole) < 1e-9) {
            put_text(out, size, "%lld", whole);
            return;
        }
    }
    /* n is the length the full text needs, even when it was cut. For 1e200 that exceeds the 128
       bytes, so the short form "1e+200" is shown instead. */
    int n = snprintf(out, size, "%.6f", v);
    if (n < 0 || (size_t)n >= size) {
        /* Too many digits for the display: a cut text would read as another number. */
        put_text(out, size, "%.6g", v);
        return;
    }
    trim_fraction(out);
}

static void press_digit(KeypadState* s, int digit) {
    /* A lone "0" is replaced rather than extended, so 0 followed by 7 reads "7" and not "07". */
    if (s->reset_on_next || strcmp(s->display_text, "0") == 0) {
        put_text(s->display_text, sizeof s->display_text, "%d", digit);
        s->reset_on_next = false;
        return;
    }
    size_t n = strlen(s->display_text);
    /* The terminator lands at index KEYPAD_ENTRY_MAX at most, so that limit must stay below the
       size of display_text. Further digits are ignored. */
    if (n < KEYPAD_ENTRY_MAX) {
        s->display_text[n] = (char)('0' + digit);
        s->display_text[n + 1] = '\0';
    }
}

static void press_point(KeypadState* s) {
    /* A new number that begins with the point gets a leading zero. */
    if (s->reset_on_next) {
        put_text(s->display_text, sizeof s->display_text, "0.");
        s->reset_on_next = false;
        return;
    }
    size_t n = strlen(s->display_text);
    /* A second point is ignored, and the size test leaves room for the terminator. */
    if (strchr(s->display_text, '.') == NULL && n + 1 < sizeof s->display_text) {
        s->display_text[n] = '.';
        s->display_text[n + 1] = '\0';
    }
}

static void on_op(KeypadState* s, char op) {
    /* The left operand stays on the display until the next digit replaces it. With "12" shown, the
       plus key stores 12 and writes the history "12 +". */
    s->previous_val = display_value(s);
    s->pending_op = op;
    put_text(s->history_text, sizeof s->history_text, "%s %c", s->display_text, op);
    s->reset_on_next = true;
}

static void on_equals(KeypadState* s) {
    /* Each completed calculation clears the operator, so pressing equals again changes nothing. */
    if (s->pending_op == 0) return;
    double v = display_value(s);
    double a = s->previous_val;
    double result = 0.0;
    switch (s->pending_op) {
        case '+':
            result = a + v;
            break;
        case '-':
            result = a - v;
            break;
        case '*':
            result = a * v;
            break;
        case '/':
            result = a / v;
            break;
        case '^':
            result = pow(a, v);
            break;
        default:
            break;
    }
    /* The quotient computed above is discarded for a zero divisor. The operator is cleared as
       well, so the failed division cannot be repeated with equals. */
    if (s->pending_op == '/' && v == 0.0) {
        s->pending_op = 0;
        put_text(s->display_text, sizeof s->display_text, "Error: Div by 0");
        s->reset_on_next = true;
        return;
    }
    /* The history is an input of its own new text: composed apart, then copied. */
    char line[KEYPAD_TEXT_SIZE];
    put_text(line, sizeof line, "%s %c %s =", s->history_text, s->pending_op, s->display_text);
    put_text(s->history_text, sizeof s->history_text, "%s", line);
    /* This overwrites the right operand's text, so it has to follow the history line, which quotes
       it. */
    keypad_set_display(s, result);
    s->pending_op = 0;
    s->reset_on_next = true;
}

static void show_error(KeypadState* s, const char* text) {
    put_text(s->display_text, sizeof s->display_text, "%s", text);
}

static void on_func(KeypadState* s, const char* name) {
    static const double degree = 0.017453292519943295;
    double x = display_value(s);
    char* history = s->history_text;
    size_t size = sizeof s->history_text;
    /* Set before any branch, so the early returns for errors also let the next digit replace the
       message. */
    s->reset_on_next = true;
    if (strcmp(name, "sin") == 0 || strcmp(name, "cos") == 0 || strcmp(name, "tan") == 0) {
        put_text(history, size, "%s(%s\xC2\xB0)", name, s->display_text);
        /* The first letter is enough to tell these three apart; "sqrt" never reaches this branch. */
        double r = name[0] == 's'   ? sin(x * degree)
                   : name[0] == 'c' ? cos(x * degree)
                                    : tan(x * degree);
        keypad_set_display(s, r);
    } else if (strcmp(name, "sqrt") == 0) {
        /* Written as a negation so that not-a-number, which fails every comparison, is rejected
           along with negative values. */
        if (!(x >= 0.0)) return show_error(s, "Error: Domain");
        /* Each branch writes its history before the display changes, because the history quotes
           the argument. */
        put_text(history, size, "\xE2\x88\x9A(%s)", s->display_text);
        keypad_set_display(s, sqrt(x));
    } else if (strcmp(name, "ln") == 0) {
        if (!(x > 0.0)) return show_error(s, "Error: Domain");
        put_text(history, size, "ln(%s)", s->display_text);
        keypad_set_display(s, log(x));
    } else if (strcmp(name, "fact") == 0) {
        /* x truncates to 0..20 exactly when -1 < x < 21; anything else (infinities and
         * not-a-number included) overflows before any conversion to an integer. */
        if (!(x > -1.0 && x < 21.0)) return show_error(s, "Error: Overflow");
        /* 5.7 truncates to 5 and gives 120. The largest case, 20! = 2432902008176640000, is exact
           in a double and still below 2^63, so all its digits are shown. */
        long long n = (long long)trunc(x);
        double f = 1.0;
        for (long long i = 2; i <= n; i++) f *= (double)i;
        put_text(history, size, "%lld!", n);
        keypad_set_display(s, f);
    }
}

void keypad_press(KeypadState* s, int32_t id) {
    if (id >= 0 && id <= 9) return press_digit(s, id);
    switch (id) {
        case 117:
            press_point(s);
            break;
        /* Memory survives this key. reset_on_next needs no change, because a digit or point treats
           the display "0" alike with or without it. */
        case 105:
            put_text(s->display_text, sizeof s->display_text, "0");
            s->history_text[0] = '\0';
            s->pending_op = 0;
            s->previous_val = 0.0;
            break;
        case 116:
            on_op(s, '+');
            break;
        case 114:
            on_op(s, '-');
            break;
        case 112:
            on_op(s, '*');
            break;
        case 110:
            on_op(s, '/');
            break;
        case 107:
            on_op(s, '^');
            break;
        case 101:
            on_func(s, "sin");
            break;
        case 102:
            on_func(s, "cos");
            break;
        case 103:
            on_func(s, "tan");
            break;
        case 104:
            on_func(s, "sqrt");
            break;
        case 106:
            on_func(s, "ln");
            break;
        case 108:
            on_func(s, "fact");
            break;
        case 109:
            /* The display rounds this to 3.141593, and that is the value later keys read. */
            keypad_set_display(s, 3.141592653589793);
            s->reset_on_next = true;
            break;
        case 111:
            keypad_set_display(s, 2.718281828459045);
            s->reset_on_next = true;
            break;
        /* Stores the displayed number without ending the entry, so further digits still extend it. */
        case 113:
            s->memory_val = display_value(s);
            break;
        case 115:
            /* Shows 0 when nothing has been stored since the reset or the last clearing of the
               memory. */
            keypad_set_display(s, s->memory_val);
            s->reset_on_next = true;
            break;
        case 118:
            s->memory_val = 0.0;
            break;
        case 119:
            on_equals(s);
            break;
        /* Unknown ids are ignored, including the -1 that keypad_key_at returns for a miss. */
        default:
            break;
    }
}

void keypad_draw(VyrCanvas* canvas, const KeypadState* s, float mx, float my) {
    /* Later calls paint over earlier ones, so the background comes first, then the panel, then its
       texts. */
    vyr_skia_fill(canvas, 0xFF121212u);
    vyr_skia_draw_text(canvas, "VYR SCIENTIFIC CALCULATOR", 20, 32, 14, 0xFF94A3B8u);
    /* The width 402 = 4 * 82 + 74 lines the panel up with the five key columns. */
    vyr_skia_draw_rounded_rect(canvas, 18, 44, 402, 80, 12, 0xFF1E1E1Eu);
    if (s->history_text[0] != '\0') {
        vyr_skia_draw_text(canvas, s->history_text, 34, 68, 13, 0xFF94A3B8u);
    }
    vyr_skia_draw_text(canvas, s->display_text, 34, 105, 26, 0xFFFFFFFFu);
    /* The hover test is the one used for clicks, so the highlighted key is the one a press at the
       same point selects. */
    for (int i = 0; i < KEYPAD_KEY_COUNT; i++) {
        const KeypadKey* k = &keypad_keys[i];
        /* Hover lightens each colour byte by adding to the whole 32-bit value. */
        uint32_t colour = key_holds(k, mx, my) ? k->bg + 0x151515u : k->bg;
        vyr_skia_draw_rounded_rect(canvas, k->x, k->y, k->w, k->h, 10, colour);
        vyr_skia_draw_text_centered(canvas, k->label, k->x, k->y, k->w, k->h, 16, k->fg);
    }
    vyr_skia_draw_text(canvas, "Vyr v0.28.0 \xC2\xB7 120 FPS Zero-GC Engine", 20, 524, 11,
                       0xFF64748Bu);
}
