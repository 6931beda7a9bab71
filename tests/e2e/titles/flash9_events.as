// A version 9 title: played without the bridge movie, it speaks the protocol itself. It
// announces itself with "kov.flash9ready" and its form id, calls the Library module with the
// three ExternalInterface parameters, and takes the host's events as KOVAS3EVENTCALLBACK calls
// carrying one call string.
#movie width=320 height=200 rate=24 background=#204060 version=9

var host = flash.external.ExternalInterface;
var formId = "000000";
var resized = false;
var finished = false;

function onHostEvent(callString) {
  var fields = String(callString).split("!}}v{}!");
  trace("event " + fields.join(" "));
  if (fields[0] == "onFormResize") resized = true;
}

host.addCallback("KOVAS3EVENTCALLBACK", null, onHostEvent);
host.call("kov.flash9ready", formId, "");
trace("readme " + host.call("kov.Application.Library.extractToVar", formId, "<{brel}>\"readme.txt\""));

_root.onEnterFrame = function() {
  if (resized && !finished) {
    finished = true;
    trace("done");
  }
};
trace("ready");
