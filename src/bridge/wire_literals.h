// Fixed texts of the bridge protocol between movies and the host. Every literal is matched
// case-sensitively and whole; none nests inside another.
#pragma once
#include <string_view>

namespace kov::bridge::wire {

// In a command payload, everything after the marker is the argument list. The player XML-escapes
// the payload, so the escaped form is searched first.
inline constexpr std::u16string_view kArgumentMarker = u"<{brel}>";
inline constexpr std::u16string_view kEscapedArgumentMarker = u"&lt;{brel}&gt;";
// Argument separator of the movie's loop-back socket transport; this host never reads it.
inline constexpr std::u16string_view kSocketArgumentSeparator = u"<{brelp}>";

// Host to movie: function path, then each argument.
inline constexpr std::u16string_view kCallFieldSeparator = u"!}}v{}!";
// Fields of an event record as its raiser writes them.
inline constexpr std::u16string_view kRecordFieldSeparator = u"{}";

// Parts of one row (key and value of an event parameter; the fields of a class-table row).
inline constexpr std::u16string_view kPartSeparator = u"<{x}>";
// Rows: event parameters, class properties, fields of a forms-list entry.
inline constexpr std::u16string_view kRowSeparator = u"<{!x!}>";
// Class path and its property rows in the class table.
inline constexpr std::u16string_view kClassRowsSeparator = u"<{!!x!!}>";
// Ends each entry of the class table and of the forms list.
inline constexpr std::u16string_view kEntryTerminator = u"<{!x!!}>";

// Six characters in the bridge movie that the host overwrites with the form id.
inline constexpr std::u16string_view kFormIdPlaceholder = u"!}id}!";

// Separators that argument texts never contain: passed where a text must travel as exactly one
// argument.
inline constexpr std::u16string_view kNoSplitAt = u"@";
inline constexpr std::u16string_view kNoSplitAtBraces = u"@{}@";
inline constexpr std::u16string_view kNoSplitColonBraces = u"@:@{}@";
inline constexpr std::u16string_view kNoSplitColonPairs = u":@:{}@:@{}";
inline constexpr std::u16string_view kNoSplitTildes = u"@~~@}{~@~@}{~";

// The function that receives every event record through the call variable.
inline constexpr std::u16string_view kDispatchEventPath = u"kov.__dispatchEvent";
// The movie function that receives host calls in ExternalInterface mode.
inline constexpr std::u16string_view kEventCallbackName = u"KOVAS3EVENTCALLBACK";

}  // namespace kov::bridge::wire
