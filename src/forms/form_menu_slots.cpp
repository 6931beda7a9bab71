// Slots 67-100 (menus, tray icon, context menu): not handled by the form window itself yet;
// each does nothing and text results are empty.
#include "forms/form.h"

namespace kov::forms {

void KVX_CALL Form::addMenuSeparator(const kvx_char*) {}
void KVX_CALL Form::addMenu(const kvx_char*) {}
void KVX_CALL Form::addMenuItem(const kvx_char*, const kvx_char*) {}
void KVX_CALL Form::setMenuItemChecked(const kvx_char*, const kvx_char*, int32_t) {}
void KVX_CALL Form::setMenuItemEnabled(const kvx_char*, const kvx_char*, int32_t) {}
void KVX_CALL Form::setMenuItemVisible(const kvx_char*, const kvx_char*, int32_t) {}
void KVX_CALL Form::removeMenu(const kvx_char*) {}
void KVX_CALL Form::removeMenuItem(const kvx_char*, const kvx_char*) {}
void KVX_CALL Form::setMainMenuType(const kvx_char*) {}
void KVX_CALL Form::hideTrayIcon() {}
void KVX_CALL Form::addTraySeparator() {}
void KVX_CALL Form::addTrayItem(const kvx_char*) {}
void KVX_CALL Form::setTrayItemChecked(const kvx_char*, int32_t) {}
void KVX_CALL Form::setTrayItemEnabled(const kvx_char*, int32_t) {}
void KVX_CALL Form::setTrayItemVisible(const kvx_char*, int32_t) {}
void KVX_CALL Form::removeTrayItem(const kvx_char*) {}
void KVX_CALL Form::setTrayIcon(const kvx_char*) {}
void KVX_CALL Form::showTrayBalloon(const kvx_char*, const kvx_char*, const kvx_char*, const kvx_char*,
                                   const kvx_char*) {}
void KVX_CALL Form::showTrayIcon() {}
void KVX_CALL Form::setSecondMenuString(const kvx_char*) {}
void KVX_CALL Form::setTrayTip(const kvx_char*) {}
void KVX_CALL Form::disableContextMenu() {}
void KVX_CALL Form::enableContextMenu() {}
void KVX_CALL Form::addContextSeparator() {}
void KVX_CALL Form::addContextItem(const kvx_char*) {}
void KVX_CALL Form::setContextItemChecked(const kvx_char*, int32_t) {}
void KVX_CALL Form::setContextItemEnabled(const kvx_char*, int32_t) {}
void KVX_CALL Form::setContextItemVisible(const kvx_char*, int32_t) {}
void KVX_CALL Form::removeContextItem(const kvx_char*) {}
void KVX_CALL Form::setTrayMenuType(const kvx_char*) {}
const kvx_char* KVX_CALL Form::getContextMenuType() { return L""; }
void KVX_CALL Form::setContextMenuType(const kvx_char*) {}
const kvx_char* KVX_CALL Form::getSecondDeliveryString() { return secondDeliveryString.c_str(); }
void KVX_CALL Form::setSecondDeliveryString(const kvx_char* text) { secondDeliveryString = text ? text : L""; }

}  // namespace kov::forms
