// A Flash 7 title that follows FormResize through the direct callback, the event object's
// handler kov.Application.onFormResize and two listeners of kov.Application (an object, added
// twice, and a function). After the first resize it removes both listeners; the second resize
// then reaches the callback and the handler alone.
#movie width=320 height=200 rate=24 background=#204060 version=7

var resizes = 0;
var listenersRemoved = false;
var finished = false;

function sizes(name, clientWidth, clientHeight, width, height) {
  return name + " " + clientWidth + " " + clientHeight + " " + width + " " + height;
}

function onFormResize(formName, clientWidth, clientHeight, width, height) {
  resizes++;
  trace("callback " + resizes + " " + sizes(formName, clientWidth, clientHeight, width, height));
}

kov.Application.onFormResize = function(event) {
  trace("handler " + event.type + " " +
        sizes(event.formname, event.clientWidth, event.clientHeight, event.width, event.height));
};

var objectListener = {};
objectListener.FormResize = function(event) {
  trace("object listener " + event.type + " " +
        sizes(event.formname, event.clientWidth, event.clientHeight, event.width, event.height));
};

function functionListener(event) {
  trace("function listener " + event.type + " " +
        sizes(event.formname, event.clientWidth, event.clientHeight, event.width, event.height));
}

kov.Application.addEventListener("FormResize", objectListener);
kov.Application.addEventListener("FormResize", functionListener);
kov.Application.addEventListener("FormResize", objectListener);

// Frame code runs after the event that was being delivered has returned.
_root.onEnterFrame = function() {
  if (resizes >= 1 && !listenersRemoved) {
    listenersRemoved = true;
    kov.Application.removeEventListener("FormResize", objectListener);
    kov.Application.removeEventListener("FormResize", functionListener);
    trace("listeners removed");
  }
  if (resizes >= 2 && !finished) {
    finished = true;
    trace("done");
  }
};
trace("ready");
