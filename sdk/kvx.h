/*
 * kvx.h - the binary interface between the projector and runtime module libraries (".kvx").
 *
 * A ".kvx" file is a 32-bit Windows DLL that exports two plain C functions (cdecl, undecorated):
 *
 *     int32_t    GetNumPlugins(void);          number of modules; -1 reports a failure
 *     KvxModule* GetPluginInstance(int32_t i); module i, 0 <= i < GetNumPlugins()
 *
 * The objects it hands out are COM-style interfaces: classes with only pure virtual functions
 * using the KVX_CALL (__stdcall) convention, declared in a fixed slot order that never changes,
 * without overloads and without a virtual destructor (slot 0 is an explicit destroy). Only C
 * types cross the boundary: kvx_char text, fixed-width integers and pointers. New slots are only
 * ever appended after the last one. Any compiler that lays out a class with only virtual
 * functions as a single table of function pointers (MSVC, MinGW GCC, Clang) can implement them.
 *
 * Text: kvx_char is UTF-16 (wchar_t on Windows); every string is zero-terminated. A string that
 * a function receives is valid only for the duration of that call; copy what you keep. A string
 * that a function returns stays valid until the next call of the same function on the same
 * object (unless stated otherwise) or until the object is destroyed; a null return means empty.
 *
 * Numbers that come from movies travel as decimal text (the host parses them with a base-10
 * parse that skips leading white space and stops at the first non-digit); booleans are int32_t,
 * 0 for false and anything else for true.
 *
 * Threads: init, clear, every KvxMethod and every KvxForm operation run on the host's
 * user-interface thread. tick runs on the host's command thread, about every 40 ms, and must
 * synchronise with the module's own methods. KvxHost::findForm and findModule may be called from
 * either thread; the other KvxHost operations from the user-interface thread only.
 *
 * Errors: no C++ exception may leave any function of these interfaces or the two entry points
 * (kvx_module_base.h catches them for you); report failure through the result instead.
 *
 * Lifetimes: the library owns its module objects (the objects GetPluginInstance returns); they
 * must stay valid until the library is unloaded and the host never destroys them. The host
 * calls init once before it uses a module, clear once before it unloads the library, and never
 * calls anything after clear. A module owns its method objects. Forms belong to the host: a
 * KvxForm pointer is valid for the duration of the call that passed it; to reach a form later,
 * keep its id and ask KvxHost::findForm.
 */
#ifndef KVX_H
#define KVX_H

#include <stdint.h>

#if defined(_WIN32)
#define KVX_CALL __stdcall
#define KVX_ENTRY __cdecl
#define KVX_EXPORT __declspec(dllexport)
typedef wchar_t kvx_char;
#else
/* Other platforms only compile this header (portable host code and its tests). */
#define KVX_CALL
#define KVX_ENTRY
#define KVX_EXPORT __attribute__((visibility("default")))
typedef char16_t kvx_char;
#endif

/* Window and instance handles (HWND, HINSTANCE) as opaque pointers. */
typedef void* kvx_handle;

/* What KvxHost::abiVersion returns for the interfaces declared here. */
#define KVX_ABI_VERSION 1

/* Bit of the destroy flag: also free the object's memory (a deleting destructor). */
#define KVX_DESTROY_FREE 1

class KvxForm;
class KvxHost;

/* One named method of a module. */
class KvxMethod {
 public:
  /* 0 */ virtual void KVX_CALL destroy(int32_t flags) = 0;
  /* 1: runs the method for `form` (null when the host has none) with the decoded argument
   *    strings (args may be null when count is 0). Returns the result text in the value grammar
   *    ("quoted string" with inner quotes written as @q@, true, false, a number, [array], ...)
   *    or empty text; valid until the next invoke of this method. */
  /* 1 */ virtual const kvx_char* KVX_CALL invoke(KvxForm* form, const kvx_char* const* args,
                                                  int32_t count) = 0;
  /* 2: the method's name, exact and case-sensitive ("getText"); constant. */
  /* 2 */ virtual const kvx_char* KVX_CALL name() = 0;
};

/* One API class: serves the commands "<name>.<method>". */
class KvxModule {
 public:
  /* 0 */ virtual void KVX_CALL destroy(int32_t flags) = 0;
  /* 1: creates the method objects; nonzero on success. The module is used only after this
   *    returned nonzero. */
  /* 1 */ virtual int32_t KVX_CALL init() = 0;
  /* 2: destroys every method object; the module's method table is empty afterwards. */
  /* 2 */ virtual void KVX_CALL clear() = 0;
  /* 3: periodic work on the command thread (see the threads note above). */
  /* 3 */ virtual void KVX_CALL tick() = 0;
  /* 4: "kov." plus the class path ("kov.Clipboard"); the registry key; constant. */
  /* 4 */ virtual const kvx_char* KVX_CALL name() = 0;
  /* 5 */ virtual const kvx_char* KVX_CALL author() = 0;
  /* 6 */ virtual const kvx_char* KVX_CALL version() = 0;
  /* 7 */ virtual int32_t KVX_CALL methodCount() = 0;
  /* 8: method `index` in name order, null when out of range. */
  /* 8 */ virtual KvxMethod* KVX_CALL methodAt(int32_t index) = 0;
  /* 9: the method with exactly this name, or null. */
  /* 9 */ virtual KvxMethod* KVX_CALL findMethod(const kvx_char* name) = 0;
  /* 10: the host the module was registered with; called after a successful init. The host
   *     outlives every use a module makes of it. */
  /* 10 */ virtual void KVX_CALL setHost(KvxHost* host) = 0;
};

/* What a module may call back into the host. Owned by the host; never destroyed by a module. */
class KvxHost {
 public:
  /* 0 */ virtual int32_t KVX_CALL abiVersion() = 0;
  /* 1: the form registered under this id, or null. */
  /* 1 */ virtual KvxForm* KVX_CALL findForm(int32_t id) = 0;
  /* 2: the module registered under this name, or null. */
  /* 2 */ virtual KvxModule* KVX_CALL findModule(const kvx_char* name) = 0;
  /* 3: the host's modal message box. flags: low byte the icon (1 question, 2 error,
   *    4 information, 8 exclamation), second byte the buttons (0x100 OK, 0x200 OK/Cancel,
   *    0x400 Retry/Cancel, 0x800 Yes/No, 0x1000 Yes/No/Cancel, 0x2000 Abort/Ignore). Returns
   *    the button chosen: 1 Abort, 2 Cancel, 4 Ignore, 8 No, 16 OK, 32 Retry, 64 Yes,
   *    128 anything else. */
  /* 3 */ virtual int32_t KVX_CALL showMessage(const kvx_char* text, const kvx_char* caption,
                                               uint32_t flags) = 0;
  /* 4: one line of diagnostic output (the debugger's output on Windows). */
  /* 4 */ virtual void KVX_CALL debugOutput(const kvx_char* text) = 0;
};

/*
 * A form: one top-level window playing one movie. Parameters named `number` are decimal text
 * (slots 60 and 61 take integers). Returned text stays valid until the next call on the same
 * form. Events reach the movie through invokeMovieFunction, callMovieXml and callMovieFunction.
 */
class KvxForm {
 public:
  /* 0 */ virtual void KVX_CALL destroy(int32_t flags) = 0;
  /* 1 */ virtual int32_t KVX_CALL getId() = 0;
  /* 2 */ virtual kvx_handle KVX_CALL getWindow() = 0;
  /* 3 */ virtual kvx_handle KVX_CALL getInstance() = 0;
  /* 4 */ virtual kvx_handle KVX_CALL getControlHost() = 0;
  /* 5 */ virtual int32_t KVX_CALL isTopMost() = 0;
  /* 6 */ virtual const kvx_char* KVX_CALL getTitleText() = 0;
  /* 7: mask region from an image file, shifted by x, y (decimal text). */
  /* 7 */ virtual int32_t KVX_CALL loadMaskFileAt(const kvx_char* path, const kvx_char* x,
                                                  const kvx_char* y) = 0;
  /* 8: calls the movie function `name` with the fields of `arguments` split at `separator`;
   *    nonzero when the call was delivered. */
  /* 8 */ virtual int32_t KVX_CALL invokeMovieFunction(const kvx_char* name,
                                                       const kvx_char* arguments,
                                                       const kvx_char* separator) = 0;
  /* 9 */ virtual int32_t KVX_CALL invokeMovieFunction2(const kvx_char* name,
                                                        const kvx_char* arguments,
                                                        const kvx_char* separator) = 0;
  /* 10 */ virtual void KVX_CALL setSizeLimits(const kvx_char* maxWidth,
                                               const kvx_char* maxHeight,
                                               const kvx_char* minWidth,
                                               const kvx_char* minHeight) = 0;
  /* 11 */ virtual void KVX_CALL disableDropTarget() = 0;
  /* 12 */ virtual void KVX_CALL enableDropTarget() = 0;
  /* 13 */ virtual void KVX_CALL gotoFrame(const kvx_char* number) = 0;
  /* 14 */ virtual void KVX_CALL gotoLabel(const kvx_char* label) = 0;
  /* 15 */ virtual void KVX_CALL hide() = 0;
  /* 16 */ virtual void KVX_CALL clearMask() = 0;
  /* 17 */ virtual void KVX_CALL setNoCaption(const kvx_char* value) = 0;
  /* 18 */ virtual void KVX_CALL maximize() = 0;
  /* 19 */ virtual void KVX_CALL minimize() = 0;
  /* 20 */ virtual void KVX_CALL restore() = 0;
  /* 21 */ virtual void KVX_CALL setFocus() = 0;
  /* 22 */ virtual void KVX_CALL setStatusText(const kvx_char* text) = 0;
  /* 23 */ virtual void KVX_CALL shake(const kvx_char* count) = 0;
  /* 24 */ virtual void KVX_CALL show() = 0;
  /* 25 */ virtual void KVX_CALL reserved25() = 0;
  /* 26 */ virtual void KVX_CALL reserved26() = 0;
  /* 27 */ virtual int32_t KVX_CALL loadMaskFile(const kvx_char* path) = 0;
  /* 28: shows the form and returns when it is hidden, with the modal result text. */
  /* 28 */ virtual const kvx_char* KVX_CALL showModal() = 0;
  /* 29 */ virtual void KVX_CALL showStatusBar() = 0;
  /* 30 */ virtual void KVX_CALL beginDrag() = 0;
  /* 31 */ virtual void KVX_CALL endDrag() = 0;
  /* 32 */ virtual int32_t KVX_CALL setAlpha(const kvx_char* number) = 0;
  /* 33 */ virtual void KVX_CALL setBaseURL(const kvx_char* url) = 0;
  /* 34 */ virtual void KVX_CALL setBgColor(const kvx_char* color) = 0;
  /* 35 */ virtual int32_t KVX_CALL getHeight() = 0;
  /* 36 */ virtual void KVX_CALL setHeight(const kvx_char* number) = 0;
  /* 37: always 0. */
  /* 37 */ virtual int32_t KVX_CALL reserved37() = 0;
  /* 38 */ virtual void KVX_CALL setTitle(const kvx_char* text) = 0;
  /* 39 */ virtual void KVX_CALL setTitleUnicode(const kvx_char* text) = 0;
  /* 40 */ virtual const kvx_char* KVX_CALL getTitle() = 0;
  /* 41 */ virtual int32_t KVX_CALL isVisible() = 0;
  /* 42: "false" hides, anything else shows. */
  /* 42 */ virtual void KVX_CALL setVisible(const kvx_char* value) = 0;
  /* 43 */ virtual int32_t KVX_CALL getWidth() = 0;
  /* 44 */ virtual void KVX_CALL setWidth(const kvx_char* number) = 0;
  /* 45: "max", "min" or "nor". */
  /* 45 */ virtual const kvx_char* KVX_CALL getWindowState() = 0;
  /* 46 */ virtual int32_t KVX_CALL getX() = 0;
  /* 47 */ virtual void KVX_CALL setX(const kvx_char* number) = 0;
  /* 48 */ virtual int32_t KVX_CALL getY() = 0;
  /* 49 */ virtual void KVX_CALL setY(const kvx_char* number) = 0;
  /* 50 */ virtual void KVX_CALL setMaxButton(int32_t on) = 0;
  /* 51 */ virtual void KVX_CALL setMinButton(int32_t on) = 0;
  /* 52 */ virtual void KVX_CALL setSysButton(int32_t on) = 0;
  /* 53 */ virtual void KVX_CALL close() = 0;
  /* 54: "standard", "sizeablestandard", "tool", "sizeabletool", "dialog" or "noborder". */
  /* 54 */ virtual void KVX_CALL setStyle(const kvx_char* style) = 0;
  /* 55 */ virtual void KVX_CALL reserved55() = 0;
  /* 56: "send", "drag" or "ignore". */
  /* 56 */ virtual void KVX_CALL setMouseMode(const kvx_char* mode) = 0;
  /* 57: 0 when the text is "send", "drag" or "ignore". */
  /* 57 */ virtual int32_t KVX_CALL checkMouseMode(const kvx_char* mode) = 0;
  /* 58 */ virtual int32_t KVX_CALL checkMouseMode2(const kvx_char* mode) = 0;
  /* 59: the player's result code (negative on failure). */
  /* 59 */ virtual int32_t KVX_CALL setVariable(const kvx_char* name, const kvx_char* value) = 0;
  /* 60 */ virtual int32_t KVX_CALL setScaleMode(int32_t mode) = 0;
  /* 61 */ virtual int32_t KVX_CALL setAlignMode(int32_t mode) = 0;
  /* 62 */ virtual const kvx_char* KVX_CALL getVariable(const kvx_char* name) = 0;
  /* 63 */ virtual int32_t KVX_CALL loadMovieLayer(const kvx_char* layer, const kvx_char* url) = 0;
  /* 64 */ virtual int32_t KVX_CALL setBase(const kvx_char* url) = 0;
  /* 65 */ virtual int32_t KVX_CALL setVariable2(const kvx_char* name, const kvx_char* value) = 0;
  /* 66 */ virtual void KVX_CALL enableExitHandler() = 0;
  /* Menus of this form's menu bar ("Menu.Main"). */
  /* 67 */ virtual void KVX_CALL addMenuSeparator(const kvx_char* menu) = 0;
  /* 68 */ virtual void KVX_CALL addMenu(const kvx_char* menu) = 0;
  /* 69 */ virtual void KVX_CALL addMenuItem(const kvx_char* menu, const kvx_char* item) = 0;
  /* 70 */ virtual void KVX_CALL setMenuItemChecked(const kvx_char* menu, const kvx_char* item,
                                                    int32_t on) = 0;
  /* 71 */ virtual void KVX_CALL setMenuItemEnabled(const kvx_char* menu, const kvx_char* item,
                                                    int32_t on) = 0;
  /* 72 */ virtual void KVX_CALL setMenuItemVisible(const kvx_char* menu, const kvx_char* item,
                                                    int32_t on) = 0;
  /* 73 */ virtual void KVX_CALL removeMenu(const kvx_char* menu) = 0;
  /* 74 */ virtual void KVX_CALL removeMenuItem(const kvx_char* menu, const kvx_char* item) = 0;
  /* 75: delivery of clicks: "normal", "function", "variable" or "frame". */
  /* 75 */ virtual void KVX_CALL setMainMenuType(const kvx_char* type) = 0;
  /* The notification-area icon and the application's tray menu ("Menu.Tray"). */
  /* 76 */ virtual void KVX_CALL hideTrayIcon() = 0;
  /* 77 */ virtual void KVX_CALL addTraySeparator() = 0;
  /* 78 */ virtual void KVX_CALL addTrayItem(const kvx_char* item) = 0;
  /* 79 */ virtual void KVX_CALL setTrayItemChecked(const kvx_char* item, int32_t on) = 0;
  /* 80 */ virtual void KVX_CALL setTrayItemEnabled(const kvx_char* item, int32_t on) = 0;
  /* 81 */ virtual void KVX_CALL setTrayItemVisible(const kvx_char* item, int32_t on) = 0;
  /* 82 */ virtual void KVX_CALL removeTrayItem(const kvx_char* item) = 0;
  /* 83 */ virtual void KVX_CALL setTrayIcon(const kvx_char* path) = 0;
  /* 84: type "info", "error", "warning" or other (no icon); timeout in ms as decimal text;
   *     callback: the movie function called when the balloon is clicked. */
  /* 84 */ virtual void KVX_CALL showTrayBalloon(const kvx_char* title, const kvx_char* text,
                                                 const kvx_char* type, const kvx_char* timeout,
                                                 const kvx_char* callback) = 0;
  /* 85 */ virtual void KVX_CALL showTrayIcon() = 0;
  /* 86 */ virtual void KVX_CALL setSecondMenuString(const kvx_char* text) = 0;
  /* 87 */ virtual void KVX_CALL setTrayTip(const kvx_char* text) = 0;
  /* The application's context menu ("Menu.Context"). */
  /* 88 */ virtual void KVX_CALL disableContextMenu() = 0;
  /* 89 */ virtual void KVX_CALL enableContextMenu() = 0;
  /* 90 */ virtual void KVX_CALL addContextSeparator() = 0;
  /* 91 */ virtual void KVX_CALL addContextItem(const kvx_char* item) = 0;
  /* 92 */ virtual void KVX_CALL setContextItemChecked(const kvx_char* item, int32_t on) = 0;
  /* 93 */ virtual void KVX_CALL setContextItemEnabled(const kvx_char* item, int32_t on) = 0;
  /* 94 */ virtual void KVX_CALL setContextItemVisible(const kvx_char* item, int32_t on) = 0;
  /* 95 */ virtual void KVX_CALL removeContextItem(const kvx_char* item) = 0;
  /* 96 */ virtual void KVX_CALL setTrayMenuType(const kvx_char* type) = 0;
  /* 97 */ virtual const kvx_char* KVX_CALL getContextMenuType() = 0;
  /* 98 */ virtual void KVX_CALL setContextMenuType(const kvx_char* type) = 0;
  /* 99 */ virtual const kvx_char* KVX_CALL getSecondDeliveryString() = 0;
  /* 100 */ virtual void KVX_CALL setSecondDeliveryString(const kvx_char* text) = 0;
  /* Screen-saver exit rules. */
  /* 101 */ virtual void KVX_CALL setMouseMoveExits(int32_t on) = 0;
  /* 102 */ virtual void KVX_CALL setKeyPressExits(int32_t on) = 0;
  /* 103: sends an "<invoke name=...>" request to the movie; always nonzero. */
  /* 103 */ virtual int32_t KVX_CALL callMovieXml(const kvx_char* request) = 0;
  /* 104: sets the movie variable "kov.__callFunction" to path + "!}}v{}!" + joinedArguments;
   *      nonzero when the player accepted it. */
  /* 104 */ virtual int32_t KVX_CALL callMovieFunction(const kvx_char* path,
                                                      const kvx_char* joinedArguments) = 0;
};

/* The entry points' types, as the host looks them up. */
typedef int32_t(KVX_ENTRY* KvxGetNumPluginsFn)(void);
typedef KvxModule*(KVX_ENTRY* KvxGetPluginInstanceFn)(int32_t index);

#endif /* KVX_H */
