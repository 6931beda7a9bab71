// Text helpers and safe member access on objects that answer unknown names through __resolve.

function replaceAll(text, what, replacement) {
  return text.split(what).join(replacement);
}

// Undoes the host's doubling of every backslash in a reply.
function halveBackslashes(text) {
  return replaceAll(text, "\\\\", "\\");
}

function hasOwn(object, name) {
  return hasOwnFn.call(object, name);
}

function defineAccessor(object, name, getter, setter) {
  addPropertyFn.call(object, name, getter, setter);
}

// Hides members from for-in.
function hide(object, names) {
  ASSetPropFlags(object, names, 1, 0);
}

// The member `name` of `object` or of its prototypes (at most 256 deep, so a prototype cycle
// ends), or undefined when there is none; never asks __resolve. Members of movie clips are read
// directly.
function member(object, name) {
  if (object == undefined) return undefined;
  if (typeof object == "movieclip") return object[name];
  var holder = object;
  for (var depth = 0; holder != undefined && depth < 256; depth++) {
    if (hasOwn(holder, name)) return object[name];
    holder = holder.__proto__;
  }
  return undefined;
}
