// Decoding of the commands that movies send to the host through ExternalInterface.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::bridge {

// The three parameters of a movie's ExternalInterface call, as found in the player's request XML.
// No entity is decoded in them.
struct CommandRequest {
  std::u16string name;
  std::u16string formIdText;
  std::u16string payload;
};

// Finds the parts by plain search, not by XML parsing: the name between the first two double
// quotes, the form id in the first string element, the payload in the next one. A part that is
// missing or unterminated is empty.
CommandRequest decodeCommandRequest(std::u16string_view request);

// The argument list of a payload, fully decoded (the movie's and the player's escaping undone;
// apply nothing further). A payload without the argument marker gives no arguments. Each
// argument is decoded in one left-to-right pass, so decoded text is never decoded again. Escapes
// it does not know are left as they are.
std::vector<std::u16string> decodeArguments(std::u16string_view payload);

// A command name split at its last ".": "kov.Application.createForm" names the method
// "createForm" of the runtime module "kov.Application". Empty for a name without ".".
struct CommandTarget {
  std::u16string module;
  std::u16string method;
};
std::optional<CommandTarget> splitCommandName(std::u16string_view name);

}  // namespace kov::bridge
