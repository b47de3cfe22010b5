// The system's reason for a failed file operation, in Japanese, for the user's messages.
#pragma once
#include <string>

// Shift_JIS text for an errno value, such as "ﾃﾞｨｽｸに空きがありません"; a reason without a text
// of its own is named by its number. Empty for 0.
std::string SystemErrorText(int Error);
