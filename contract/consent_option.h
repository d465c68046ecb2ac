// The update's option that allows a version change without a question: the
// command line names it in its texts, and the station gives it to the update
// it starts.
#pragma once

#include "device/update_plan.h"

// The option that allows `change` (not a newer version) without a question.
const char* ConsentOption(VersionChange change);
