// A form's calls to its control host window, each one SendMessage of a host_protocol.h message.
// Every call returns the control's HRESULT; with no host window the call is skipped and the
// result is E_FAIL.
#pragma once
#include <windows.h>

#include <string>

namespace kov::forms {

class ControlCalls {
 public:
  explicit ControlCalls(HWND host) : host_(host) {}

  HRESULT putText(UINT wideMessage, const wchar_t* text) const;
  HRESULT putValue(UINT message, LONG value) const;
  HRESULT gotoLabel(const wchar_t* target, const wchar_t* label) const;
  HRESULT setVariable(const wchar_t* name, const wchar_t* value) const;
  // The whole text of the variable, sized by a first call without buffer; empty on failure.
  std::wstring getVariable(const wchar_t* name, HRESULT* result = nullptr) const;
  HRESULT loadMovie(LONG layer, const wchar_t* url) const;
  // CallFunction with a response buffer of 1023 characters; the response is dropped.
  HRESULT callFunction(const wchar_t* request) const;
  // The per-pixel transparent host's opacity; true when the host took it.
  bool putOpacity(BYTE opacity) const;
  // The same opacity message with a bounded wait, for threads other than the host's.
  bool putOpacityFrom(BYTE opacity, UINT timeoutMs) const;

 private:
  HWND host_;
};

}  // namespace kov::forms
