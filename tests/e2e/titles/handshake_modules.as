// A Flash 6 title that reads the kov tree the handshake built, then calls the Library module and
// the clipboard plug-in, each once synchronously and once asynchronously. Every fact is one
// trace line; "done" comes a dozen frames after the last call, so that an answer to an
// asynchronous command would have had time to arrive.
#movie width=320 height=200 rate=24 background=#204060 version=6

trace("screen " + kov.System.screenWidth + " x " + kov.System.screenHeight);
trace("executable " + kov.Application.filename);
trace("folder " + kov.Application.path);
trace("this form is main " + (kov.Forms.thisForm === kov.Forms.main));

trace("readme " + kov.Application.Library.extractToVar("readme.txt"));
var asyncReadme = kov.Application.Library.extractToVar("readme.txt", function(text) {
  trace("library callback " + text);
}, kov.ASYNC);
trace("asynchronous library call gives " + typeof asyncReadme);

trace("clipboard set " + kov.Clipboard.setText("synchronous text"));
var asyncSet = kov.Clipboard.setText("asynchronous text", function(ok) {
  trace("clipboard callback " + ok);
}, kov.ASYNC);
trace("asynchronous clipboard call gives " + typeof asyncSet);
trace("clipboard holds " + kov.Clipboard.getText());

var framesLeft = 12;
_root.onEnterFrame = function() {
  framesLeft--;
  if (framesLeft == 0) {
    delete _root.onEnterFrame;
    trace("done");
  }
};
