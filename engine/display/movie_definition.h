// One loaded movie: its decoded records and what playing it has used up (init actions run).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "swf/records.h"

namespace kov::display {

struct MovieDefinition {
  std::shared_ptr<const swf::Movie> movie;
  std::string url;
  // Sprites whose DoInitAction already ran (each runs once per loaded movie).
  std::set<uint16_t> initActionsRun;
  // Bytes of the uncompressed file received and the file's length (getBytesLoaded and
  // getBytesTotal of its clips).
  uint32_t bytesLoaded = 0;
  uint32_t bytesTotal = 0;

  uint8_t version() const { return movie ? movie->header.version : 0; }
};

}  // namespace kov::display
