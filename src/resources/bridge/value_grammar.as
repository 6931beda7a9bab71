// The value grammar of command results and event parameters: "string" (with @q@ for a double
// quote and the backslash escapes b f n r t uXXXX, any other escaped character taken
// literally), [array], {key: value} objects, numbers, #milliseconds# dates, XML fragments ended
// by "</*>", true, false and null. Text that is not one whole value comes back unchanged;
// empty text gives undefined.

var kValueDepthLimit = 32;

function deserialize(text) {
  if (text === undefined || text === null) return undefined;
  text = String(text);
  var reader = {text: text, pos: 0, failed: false};
  skipSpace(reader);
  if (reader.pos >= text.length) return undefined;
  var value = readValue(reader, 0);
  skipSpace(reader);
  if (reader.failed || reader.pos < text.length) return text;
  return value;
}

function skipSpace(reader) {
  var text = reader.text;
  while (reader.pos < text.length) {
    var c = text.charAt(reader.pos);
    if (c != " " && c != "\t" && c != "\r" && c != "\n") break;
    reader.pos++;
  }
}

function isDigit(c) {
  return c.length == 1 && c >= "0" && c <= "9";
}

function fail(reader) {
  reader.failed = true;
  return undefined;
}

function readValue(reader, depth) {
  if (depth > kValueDepthLimit) return fail(reader);
  var c = reader.text.charAt(reader.pos);
  if (c == "\"") return readString(reader);
  if (c == "[") return readArray(reader, depth);
  if (c == "{") return readObject(reader, depth);
  if (c == "#") return readDate(reader);
  if (c == "<") return readXml(reader);
  if (c == "-" || isDigit(c)) return readNumber(reader);
  if (reader.text.substr(reader.pos, 4) == "true") {
    reader.pos += 4;
    return true;
  }
  if (reader.text.substr(reader.pos, 5) == "false") {
    reader.pos += 5;
    return false;
  }
  if (reader.text.substr(reader.pos, 4) == "null") {
    reader.pos += 4;
    return null;
  }
  return fail(reader);
}

function readString(reader) {
  var text = reader.text;
  var out = "";
  var pos = reader.pos + 1;
  var plainFrom = pos;
  while (pos < text.length) {
    var c = text.charAt(pos);
    if (c == "\"") {
      reader.pos = pos + 1;
      return out + text.substring(plainFrom, pos);
    }
    if (c == "@" && text.substr(pos, 3) == "@q@") {
      out += text.substring(plainFrom, pos) + "\"";
      pos += 3;
      plainFrom = pos;
    } else if (c == "\\" && pos + 1 < text.length) {
      out += text.substring(plainFrom, pos);
      var e = text.charAt(pos + 1);
      pos += 2;
      if (e == "b") out += "\b";
      else if (e == "f") out += "\f";
      else if (e == "n") out += "\n";
      else if (e == "r") out += "\r";
      else if (e == "t") out += "\t";
      else if (e == "u" && isHex4(text.substr(pos, 4))) {
        out += String.fromCharCode(parseInt(text.substr(pos, 4), 16));
        pos += 4;
      } else out += e;
      plainFrom = pos;
    } else {
      pos++;
    }
  }
  return fail(reader);
}

function isHex4(text) {
  if (text.length != 4) return false;
  for (var i = 0; i < 4; i++) {
    if ("0123456789abcdefABCDEF".indexOf(text.charAt(i)) == -1) return false;
  }
  return true;
}

function readDigits(reader) {
  var start = reader.pos;
  while (isDigit(reader.text.charAt(reader.pos))) reader.pos++;
  return reader.pos > start;
}

function readNumber(reader) {
  var text = reader.text;
  var start = reader.pos;
  if (text.charAt(reader.pos) == "-") reader.pos++;
  if (!readDigits(reader)) return fail(reader);
  if (text.charAt(reader.pos) == "." && isDigit(text.charAt(reader.pos + 1))) {
    reader.pos++;
    readDigits(reader);
  }
  var e = text.charAt(reader.pos);
  if (e == "e" || e == "E") {
    var mark = reader.pos;
    reader.pos++;
    var sign = text.charAt(reader.pos);
    if (sign == "+" || sign == "-") reader.pos++;
    if (!readDigits(reader)) reader.pos = mark;
  }
  return Number(text.substring(start, reader.pos));
}

function readArray(reader, depth) {
  var items = [];
  reader.pos++;
  skipSpace(reader);
  if (reader.text.charAt(reader.pos) == "]") {
    reader.pos++;
    return items;
  }
  while (!reader.failed) {
    items.push(readValue(reader, depth + 1));
    skipSpace(reader);
    var c = reader.text.charAt(reader.pos);
    reader.pos++;
    if (c == "]") return items;
    if (c != ",") return fail(reader);
    skipSpace(reader);
  }
  return undefined;
}

// Keys are strings in the grammar's quotes or bare text up to the ":".
function readKey(reader) {
  if (reader.text.charAt(reader.pos) == "\"") return readString(reader);
  var end = reader.text.indexOf(":", reader.pos);
  if (end == -1) return fail(reader);
  var key = reader.text.substring(reader.pos, end);
  reader.pos = end;
  while (key.length > 0 && " \t\r\n".indexOf(key.charAt(key.length - 1)) != -1) key = key.substr(0, key.length - 1);
  return key;
}

function readObject(reader, depth) {
  var object = {};
  reader.pos++;
  skipSpace(reader);
  if (reader.text.charAt(reader.pos) == "}") {
    reader.pos++;
    return object;
  }
  while (!reader.failed) {
    var key = readKey(reader);
    skipSpace(reader);
    if (reader.failed || reader.text.charAt(reader.pos) != ":") return fail(reader);
    reader.pos++;
    skipSpace(reader);
    object[key] = readValue(reader, depth + 1);
    skipSpace(reader);
    var c = reader.text.charAt(reader.pos);
    reader.pos++;
    if (c == "}") return object;
    if (c != ",") return fail(reader);
    skipSpace(reader);
  }
  return undefined;
}

function readDate(reader) {
  var end = reader.text.indexOf("#", reader.pos + 1);
  if (end == -1) return fail(reader);
  var ms = reader.text.substring(reader.pos + 1, end);
  reader.pos = end + 1;
  return new Date(Number(ms));
}

function readXml(reader) {
  var end = reader.text.indexOf("</*>", reader.pos);
  if (end == -1) return fail(reader);
  var fragment = reader.text.substring(reader.pos, end);
  reader.pos = end + 4;
  return new XML(fragment);
}
