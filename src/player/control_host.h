// A control host window's object: the OLE container site of exactly one player control. It is
// made on the window's WM_CREATE (installed with PlayerLibrary::setWindowCreationHandler), takes
// over the window's messages, and is deleted when the window is gone. Everything else reaches
// the control only through the messages of host_protocol.h.
#pragma once
#include <windows.h>

namespace kov::player {

class PlayerLibrary;

// Makes control host windows of the library's classes create their control. Call once before
// creating such windows.
void installControlHost();

}  // namespace kov::player
