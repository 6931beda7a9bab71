// Calls from the host. Setting "kov.__callFunction" to a call string (fields joined by
// "!}}v{}!": the function path, then its string arguments) runs the function at once, with the
// object that owns it as "this". A bare name is looked up on the root timeline, then among the
// globals. Event records arrive as calls of kov.__dispatchEvent(type, object path, instance id,
// parameters).

function callFromHost(callString) {
  var args = String(callString).split("!}}v{}!");
  var path = String(args.shift());
  var owner;
  var names = path.split(".");
  var last = names.pop();
  if (names.length == 0) {
    if (typeof _level0[last] == "function") owner = _level0;
    else if (typeof _global[last] == "function") owner = _global;
    else return;
  } else {
    var first = names.shift();
    owner = _level0[first] != undefined ? _level0[first] : _global[first];
    for (var i = 0; i < names.length && owner != undefined; i++) owner = member(owner, names[i]);
  }
  var target = member(owner, last);
  if (typeof target == "function") target.apply(owner, args);
}

// The parameters "key<{x}>value" separated by "<{!x!}>"; a value that begins with "[" is read
// with the value grammar.
function eventObject(type, parameters) {
  var event = {type: type};
  var pairs = String(parameters).split("<{!x!}>");
  for (var i = 0; i < pairs.length; i++) {
    if (pairs[i] == "") continue;
    var at = pairs[i].indexOf("<{x}>");
    var key = at == -1 ? pairs[i] : pairs[i].substr(0, at);
    var value = at == -1 ? "" : pairs[i].substr(at + 5);
    event[key] = value.charAt(0) == "[" ? deserialize(value) : value;
  }
  return event;
}

function dispatchEvent(type, objectPath, instanceId, parameters) {
  var target = kov;
  var names = objectPath == undefined || objectPath == "" ? [] : String(objectPath).split(".");
  for (var i = 0; i < names.length; i++) {
    target = member(target, names[i]);
    if (target == undefined) return;
  }
  if (instanceId !== undefined && instanceId !== null) {
    var instance = findInstance(target, instanceId);
    if (instance != undefined) target = instance;
  }
  deliver(target, eventObject(type, parameters));
}

// type + "Handler" and "on" + Type when the target has them as own members, then every
// listener of the type: an object's member named like the type, or a function called with the
// target as "this".
function deliver(target, event) {
  var type = String(event.type);
  if (event.target == undefined) event.target = target;
  var handler = type + "Handler";
  if (hasOwn(target, handler) && typeof target[handler] == "function") target[handler](event);
  var callback = "on" + type.charAt(0).toUpperCase() + type.substr(1);
  if (hasOwn(target, callback) && typeof target[callback] == "function") target[callback](event);
  var queue = listenerQueue(target, type, false);
  if (queue == undefined) return;
  var listeners = queue.slice();
  for (var i = 0; i < listeners.length; i++) {
    var listener = listeners[i];
    if (typeof listener == "function") {
      listener.call(target, event);
    } else if (listener != undefined && typeof member(listener, type) == "function") {
      listener[type](event);
    }
  }
}
