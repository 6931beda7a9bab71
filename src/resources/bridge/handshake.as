// The handshake, run once on the first frame: probe ExternalInterface with "kov.hasEI", build
// the tree from "kov.initialise", the forms from "kov.initforms", the start-up variables from
// "kov.initppsv" (Windows players only), then load the title's movie "~swd<form id + 1>.dat"
// from the bridge movie's own folder into level 0. The host overwrites the six characters of
// the form id text below with the form id ("%.6d").

function makeRoot() {
  kov = makeObject("");
  kov.__resolve = makeResolver("kov.", undefined);
  kov.formid = "!}id}!";
  kov.SYNC = {};
  kov.ASYNC = {};
  kov.__dispatchEvent = dispatchEvent;
  defineAccessor(kov, "__callFunction", function() {
    return undefined;
  }, callFromHost);
  hide(kov, "__dispatchEvent,__callFunction");
  _global.kov = kov;
}

function readForms(list) {
  var entries = list.split("<{!x!!}>");
  for (var i = 0; i < entries.length; i++) {
    if (entries[i] == "") continue;
    var fields = entries[i].split("<{!x!}>");
    var form = formInstance(fields[0], fields[1]);
    if (form == undefined) return;
    for (var f = 2; f < fields.length; f++) {
      if (fields[f] == "thisForm") kov.Forms.thisForm = form;
    }
  }
}

// "&"-separated name=value pairs; each value URL-unescaped, as a variable of the root timeline
// and of the global scope. A pair without "=" sets nothing.
function readStartupVariables(text) {
  var pairs = text.split("&");
  for (var i = 0; i < pairs.length; i++) {
    var eq = pairs[i].indexOf("=");
    if (eq < 1) continue;
    var name = pairs[i].substr(0, eq);
    var value = unescape(halveBackslashes(pairs[i].substr(eq + 1)));
    _level0[name] = value;
    _global[name] = value;
  }
}

function titleMovieUrl(bridgeUrl) {
  var url = String(bridgeUrl);
  var folderEnd = Math.max(url.lastIndexOf("/"), url.lastIndexOf("\\")) + 1;
  return url.substr(0, folderEnd) + "~swd" + (parseInt(kov.formid, 10) + 1) + ".dat";
}

function runHandshake(bridgeUrl) {
  makeRoot();
  var probe = String(externalInterface.call("kov.hasEI", "null"));
  eiAvailable = probe != "undefined" && probe != "null";
  var table = kov.initialise(kov.SYNC);
  if (typeof table == "string") buildClassTree(table);
  var forms = kov.initforms(kov.SYNC);
  if (typeof forms == "string") readForms(forms);
  if (String(System.capabilities.os).indexOf("Windows") == 0) {
    var variables = kov.initppsv(kov.SYNC);
    if (typeof variables == "string") readStartupVariables(variables);
  }
  getURL(titleMovieUrl(bridgeUrl), "_level0");
}
