/*
 * Writes and reads event records: four fields joined by the record field separator, the last of
 * which holds the key-value parameters joined by the row separator. parseEventRecord accepts what
 * formatEventRecord writes, and also tolerates missing fields and parameters without a part
 * separator.
 */
#include "bridge/event_record.h"

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"

namespace kov::bridge {

std::u16string formatEventRecord(const EventRecord& record) {
  std::vector<std::u16string> parameters;
  parameters.reserve(record.parameters.size());
  for (const EventParameter& parameter : record.parameters) {
    parameters.push_back(parameter.key + std::u16string(wire::kPartSeparator) + parameter.value);
  }
  // A record without parameters still ends with an empty fourth field, so the formatted text
  // always has three field separators.
  return join({record.type, record.objectPath, record.instanceId,
               join(parameters, wire::kRowSeparator)},
              wire::kRecordFieldSeparator);
}

EventRecord parseEventRecord(std::u16string_view text) {
  std::vector<std::u16string> fields = split(text, wire::kRecordFieldSeparator);
  // Resizing to four fields pads or drops entries so the indexing below is in range. A text
  // holding only a type gives an empty path, instance and parameter list.
  fields.resize(4);
  EventRecord record{fields[0], fields[1], fields[2], {}};
  for (const std::u16string& row : split(fields[3], wire::kRowSeparator)) {
    if (row.empty()) continue;
    // Only the first part separator splits, so a value may contain more: k<{x}>a<{x}>b gives key k
    // and value a<{x}>b.
    const std::size_t separatorAt = row.find(wire::kPartSeparator);
    if (separatorAt == std::u16string::npos) {
      record.parameters.push_back({row, {}});
    } else {
      record.parameters.push_back(
          {row.substr(0, separatorAt), row.substr(separatorAt + wire::kPartSeparator.size())});
    }
  }
  return record;
}

}  // namespace kov::bridge
