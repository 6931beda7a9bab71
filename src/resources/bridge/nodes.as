// Objects of the "kov" tree. A plain class is an object; an instantiable class is a constructor
// whose instances keep their constructor parameters and are listed on the class (an instance
// made with an id is also the class's member of that name). Every object and instance answers
// unknown members with command senders and keeps one listener queue per event type.

var kListenerNames = "__resolve,__listeners,addEventListener,removeEventListener";

function addEventListener(type, listener) {
  var queue = listenerQueue(this, type, true);
  removeFrom(queue, listener);
  queue.push(listener);
}

function removeEventListener(type, listener) {
  var queue = listenerQueue(this, type, false);
  if (queue != undefined) removeFrom(queue, listener);
}

function removeFrom(queue, listener) {
  for (var i = queue.length - 1; i >= 0; i--) {
    if (queue[i] === listener) queue.splice(i, 1);
  }
}

function listenerQueue(target, type, create) {
  if (!hasOwn(target, "__listeners")) {
    if (!create) return undefined;
    target.__listeners = {};
    hide(target, "__listeners");
  }
  var queues = target.__listeners;
  if (!hasOwn(queues, type)) {
    if (!create) return undefined;
    queues[type] = [];
  }
  return queues[type];
}

function equipNode(node, prefix, instance) {
  node.__resolve = makeResolver(prefix, instance);
  node.__listeners = {};
  node.addEventListener = addEventListener;
  node.removeEventListener = removeEventListener;
  hide(node, kListenerNames);
}

function makeObject(classPath) {
  var node = {};
  equipNode(node, "kov." + classPath + ".", undefined);
  return node;
}

function makeClass(classPath) {
  var cls = function() {
    equipNode(this, "kov." + classPath + ".", this);
    var names = cls.__parameters;
    for (var i = 0; i < names.length && i < arguments.length; i++) {
      this["__v_" + names[i]] = arguments[i];
      hide(this, "__v_" + names[i]);
    }
    cls.__instances.push(this);
    for (var j = 0; j < names.length && j < arguments.length; j++) {
      if (names[j] == "id" && arguments[j] != undefined) {
        var key = String(arguments[j]);
        if (!hasOwn(cls, key) || cls[key] instanceof cls) cls[key] = this;
      }
    }
  };
  equipNode(cls, "kov." + classPath + ".", undefined);
  cls.__parameters = [];
  cls.__instances = [];
  hide(cls, "__parameters,__instances");
  var proto = cls.prototype;
  proto.addEventListener = addEventListener;
  proto.removeEventListener = removeEventListener;
  hide(proto, "addEventListener,removeEventListener");
  return cls;
}

// The instance of an instantiable class whose id equals `id`, or undefined.
function findInstance(cls, id) {
  if (!hasOwn(cls, "__instances")) return undefined;
  var list = cls.__instances;
  for (var i = 0; i < list.length; i++) {
    if (String(member(list[i], "__v_id")) == String(id)) return list[i];
  }
  return undefined;
}

// The kov.Forms instance named `name`, made with the window kind when it does not exist yet.
function formInstance(name, kind) {
  if (!hasOwn(kov, "Forms")) return undefined;
  var forms = kov.Forms;
  var found = findInstance(forms, name);
  if (found != undefined) return found;
  return kind === undefined ? new forms(name) : new forms(name, kind);
}
