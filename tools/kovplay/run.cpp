#include "run.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <utility>

#include "display/utf.h"
#include "player/player.h"
#include "png_output.h"
#include "trace_writer.h"
#ifdef KOVPLAY_DEVICE_FONTS
#include "render/freetype/freetype_font_source.h"
#endif

namespace kovplay {

using kov::display::fromUtf8;
using kov::display::toUtf8;

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

class Host : public kov::player::Host {
 public:
  Host(const Options& options, TraceWriter& trace) : options_(options), trace_(trace) {}
  void setPlayer(kov::player::Player* player) { player_ = player; }

  // Loads are answered later, by deliverLoads, as a browser's download would be: never inside
  // the script that asked for them.
  void loadUrl(uint32_t requestId, const std::string& url,
               const std::optional<std::string>& postData) override {
    (void)postData;
    pendingLoads_.emplace_back(requestId, url);
  }

  // Answers the loads requested so far (not those their movies request in turn) from files.
  void deliverLoads() {
    std::vector<std::pair<uint32_t, std::string>> due = std::exchange(pendingLoads_, {});
    for (const auto& [requestId, url] : due) {
      // The engine already resolved relative URLs against the movie's path.
      std::string path = url;
      if (path.rfind("file://", 0) == 0) path = path.substr(7);
      std::vector<uint8_t> bytes;
      if (!player_) return;
      if (readFile(path, bytes)) {
        player_->completeLoad(requestId, std::move(bytes));
      } else {
        player_->completeLoad(requestId, std::nullopt);
      }
    }
  }

  void fsCommand(const std::u16string& command, const std::u16string& args) override {
    trace_.write(now(), "event", "FSCommand", {toUtf8(command), toUtf8(args)});
  }

  std::optional<std::u16string> flashCall(const std::u16string& requestXml) override {
    std::string xml = toUtf8(requestXml);
    trace_.write(now(), "event", "FlashCall", {xml});
    auto it = options_.replies.find(invokeName(xml));
    return fromUtf8(it == options_.replies.end() ? std::string("<undefined/>") : it->second);
  }

  void trace(const std::u16string& text) override {
    trace_.write(now(), "trace", "trace", {toUtf8(text)});
  }

  void error(const std::string& message) override {
    trace_.write(now(), "error", "error", {message});
  }

  kov::player::FontSource* fonts() override {
#ifdef KOVPLAY_DEVICE_FONTS
    return &fonts_;
#else
    return nullptr;
#endif
  }


 private:
  double now() const { return player_ ? player_->movieTimeMs() : 0; }
  const Options& options_;
  TraceWriter& trace_;
  kov::player::Player* player_ = nullptr;
  std::vector<std::pair<uint32_t, std::string>> pendingLoads_;
#ifdef KOVPLAY_DEVICE_FONTS
  kov::render::FreetypeFontSource fonts_;
#endif
};

}  // namespace

std::string invokeName(const std::string& xml) {
  size_t start = xml.find("<invoke");
  if (start == std::string::npos) return {};
  size_t end = xml.find('>', start);
  size_t name = xml.find("name=", start);
  if (name == std::string::npos || (end != std::string::npos && name > end)) return {};
  name += 5;
  if (name >= xml.size()) return {};
  char quote = xml[name];
  if (quote != '"' && quote != '\'') return {};
  size_t close = xml.find(quote, name + 1);
  if (close == std::string::npos) return {};
  return xml.substr(name + 1, close - name - 1);
}

int run(const Options& options, std::ostream& diagnostics) {
  std::ofstream traceFile;
  std::ostream* traceOut = nullptr;
  if (options.tracePath == "-") {
    traceOut = &std::cout;
  } else if (!options.tracePath.empty()) {
    traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      diagnostics << "kovplay: cannot write " << options.tracePath << "\n";
      return 1;
    }
    traceOut = &traceFile;
  }
  TraceWriter trace(traceOut);
  Host host(options, trace);
  kov::player::Player player(host);
  host.setPlayer(&player);

  std::vector<uint8_t> bytes;
  if (!readFile(options.moviePath, bytes)) {
    std::string message = "cannot read " + options.moviePath;
    trace.write(0, "error", "error", {message});
    diagnostics << "kovplay: " << message << "\n";
    return 1;
  }
  if (!options.flashVars.empty()) player.setFlashVars(fromUtf8(options.flashVars));
  if (!player.loadMovie(bytes, options.moviePath)) {
    diagnostics << "kovplay: " << options.moviePath << ": " << player.lastError() << "\n";
    return 1;
  }
  int width = std::max(1, (player.stageWidthTwips() + 19) / 20);
  int height = std::max(1, (player.stageHeightTwips() + 19) / 20);
  width = std::min(width, 8192);
  height = std::min(height, 8192);
  player.setViewport(width, height);

  for (const auto& call : options.calls) {
    std::u16string reply = player.callFunction(fromUtf8(call));
    trace.write(player.movieTimeMs(), "result", "CallFunction", {toUtf8(reply)});
  }
  for (const auto& [path, value] : options.variables) player.setVariable(fromUtf8(path), fromUtf8(value));
  double frameMs = 1000.0 / std::clamp(player.frameRate(), 1.0, 120.0);
  for (int i = 1; i < options.frames; ++i) {
    host.deliverLoads();
    player.advance(frameMs);
  }

  if (!options.snapshotPath.empty()) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    player.render(pixels.data(), width, height, width * 4, false);
    std::string error;
    if (!writePng(options.snapshotPath, pixels, width, height, error)) {
      diagnostics << "kovplay: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace kovplay
