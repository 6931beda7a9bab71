// Movies played while their bytes arrive: a movie starts once its first frame is in, its
// timeline waits on the last loaded frame, and scripts see the load (_framesloaded,
// ifFrameLoaded, getBytesLoaded/getBytesTotal) follow the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movie_bytes.h"
#include "player/player.h"
#include "swf/reader.h"
#include "test_host.h"
#include "../swf/show_frame_ends.h"

namespace kov::testing {
namespace {

using kov::test::showFrameEnds;

constexpr double kFrameMs = 100;  // smallMovie plays at 10 frames per second

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// trace(name + " " + _framesloaded + "/" + _totalframes)
Actions& traceLoadState(Actions& a, const std::string& name) {
  a.push(name + " ").push("").push(12.0).op(0x22).op(0x47);
  a.push("/").op(0x47).push("").push(5.0).op(0x22).op(0x47);
  return a.op(0x26);
}

// Four frames, each tracing its load state; the last stops. A 2000-byte tag in frame 3 keeps
// frames apart in the compressed file too.
std::vector<uint8_t> fourFrameMovie(bool compressed) {
  swf::MovieSettings settings = smallMovie();
  settings.compressed = compressed;
  swf::MovieWriter movie(settings);
  movie.add(rectangleShapeTag(1, 0, 0, 10, 10, {0, 0, 255, 255}));
  for (int frame = 1; frame <= 4; ++frame) {
    Actions a;
    traceLoadState(a, "f" + std::to_string(frame));
    if (frame == 4) a.stop();
    if (frame == 2) movie.add(placeTag(1, 1, 5, 5, "box"));
    if (frame == 3) {
      std::vector<uint8_t> noise(2000);
      for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7919) >> 3);
      movie.add(swf::Tag{777, noise});  // unknown tag, skipped
    }
    movie.add(swf::doActionTag(a.bytes()));
    movie.add(swf::showFrameTag());
  }
  return movie.finish();
}


TEST(PlayerLoading, PlaysEachFrameOnceItIsInAndWaitsForTheNext) {
  std::vector<size_t> ends = showFrameEnds(fourFrameMovie(false));
  ASSERT_EQ(ends.size(), 4u);
  for (bool compressed : {false, true}) {
    std::vector<uint8_t> file = fourFrameMovie(compressed);
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{100}, file.size()}) {
      std::string row = std::string(compressed ? "CWS" : "FWS") + " in chunks of " + std::to_string(chunk);
      TestHost host;
      player::Player player(host);
      uint32_t id = player.beginLoad("file:///stream.swf");
      for (size_t fed = 0; fed < file.size();) {
        size_t n = std::min(chunk, file.size() - fed);
        player::Player::LoadProgress progress = player.appendLoad(id, file.data() + fed, n);
        fed += n;
        ASSERT_TRUE(progress.accepted) << row << ": " << player.lastError();
        auto isIn = [&](size_t end) { return end <= progress.bytesLoaded; };
        size_t framesIn = size_t(std::count_if(ends.begin(), ends.end(), isIn));
        EXPECT_EQ(progress.framesLoaded, framesIn) << row << " after " << fed << " bytes";
        EXPECT_EQ(progress.started, framesIn > 0) << row << " after " << fed << " bytes";
        EXPECT_EQ(player.hasMovie(), framesIn > 0) << row << " after " << fed << " bytes";
        if (player.hasMovie()) {
          EXPECT_LT(player.currentFrame(), player.framesLoaded()) << row << " after " << fed << " bytes";
          EXPECT_EQ(player.totalFrames(), 4) << row;
        }
        player.advance(kFrameMs);
      }
      player::Player::LoadProgress done = player.finishLoad(id, true);
      EXPECT_TRUE(done.finished && done.started) << row;
      EXPECT_EQ(player.percentLoaded(), 100) << row;
      for (int i = 0; i < 6; ++i) player.advance(kFrameMs);
      std::vector<std::string> names;
      for (const std::string& line : host.traces) names.push_back(line.substr(0, 2));
      EXPECT_EQ(joined(names), "f1\nf2\nf3\nf4\n") << row << "\n" << joined(host.traces);
      EXPECT_TRUE(host.errors.empty()) << row << ": " << joined(host.errors);
      if (chunk == 1 && !compressed) {
        EXPECT_EQ(joined(host.traces), "f1 1/4\nf2 2/4\nf3 3/4\nf4 4/4\n") << row;
      }
      if (chunk == file.size()) {
        EXPECT_EQ(joined(host.traces), "f1 4/4\nf2 4/4\nf3 4/4\nf4 4/4\n") << row;
      }
    }
  }
}

TEST(PlayerLoading, TimelineHoldsOnTheLastLoadedFrameThenGoesOn) {
  std::vector<uint8_t> file = fourFrameMovie(false);
  std::vector<size_t> ends = showFrameEnds(file);
  TestHost host;
  player::Player player(host);
  uint32_t id = player.beginLoad("file:///stream.swf");
  player.appendLoad(id, file.data(), ends[1]);
  for (int i = 0; i < 5; ++i) player.advance(kFrameMs);
  EXPECT_EQ(player.currentFrame(), 1);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(player.framesLoaded(), 2);
  EXPECT_EQ(player.percentLoaded(), int32_t(ends[1] * 100 / file.size()));
  EXPECT_EQ(joined(host.traces), "f1 2/4\nf2 2/4\n");
  player.appendLoad(id, file.data() + ends[1], file.size() - ends[1]);
  player.advance(kFrameMs);
  EXPECT_EQ(player.currentFrame(), 2);
  player.finishLoad(id, true);
  player.advance(kFrameMs);
  player.advance(kFrameMs);
  EXPECT_EQ(joined(host.traces), "f1 2/4\nf2 2/4\nf3 4/4\nf4 4/4\n");
}

// A preloader: frame 1 goes to frame 4 once it is loaded, frame 2 goes back to frame 1.
std::vector<uint8_t> preloaderMovie(bool waitForFrame2) {
  swf::MovieWriter movie(smallMovie());
  Actions check;
  if (waitForFrame2) {
    check.push(4.0).raw({0x8D, 0x01, 0x00, 0x01});  // WaitForFrame2 (frame 4), skip 1
  } else {
    check.raw({0x8A, 0x03, 0x00, 0x03, 0x00, 0x01});  // WaitForFrame (index 3), skip 1
  }
  check.gotoFrame(3);
  Actions wait;
  wait.push("waiting ").push("").push(12.0).op(0x22).op(0x47).op(0x26);
  std::vector<uint8_t> frame1 = check.bytes();
  frame1.pop_back();  // join the two blocks: drop the first End
  std::vector<uint8_t> waitBytes = wait.bytes();
  frame1.insert(frame1.end(), waitBytes.begin(), waitBytes.end());
  movie.add(swf::doActionTag(frame1));
  movie.add(swf::showFrameTag());
  movie.add(swf::doActionTag(Actions().gotoFrame(0).play().bytes()));
  movie.add(swf::showFrameTag());
  movie.add(swf::doActionTag(Actions().trace("frame 3 should be skipped").bytes()));
  movie.add(swf::showFrameTag());
  movie.add(swf::doActionTag(Actions().trace("loaded").stop().bytes()));
  movie.add(swf::showFrameTag());
  return movie.finish();
}

TEST(PlayerLoading, IfFrameLoadedAndFramesLoadedFollowTheData) {
  for (bool waitForFrame2 : {false, true}) {
    const char* row = waitForFrame2 ? "WaitForFrame2" : "WaitForFrame";
    std::vector<uint8_t> file = preloaderMovie(waitForFrame2);
    std::vector<size_t> ends = showFrameEnds(file);
    TestHost host;
    player::Player player(host);
    uint32_t id = player.beginLoad("file:///preloader.swf");
    player.appendLoad(id, file.data(), ends[2]);
    for (int i = 0; i < 2; ++i) player.advance(kFrameMs);
    EXPECT_EQ(joined(host.traces), "waiting 3\nwaiting 3\nwaiting 3\n") << row;
    player.appendLoad(id, file.data() + ends[2], file.size() - ends[2]);
    player.finishLoad(id, true);
    for (int i = 0; i < 3; ++i) player.advance(kFrameMs);
    EXPECT_EQ(joined(host.traces), "waiting 3\nwaiting 3\nwaiting 3\nwaiting 4\nloaded\n") << row;
    EXPECT_EQ(player.currentFrame(), 3) << row;
  }
}

TEST(PlayerLoading, BytesLoadedAndTotalFromScripts) {
  swf::MovieWriter movie(smallMovie());
  Actions report;
  report.push(0.0).push("_root").op(0x1C).push("getBytesLoaded").op(0x52);
  report.push("/").op(0x47);
  report.push(0.0).push("_root").op(0x1C).push("getBytesTotal").op(0x52).op(0x47).op(0x26);
  movie.add(swf::doActionTag(report.bytes()));
  movie.add(swf::showFrameTag());
  movie.add(swf::doActionTag(report.bytes()));
  movie.add(swf::showFrameTag());
  movie.add(swf::doActionTag(Actions().stop().bytes()));
  movie.add(swf::showFrameTag());
  std::vector<uint8_t> file = movie.finish();
  std::vector<size_t> ends = showFrameEnds(file);
  TestHost host;
  player::Player player(host);
  uint32_t id = player.beginLoad("file:///bytes.swf");
  player.appendLoad(id, file.data(), ends[0]);
  player.appendLoad(id, file.data() + ends[0], ends[1] + 3 - ends[0]);
  player.advance(kFrameMs);
  player.appendLoad(id, file.data() + ends[1] + 3, file.size() - ends[1] - 3);
  player.finishLoad(id, true);
  std::string size = std::to_string(file.size());
  EXPECT_EQ(joined(host.traces),
            std::to_string(ends[0]) + "/" + size + "\n" + std::to_string(ends[1] + 3) + "/" + size + "\n");
}

TEST(PlayerLoading, ShortOrFailedTransfersKeepTheFramesTheyHave) {
  std::vector<uint8_t> file = fourFrameMovie(false);
  std::vector<size_t> ends = showFrameEnds(file);
  struct Case {
    const char* name;
    size_t bytes;
    bool ok;
  } cases[] = {
      {"the file ends inside frame 3", ends[1] + 30, true},
      {"the transfer fails inside frame 3", ends[1] + 30, false},
  };
  for (const Case& c : cases) {
    TestHost host;
    player::Player player(host);
    uint32_t id = player.beginLoad("file:///short.swf");
    player.appendLoad(id, file.data(), c.bytes);
    player::Player::LoadProgress done = player.finishLoad(id, c.ok);
    EXPECT_TRUE(done.started) << c.name;
    ASSERT_EQ(host.errors.size(), 1u) << c.name << ": " << joined(host.errors);
    EXPECT_NE(host.errors[0].find("short.swf is incomplete"), std::string::npos) << c.name << ": " << host.errors[0];
    EXPECT_EQ(player.framesLoaded(), 2) << c.name;
    EXPECT_EQ(player.totalFrames(), 2) << c.name;
    for (int i = 0; i < 3; ++i) player.advance(kFrameMs);  // frames 2, 1, 2: it loops what it has
    EXPECT_EQ(joined(host.traces), "f1 2/4\nf2 2/2\nf1 2/2\nf2 2/2\n") << c.name;
  }
}

TEST(PlayerLoading, RejectsWhatIsNotAMovieAsSoonAsItShows) {
  TestHost host;
  player::Player player(host);
  ASSERT_TRUE(player.loadMovie(fourFrameMovie(false), "file:///first.swf"));
  std::vector<uint8_t> junk(64, 'x');
  uint32_t id = player.beginLoad("file:///junk.swf");
  player::Player::LoadProgress progress = player.appendLoad(id, junk.data(), junk.size());
  EXPECT_FALSE(progress.accepted);
  EXPECT_TRUE(progress.finished);
  EXPECT_NE(player.lastError().find("not a SWF"), std::string::npos) << player.lastError();
  EXPECT_FALSE(player.appendLoad(id, junk.data(), 8).accepted);
  EXPECT_EQ(player.framesLoaded(), 4);  // the movie that plays stays
}

TEST(PlayerLoading, HostLoadsIntoAClipStreamToo) {
  std::vector<uint8_t> parentBytes;
  {
    // createEmptyMovieClip("target", 1); target.loadMovie("child.swf"); stop();
    Actions a;
    a.push(1.0).push("target").push(2.0).push("_root").op(0x1C).push("createEmptyMovieClip").op(0x52).op(0x17);
    a.push("child.swf").push(1.0).push("target").op(0x1C).push("loadMovie").op(0x52).op(0x17).stop();
    swf::MovieWriter writer(smallMovie());
    writer.add(swf::doActionTag(a.bytes()));
    writer.add(swf::showFrameTag());
    parentBytes = writer.finish();
  }
  std::vector<uint8_t> child = fourFrameMovie(false);
  std::vector<size_t> ends = showFrameEnds(child);
  TestHost host;  // answers nothing: the test feeds the request
  player::Player player(host);
  ASSERT_TRUE(player.loadMovie(parentBytes, "file:///dir/parent.swf"));
  ASSERT_EQ(host.loads.size(), 1u);
  EXPECT_EQ(host.loads[0].second, "file:///dir/child.swf");
  uint32_t request = host.loads[0].first;
  player.appendLoad(request, child.data(), ends[0] - 1);
  EXPECT_EQ(player.tCurrentFrame(u"/target"), 0);
  EXPECT_TRUE(host.traces.empty());
  player.appendLoad(request, child.data() + ends[0] - 1, ends[1] - ends[0] + 1);
  EXPECT_EQ(joined(host.traces), "f1 2/4\n");
  for (int i = 0; i < 3; ++i) player.advance(kFrameMs);
  EXPECT_EQ(player.tCurrentFrame(u"/target"), 1);
  player.appendLoad(request, child.data() + ends[1], child.size() - ends[1]);
  player.finishLoad(request, true);
  player.advance(kFrameMs);
  player.advance(kFrameMs);
  EXPECT_EQ(joined(host.traces), "f1 2/4\nf2 2/4\nf3 4/4\nf4 4/4\n");
  EXPECT_EQ(player.tCurrentFrame(u"/target"), 3);
}

}  // namespace
}  // namespace kov::testing
