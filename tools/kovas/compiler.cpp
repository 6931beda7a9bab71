#include "compiler.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "codegen.h"
#include "picture.h"
#include "swf/writer.h"

namespace kovas {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::vector<uint8_t> compileMovie(const std::vector<SourceFile>& sources, const CompileOptions& options,
                                  const FileLoader& load) {
  Program program;
  for (const SourceFile& s : sources) parseSource(s.path, s.text, program, load);

  const MovieDirective& d = program.movie;
  kov::swf::MovieSettings settings;
  settings.version = uint8_t(options.swfVersion.value_or(d.version.value_or(8)));
  int width = options.width.value_or(d.width.value_or(550));
  int height = options.height.value_or(d.height.value_or(400));
  settings.frameSize = {0, width * 20, 0, height * 20};
  settings.frameRate = options.frameRate.value_or(d.rate.value_or(24));
  settings.compressed = !options.uncompressed;
  uint32_t background = options.background.value_or(d.background.value_or(0xFFFFFF));

  GeneratedCode code = generateCode(program, settings.version);

  kov::swf::MovieWriter movie(settings);
  if (settings.version >= 8) movie.add(kov::swf::fileAttributesTag());
  movie.add(kov::swf::setBackgroundColorTag(
      {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background), 255}));

  uint16_t nextId = 1;
  for (const EmbedDirective& e : program.embeds) {
    auto bytes = load(e.path);
    if (!bytes) throw CompileError(e.pos, "cannot read picture '" + e.path + "'");
    std::string error;
    auto picture = loadPicture(std::vector<uint8_t>(bytes->begin(), bytes->end()), error);
    if (!picture) throw CompileError(e.pos, e.path + ": " + error);
    uint16_t bitmapId = nextId++, shapeId = nextId++, spriteId = nextId++;
    movie.add(picture->isJpeg ? kov::swf::defineBitsJpeg2Tag(bitmapId, picture->data)
                              : kov::swf::defineBitsLossless2Tag(bitmapId, picture->width, picture->height,
                                                                 picture->data));
    movie.add(kov::swf::defineBitmapRectangleTag(shapeId, bitmapId, picture->width, picture->height));
    kov::swf::Placement place;
    place.depth = 1;
    place.characterId = shapeId;
    movie.add(kov::swf::defineSpriteTag(spriteId, {kov::swf::placeObject2Tag(place), kov::swf::showFrameTag()}));
    movie.add(kov::swf::exportAssetsTag({{spriteId, e.exportName}}));
  }
  for (const auto& init : code.classInits) {
    uint16_t spriteId = nextId++;
    movie.add(kov::swf::defineSpriteTag(spriteId, {}));
    movie.add(kov::swf::exportAssetsTag({{spriteId, "__Packages." + init.className}}));
    movie.add(kov::swf::doInitActionTag(spriteId, init.actions));
  }
  for (size_t f = 0; f < code.frameActions.size(); ++f) {
    if (!program.frames[f].label.empty()) movie.add(kov::swf::frameLabelTag(program.frames[f].label));
    if (!code.frameActions[f].empty()) movie.add(kov::swf::doActionTag(code.frameActions[f]));
    movie.add(kov::swf::showFrameTag());
  }
  return movie.finish();
}

}  // namespace kovas
