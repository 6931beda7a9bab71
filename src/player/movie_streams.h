// Movies held in memory: each gets a private fake path and a growable stream registered under
// it; the player's binds of that path (through the intercepted CreateURLMoniker, and
// CreateFileA) are answered from the stream, and its relative requests are offered to the
// control host window's parent, then resolved against the movie's Base. One per PlayerLibrary.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <optional>

#include "player/host_protocol.h"

namespace kov::player {

class PlayerLibrary;

// handler(url, stream in/out, library, user) -> HRESULT; answers a URL by replacing *stream
// with its own stream or by writing into it and returning S_OK / MK_S_ASYNCHRONOUS. The stream
// it is given is borrowed (AddRef it to keep writing after returning MK_S_ASYNCHRONOUS; the
// data ends when the last reference goes); a stream it puts in its place is released by the
// caller after its bytes, from the start, are copied.
using ResourceHandlerW = HRESULT(CALLBACK*)(LPCWSTR url, IStream** stream, PlayerLibrary* library, void* user);

// Plays `size` bytes as the main movie of the host (no layer) or into a level.
bool loadMovieFromMemory(PlayerLibrary& library, HWND host, const void* data, DWORD size, std::optional<int> layer);
// A stream the caller writes the movie into at its own pace; its last Release ends the load.
IStream* openMovieStream(PlayerLibrary& library, HWND host, std::optional<int> layer);
// Registers a handler offered every URL outside the fake paths; its id (from 1).
DWORD addResourceHandler(PlayerLibrary& library, ResourceHandlerW handler, void* user);
// Sends the load-external-resource request to the host; the handled value of the answer.
BOOL callLoadExternalResource(HWND host, LPCWSTR relativeName, IStream* stream);
// The request's URL in the ANSI code page, converted on first use into `ansiUrl`
// (CoTaskMemAlloc; callLoadExternalResource frees it with the request). Null without memory.
const char* requestAnsiUrl(ResourceRequest& request);

}  // namespace kov::player
