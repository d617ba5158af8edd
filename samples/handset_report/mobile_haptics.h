/* The simulated handset's haptic engine: it reports the pattern it would
 * play on standard output. */
#ifndef MOBILE_HAPTICS_H
#define MOBILE_HAPTICS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Prints "  [HAPTIC ENGINE] Triggered pattern: <name>" for pattern 1 to 7
 * (Light, Medium, Heavy, SelectionChange, SuccessNotification,
 * WarningNotification, ErrorNotification); any other number plays Light. */
void vyr_mobile_haptic_trigger(int32_t pattern);

#ifdef __cplusplus
}
#endif

#endif /* MOBILE_HAPTICS_H */
