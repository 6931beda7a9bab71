// The command sender. A command "kov.<class path>.<method>" is synchronous unless its last
// argument is kov.ASYNC; a bridge function "kov.<word>" only when its last argument is kov.SYNC.
// The marker is not sent, but a command called with arguments always sends the argument marker,
// so a command whose only argument was the marker arrives with one empty argument.
// Synchronous commands are one ExternalInterface call (name, kov.formid, payload); the reply of
// a class method is read with the value grammar, a bridge function gets the raw reply text.
// Asynchronous commands go out through FSCommand; a function as last argument is replaced by
// the path of a property "kov.__tmp<n>" whose setter calls it with the value it is given.

var tmpCounter = 0;

// A string argument with "," as "@co@", the double quote as "@dq@" and "&" as "@amp@"; any
// other value is the player's own text of it.
function escapeArgument(value) {
  if (typeof value != "string") return String(value);
  return replaceAll(replaceAll(replaceAll(value, ",", "@co@"), "\"", "@dq@"), "&", "@amp@");
}

function isClassMethod(name) {
  return name.indexOf(".", 4) != -1;
}

function sendCommand(name, args) {
  var count = args.length;
  var last = args[count - 1];
  var sync = isClassMethod(name) ? last !== kov.ASYNC : last === kov.SYNC;
  if (count > 0 && (last === kov.SYNC || last === kov.ASYNC)) args.pop();
  if (sync) return sendSynchronous(name, args, count > 0);
  sendAsynchronous(name, args);
  return undefined;
}

function sendSynchronous(name, args, withMarker) {
  var payload = "";
  if (withMarker) {
    var escaped = [];
    for (var i = 0; i < args.length; i++) escaped.push(escapeArgument(args[i]));
    payload = "<{brel}>\"" + escaped.join("\",\"") + "\"";
  }
  if (!eiAvailable) return undefined;
  var reply = externalInterface.call(name, kov.formid, payload);
  if (!isClassMethod(name)) return reply;
  var result = deserialize(reply);
  // The new form's object exists as soon as the call returns.
  if (name == "kov.Application.createForm" && result === true) formInstance(args[0], undefined);
  return result;
}

function sendAsynchronous(name, args) {
  var last = args.length - 1;
  if (last >= 0 && typeof args[last] == "function") args[last] = temporaryCallback(args[last]);
  var quoted = [];
  for (var i = 0; i < args.length; i++) quoted.push("\"" + escapeArgument(args[i]) + "\"");
  fscommand(name, quoted.join(","));
}

function temporaryCallback(callback) {
  tmpCounter++;
  var name = "__tmp" + tmpCounter;
  defineAccessor(kov, name, function() {
    return undefined;
  }, function(value) {
    callback(value);
  });
  hide(kov, name);
  return "kov." + name;
}

// A function that sends `name` with its arguments; an instance's commands carry the instance's
// id as their first argument.
function makeSender(name, instance) {
  return function() {
    var args = [];
    if (instance !== undefined) args.push(member(instance, "__v_id"));
    for (var i = 0; i < arguments.length; i++) args.push(arguments[i]);
    return sendCommand(name, args);
  };
}

// __resolve of a "kov" object: every member that is not defined is a sender for prefix + name.
function makeResolver(prefix, instance) {
  return function(memberName) {
    return makeSender(prefix + memberName, instance);
  };
}
