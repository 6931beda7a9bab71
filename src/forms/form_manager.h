// The forms of the run: their ids and unique names, the start-up forms and the child forms
// movies ask for, each form's window and movie, and taking forms down again. User-interface
// thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/integer_text.h"
#include "forms/form.h"
#include "package/bytes.h"
#include "package/form_settings.h"

namespace kov::bridge {
class BridgeRegistry;
}

namespace kov::forms {

enum class TitleKind { Application, ScreenSaver, Kiosk };

struct FormManagerSetup {
  player::PlayerLibrary* library = nullptr;
  HINSTANCE instance = nullptr;
  // Where the temporary movie files go.
  std::wstring workingDirectory;
  TitleKind kind = TitleKind::Application;
  // The bridge movie as built, with its id marker; false when it cannot be had.
  std::function<bool(Bytes&)> bridgeMovie;
  // Called for every new form before its window exists: the application's hooks (splash,
  // menus, the end of the run).
  std::function<void(Form&)> prepareForm;
};

class FormManager {
 public:
  FormManager(FormManagerSetup setup, bridge::BridgeRegistry& registry);
  ~FormManager();
  FormManager(const FormManager&) = delete;
  FormManager& operator=(const FormManager&) = delete;

  // One form per entry in order; the first (id 0) is the main form, the others are owned by it.
  // A non-empty `flashVars` reaches every form's control before its movie. `embeddingParent`:
  // the window a screen saver's main form is embedded into, or null. False at the first form
  // that fails; the forms made so far stay until destroyAll.
  bool createStartupForms(std::vector<std::unique_ptr<FormSettings>>& settings, const std::wstring& flashVars,
                          HWND embeddingParent = nullptr);
  // A form owned by the main form, playing the movie file at `moviePath`. False, without using an
  // id, when a registered form has the name; false when the movie cannot be read or the window
  // or movie fails (the form is then gone).
  bool createChildForm(std::u16string_view name, const std::wstring& moviePath, int x, int y, int width, int height,
                       std::u16string_view style);

  // Close (form interface slot 53): a child is hidden, unregistered and loses its windows but
  // stays in the list; the main form fades out or hides and sets its closed flag.
  void close(Form& form);
  // Show modal (slot 28): shows the form and runs messages until it is hidden; returns the modal
  // result text set meanwhile.
  std::wstring showModal(Form& form);
  // Minimizing the application from a form's caption: that form minimizes (every form of id 0
  // for the main form), then the main form raises AppMinimize.
  void minimizeApplication(std::int32_t formId);
  // Stops the fade worker, undoes the subclass and destroys the host and form windows.
  void destroyFormWindows(Form& form);
  // Unregisters every form, then deletes them in creation order.
  void destroyAll();

  Form* mainForm() const { return forms_.empty() || forms_.front()->id != 0 ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<Form>>& forms() const { return forms_; }
  // The registered form of this name; closed child forms are no longer found.
  Form* findByName(std::u16string_view name) const;
  // The forms list of the handshake for the form `requestingForm`: registered forms by id.
  std::u16string formsList(bridge::FormId requestingForm) const;
  // "kov.flash9ready": the form's movie is reached through ExternalInterface from now on.
  void enableExternalInterface(KvxForm& form);
  // The modal result, written by the movie (through the application) before it hides the form.
  std::wstring& modalResult() { return modalResult_; }

 private:
  Form& construct();
  void forget(Form& form);
  bool createWindowAndLoad(Form& form, FormSettings& settings, const std::wstring& flashVars);
  bool loadMovie(Form& form, FormSettings& settings);
  bool loadThroughBridge(Form& form, FormSettings& settings);
  bool loadFromMemory(Form& form, const Bytes& movie);
  bool isRegistered(const Form& form) const;
  // The handler that answers a form's movie requests from files ("http://kov/" names the
  // current directory); its id.
  static std::int32_t addFormResourceHandler(player::PlayerLibrary& library);

  FormManagerSetup setup_;
  bridge::BridgeRegistry& registry_;
  std::vector<std::unique_ptr<Form>> forms_;
  std::int32_t nextId_ = 0;
  std::wstring modalResult_;
};

}  // namespace kov::forms
