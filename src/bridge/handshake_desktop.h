// The running desktop's values for the handshake's class table: the executable's path, the
// primary screen's size, the temporary and shell folders, and the registered modules' names.
#pragma once
#include "bridge/handshake_class_table.h"
#include "bridge/module_registry.h"

namespace kov::bridge {

HandshakeDesktop gatherHandshakeDesktop(const ModuleRegistry& modules);

}  // namespace kov::bridge
