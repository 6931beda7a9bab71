// The bridge movie: played first in every form whose title movie is for player version 8 or
// earlier. It asks the host for the API classes and forms, builds the "kov" object tree in the
// global scope, and then replaces itself in level 0 with the title's movie, whose scripts find
// the finished tree. Only standard AVM1 behaviour is used, so the movie runs in any player.
#movie version=8 width=550 height=400 rate=24 background=FFFFFF

function kovBridgeStart(bridgeUrl) {
  var addPropertyFn = Object.prototype.addProperty;
  var hasOwnFn = Object.prototype.hasOwnProperty;
  var externalInterface = flash.external.ExternalInterface;
  var eiAvailable = false;
  var kov;

  #include "text.as"
  #include "value_grammar.as"
  #include "commands.as"
  #include "nodes.as"
  #include "class_tree.as"
  #include "events.as"
  #include "handshake.as"

  runHandshake(bridgeUrl);
}

kovBridgeStart(_level0._url);
