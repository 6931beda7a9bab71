#include "swf/timeline_reader.h"

#include "swf/tag_codes.h"
#include "swf/tag_handlers.h"

namespace kov::swf {

namespace {

struct TagEntry {
  uint16_t code;
  TagHandler handler;
  bool allowedInSprite;
};

void ignoreTag(TagContext&, TimelineCursor&, BitReader&) {}

// Tags not listed are skipped silently: SWF 9+ tags, video, debugger and authoring-tool data.
constexpr TagEntry kTags[] = {
    {kTagDefineShape, readDefineShape, false},
    {kTagPlaceObject, readPlaceObject, true},
    {kTagRemoveObject, readRemoveObject, true},
    {kTagDefineBits, readDefineBits, false},
    {kTagDefineButton, readDefineButton, false},
    {kTagJpegTables, readJpegTables, false},
    {kTagSetBackgroundColor, readSetBackgroundColor, false},
    {kTagDefineFont, readDefineFont, false},
    {kTagDefineText, readDefineText, false},
    {kTagDoAction, readDoAction, true},
    {kTagDefineFontInfo, readDefineFontInfo, false},
    {kTagDefineSound, readDefineSound, false},
    {kTagStartSound, readStartSound, true},
    {kTagDefineButtonSound, readDefineButtonSound, false},
    {kTagSoundStreamHead, readSoundStreamHead, true},
    {kTagSoundStreamBlock, readSoundStreamBlock, true},
    {kTagDefineBitsLossless, readDefineBitsLossless, false},
    {kTagDefineBitsJpeg2, readDefineBits, false},
    {kTagDefineShape2, readDefineShape, false},
    {kTagDefineButtonCxform, readDefineButtonCxform, false},
    {kTagProtect, readProtect, false},
    {kTagPlaceObject2, readPlaceObject2, true},
    {kTagRemoveObject2, readRemoveObject2, true},
    {kTagDefineShape3, readDefineShape, false},
    {kTagDefineText2, readDefineText, false},
    {kTagDefineButton2, readDefineButton2, false},
    {kTagDefineBitsJpeg3, readDefineBits, false},
    {kTagDefineBitsLossless2, readDefineBitsLossless, false},
    {kTagDefineEditText, readDefineEditText, false},
    {kTagDefineSprite, readDefineSprite, false},
    {kTagFrameLabel, readFrameLabel, true},
    {kTagSoundStreamHead2, readSoundStreamHead, true},
    {kTagDefineMorphShape, readDefineMorphShape, false},
    {kTagDefineFont2, readDefineFont2, false},
    {kTagExportAssets, readExportAssets, false},
    {kTagImportAssets, ignoreTag, false},
    {kTagDoInitAction, readDoInitAction, false},
    {kTagDefineFontInfo2, readDefineFontInfo, false},
    {kTagScriptLimits, readScriptLimits, false},
    {kTagFileAttributes, readFileAttributes, false},
    {kTagPlaceObject3, readPlaceObject3, true},
    {kTagImportAssets2, ignoreTag, false},
    {kTagDoAbcDefine, rejectActionScript3, false},
    {kTagDefineFont3, readDefineFont2, false},
    {kTagMetadata, readMetadata, false},
    {kTagDefineScalingGrid, readDefineScalingGrid, false},
    {kTagDoAbc, rejectActionScript3, false},
    {kTagDefineShape4, readDefineShape, false},
    {kTagDefineMorphShape2, readDefineMorphShape, false},
};

const TagEntry* findTag(uint16_t code) {
  for (const TagEntry& entry : kTags)
    if (entry.code == code) return &entry;
  return nullptr;
}

void closeFrame(TimelineCursor& cursor) {
  cursor.timeline.frames.push_back(std::move(cursor.pending));
  cursor.pending = Frame();
}

}  // namespace

TagStep readTag(TagContext& ctx, BitReader& r, size_t baseOffset, TimelineCursor& cursor,
                std::string& reason) {
  size_t offset = baseOffset + r.position();
  uint16_t codeAndLength = r.u16();
  uint16_t code = codeAndLength >> 6;
  uint32_t length = codeAndLength & 0x3F;
  if (length == 0x3F) length = r.u32();
  if (r.failed()) {
    reason = "the tag header at offset " + std::to_string(offset) + " is cut off";
    return TagStep::Cut;
  }
  if (length > r.remaining()) {
    reason = "tag " + std::to_string(code) + " at offset " + std::to_string(offset) + " declares " +
             std::to_string(length) + " bytes but only " + std::to_string(r.remaining()) +
             " remain";
    return TagStep::Cut;
  }
  size_t bodyOffset = baseOffset + r.position();
  BitReader body = r.sub(length);
  if (code == kTagEnd) return TagStep::End;
  if (code == kTagShowFrame) {
    if (cursor.timeline.frames.size() >= kMaxFramesPerTimeline) {
      reason = "more than " + std::to_string(kMaxFramesPerTimeline) + " frames";
      return TagStep::Broken;
    }
    closeFrame(cursor);
    return TagStep::Read;
  }
  const TagEntry* entry = findTag(code);
  if (!entry) return TagStep::Read;
  ctx.tagCode = code;
  ctx.tagOffset = offset;
  ctx.tagBodyOffset = bodyOffset;
  if (cursor.inSprite && !entry->allowedInSprite) {
    ctx.warn("not allowed inside a sprite; ignored");
    return TagStep::Read;
  }
  size_t tagsBefore = cursor.pending.tags.size();
  entry->handler(ctx, cursor, body);
  ctx.controlTagCount += cursor.pending.tags.size() - tagsBefore;
  if (ctx.controlTagCount > kMaxControlTagsPerMovie) {
    reason = "more than " + std::to_string(kMaxControlTagsPerMovie) + " frame tags";
    return TagStep::Broken;
  }
  if (!ctx.fatalError.empty()) {
    reason = ctx.fatalError;
    return TagStep::Fatal;
  }
  if (body.failed()) ctx.warn("malformed; skipped");
  return TagStep::Read;
}

void closeLastFrame(TimelineCursor& cursor) {
  if (!cursor.pending.tags.empty() || !cursor.pending.labels.empty()) closeFrame(cursor);
}

TimelineResult readTimeline(TagContext& ctx, BitReader& r, size_t baseOffset, TimelineCursor& cursor) {
  TimelineResult result;
  for (;;) {
    if (r.atEnd()) {
      result.end = TimelineEnd::OutOfData;
      result.reason = "the data ends before the End tag";
      break;
    }
    TagStep step = readTag(ctx, r, baseOffset, cursor, result.reason);
    if (step == TagStep::Read) continue;
    if (step == TagStep::Fatal) {
      result.end = TimelineEnd::Fatal;
      return result;
    }
    result.end = step == TagStep::End ? TimelineEnd::EndTag : TimelineEnd::Broken;
    break;
  }
  closeLastFrame(cursor);
  return result;
}

}  // namespace kov::swf
