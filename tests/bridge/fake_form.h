// A form for tests: every operation of KvxForm records its name and returns a neutral value
// (0, null, or the text in `returnedText`); getId returns `id`.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "bridge/kvx_text.h"
#include "kvx.h"

namespace kov::test {

#define KOV_FAKE_SLOT(Result, name, value, ...)   \
  Result KVX_CALL name(__VA_ARGS__) override {    \
    calls.push_back(#name);                       \
    return value;                                 \
  }

class FakeForm final : public KvxForm {
 public:
  explicit FakeForm(int32_t formId = 0) : id(formId) {}

  int32_t id;
  std::u16string returnedText;
  std::vector<std::string> calls;

  void KVX_CALL destroy(int32_t) override { calls.push_back("destroy"); }
  KOV_FAKE_SLOT(int32_t, getId, id)
  KOV_FAKE_SLOT(kvx_handle, getWindow, nullptr)
  KOV_FAKE_SLOT(kvx_handle, getInstance, nullptr)
  KOV_FAKE_SLOT(kvx_handle, getControlHost, nullptr)
  KOV_FAKE_SLOT(int32_t, isTopMost, 0)
  KOV_FAKE_SLOT(const kvx_char*, getTitleText, text())
  KOV_FAKE_SLOT(int32_t, loadMaskFileAt, 0, const kvx_char*, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, invokeMovieFunction, 0, const kvx_char*, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, invokeMovieFunction2, 0, const kvx_char*, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, setSizeLimits, void(), const kvx_char*, const kvx_char*, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, disableDropTarget, void())
  KOV_FAKE_SLOT(void, enableDropTarget, void())
  KOV_FAKE_SLOT(void, gotoFrame, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, gotoLabel, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, hide, void())
  KOV_FAKE_SLOT(void, clearMask, void())
  KOV_FAKE_SLOT(void, setNoCaption, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, maximize, void())
  KOV_FAKE_SLOT(void, minimize, void())
  KOV_FAKE_SLOT(void, restore, void())
  KOV_FAKE_SLOT(void, setFocus, void())
  KOV_FAKE_SLOT(void, setStatusText, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, shake, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, show, void())
  KOV_FAKE_SLOT(void, reserved25, void())
  KOV_FAKE_SLOT(void, reserved26, void())
  KOV_FAKE_SLOT(int32_t, loadMaskFile, 0, const kvx_char*)
  KOV_FAKE_SLOT(const kvx_char*, showModal, text())
  KOV_FAKE_SLOT(void, showStatusBar, void())
  KOV_FAKE_SLOT(void, beginDrag, void())
  KOV_FAKE_SLOT(void, endDrag, void())
  KOV_FAKE_SLOT(int32_t, setAlpha, 0, const kvx_char*)
  KOV_FAKE_SLOT(void, setBaseURL, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setBgColor, void(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, getHeight, 0)
  KOV_FAKE_SLOT(void, setHeight, void(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, reserved37, 0)
  KOV_FAKE_SLOT(void, setTitle, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setTitleUnicode, void(), const kvx_char*)
  KOV_FAKE_SLOT(const kvx_char*, getTitle, text())
  KOV_FAKE_SLOT(int32_t, isVisible, 0)
  KOV_FAKE_SLOT(void, setVisible, void(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, getWidth, 0)
  KOV_FAKE_SLOT(void, setWidth, void(), const kvx_char*)
  KOV_FAKE_SLOT(const kvx_char*, getWindowState, text())
  KOV_FAKE_SLOT(int32_t, getX, 0)
  KOV_FAKE_SLOT(void, setX, void(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, getY, 0)
  KOV_FAKE_SLOT(void, setY, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setMaxButton, void(), int32_t)
  KOV_FAKE_SLOT(void, setMinButton, void(), int32_t)
  KOV_FAKE_SLOT(void, setSysButton, void(), int32_t)
  KOV_FAKE_SLOT(void, close, void())
  KOV_FAKE_SLOT(void, setStyle, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, reserved55, void())
  KOV_FAKE_SLOT(void, setMouseMode, void(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, checkMouseMode, 0, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, checkMouseMode2, 0, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, setVariable, 0, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, setScaleMode, 0, int32_t)
  KOV_FAKE_SLOT(int32_t, setAlignMode, 0, int32_t)
  KOV_FAKE_SLOT(const kvx_char*, getVariable, text(), const kvx_char*)
  KOV_FAKE_SLOT(int32_t, loadMovieLayer, 0, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, setBase, 0, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, setVariable2, 0, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, enableExitHandler, void())
  KOV_FAKE_SLOT(void, addMenuSeparator, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, addMenu, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, addMenuItem, void(), const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, setMenuItemChecked, void(), const kvx_char*, const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setMenuItemEnabled, void(), const kvx_char*, const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setMenuItemVisible, void(), const kvx_char*, const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, removeMenu, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, removeMenuItem, void(), const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, setMainMenuType, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, hideTrayIcon, void())
  KOV_FAKE_SLOT(void, addTraySeparator, void())
  KOV_FAKE_SLOT(void, addTrayItem, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setTrayItemChecked, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setTrayItemEnabled, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setTrayItemVisible, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, removeTrayItem, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setTrayIcon, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, showTrayBalloon, void(), const kvx_char*, const kvx_char*, const kvx_char*, const kvx_char*, const kvx_char*)
  KOV_FAKE_SLOT(void, showTrayIcon, void())
  KOV_FAKE_SLOT(void, setSecondMenuString, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setTrayTip, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, disableContextMenu, void())
  KOV_FAKE_SLOT(void, enableContextMenu, void())
  KOV_FAKE_SLOT(void, addContextSeparator, void())
  KOV_FAKE_SLOT(void, addContextItem, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setContextItemChecked, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setContextItemEnabled, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, setContextItemVisible, void(), const kvx_char*, int32_t)
  KOV_FAKE_SLOT(void, removeContextItem, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setTrayMenuType, void(), const kvx_char*)
  KOV_FAKE_SLOT(const kvx_char*, getContextMenuType, text())
  KOV_FAKE_SLOT(void, setContextMenuType, void(), const kvx_char*)
  KOV_FAKE_SLOT(const kvx_char*, getSecondDeliveryString, text())
  KOV_FAKE_SLOT(void, setSecondDeliveryString, void(), const kvx_char*)
  KOV_FAKE_SLOT(void, setMouseMoveExits, void(), int32_t)
  KOV_FAKE_SLOT(void, setKeyPressExits, void(), int32_t)
  KOV_FAKE_SLOT(int32_t, callMovieXml, 0, const kvx_char*)
  KOV_FAKE_SLOT(int32_t, callMovieFunction, 0, const kvx_char*, const kvx_char*)

 private:
  const kvx_char* text() { return bridge::kvxText(returnedText); }
};

#undef KOV_FAKE_SLOT

}  // namespace kov::test
