#include "descriptions.h"

#include <set>
#include <utility>

namespace kov::kovref {
namespace {

const std::vector<ClassText> kClasses = {
    {"Extensions",
     "Root of the classes that plug-in modules add: a module named `kov.Extensions.<name>` "
     "adds the class `Extensions.<name>`."},
    {"GlobalVariables", "The title's start-up variables."},
    {"Browser", "An embedded web browser shown on the form."},
    {"ActiveX", "An embedded ActiveX control shown on the form."},
    {"MediaPlayer6", "An embedded Windows Media Player 6 control."},
    {"MediaPlayer", "An embedded Windows Media Player control."},
    {"QuickTime", "An embedded QuickTime player."},
    {"RealMedia", "An embedded RealMedia player."},
    {"Shockwave", "An embedded Shockwave player."},
    {"PDF7", "An embedded PDF viewer (version 7 control)."},
    {"PDF", "An embedded PDF viewer."},
    {"Application", "The running title: its executable, its main window and its forms."},
    {"Application.Screensaver",
     "Screen-saver behaviour; present only when the title runs as a screen saver."},
    {"Application.Kiosk", "Locking the desktop down; present only in a kiosk title."},
    {"System", "Facts about the computer and the desktop."},
    {"System.Paths",
     "Folders of the system and of the user, each ending in a backslash. A folder the "
     "system cannot name is a lone backslash."},
    {"Dialogs", "Standard dialogs."},
    {"Dialogs.BrowseFile", "The open-file dialog."},
    {"Dialogs.BrowseFileUnicode", "The open-file dialog, with Unicode names."},
    {"Dialogs.BrowseFolder", "The folder-selection dialog."},
    {"Menu", "Menus of the title."},
    {"Menu.Tray", "The tray icon's menu."},
    {"Menu.Main", "The main form's menu bar."},
    {"Menu.Context", "The right-click menu of the forms."},
    {"Database", "Database access."},
    {"Forms",
     "The title's forms (windows). Every form the title has is an instance, named after the "
     "form (`kov.Forms.main`); `kov.Forms.thisForm` is the form the movie plays in."},
    {"Network", "The computer's network connection."},
    {"FTP", "An FTP client connection."},
    {"HTTP", "An HTTP client request."},
    {"COMPort", "Serial ports."},
    {"DLL", "A dynamic library whose functions the movie calls."},
    {"Clipboard", "The system clipboard."},
    {"Database.MySQL", "A MySQL database connection."},
    {"Database.MSAccess", "A Microsoft Access database."},
    {"Database.ADO", "A database reached through ADO."},
    {"Database.SQLite", "An SQLite database file."},
    {"FileExplorer", "File-browsing controls shown on the form."},
    {"FileExplorer.ComboBox", "A drop-down list of drives and folders."},
    {"FileExplorer.ListView", "A list of the files of a folder."},
    {"FileExplorer.TreeView", "A tree of folders."},
    {"Input.Mouse", "The mouse beyond what the movie's own events give."},
    {"Input.Joystick", "Joysticks and game controllers."},
    {"Input.Tablet", "Drawing tablets."},
    {"Input.Twain", "Scanners and cameras through TWAIN."},
    {"String", "Text functions."},
    {"Process", "Starting and watching other programs."},
    {"Flash", "The player that plays the movie."},
    {"FileSystem", "Files and folders."},
    {"FileSystem.BinaryFile", "Reading and writing files byte by byte."},
    {"Network.UDP.Socket", "A UDP socket."},
    {"Network.TCP.Socket", "A TCP socket."},
    {"Network.Mail", "Sending e-mail."},
    {"Network.UDP.TFTP", "A TFTP client."},
    {"Network.HTTPD", "A small web server."},
    {"Network.TCP.ProxyHTTP", "An HTTP proxy."},
    {"Network.TCP.FileServer", "A file server over TCP."},
    {"System.DirectX", "DirectX facts of the computer."},
    {"System.JScript", "Running JScript code."},
    {"System.VBScript", "Running VBScript code."},
    {"System.Registry", "The Windows registry."},
    {"Encryption", "Ciphers and hashes."},
    {"Image", "Pictures: loading, converting, saving."},
    {"Image.ScreenCapture", "Pictures of the screen."},
    {"Exception", "Reporting errors."},
    {"Exception.DebugWindow", "A window showing debug text."},
    {"Audio", "Sound devices and mixers."},
    {"Application.Library",
     "The files embedded in the title's package: written to disk or read as text."},
    {"Application.Timer",
     "Numbered timers with millisecond periods, independent of the movie's frame rate."},
};

const std::vector<PropertyText> kProperties = [] {
  std::vector<PropertyText> texts = {
      {"GlobalVariables", "", "A row without a name; it makes no member."},
      {"Application", "title", "The title's name, also the main window's caption."},
      {"Application", "isMinimized", "`true` while the main form is minimised."},
      {"Application", "path", "Folder of the running executable, ending in a backslash."},
      {"Application", "pathUnicode", "Same as `path`."},
      {"Application", "filename", "File name of the running executable."},
      {"Application", "filenameUnicode", "Same as `filename`."},
      {"System", "localTime", "The computer's local time."},
      {"System", "CPUSpeed", "Processor speed."},
      {"System", "RAMSize", "Size of the main memory."},
      {"System", "computerOwner", "Registered owner of the system."},
      {"System", "computerCompany", "Registered organisation of the system."},
      {"System", "computerName", "Network name of the computer."},
      {"System", "isAdmin", "`true` when the user has administrator rights."},
      {"System", "servicePack", "Installed service pack of the system."},
      {"System", "language", "Language of the system."},
      {"System", "winVerString", "Windows version name."},
      {"System", "winVerStringDetail", "Windows version with build details."},
      {"System", "CDDrive", "Drive letter of the first CD drive."},
      {"System", "screenWidth", "Width of the primary screen in pixels, as decimal text."},
      {"System", "screenHeight", "Height of the primary screen in pixels, as decimal text."},
      {"System", "isUsingEI", "The bridge talks to the projector through ExternalInterface."},
      {"Network", "IPAddress", "The computer's IP address."},
      {"Network", "isPresent", "A network is present."},
      {"Menu.Tray", "iconHint", "Tool tip of the tray icon."},
      {"Forms", "id", "The form's name; first constructor parameter."},
      {"Forms", "type", "Window kind of the form; second constructor parameter."},
      {"Forms", "title", "Caption of the form's window; third constructor parameter."},
      {"Forms", "titleUnicode", "Caption as Unicode text; fourth constructor parameter."},
      {"Forms", "alpha", "Opacity of the form."},
      {"Forms", "bgColor", "Background colour of the form."},
      {"Forms", "isCreated", "`true` once the form's window exists."},
      {"Forms", "windowState", "Window state; `min` while minimised."},
      {"Forms", "x", "Left edge of the form's window in screen pixels."},
      {"Forms", "y", "Top edge of the form's window in screen pixels."},
      {"Forms", "width", "Width of the form's window in pixels."},
      {"Forms", "height", "Height of the form's window in pixels."},
      {"Forms", "visible", "`true` while the form is shown."},
      {"Forms", "name", "The form's name."},
      {"Forms", "style", "Window style of the form."},
      {"Forms", "showMaxBtn", "Shows the maximise button."},
      {"Forms", "showMinBtn", "Shows the minimise button."},
      {"Forms", "showSysBtn", "Shows the system menu and close button."},
      {"Forms", "baseURL", "Base URL the form's movie resolves relative requests against."},
      {"Forms", "leftMouseBtn", "Whether the left mouse button reaches the movie."},
      {"Dialogs.BrowseFolder", "defaultDirectory", "Folder the dialog opens in."},
      {"Dialogs.BrowseFolder", "title", "Text shown in the dialog."},
  };
  for (const char* dialog : {"Dialogs.BrowseFile", "Dialogs.BrowseFileUnicode"}) {
    texts.push_back({dialog, "defaultDirectory", "Folder the dialog opens in."});
    texts.push_back({dialog, "title", "Caption of the dialog."});
    texts.push_back({dialog, "filterList", "File-type filters offered."});
    texts.push_back({dialog, "defaultExtension", "Extension added to a name typed without one."});
    texts.push_back({dialog, "defaultFilename", "File name proposed."});
    texts.push_back({dialog, "allowMultiple", "Several files may be chosen."});
  }
  texts.push_back({"Dialogs.BrowseFile", "buttonText", "Text of the dialog's confirm button."});
  texts.push_back({"Dialogs.BrowseFile", "filterText", "Description of the file-type filter."});
  for (const char* control : {"Browser", "ActiveX", "MediaPlayer6", "MediaPlayer", "QuickTime",
                              "RealMedia", "Shockwave", "PDF7", "PDF"}) {
    texts.push_back({control, "id", "Identifies the instance in its commands."});
    texts.push_back({control, "width", "Width of the control in pixels."});
    texts.push_back({control, "height", "Height of the control in pixels."});
    texts.push_back({control, "x", "Left edge of the control in the form, in pixels."});
    texts.push_back({control, "y", "Top edge of the control in the form, in pixels."});
    texts.push_back({control, "visible", "`true` while the control is shown."});
  }
  for (const char* player : {"MediaPlayer6", "MediaPlayer", "QuickTime", "RealMedia"}) {
    texts.push_back({player, "duration", "Length of the loaded media."});
    texts.push_back({player, "position", "Current playing position."});
    texts.push_back({player, "isInstalled", "The player is installed on this computer."});
  }
  texts.push_back({"Browser", "url", "Address of the page shown."});
  texts.push_back({"Browser", "source", "Source text of the page shown."});
  texts.push_back({"Browser", "title", "Title of the page shown."});
  texts.push_back({"Browser", "isBusy", "`true` while a page is loading."});
  texts.push_back({"Browser", "favorites", "The user's favourite addresses."});
  texts.push_back({"Browser", "userAgent", "User-agent text the browser sends."});
  texts.push_back({"HTTP", "id", "Identifies the instance in its commands."});
  for (const char* player : {"MediaPlayer6", "MediaPlayer"}) {
    texts.push_back({player, "volume", "Playing volume."});
    texts.push_back({player, "balance", "Stereo balance."});
    texts.push_back({player, "canSeek", "The media allows jumping to a position."});
    texts.push_back({player, "canScan", "The media allows fast forward and rewind."});
  }
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"currentMarker", "Number of the current marker."},
           {"markerCount", "Number of markers in the media."},
           {"source", "File or address of the media."},
           {"mediaName", "Name of the loaded media."},
           {"mediaWidth", "Width of the media's picture in pixels."},
           {"mediaHeight", "Height of the media's picture in pixels."}}) {
    texts.push_back({"MediaPlayer", name, text});
  }
  texts.push_back({"Shockwave", "bgcolor", "Background colour of the Shockwave movie."});
  texts.push_back({"Shockwave", "currentFrame", "Frame the Shockwave movie shows."});
  for (const char* pdf : {"PDF7", "PDF"}) {
    texts.push_back({pdf, "scrollbars", "Shows the viewer's scroll bars."});
    texts.push_back({pdf, "toolbar", "Shows the viewer's tool bar."});
  }
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"programs", "The user's Start-menu programs."},
           {"programFiles", "The programs folder (Program Files)."},
           {"windows", "The Windows folder."},
           {"system", "The Windows system folder."},
           {"temp", "The user's temporary-files folder."},
           {"desktop", "The user's desktop."},
           {"personal", "The user's documents."},
           {"favorites", "The user's favourites."},
           {"startup", "The user's start-up programs."},
           {"recent", "The user's recently used documents."},
           {"fonts", "The fonts folder."},
           {"history", "The user's browsing history."},
           {"cookies", "The user's cookies."},
           {"network", "The user's network neighbourhood shortcuts."},
           {"startMenu", "The user's Start menu."},
           {"appData", "The user's application data."},
           {"commonAdminTools", "Administrative tools of all users."},
           {"commonAppData", "Application data of all users."},
           {"commonPrograms", "Start-menu programs of all users."},
           {"commonStartMenu", "Start menu of all users."},
           {"commonStartup", "Start-up programs of all users."},
           {"allUsersAppData", "Same as `commonAppData`."},
           {"allUsersPrograms", "Same as `commonPrograms`."},
           {"allUsersStartMenu", "Same as `commonStartMenu`."},
           {"allUsersStartup", "Same as `commonStartup`."}}) {
    texts.push_back({"System.Paths", name, text});
  }
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"initialDir", "Folder on the server to change to after connecting."},
           {"currentDir", "Current folder on the server."},
           {"isConnected", "`true` while connected."},
           {"account", "Account name for servers that ask for one."},
           {"async", "Transfers run in the background."},
           {"error", "Text of the last error."},
           {"success", "The last operation succeeded."},
           {"loggerData", "The session log collected so far."},
           {"logger", "Turns the session log on or off."},
           {"isBusy", "`true` while a transfer runs."},
           {"lastReply", "The server's last reply."},
           {"noop", "Keep-alive interval."},
           {"passive", "Passive transfer mode."},
           {"serverType", "Kind of server."},
           {"supportsResume", "The server can resume a transfer."},
           {"timeout", "Time allowed for a server reply."},
           {"transferMode", "ASCII or binary transfers."},
           {"transferTime", "Duration of the last transfer."},
           {"bytesTransferred", "Bytes moved by the current or last transfer."}}) {
    texts.push_back({"FTP", name, text});
  }
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"initialDTR", "State of the DTR line when a port opens."},
           {"initialRTS", "State of the RTS line when a port opens."},
           {"txBuffer", "Size of the send buffer."},
           {"rxBuffer", "Size of the receive buffer."},
           {"ports", "The serial ports of the computer."}}) {
    texts.push_back({"COMPort", name, text});
  }
  for (const char* menu : {"Menu.Tray", "Menu.Main", "Menu.Context"}) {
    texts.push_back({menu, "menuType", "Kind of the menu."});
  }
  texts.push_back({"FTP", "id", "Identifies the instance in its commands."});
  return texts;
}();

const std::vector<MethodText> kMethods = {
    {"Application.Library", "extractAllToDir", "folder", "nothing",
     "Writes every embedded file into the folder."},
    {"Application.Library", "extractAllToExecPath", "", "nothing",
     "Writes every embedded file into the process's current folder."},
    {"Application.Library", "extractToExecPath", "embedded name, file name", "nothing",
     "Writes one embedded file into the process's current folder under the file name."},
    {"Application.Library", "extractToFile", "embedded name, path", "nothing",
     "Writes one embedded file to the path."},
    {"Application.Library", "extractToVar", "embedded name", "string",
     "The embedded file's text (up to its first zero byte, one character per byte); an empty "
     "string when the package holds no such file; `undefined` without an argument."},
};

const std::vector<std::string> kSizeArguments = {"form name", "client width", "client height",
                                                 "window width", "window height"};

const std::vector<EventText> kEvents = {
    {"Application", "FormMaximize",
     "A form was maximised. Sizes in pixels: the client area, then the "
     "whole window.",
     kSizeArguments},
    {"Application", "FormMinimize", "A form was minimised.", kSizeArguments},
    {"Application", "FormRestore",
     "A form was restored from minimised or maximised, or its border "
     "was dragged.",
     kSizeArguments},
    {"Application", "FormResize", "A form's size changed.", kSizeArguments},
    {"Application",
     "FormReposition",
     "A form was moved or is being resized; `x` and `y` are its "
     "window's left and top in screen pixels.",
     {"form name", "left", "top"}},
    {"Application",
     "FormChangeFocus",
     "A form got (`status` \"true\") or lost (\"false\") the "
     "keyboard focus.",
     {"form name", "\"true\" or \"false\""}},
    {"Application",
     "FormClose",
     "The user asked to close a form while the exit handler is on "
     "(`kov.Application.enableExitHandler`); the movie decides.",
     {"\"true\""}},
    {"Application",
     "SplashClosed",
     "The title's splash bitmap has closed; the main form's movie is about to be shown.",
     {"empty text"}},
    {"Application",
     "AppExit",
     "The user asked to close the main form or pressed Alt+F4 while the "
     "exit handler is on; the movie decides.",
     {"\"true\""}},
    {"Application", "AppMinimize", "The main form was minimised.", {"\"true\""}},
    {"Application", "AppRestore", "The main form was restored.", {"\"true\""}},
    {"Application",
     "AppChangeFocus",
     "The application was activated (`status` \"true\") or "
     "deactivated (\"false\").",
     {"\"true\" or \"false\""}},
    {"Application",
     "LeftHit",
     "The form's window touches the left edge of the work area.",
     {"\"0\"", "\"1\""}},
    {"Application",
     "TopHit",
     "The form's window touches the top edge of the work area.",
     {"\"0\"", "\"1\""}},
    {"Application",
     "RightHit",
     "The form's window touches the right edge of the work area.",
     {"\"0\"", "\"1\""}},
    {"Application",
     "BottomHit",
     "The form's window touches the bottom edge of the work area.",
     {"\"0\"", "\"1\""}},
    {"Application",
     "DragDrop",
     "Files were dropped on a form (after the movie enabled dropping). "
     "The event object's `files` is an array of the paths.",
     {"the paths joined with \"|\""}},
};

// Checks that each described name exists and is described once.
class Checker {
 public:
  explicit Checker(std::vector<std::string>& problems) : problems_(problems) {}

  void once(const std::string& kind, const std::string& key) {
    if (!seen_.insert(kind + " " + key).second)
      problems_.push_back(kind + " described twice: " + key);
  }
  void missing(const std::string& kind, const std::string& key) {
    problems_.push_back("described " + kind + " not in the code tables: " + key);
  }

 private:
  std::vector<std::string>& problems_;
  std::set<std::string> seen_;
};

template <typename Item, typename Name>
const Item* findNamed(const std::vector<Item>& items, const std::string& wanted, Name name) {
  for (const Item& item : items) {
    if (narrow(name(item)) == wanted) return &item;
  }
  return nullptr;
}

const ClassDoc* findClass(const ApiModel& model, const std::string& path) {
  return findNamed(model.classes, path,
                   [](const ClassDoc& c) -> const std::u16string& { return c.path; });
}

}  // namespace

const Descriptions& descriptions() {
  static const Descriptions texts{kClasses, kProperties, kMethods, kEvents};
  return texts;
}

std::vector<std::string> checkDescriptions(const ApiModel& model, const Descriptions& texts) {
  std::vector<std::string> problems;
  Checker check(problems);
  for (const ClassText& text : texts.classes) {
    check.once("class", text.path);
    if (findClass(model, text.path) == nullptr) check.missing("class", text.path);
  }
  for (const PropertyText& text : texts.properties) {
    const std::string key = text.classPath + "." + text.name;
    check.once("property", key);
    const ClassDoc* doc = findClass(model, text.classPath);
    if (doc == nullptr ||
        findNamed(doc->properties, text.name, [](const PropertyDoc& p) -> const std::u16string& {
          return p.name;
        }) == nullptr) {
      check.missing("property", key);
    }
  }
  for (const MethodText& text : texts.methods) {
    const std::string key = text.classPath + "." + text.name;
    check.once("method", key);
    const ClassDoc* doc = findClass(model, text.classPath);
    if (doc == nullptr ||
        findNamed(doc->methods, text.name,
                  [](const std::u16string& m) -> const std::u16string& { return m; }) == nullptr) {
      check.missing("method", key);
    }
  }
  for (const EventText& text : texts.events) {
    const std::string key = text.classPath + "." + text.type;
    check.once("event", key);
    const ClassDoc* doc = findClass(model, text.classPath);
    const EventDoc* event =
        doc == nullptr
            ? nullptr
            : findNamed(doc->events, text.type,
                        [](const EventDoc& e) -> const std::u16string& { return e.type; });
    if (event == nullptr) {
      check.missing("event", key);
    } else if (event->arguments.size() != text.argumentLabels.size()) {
      problems.push_back("event " + key + ": " + std::to_string(text.argumentLabels.size()) +
                         " argument labels for a callback of " +
                         std::to_string(event->arguments.size()) + " arguments");
    }
  }
  return problems;
}

}  // namespace kov::kovref
