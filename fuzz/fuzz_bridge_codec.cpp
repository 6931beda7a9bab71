// Hostile text through every decoder of the bridge codec, with the properties that must hold for
// any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/class_table.h"
#include "bridge/command_decoding.h"
#include "bridge/command_encoding.h"
#include "bridge/event_record.h"
#include "bridge/forms_list.h"
#include "bridge/integer_text.h"
#include "bridge/movie_calls.h"
#include "bridge/result_encoding.h"
#include "bridge/text_ops.h"

namespace {

using namespace kov::bridge;

void require(bool condition) {
  if (!condition) std::abort();
}

std::u16string utf16FromBytes(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

// Every "&" of a reply starts one of the entities the reply writes, and no raw markup or double
// quote is left.
void checkReplyIsWellFormed(std::u16string_view reply) {
  for (std::size_t i = 0; i < reply.size(); ++i) {
    require(reply[i] != u'<' && reply[i] != u'>' && reply[i] != u'"');
    if (reply[i] != u'&') continue;
    const std::u16string_view rest = reply.substr(i);
    require(rest.starts_with(u"&amp;") || rest.starts_with(u"&lt;") ||
            rest.starts_with(u"&gt;") || rest.starts_with(u"&quot;"));
  }
}

void checkTextOps(const std::u16string& text) {
  const std::u16string_view separators[] = {u",", u"{}", u"!}}v{}!", u"<{!x!}>", u"",
                                            std::u16string_view(text).substr(0, 2)};
  for (std::u16string_view separator : separators) {
    require(join(split(text, separator), separator) == text);
  }
  require(replaceAll(text, u"@q@", u"@q@") == text);
  require(stripQuotes(quote(text)) == text);
  const std::int32_t value = parseInteger(text);
  require(parseFormId(formatFormId(value)) == value);
}

void checkCommandRoad(const std::u16string& text) {
  const CommandRequest request = decodeCommandRequest(text);
  decodeArguments(request.payload);
  decodeArguments(text);
  splitCommandName(request.name);

  // What the movie and the player make of arguments comes back unchanged. The movie's escaping
  // has no escape for "@", so only arguments without it are unambiguous.
  const std::vector<std::u16string> arguments = split(text, u"\x01");
  bool ambiguous = false;
  for (const std::u16string& argument : arguments) {
    ambiguous = ambiguous || argument.find(u'@') != std::u16string::npos;
  }
  if (!ambiguous) {
    const CommandRequest road =
        decodeCommandRequest(encodeCommandRequest(u"kov.a.b", u"000001",
                                                  encodeCommandPayload(arguments)));
    require(road.name == u"kov.a.b" && road.formIdText == u"000001");
    require(decodeArguments(road.payload) == arguments);
  }
}

void checkEncoders(const std::u16string& text) {
  checkReplyIsWellFormed(encodeResult(text));
  encodeCall(u"f", text, u",");
  encodeInvokeXml(text, text, u",");
  encodeCallbackXml(text, text, u"{}");
}

void checkGrammars(const std::u16string& text) {
  const EventRecord record = parseEventRecord(text);
  require(parseEventRecord(formatEventRecord(record)) == record);
  const std::vector<ClassEntry> table = parseClassTable(text);
  require(parseClassTable(formatClassTable(table)) == table);
  parseFormsList(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = utf16FromBytes(data, size);
  checkTextOps(text);
  checkCommandRoad(text);
  checkEncoders(text);
  checkGrammars(text);
  return 0;
}
