#include "forms/command_receiver.h"

#include "bridge/command_decoding.h"
#include "forms/form.h"
#include "player/host_protocol.h"
#include "win/wide_text.h"

namespace kov::forms {

HRESULT answerFlashCall(Form& form, const NMHDR& notification, const CommandHandler& handler) {
  const auto& call = reinterpret_cast<const player::FlashCallNotification<wchar_t>&>(notification);
  const std::u16string request = win::fromWide(call.request ? call.request : L"");
  const bridge::CommandRequest command = bridge::decodeCommandRequest(request);
  const std::u16string reply = handler ? handler(command.name, command.formIdText, command.payload) : u"";
  const std::wstring answer = L"<string>" + win::toWide(reply) + L"</string>";
  player::SetReturnValueBlock<wchar_t> block{answer.c_str(), E_FAIL};
  if (form.host == nullptr) return E_FAIL;
  ::SendMessageW(form.host, player::DEF_MSG_SET_RETURN_VALUE_W, 0, reinterpret_cast<LPARAM>(&block));
  return block.result;
}

}  // namespace kov::forms
