// One stored form record of the package: the settings a form window is created from.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "stored_blob.h"

namespace kov {

inline constexpr std::uint32_t kCurrentFormSettingsVersion = 10;

struct FormSettings {
  std::u16string name;
  bool centred = false;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t sizeUnit = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t transparencyMode = 0;
  std::uint32_t formStyle = 0;
  bool maximizeButton = false;
  bool minimizeButton = false;
  bool systemMenu = false;
  std::uint32_t startState = 0;
  bool scaleMovie = false;
  bool keepAspect = false;
  bool visible = false;
  bool alwaysOnTop = false;
  std::array<std::uint32_t, 2> reservedNumbers{};
  std::uint32_t opacity = 0;
  std::uint32_t fadeStep = 0;
  std::uint32_t fadeIn = 0;   // true exactly when 1
  std::uint32_t fadeOut = 0;  // true exactly when 1
  std::u16string reservedText;
  bool escapeCloses = false;
  bool altF4Closes = false;
  StoredBlob movie{{}, BlobGroup::Form};
  PackedBlob maskBitmap{{}, 0, BlobGroup::Form};                     // v >= 2
  std::uint32_t backgroundColour = 0;                                // v >= 3
  bool popupFrame = true;                                            // v >= 4
  std::uint32_t leftButtonMode = 0;                                  // v >= 5
  std::uint32_t middleButtonMode = 0;
  std::uint32_t rightButtonMode = 0;
  std::u16string caption = u"form";                                  // v >= 6
  std::uint32_t positionUnit = 0;                                    // v >= 7
  StoredBlob previewMovie{{}, BlobGroup::Form};                      // v >= 8
  StoredBlob reservedBlob{{}, BlobGroup::Form};                      // v >= 8
  bool fixedMovieSize = false;                                       // v >= 9
  std::uint32_t surroundColour = 0;
  std::uint32_t movieWidth = 0;                                      // v >= 10
  std::uint32_t movieHeight = 0;

  bool fadeInEnabled() const { return fadeIn == 1; }
  bool fadeOutEnabled() const { return fadeOut == 1; }

  bool movieCopy(Bytes& out) const { return movie.plainCopy(out); }
  // The SWF version byte (index 3) of the movie, unscrambled; 0 when the movie is shorter.
  std::uint8_t movieVersion() const;
  // Stores v, scrambled, into byte 3 of the stored movie.
  void setMovieVersion(std::uint8_t version);
  bool writeMovieToFile(const std::filesystem::path& path) const;
  bool previewMovieCopy(Bytes& out) const { return previewMovie.plainCopy(out); }
  bool maskBitmapCopy(Bytes& out) const { return maskBitmap.inflate(out); }
  // Reads a whole movie file into `movie`, scrambled like every stored movie.
  bool loadMovieFile(const std::filesystem::path& path);
};

}  // namespace kov
