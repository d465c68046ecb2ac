// Puts every program-wide value of the link, the device services, the
// settings and the language back to its start state between tests.
#pragma once

void ResetProgramState();
