/*
 * Returns the number itself, since an inherited descriptor keeps its number.
 */
#include "cli/held_descriptor.h"

int OpenHeldDescriptor(int number) {
    return number;
}
