#include "forms/control_calls.h"

#include <oleauto.h>

#include <vector>

#include "player/host_protocol.h"

namespace kov::forms {
namespace {

template <typename Block>
HRESULT send(HWND host, UINT message, Block& block) {
  if (host == nullptr) return E_FAIL;
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&block));
  return block.result;
}

}  // namespace

HRESULT ControlCalls::putText(UINT wideMessage, const wchar_t* text) const {
  player::StringInBlock<wchar_t> block{text ? text : L"", E_FAIL};
  return send(host_, wideMessage, block);
}

HRESULT ControlCalls::putValue(UINT message, LONG value) const {
  player::ValueBlock block{value, E_FAIL};
  return send(host_, message, block);
}

HRESULT ControlCalls::gotoLabel(const wchar_t* target, const wchar_t* label) const {
  player::TwoStringBlock<wchar_t> block{{target, 0}, {label ? label : L"", 0}, E_FAIL};
  return send(host_, player::DEF_MSG_TGOTO_LABEL_W, block);
}

HRESULT ControlCalls::setVariable(const wchar_t* name, const wchar_t* value) const {
  player::TwoStringBlock<wchar_t> block{{name ? name : L"", 0}, {value ? value : L"", 0}, E_FAIL};
  return send(host_, player::DEF_MSG_SET_VARIABLE_W, block);
}

std::wstring ControlCalls::getVariable(const wchar_t* name, HRESULT* result) const {
  player::NamedTextOutBlock<wchar_t> sizing{{name ? name : L"", 0}, nullptr, 0, E_FAIL};
  HRESULT hr = send(host_, player::DEF_MSG_GET_VARIABLE_W, sizing);
  std::wstring text;
  if (SUCCEEDED(hr) && sizing.length > 0) {
    std::vector<wchar_t> buffer(static_cast<std::size_t>(sizing.length) + 1, L'\0');
    player::NamedTextOutBlock<wchar_t> fetch{{name ? name : L"", 0}, buffer.data(), sizing.length, E_FAIL};
    hr = send(host_, player::DEF_MSG_GET_VARIABLE_W, fetch);
    if (SUCCEEDED(hr)) text.assign(buffer.data());
  }
  if (result) *result = hr;
  return text;
}

HRESULT ControlCalls::loadMovie(LONG layer, const wchar_t* url) const {
  player::LoadMovieBlock<wchar_t> block{layer, {url ? url : L"", 0}, E_FAIL};
  return send(host_, player::DEF_MSG_LOAD_MOVIE_W, block);
}

HRESULT ControlCalls::callFunction(const wchar_t* request) const {
  BSTR buffer = ::SysAllocStringLen(nullptr, 1023);
  BSTR response = buffer;
  BSTR requestText = ::SysAllocString(request ? request : L"");
  player::CallFunctionBlock block{requestText, &response, E_FAIL};
  const HRESULT hr = send(host_, player::DEF_MSG_CALL_FUNCTION, block);
  if (response != buffer) ::SysFreeString(response);
  ::SysFreeString(buffer);
  ::SysFreeString(requestText);
  return hr;
}

bool ControlCalls::putOpacity(BYTE opacity) const {
  return host_ != nullptr && ::SendMessageW(host_, player::DEF_MSG_PUT_OPACITY, 0, opacity) != 0;
}

bool ControlCalls::putOpacityFrom(BYTE opacity, UINT timeoutMs) const {
  DWORD_PTR answer = 0;
  return host_ != nullptr &&
         ::SendMessageTimeoutW(host_, player::DEF_MSG_PUT_OPACITY, 0, opacity, SMTO_NORMAL, timeoutMs, &answer) != 0 &&
         answer != 0;
}

}  // namespace kov::forms
