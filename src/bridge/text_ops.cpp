#include "bridge/text_ops.h"

namespace kov::bridge {

std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator) {
  std::vector<std::u16string> fields;
  if (separator.empty()) {
    fields.emplace_back(text);
    return fields;
  }
  std::size_t start = 0;
  for (std::size_t found = text.find(separator); found != std::u16string_view::npos;
       found = text.find(separator, start)) {
    fields.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  fields.emplace_back(text.substr(start));
  return fields;
}

std::u16string join(const std::vector<std::u16string>& fields, std::u16string_view separator) {
  std::u16string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) joined.append(separator);
    joined.append(fields[i]);
  }
  return joined;
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view what,
                          std::u16string_view with) {
  if (what.empty()) return std::u16string(text);
  std::u16string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(what); found != std::u16string_view::npos;
       found = text.find(what, start)) {
    result.append(text.substr(start, found - start));
    result.append(with);
    start = found + what.size();
  }
  result.append(text.substr(start));
  return result;
}

std::u16string replaceInOrder(std::u16string_view text,
                              std::initializer_list<Replacement> replacements) {
  std::u16string result(text);
  for (const Replacement& r : replacements) result = replaceAll(result, r.what, r.with);
  return result;
}

bool isQuoted(std::u16string_view text) {
  return !text.empty() && text.front() == u'"' && text.back() == u'"';
}

std::u16string stripQuotes(std::u16string_view text) {
  if (!isQuoted(text)) return std::u16string(text);
  if (text.size() < 2) return {};
  return std::u16string(text.substr(1, text.size() - 2));
}

std::u16string protectQuotes(std::u16string_view text) {
  if (!isQuoted(text)) return std::u16string(text);
  return replaceAll(text, u"\"", u"@q@");
}

std::u16string quote(std::u16string_view text) {
  std::u16string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back(u'"');
  quoted.append(text);
  quoted.push_back(u'"');
  return quoted;
}

}  // namespace kov::bridge
