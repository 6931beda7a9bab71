// The decoded form of a SWF movie: what the reader produces and what the display list, the
// renderer and the sound decoder consume. Plain records; no behaviour beyond small helpers.
// Coordinates are twips (1/20 pixel) unless a field says otherwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kov::swf {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct Rect {
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  bool operator==(const Rect&) const = default;
};

// A script's pixel value as twips: rounded, clamped to what a coordinate can hold, 0 when the
// value is not a finite number.
inline int32_t pixelsToTwips(double pixels) {
  if (!std::isfinite(pixels)) return 0;
  return int32_t(std::clamp(std::round(pixels * 20), -1e9, 1e9));
}

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (SWF: a=ScaleX, b=RotateSkew0, c=RotateSkew1,
// d=ScaleY); tx and ty in twips.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const Matrix&) const = default;
};

// channel' = channel * mul + add, channels 0..255, clamped by the consumer.
struct ColorTransform {
  double rMul = 1, gMul = 1, bMul = 1, aMul = 1;
  double rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;
  bool operator==(const ColorTransform&) const = default;
};

struct GradientStop {
  uint8_t ratio = 0;
  Rgba color;
};

struct Gradient {
  enum class Spread : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
  enum class Interpolation : uint8_t { Rgb = 0, LinearRgb = 1 };
  std::vector<GradientStop> stops;
  Spread spread = Spread::Pad;
  Interpolation interpolation = Interpolation::Rgb;
  double focalPoint = 0;  // -1..1, focal radial gradients only
};

struct FillStyle {
  enum class Kind : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalRadialGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
  };
  Kind kind = Kind::Solid;
  Rgba color;          // Solid
  Matrix matrix;       // gradient square (-16384..16384 twips) or bitmap (one unit = one texel)
  Gradient gradient;   // gradients
  uint16_t bitmapId = 0;  // bitmaps; 0xFFFF or an unknown id draws nothing
};

struct LineStyle {
  enum class Cap : uint8_t { Round = 0, None = 1, Square = 2 };
  enum class Join : uint8_t { Round = 0, Bevel = 1, Miter = 2 };
  uint16_t width = 0;  // twips; 0 = hairline (one pixel)
  Rgba color;
  Cap startCap = Cap::Round, endCap = Cap::Round;
  Join join = Join::Round;
  double miterLimit = 3;
  bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
  std::optional<FillStyle> fill;  // LineStyle2 with HasFillFlag
};

struct PathCommand {
  enum class Kind : uint8_t { MoveTo, LineTo, CurveTo };
  Kind kind = Kind::MoveTo;
  int32_t x = 0, y = 0;    // end point
  int32_t cx = 0, cy = 0;  // control point (CurveTo only)
};

// A run of edges drawn with one style triple. Style numbers are 1-based indexes into the
// owning shape's fills / lines (style changes with NewStyles are already rebased), 0 = none.
// Every path starts with a MoveTo.
struct StyledPath {
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  std::vector<PathCommand> commands;
};

struct Shape {
  Rect bounds;
  Rect edgeBounds;  // DefineShape4; equals bounds otherwise
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::vector<StyledPath> paths;
  bool usesNonScalingStrokes = false, usesScalingStrokes = false;
};

// Start and end shapes share their style numbering and have the same sequence of paths and
// commands (the reader aligns them: a straight edge against a curve becomes a curve).
struct MorphShape {
  Shape start, end;
};

// Decoded pixels, premultiplied BGRA, row-major, no padding (stride = width * 4).
struct Bitmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

struct KerningPair {
  uint16_t left = 0, right = 0;
  int16_t adjustment = 0;
};

struct Font {
  std::string name;
  bool bold = false, italic = false, smallText = false, ansi = false, shiftJis = false;
  uint8_t languageCode = 0;
  double emSquare = 1024;  // glyph outline units per em: 1024, or 20480 for DefineFont3
  std::vector<std::vector<StyledPath>> glyphs;  // outlines in glyph units; fill with fill1 / fill0 = 1
  std::vector<char16_t> codeTable;              // code of each glyph (empty for DefineFont 1 without DefineFontInfo)
  bool hasLayout = false;
  int32_t ascent = 0, descent = 0, leading = 0;  // glyph units
  std::vector<int32_t> advances;                 // glyph units
  std::vector<Rect> glyphBounds;
  std::vector<KerningPair> kerning;
};

struct GlyphEntry {
  uint32_t index = 0;
  int32_t advance = 0;  // twips
};

struct TextRun {
  uint16_t fontId = 0;
  Rgba color;
  int32_t x = 0, y = 0;    // baseline origin of the first glyph, twips
  uint16_t height = 0;     // twips
  std::vector<GlyphEntry> glyphs;
};

// DefineText / DefineText2: glyph runs of an embedded font; every run carries its resolved
// font, colour, position and height (the reader carries the previous record's values forward).
struct StaticText {
  Rect bounds;
  Matrix matrix;
  std::vector<TextRun> runs;
};

struct EditText {
  Rect bounds;
  bool wordWrap = false, multiline = false, password = false, readOnly = false;
  bool autoSize = false, noSelect = false, border = false, wasStatic = false;
  bool html = false, useOutlines = false;
  uint16_t fontId = 0;  // 0 = none
  std::string fontClass;
  uint16_t height = 0;  // twips
  std::optional<Rgba> color;
  std::optional<uint16_t> maxLength;
  enum class Align : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };
  Align align = Align::Left;
  uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
  int16_t leading = 0;
  std::string variableName;  // UTF-8
  std::string initialText;   // UTF-8
};

// Action bytecode, shared by every frame, clip event or function that refers into it.
using ActionBlock = std::shared_ptr<const std::vector<uint8_t>>;

struct ButtonRecord {
  enum State : uint8_t { Up = 1, Over = 2, Down = 4, HitTest = 8 };
  uint8_t states = 0;
  uint16_t characterId = 0;
  uint16_t depth = 0;
  Matrix matrix;
  ColorTransform colorTransform;
  uint8_t blendMode = 0;
};

struct ButtonAction {
  // Condition bits as stored by DefineButton2 (IdleToOverDown = 0x0080 ... OverDownToIdle =
  // 0x0100, CondIdleToOverUp = 0x0001 ...); DefineButton's actions get OverDownToOverUp (0x0008).
  uint16_t conditions = 0;
  uint8_t keyCode = 0;  // CondKeyPress, 0 = none
  ActionBlock actions;
};

struct SoundInfo;

struct Button {
  bool trackAsMenu = false;
  std::vector<ButtonRecord> records;
  std::vector<ButtonAction> actions;
  // DefineButtonSound: idle-to-over-up, over-up-to-over-down, over-down-to-over-up, over-up-to-idle.
  struct Sound {
    uint16_t soundId = 0;
    std::shared_ptr<const SoundInfo> info;
  };
  Sound sounds[4];
};

struct Sound {
  enum class Format : uint8_t {
    UncompressedNativeEndian = 0, Adpcm = 1, Mp3 = 2, UncompressedLittleEndian = 3,
    Nellymoser16k = 4, Nellymoser8k = 5, Nellymoser = 6, Speex = 11,
  };
  Format format = Format::UncompressedLittleEndian;
  uint32_t sampleRate = 44100;  // 5512, 11025, 22050 or 44100
  bool sixteenBit = true;
  bool stereo = false;
  uint32_t sampleCount = 0;
  std::vector<uint8_t> data;  // as stored (MP3: SeekSamples already split off)
  int16_t mp3SeekSamples = 0;
};

struct SoundEnvelopePoint {
  uint32_t position = 0;  // in 44 kHz samples
  uint16_t leftLevel = 0, rightLevel = 0;  // 0..32768
};

struct SoundInfo {
  bool syncStop = false, syncNoMultiple = false;
  std::optional<uint32_t> inPoint, outPoint;
  uint16_t loopCount = 1;
  std::vector<SoundEnvelopePoint> envelope;
};

struct SoundStreamHead {
  Sound::Format format = Sound::Format::UncompressedLittleEndian;
  uint32_t sampleRate = 44100;
  bool sixteenBit = true, stereo = false;
  uint16_t samplesPerBlock = 0;
  int16_t latencySeek = 0;
};

struct ClipAction {
  uint32_t events = 0;  // ClipEventFlags as 32 bits (SWF 6+ layout; SWF 5 flags are widened)
  uint8_t keyCode = 0;
  ActionBlock actions;
};

struct PlaceObject {
  uint8_t version = 1;  // 1, 2 or 3
  bool move = false;    // PlaceObject2/3 PlaceFlagMove (always false for version 1)
  uint16_t depth = 0;
  std::optional<uint16_t> characterId;
  std::optional<Matrix> matrix;
  std::optional<ColorTransform> colorTransform;
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;  // UTF-8
  std::optional<uint16_t> clipDepth;
  std::optional<uint8_t> blendMode;
  bool cacheAsBitmap = false;
  std::vector<ClipAction> clipActions;
  std::optional<std::string> className;  // PlaceObject3 HasClassName
};

struct RemoveObject {
  uint16_t depth = 0;
  std::optional<uint16_t> characterId;  // RemoveObject (version 1)
};

struct DoAction {
  ActionBlock actions;
};

// DoInitAction: run once, before the frame's own actions, the first time the frame is reached.
struct DoInitAction {
  uint16_t spriteId = 0;
  ActionBlock actions;
};

struct StartSound {
  uint16_t soundId = 0;
  SoundInfo info;
};

struct SoundStreamBlock {
  std::shared_ptr<const std::vector<uint8_t>> data;  // as stored (MP3: SampleCount and SeekSamples first)
};

struct SetBackgroundColor {
  Rgba color;
};

using ControlTag = std::variant<PlaceObject, RemoveObject, DoAction, DoInitAction, StartSound,
                                SoundStreamBlock, SetBackgroundColor>;

struct Frame {
  std::vector<ControlTag> tags;  // in file order
  std::vector<std::string> labels;  // FrameLabel names of this frame (UTF-8; SWF 5 and older: Latin-1 converted)
};

struct Timeline {
  uint32_t declaredFrameCount = 0;
  std::vector<Frame> frames;  // frames actually present (a ShowFrame ends each)
  std::optional<SoundStreamHead> streamHead;
};

struct Sprite {
  Timeline timeline;
};

using CharacterDefinition = std::variant<std::shared_ptr<const Shape>,
                                         std::shared_ptr<const MorphShape>,
                                         std::shared_ptr<const Bitmap>,
                                         std::shared_ptr<const Font>,
                                         std::shared_ptr<const StaticText>,
                                         std::shared_ptr<const EditText>,
                                         std::shared_ptr<const Button>,
                                         std::shared_ptr<const Sound>,
                                         std::shared_ptr<const Sprite>>;

struct Header {
  char signature[3] = {'F', 'W', 'S'};
  uint8_t version = 0;
  uint32_t fileLength = 0;  // as declared (uncompressed length)
  Rect frameSize;
  double frameRate = 12;  // frames per second (8.8 fixed in the file); 0 in the file means as fast as possible
  uint16_t frameCount = 0;
};

struct FileAttributes {
  bool useDirectBlit = false, useGpu = false, hasMetadata = false;
  bool actionScript3 = false, useNetwork = false;
};

struct ScriptLimits {
  uint16_t maxRecursionDepth = 256;
  uint16_t scriptTimeoutSeconds = 15;
};

struct Movie {
  Header header;
  std::optional<FileAttributes> fileAttributes;
  Rgba backgroundColor{255, 255, 255, 255};
  std::unordered_map<uint16_t, CharacterDefinition> dictionary;
  std::map<std::string, uint16_t> exports;  // ExportAssets name -> character id
  // DefineScalingGrid: sprite or button id -> the centre rectangle of its nine-slice scaling.
  std::map<uint16_t, Rect> scalingGrids;
  Timeline timeline;
  bool protectedMovie = false;
  std::string metadata;
  ScriptLimits scriptLimits;
  bool partial = false;  // the file ended or broke before End; what was read is kept
  // Bytes are still arriving (MovieStream): the main timeline may gain frames and the
  // dictionary definitions; what is there already stays.
  bool loading = false;
  std::string partialReason;
  // Tags skipped as malformed or unsupported, one line each (the first 64; the rest counted).
  std::vector<std::string> warnings;
  size_t warningsDropped = 0;

  template <typename T>
  std::shared_ptr<const T> find(uint16_t id) const {
    auto it = dictionary.find(id);
    if (it == dictionary.end()) return nullptr;
    auto* p = std::get_if<std::shared_ptr<const T>>(&it->second);
    return p ? *p : nullptr;
  }
};

}  // namespace kov::swf
