// Commands from a form's movie: the ExternalInterface call the control host forwards as a
// FlashCall notification, answered through SetReturnValue before the movie goes on.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace kov::forms {

class Form;

// name, form id text and payload of one command -> the reply text (result-encoded).
using CommandHandler =
    std::function<std::u16string(const std::u16string& name, const std::u16string& formIdText,
                                 const std::u16string& payload)>;

// Decodes the request of a FlashCall notification from `form`'s host, runs `handler` and sends
// "<string>" + reply + "</string>" back with SetReturnValue. Returns the control's HRESULT.
HRESULT answerFlashCall(Form& form, const NMHDR& notification, const CommandHandler& handler);

}  // namespace kov::forms
