// An update's outcome made to stand out on the label that says it: the
// style's icon at the label's left and the palette's highlight colours,
// which the light and the dark themes both keep readable.
#pragma once

class QLabel;

enum class OutcomeMark { kNone, kSucceeded, kFailed };

// kNone takes a mark away (the label's usual colours, no icon).
void MarkOutcome(QLabel& label, OutcomeMark mark);
