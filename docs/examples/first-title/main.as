// A first title: says where it runs, reads a file embedded in its package, and follows the
// size of its window.
#movie width=480 height=320 rate=24 background=#1d4e89 version=8

var info = _root.createTextField("info", 1, 10, 10, 460, 300);
info.multiline = true;
info.wordWrap = true;
info.textColor = 0xFFFFFF;

function show(line) {
  info.text += line + "\n";
  trace(line);
}

// Constants: set when the kov tree is built, reading them sends nothing.
show("Running " + kov.Application.filename + " from " + kov.Application.path);
show("Screen " + kov.System.screenWidth + " x " + kov.System.screenHeight);

// A method of a built-in module: a synchronous call that returns the reply.
show("Readme: " + kov.Application.Library.extractToVar("readme.txt"));

// The direct callback: a function of the event's callback name on the root timeline, called
// with string arguments.
function onFormResize(formName, clientWidth, clientHeight, width, height) {
  show("onFormResize " + formName + " " + clientWidth + " x " + clientHeight);
}

// The event object, delivered to every listener of kov.Application.
var sizeWatcher = {};
sizeWatcher.FormResize = function(event) {
  show("listener " + event.type + " " + event.formname + " " + event.clientWidth + " x " +
       event.clientHeight);
};
kov.Application.addEventListener("FormResize", sizeWatcher);
