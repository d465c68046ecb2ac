// Puts every program-wide value of the link back to its start state (tests).
#pragma once

void ResetLinkState();
