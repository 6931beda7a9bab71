// A Flash 8 title that calls a class no module serves and a method its module lacks; each call
// gets an empty result and the title goes on.
#movie width=320 height=200 rate=24 background=#204060 version=8

trace("missing module gives " + typeof kov.Database.MySQL.connect("library"));
trace("missing method gives " + typeof kov.Application.Library.noSuchMethod("x"));
trace("then readme " + kov.Application.Library.extractToVar("readme.txt"));
trace("done");
