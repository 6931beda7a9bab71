// The fade worker: fade in to the target once ready, fade out of the main form ending hidden
// and closed, and a stop that cannot deadlock against the worker's cross-thread calls.
#include <windows.h>

#include <gtest/gtest.h>

#include "form_test_support.h"
#include "host_fixture.h"

namespace kov::test {
namespace {

TEST_F(FormTest, FadeInReachesTheTargetOnlyAfterReady) {
  for (std::uint32_t mode : {1u, 3u}) {
    SCOPED_TRACE(mode == 1 ? "alpha-layered" : "per-pixel");
    FormSettings settings = formSettings(mode);
    settings.fadeIn = 1;
    settings.fadeStep = 1;
    settings.opacity = 200;
    auto form = createForm(settings);
    ASSERT_TRUE(form);
    auto opacity = [&] {
      if (mode == 1) return layeredAlpha(form->window);
      DWORD value = 0;
      ::SendMessageW(form->host, player::DEF_MSG_GET_OPACITY, 0, reinterpret_cast<LPARAM>(&value));
      return static_cast<int>(value);
    };
    EXPECT_EQ(opacity(), 0);
    ASSERT_TRUE(form->startFadeWorker());
    pumpFor(100);
    EXPECT_EQ(opacity(), 0) << "nothing happens before ready";
    form->ready = true;
    EXPECT_TRUE(pumpUntil([&] { return opacity() == 200; }, 5000)) << "opacity " << opacity();
    EXPECT_EQ(form->currentOpacity, 200);
    pumpFor(50);
    EXPECT_EQ(opacity(), 200) << "capped at the target";
    form->stopFadeWorker();
  }
}

TEST_F(FormTest, StoppingAWorkerBlockedInAHideSentToThisThreadDoesNotDeadlock) {
  FormSettings settings = formSettings(1);
  settings.fadeOut = 1;
  settings.fadeStep = 1;
  settings.opacity = 50;
  auto form = createForm(settings, 0);
  ASSERT_TRUE(form);
  form->currentOpacity = 50;
  ASSERT_TRUE(form->startFadeWorker());
  form->ready = true;
  form->fadeOutRequested = true;
  // This thread handles no messages now: the worker's hide waits for it. Other threads (the
  // control's) may send too, so the worker counts as blocked once a send is pending and the
  // opacity has stopped changing.
  bool blocked = false;
  std::int32_t lastOpacity = -1;
  DWORD steadySince = ::GetTickCount();
  for (DWORD start = ::GetTickCount(); !blocked && ::GetTickCount() - start < 10000;) {
    ::Sleep(5);
    const std::int32_t opacity = form->currentOpacity;
    if (opacity != lastOpacity) {
      lastOpacity = opacity;
      steadySince = ::GetTickCount();
    }
    const bool sendPending = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
    blocked = sendPending && ::GetTickCount() - steadySince >= 200;
  }
  ASSERT_TRUE(blocked) << "the worker never sent its hide to this thread";
  EXPECT_FALSE(form->closed) << "closed only after the window is hidden";
  const DWORD start = ::GetTickCount();
  form->stopFadeWorker();
  const DWORD elapsed = ::GetTickCount() - start;
  EXPECT_LT(elapsed, 3000u) << "the stop waited for the worker's timeout instead of handling its call";
  pumpFor(20);
  EXPECT_FALSE(::IsWindowVisible(form->window));
  EXPECT_TRUE(form->closed) << "fade out of the main form ends closed";
  EXPECT_EQ(layeredAlpha(form->window), 50) << "a hidden form keeps its normal opacity";
}

TEST_F(FormTest, FadeOutOfAChildFormHidesItWithoutClosing) {
  FormSettings settings = formSettings(1);
  settings.fadeOut = 1;
  settings.fadeStep = 2;
  settings.opacity = 100;
  auto form = createForm(settings, 3);
  ASSERT_TRUE(form);
  form->currentOpacity = 100;
  ASSERT_TRUE(form->startFadeWorker());
  form->ready = true;
  pumpFor(100);
  EXPECT_TRUE(::IsWindowVisible(form->window)) << "no fade out before it is requested";
  form->fadeOutRequested = true;
  EXPECT_TRUE(pumpUntil([&] { return !::IsWindowVisible(form->window); }, 5000));
  pumpFor(50);
  EXPECT_FALSE(form->closed);
  EXPECT_EQ(layeredAlpha(form->window), 100);
  form->stopFadeWorker();
}

}  // namespace
}  // namespace kov::test
