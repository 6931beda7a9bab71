// What the player's CreateURLMoniker returns: a moniker that behaves as the real URL moniker
// of the same context and URL in every member except BindToStorage, which the movie stream
// manager answers. The bind-status callback wrapper stands in front of the player's own
// callback in the bind context and forwards every member to it.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <urlmon.h>

#include <string>

#include "win/com_ptr.h"

namespace kov::player {

class MovieStreamManager;

// `real` may be null (urlmon refused the URL): the forwarded members then fail with
// E_UNEXPECTED. Interfaces other than IMoniker and its bases are answered by `real`'s own
// objects. The manager must outlive the moniker.
win::ComPtr<IMoniker> makeUrlMonikerWrapper(MovieStreamManager& manager, std::wstring url, win::ComPtr<IMoniker> real);

using RegisterBindStatusCallbackFunction = HRESULT(WINAPI*)(IBindCtx*, IBindStatusCallback*, IBindStatusCallback**,
                                                            DWORD);
// Registers a forwarding callback in front of the one `context` holds and returns that one, the
// player's (null when the context held none).
win::ComPtr<IBindStatusCallback> placeBindCallbackWrapper(RegisterBindStatusCallbackFunction registerCallback,
                                                          IBindCtx* context);

}  // namespace kov::player
