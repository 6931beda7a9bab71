// The G-block lengths a control host reported, per control and message. A G-block buffer is
// trusted to hold only the length the host last reported for that message in a sizing call (one
// with a null buffer), so a text that grew after the caller sized its buffer cannot overflow it.
#pragma once
#include <windows.h>

#include <optional>

namespace kov::player {

void rememberReportedTextLength(const void* control, UINT message, LONG length);
std::optional<LONG> reportedTextLength(const void* control, UINT message);
// Drops every length reported for `control`; a control host calls it when it releases the
// control, so a later control at the same address starts with none.
void forgetReportedTextLengths(const void* control);

}  // namespace kov::player
