// A package with a distinct value in every field, writable at any package version and form
// record version, and the checks that each field decoded to that value or kept its default.
// Neighbouring flags differ, so fields read in the wrong order show up.
#pragma once
#include <gtest/gtest.h>

#include "package/project.h"
#include "package_bytes.h"

namespace kov::test {

// Every blob has different contents, so a blob read into the wrong field fails its comparison.
inline const Bytes kSampleMovie = bytesOf("FWS\x08 sample movie body");
inline const Bytes kSampleMask = bytesOf("BM mask bitmap bytes, repeated repeated repeated");
inline const Bytes kSamplePreview = bytesOf("FWS\x06 preview");
inline const Bytes kSampleFormReserved = bytesOf("reserved block");
inline const Bytes kSampleModule = bytesOf("MZ module library");
inline const Bytes kSampleEmbedded = bytesOf("embedded file contents");
inline const Bytes kSampleSplash = bytesOf("BM splash splash splash splash splash");
// The explicit length of 19 keeps the leading zero bytes, which a plain C string would cut off.
inline const Bytes kSampleTray = bytesOf(std::string_view("\0\0\1\0 icon icon icon", 19));

// Writes one form record in the order the decoder reads it: the version 1 fields first, then one
// guarded group for each later version. A record of version n therefore holds exactly the groups
// up to n.
inline void appendSampleForm(PackageBytes& out, std::uint32_t version) {
  out.u32(version).text("Main \xCE\xA9").flag(true).u32(11).u32(12).u32(1).u32(640).u32(480);
  out.u32(2).u32(3).flag(true).flag(false).flag(true).u32(2);
  out.flag(true).flag(false).flag(true).flag(false).u32(21).u32(22);
  out.u32(200).u32(5).u32(1).u32(2).text("form reserved").flag(true).flag(false);
  out.blob(kSampleMovie, BlobGroup::Form);
  // From version 2 on, the mask bitmap is stored zlib-compressed and scrambled, together with its
  // unpacked size.
  if (version >= 2) out.packedBlob(kSampleMask, BlobGroup::Form);
  if (version >= 3) out.u32(0x123456);
  // Writes popupFrame as false, while older records must decode to the default true. Either result
  // therefore shows which case the decoder took.
  if (version >= 4) out.flag(false);
  if (version >= 5) out.u32(1).u32(2).u32(3);
  if (version >= 6) out.text("Caption \xE2\x9C\x93");
  if (version >= 7) out.u32(1);
  if (version >= 8) out.blob(kSamplePreview, BlobGroup::Form).blob(kSampleFormReserved, BlobGroup::Form);
  if (version >= 9) out.flag(true).u32(0xABCDEF);
  if (version >= 10) out.u32(320).u32(240);
}

// The package version decides which sections follow the single form, and formVersion decides the
// layout of that form's record.
inline PackageBytes samplePackage(std::uint32_t version, std::uint32_t formVersion = kCurrentFormSettingsVersion) {
  PackageBytes out;
  // Writes the version, kind 2, the title, a reserved text and three flags, then a reserved text
  // and the splash width, height and duration. The form count of 1 follows.
  out.u32(version).u32(2).text("T\xC3\xADtulo").text("reserved 4").flag(true).flag(false).flag(true);
  out.text("reserved 8").u32(300).u32(200).u32(1500);
  out.u32(1);
  appendSampleForm(out, formVersion);
  // Each section appears only from its package version on. Every count is 1, so each list holds
  // one entry.
  if (version >= 2) out.u32(1).recordBlob(kSampleModule, BlobGroup::Files);
  if (version >= 3) out.u32(1).text("secret").textValue("s3cr3t \xD0\x96");
  if (version >= 4) out.u32(1).text("data.txt").recordBlob(kSampleEmbedded, BlobGroup::Files);
  if (version >= 5) {
    out.u32(1).cipherValueOf(u"reserved value");
    // Reserved17 holds four numbers, a flag and a text. Then come passwordRequired set to true and
    // reserved19.
    out.u32(1).u32(2).u32(3).u32(4).flag(true).text("reserved 17");
    out.flag(true).u32(19);
  }
  if (version >= 6) out.packedBlob(kSampleSplash, BlobGroup::Splash);
  if (version >= 7) out.text("p\xC3\xA4ssword");
  if (version >= 8) out.packedBlob(kSampleTray, BlobGroup::TrayIcon);
  if (version >= 9) out.u32(1).text("global").cipherValueOf(u"global value");
  if (version >= 10) {
    // Seven reserved texts; expectSampleProject checks only the first and the last.
    for (const char* text : {"t0", "t1", "t2", "t3", "t4", "t5", "t6"}) out.text(text);
  }
  if (version >= 11) out.flag(true);
  return out;
}

// Records a test failure if plainCopy returns false, and returns the buffer as that call left it.
inline Bytes plainOf(const StoredBlob& blob) {
  Bytes plain;
  EXPECT_TRUE(blob.plainCopy(plain));
  return plain;
}

inline Bytes inflatedOf(const PackedBlob& blob) {
  Bytes plain;
  EXPECT_TRUE(blob.inflate(plain));
  return plain;
}

// Every version 1 field must hold the value appendSampleForm wrote. Each later field must hold its
// written value from its version on and its default before, such as 0, false, empty or the caption
// u"form".
inline void expectSampleForm(const FormSettings& form, std::uint32_t version) {
  SCOPED_TRACE("form record version " + std::to_string(version));
  EXPECT_EQ(form.name, u"Main \u03A9");
  EXPECT_TRUE(form.centred);
  EXPECT_EQ(form.x, 11u);
  EXPECT_EQ(form.y, 12u);
  EXPECT_EQ(form.sizeUnit, 1u);
  EXPECT_EQ(form.width, 640u);
  EXPECT_EQ(form.height, 480u);
  EXPECT_EQ(form.transparencyMode, 2u);
  EXPECT_EQ(form.formStyle, 3u);
  EXPECT_TRUE(form.maximizeButton);
  EXPECT_FALSE(form.minimizeButton);
  EXPECT_TRUE(form.systemMenu);
  EXPECT_EQ(form.startState, 2u);
  EXPECT_TRUE(form.scaleMovie);
  EXPECT_FALSE(form.keepAspect);
  EXPECT_TRUE(form.visible);
  EXPECT_FALSE(form.alwaysOnTop);
  EXPECT_EQ(form.reservedNumbers, (std::array<std::uint32_t, 2>{21, 22}));
  EXPECT_EQ(form.opacity, 200u);
  EXPECT_EQ(form.fadeStep, 5u);
  EXPECT_TRUE(form.fadeInEnabled());
  // fadeInEnabled and fadeOutEnabled are checked against the stored 1 and 2 that follow opacity
  // and fadeStep.
  EXPECT_FALSE(form.fadeOutEnabled());
  EXPECT_EQ(form.reservedText, u"form reserved");
  EXPECT_TRUE(form.escapeCloses);
  EXPECT_FALSE(form.altF4Closes);
  EXPECT_EQ(plainOf(form.movie), kSampleMovie);

  EXPECT_EQ(form.maskBitmap.present(), version >= 2);
  if (version >= 2) {
    EXPECT_EQ(inflatedOf(form.maskBitmap), kSampleMask);
  }
  EXPECT_EQ(form.backgroundColour, version >= 3 ? 0x123456u : 0u);
  // True below version 4 by default, and false from version 4 on because the sample writes false.
  EXPECT_EQ(form.popupFrame, version < 4);
  EXPECT_EQ(form.leftButtonMode, version >= 5 ? 1u : 0u);
  EXPECT_EQ(form.middleButtonMode, version >= 5 ? 2u : 0u);
  EXPECT_EQ(form.rightButtonMode, version >= 5 ? 3u : 0u);
  EXPECT_EQ(form.caption, version >= 6 ? u"Caption \u2713" : u"form");
  EXPECT_EQ(form.positionUnit, version >= 7 ? 1u : 0u);
  EXPECT_EQ(plainOf(form.previewMovie), version >= 8 ? kSamplePreview : Bytes{});
  EXPECT_EQ(plainOf(form.reservedBlob), version >= 8 ? kSampleFormReserved : Bytes{});
  EXPECT_EQ(form.fixedMovieSize, version >= 9);
  EXPECT_EQ(form.surroundColour, version >= 9 ? 0xABCDEFu : 0u);
  EXPECT_EQ(form.movieWidth, version >= 10 ? 320u : 0u);
  EXPECT_EQ(form.movieHeight, version >= 10 ? 240u : 0u);
}

// Checks the project at a package version. Items before the form count always hold their written
// values. Each later section holds its value from its version on and its empty default before, and
// absent names read as u"kov_notfound".
inline void expectSampleProject(const Project& project, std::uint32_t version) {
  SCOPED_TRACE("package version " + std::to_string(version));
  // kind is compared raw, with no mapping through projectKind().
  EXPECT_EQ(project.kind, 2u);
  EXPECT_EQ(project.title, u"T\u00EDtulo");
  EXPECT_EQ(project.reservedText4, u"reserved 4");
  EXPECT_TRUE(project.trayIconAtStart);
  EXPECT_FALSE(project.showInTaskbar);
  EXPECT_TRUE(project.showSplash);
  EXPECT_EQ(project.reservedText8, u"reserved 8");
  EXPECT_EQ(project.splashWidth, 300u);
  EXPECT_EQ(project.splashHeight, 200u);
  EXPECT_EQ(project.splashDuration, 1500u);
  EXPECT_EQ(project.forms.size(), 1u);

  EXPECT_EQ(project.runtimeModuleFiles.size(), version >= 2 ? 1u : 0u);
  if (version >= 2) {
    EXPECT_EQ(plainOf(project.runtimeModuleFiles.at(0)), kSampleModule);
  }
  EXPECT_EQ(project.findSecureVariable(u"secret"), version >= 3 ? u"s3cr3t \u0416" : u"kov_notfound");
  const StoredBlob* embedded = project.findEmbeddedFile(u"data.txt");
  EXPECT_EQ(embedded != nullptr, version >= 4);
  if (embedded != nullptr) {
    EXPECT_EQ(plainOf(*embedded), kSampleEmbedded);
  }

  EXPECT_EQ(project.reservedValues.size(), version >= 5 ? 1u : 0u);
  if (version >= 5) {
    EXPECT_EQ(project.reservedValues.at(0).text(), u"reserved value");
  }
  EXPECT_EQ(project.reserved17.numbers,
            (version >= 5 ? std::array<std::uint32_t, 4>{1, 2, 3, 4} : std::array<std::uint32_t, 4>{}));
  EXPECT_EQ(project.reserved17.flag, version >= 5);
  EXPECT_EQ(project.reserved17.text, version >= 5 ? u"reserved 17" : u"");
  EXPECT_EQ(project.passwordRequired, version >= 5);
  EXPECT_EQ(project.reserved19, version >= 5 ? 19u : 0u);

  EXPECT_EQ(project.splashImage.present(), version >= 6);
  if (version >= 6) {
    Bytes splash;
    // getSplashImage and getTrayIcon return the plain bytes, which must equal what packedBlob
    // compressed.
    EXPECT_TRUE(project.getSplashImage(splash));
    EXPECT_EQ(splash, kSampleSplash);
  }
  EXPECT_EQ(project.password, version >= 7 ? u"p\u00E4ssword" : u"");
  EXPECT_EQ(project.trayIcon.present(), version >= 8);
  if (version >= 8) {
    Bytes tray;
    EXPECT_TRUE(project.getTrayIcon(tray));
    EXPECT_EQ(tray, kSampleTray);
  }
  EXPECT_EQ(project.findGlobalVariable(u"global"), version >= 9 ? u"global value" : u"kov_notfound");
  EXPECT_EQ(project.reservedTexts24[0], version >= 10 ? u"t0" : u"");
  EXPECT_EQ(project.reservedTexts24[6], version >= 10 ? u"t6" : u"");
  EXPECT_EQ(project.reservedFlag25, version >= 11);
}

}  // namespace kov::test
