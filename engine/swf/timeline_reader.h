// The tag loop shared by the movie's timeline and sprites' timelines.
#pragma once

#include <cstddef>
#include <string>

#include "swf/bit_reader.h"
#include "swf/tag_context.h"

namespace kov::swf {

enum class TimelineEnd {
  EndTag,     // an End tag closed the timeline
  OutOfData,  // the data ran out between tags
  Broken,     // a tag header or length runs past the data
  Fatal,      // a tag made the movie unplayable (TagContext::fatalError)
};

struct TimelineResult {
  TimelineEnd end = TimelineEnd::EndTag;
  std::string reason;  // for OutOfData and Broken
};

// Limits no real movie reaches: a frame count is 16 bits, and a million frame tags is far more
// than any authoring tool writes.
constexpr size_t kMaxFramesPerTimeline = 65535;
constexpr size_t kMaxControlTagsPerMovie = size_t{1} << 20;

enum class TagStep {
  Read,    // a tag was read (or skipped); more may follow
  End,     // the End tag
  Cut,     // the tag header or body runs past the data; `r` has moved, the caller rewinds
  Broken,  // a limit was passed
  Fatal,   // the movie cannot be played (TagContext::fatalError)
};

// Reads the one tag at r's position into `cursor`; `reason` is set for Cut, Broken and Fatal.
TagStep readTag(TagContext& ctx, BitReader& r, size_t baseOffset, TimelineCursor& cursor,
                std::string& reason);
// Control tags after the last ShowFrame become one last frame.
void closeLastFrame(TimelineCursor& cursor);

// Reads tags from `r` into `cursor.timeline` until End or the end of the data. `baseOffset` is
// the offset of r's first byte in the uncompressed file (for messages). Control tags after
// the last ShowFrame form one last frame.
TimelineResult readTimeline(TagContext& ctx, BitReader& r, size_t baseOffset, TimelineCursor& cursor);

}  // namespace kov::swf
