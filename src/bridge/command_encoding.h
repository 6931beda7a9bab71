// The movie's and the player's side of a command: what the bridge movie makes of a call's
// arguments, and the request XML the player then delivers to the host.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kov::bridge {

// Each argument with "," as "@co@", the double quote as "@dq@" and "&" as "@amp@"; the arguments
// quoted, joined with "," and preceded by the argument marker. No arguments give an empty payload.
std::u16string encodeCommandPayload(const std::vector<std::u16string>& arguments);

// The request XML of an ExternalInterface call with the three command parameters, each escaped as
// the player escapes ExternalInterface strings.
std::u16string encodeCommandRequest(std::u16string_view name, std::u16string_view formIdText,
                                    std::u16string_view payload);

}  // namespace kov::bridge
