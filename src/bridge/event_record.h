// Event records: what the host tells a movie's "kov" objects about an occurrence.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kov::bridge {

// A value that begins with "[" is read by the movie as an array in the value grammar; any other
// value arrives as a plain string.
struct EventParameter {
  std::u16string key;
  std::u16string value;
  friend bool operator==(const EventParameter&, const EventParameter&) = default;
};

struct EventRecord {
  std::u16string type;        // "FormResize", "Timer3"
  std::u16string objectPath;  // relative to "kov": "Application", "Application.Timer"
  std::u16string instanceId;  // empty for a class that is not instantiated
  std::vector<EventParameter> parameters;
  friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// The record as its raiser writes it: type "{}" path "{}" instance "{}" parameters, each
// parameter key "<{x}>" value, separated by "<{!x!}>". No field may contain "{}", and no key or
// value may contain a parameter separator: the record format has no escape for them.
std::u16string formatEventRecord(const EventRecord& record);

// Reads a record the way the movie does: the first four "{}" fields (missing ones empty, further
// ones ignored); parameters split at "<{!x!}>", empty ones skipped, each split at its first
// "<{x}>" (a parameter without it has an empty value).
EventRecord parseEventRecord(std::u16string_view text);

}  // namespace kov::bridge
