#include "forms/form_manager.h"

#include "bridge/bridge_registry.h"
#include "bridge/forms_list.h"
#include "forms/command_receiver.h"
#include "forms/form_movie_files.h"
#include "win/message_pump.h"

namespace kov::forms {

FormManager::FormManager(FormManagerSetup setup, bridge::BridgeRegistry& registry)
    : setup_(std::move(setup)), registry_(registry) {}

FormManager::~FormManager() { destroyAll(); }

Form& FormManager::construct() {
  auto form = std::make_unique<Form>(*setup_.library, setup_.instance, nextId_++);
  form->owner = mainForm() ? mainForm()->window : nullptr;
  form->resourceHandlerId = addFormResourceHandler(*setup_.library);
  form->closeHandler = [this](Form& closing) { close(closing); };
  form->modalHandler = [this](Form& shown) { return showModal(shown); };
  form->applicationMinimize = [this](Form& minimized) { minimizeApplication(minimized.id); };
  form->flashCall = [this](Form& calling, const NMHDR& notification) {
    ++calling.commandDepth;
    answerFlashCall(calling, notification, [this](const std::u16string& name, const std::u16string& formIdText,
                                                  const std::u16string& payload) {
      return registry_.handleCommand(name, formIdText, payload);
    });
    --calling.commandDepth;
  };
  if (setup_.prepareForm) setup_.prepareForm(*form);
  forms_.push_back(std::move(form));
  return *forms_.back();
}

void FormManager::forget(Form& form) {
  registry_.unregisterForm(form.id);
  for (auto it = forms_.begin(); it != forms_.end(); ++it) {
    if (it->get() == &form) {
      forms_.erase(it);  // deletes the form
      return;
    }
  }
}

bool FormManager::createStartupForms(std::vector<std::unique_ptr<FormSettings>>& settings,
                                     const std::wstring& flashVars, HWND embeddingParent) {
  for (const auto& entry : settings) {
    Form& form = construct();
    if (form.id == 0) form.embeddingParent = embeddingParent;
    registry_.registerForm(form.id, &form);
    if (!entry || !createWindowAndLoad(form, *entry, flashVars)) return false;
  }
  return true;
}

bool FormManager::createChildForm(std::u16string_view name, const std::wstring& moviePath, int x, int y, int width,
                                  int height, std::u16string_view style) {
  if (findByName(name) != nullptr) return false;
  Form& form = construct();
  FormSettings settings = childFormSettings(name, x, y, width, height, style);
  if (!settings.loadMovieFile(std::filesystem::path(moviePath))) {
    forget(form);
    return false;
  }
  registry_.registerForm(form.id, &form);
  if (!createWindowAndLoad(form, settings, {})) {
    forget(form);
    return false;
  }
  return true;
}

void FormManager::close(Form& form) {
  if (form.id != 0) {
    ::ShowWindow(form.window, SW_HIDE);
    registry_.unregisterForm(form.id);
    // Closed by its own movie's command: the control is still running that movie's script, so
    // its windows go once the stack has unwound.
    if (form.commandDepth > 0 && ::PostMessageW(form.window, kDestroyWindowsLaterMessage, 0, 0)) return;
    destroyFormWindows(form);
    return;
  }
  if (form.fadeOut) {
    form.fadeOutRequested = true;
    return;
  }
  form.closed = true;
  ::ShowWindow(form.window, SW_HIDE);
  // The run's message loop looks at the flag after each message; make sure one comes.
  ::PostMessageW(form.window, WM_NULL, 0, 0);
}

std::wstring FormManager::showModal(Form& form) {
  form.modal = true;
  modalResult_.clear();
  form.show();
  while (form.window != nullptr && ::IsWindowVisible(form.window)) {
    if (!win::dispatchNextMessage()) break;
  }
  return modalResult_;
}

void FormManager::minimizeApplication(std::int32_t formId) {
  for (const auto& form : forms_) {
    if (form->id == formId && form->window != nullptr) form->minimize();
  }
  if (Form* main = mainForm()) main->raise(appMinimizeEvent());
}

void FormManager::destroyFormWindows(Form& form) { form.destroyWindows(); }

void FormManager::destroyAll() {
  // Nothing finds a form through the registry once its deletion has begun.
  for (const auto& form : forms_) registry_.unregisterForm(form->id);
  while (!forms_.empty()) {
    std::unique_ptr<Form> first = std::move(forms_.front());
    forms_.erase(forms_.begin());
    first.reset();
  }
}

bool FormManager::isRegistered(const Form& form) const {
  return registry_.findForm(form.id) == static_cast<const KvxForm*>(&form);
}

Form* FormManager::findByName(std::u16string_view name) const {
  for (const auto& form : forms_) {
    if (isRegistered(*form) && form->nameText() == name) return form.get();
  }
  return nullptr;
}

std::u16string FormManager::formsList(bridge::FormId requestingForm) const {
  std::vector<bridge::FormsListEntry> entries;
  for (const auto& form : forms_) {
    if (!isRegistered(*form)) continue;
    entries.push_back({form->id, std::u16string(form->nameText()),
                       form->perPixelTransparent ? bridge::FormWindowKind::Transparent
                                                 : bridge::FormWindowKind::Standard});
  }
  return bridge::formatFormsList(std::move(entries), requestingForm);
}

void FormManager::enableExternalInterface(KvxForm& target) {
  for (const auto& form : forms_) {
    if (static_cast<KvxForm*>(form.get()) == &target) form->usesExternalInterface = true;
  }
}

}  // namespace kov::forms
