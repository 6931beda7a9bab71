#include "player/reported_text_lengths.h"

#include <map>
#include <mutex>
#include <utility>

namespace kov::player {
namespace {

struct Lengths {
  std::mutex lock;
  std::map<std::pair<const void*, UINT>, LONG> byMessage;
};

Lengths& lengths() {
  static Lengths instance;
  return instance;
}

}  // namespace

void rememberReportedTextLength(const void* control, UINT message, LONG length) {
  Lengths& all = lengths();
  std::lock_guard<std::mutex> hold(all.lock);
  all.byMessage[{control, message}] = length;
}

std::optional<LONG> reportedTextLength(const void* control, UINT message) {
  Lengths& all = lengths();
  std::lock_guard<std::mutex> hold(all.lock);
  auto found = all.byMessage.find({control, message});
  if (found == all.byMessage.end()) return std::nullopt;
  return found->second;
}

void forgetReportedTextLengths(const void* control) {
  Lengths& all = lengths();
  std::lock_guard<std::mutex> hold(all.lock);
  auto it = all.byMessage.lower_bound({control, 0});
  while (it != all.byMessage.end() && it->first.first == control) it = all.byMessage.erase(it);
}

}  // namespace kov::player
