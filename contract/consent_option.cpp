/*
 * Only kSame selects --allow-reinstall; any other value gets --allow-older.
 */
#include "contract/consent_option.h"

const char* ConsentOption(VersionChange change) {
    return change == VersionChange::kSame ? "--allow-reinstall" : "--allow-older";
}
