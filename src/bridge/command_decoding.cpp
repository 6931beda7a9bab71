#include "bridge/command_decoding.h"

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"

namespace kov::bridge {
namespace {

constexpr std::u16string_view kStringOpen = u"<string>";
constexpr std::u16string_view kStringClose = u"</string>";
constexpr std::size_t kNotFound = std::u16string_view::npos;

// Where the text between `open` and the next `close` lies, searching from `from`.
struct Span {
  std::size_t begin = kNotFound;
  std::size_t end = kNotFound;  // where `close` starts
  bool found() const { return end != kNotFound; }
};

Span enclosed(std::u16string_view text, std::size_t from, std::u16string_view open,
              std::u16string_view close) {
  if (from > text.size()) return {};
  const std::size_t openAt = text.find(open, from);
  if (openAt == kNotFound) return {};
  const std::size_t begin = openAt + open.size();
  const std::size_t end = text.find(close, begin);
  if (end == kNotFound) return {};
  return {begin, end};
}

std::u16string textOf(std::u16string_view text, Span span) {
  if (!span.found()) return {};
  return std::u16string(text.substr(span.begin, span.end - span.begin));
}

struct Unescape {
  std::u16string_view escaped;
  std::u16string_view plain;
};

// The movie's escapes of one argument (current and older forms), a backslash-escaped quote
// (dropped), and the entities of the player's escaping that survive to this point. Where several
// start at one position, the first listed wins.
constexpr Unescape kUnescapes[] = {
    {u"&apos;", u"'"},
    {u"@co@", u","},
    {u"@dq@", u"\""},
    {u"@q@c@q@", u"\"c\""},
    {u"@c@q@c@", u"\",\""},
    {u"@c@", u","},
    {u"@q@", u"\""},
    {u"\\\"", u""},
    {u"&lt;", u"<"},
    {u"&gt;", u">"},
    {u"@amp@", u"&"},
};

// The first characters of the escapes above.
constexpr std::u16string_view kEscapeLeads = u"&@\\";

constexpr bool everyEscapeStartsWithALead() {
  for (const Unescape& unescape : kUnescapes) {
    if (kEscapeLeads.find(unescape.escaped.front()) == std::u16string_view::npos) return false;
  }
  return true;
}
static_assert(everyEscapeStartsWithALead());

const Unescape* escapeAt(std::u16string_view text) {
  for (const Unescape& unescape : kUnescapes) {
    if (text.starts_with(unescape.escaped)) return &unescape;
  }
  return nullptr;
}

// One left-to-right pass: decoded text is never rescanned, so an escape can neither swallow
// part of its neighbour ("@amp@c@amp@" is "&c&") nor combine with decoded text.
std::u16string decodeField(std::u16string_view field) {
  std::u16string decoded;
  decoded.reserve(field.size());
  std::size_t i = 0;
  while (i < field.size()) {
    const std::size_t lead = field.find_first_of(kEscapeLeads, i);
    decoded.append(field.substr(i, lead - i));
    if (lead == kNotFound) break;
    if (const Unescape* unescape = escapeAt(field.substr(lead))) {
      decoded.append(unescape->plain);
      i = lead + unescape->escaped.size();
    } else {
      decoded.push_back(field[lead]);
      i = lead + 1;
    }
  }
  return decoded;
}

}  // namespace

CommandRequest decodeCommandRequest(std::u16string_view request) {
  CommandRequest decoded;
  decoded.name = textOf(request, enclosed(request, 0, u"\"", u"\""));
  const Span formId = enclosed(request, 0, kStringOpen, kStringClose);
  if (!formId.found()) return decoded;
  decoded.formIdText = textOf(request, formId);
  const std::size_t afterFormId = formId.end + kStringClose.size();
  decoded.payload = textOf(request, enclosed(request, afterFormId, kStringOpen, kStringClose));
  return decoded;
}

std::vector<std::u16string> decodeArguments(std::u16string_view payload) {
  std::u16string_view marker = wire::kEscapedArgumentMarker;
  std::size_t markerAt = payload.find(marker);
  if (markerAt == kNotFound) {
    marker = wire::kArgumentMarker;
    markerAt = payload.find(marker);
  }
  if (markerAt == kNotFound) return {};
  const std::u16string argumentText =
      replaceAll(payload.substr(markerAt + marker.size()), u"&quot;", u"");
  std::vector<std::u16string> arguments = split(argumentText, u",");
  for (std::u16string& argument : arguments) argument = decodeField(argument);
  return arguments;
}

std::optional<CommandTarget> splitCommandName(std::u16string_view name) {
  const std::size_t lastDot = name.rfind(u'.');
  if (lastDot == kNotFound) return std::nullopt;
  return CommandTarget{std::u16string(name.substr(0, lastDot)),
                       std::u16string(name.substr(lastDot + 1))};
}

}  // namespace kov::bridge
