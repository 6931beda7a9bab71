// Builds the "kov" tree from the class table of "kov.initialise": entries end with "<{!x!!}>",
// a class path and its rows are separated by "<{!!x!!}>", rows by "<{!x!}>" and the fields of
// a row (name, type, access, default) by "<{x}>". A path component starting with "@" is an
// instantiable class; "@" before an access makes the property a constructor parameter.

function buildClassTree(table) {
  var entries = table.split("<{!x!!}>");
  for (var i = 0; i < entries.length; i++) {
    if (entries[i] == "") continue;
    var parts = entries[i].split("<{!!x!!}>");
    var cls = classNode(parts.shift());
    if (cls == undefined || parts.length == 0) continue;
    var rows = parts.join("<{!!x!!}>").split("<{!x!}>");
    for (var r = 0; r < rows.length; r++) {
      if (rows[r] != "") addPropertyRow(cls, rows[r].split("<{x}>"));
    }
  }
}

var kReservedNames = ["__proto__", "prototype", "constructor", "__resolve", "__listeners"];

// {node, path, instantiable} for a class path, its missing components made on the way; or
// undefined for a path with an empty or reserved component.
function classNode(path) {
  var parent = kov;
  var walked = "";
  var names = path.split(".");
  var node, instantiable;
  for (var i = 0; i < names.length; i++) {
    var name = names[i];
    instantiable = name.charAt(0) == "@";
    if (instantiable) name = name.substr(1);
    if (name == "") return undefined;
    for (var r = 0; r < kReservedNames.length; r++) {
      if (name == kReservedNames[r]) return undefined;
    }
    walked = walked == "" ? name : walked + "." + name;
    var existing = member(parent, name);
    if (hasOwn(parent, name) && (typeof existing == "object" || typeof existing == "function")) {
      node = existing;
    } else {
      node = instantiable ? makeClass(walked) : makeObject(walked);
      parent[name] = node;
    }
    parent = node;
  }
  return {node: node, path: walked, instantiable: instantiable && typeof node == "function"};
}

// A default as its type reads: integer and number as numbers, boolean as true for "true",
// array in the value grammar, string with the reply's doubled backslashes halved.
function typedValue(type, text) {
  if (text === undefined) return undefined;
  if (type == "integer" || type == "number") return Number(text);
  if (type == "boolean") return text == "true";
  if (type == "array") return deserialize(halveBackslashes(text));
  return halveBackslashes(text);
}

// "ppsv": a constant; "get": each read sends "get" + name; "set": each write sends "set" + name
// and reads give the last value written; "getset": both senders. On an instantiable class the
// accessors sit on the prototype and the commands carry the instance's id first.
function addPropertyRow(cls, fields) {
  var name = fields[0];
  var type = fields[1];
  var access = fields[2];
  var initial = typedValue(type, fields.length > 3 ? fields.slice(3).join("<{x}>") : undefined);
  if (access.charAt(0) == "@") {
    access = access.substr(1);
    if (cls.instantiable) cls.node.__parameters.push(name);
  }
  if (name == "" || name == undefined) return;
  var holder = cls.instantiable ? cls.node.prototype : cls.node;
  var prefix = "kov." + cls.path + ".";
  var instances = cls.instantiable;
  var backing = "__v_" + name;
  var sendingGetter = function() {
    return makeSender(prefix + "get" + name, instances ? this : undefined)();
  };
  var backingGetter = function() {
    return this[backing];
  };
  var sendingSetter = function(value) {
    this[backing] = value;
    hide(this, backing);
    makeSender(prefix + "set" + name, instances ? this : undefined)(value);
  };
  if (access == "ppsv") {
    defineAccessor(holder, name, function() {
      return initial;
    }, null);
    return;
  }
  if (access != "get" && access != "set" && access != "getset") return;
  holder[backing] = initial;
  hide(holder, backing);
  defineAccessor(holder, name, access == "set" ? backingGetter : sendingGetter,
                 access == "get" ? null : sendingSetter);
}
