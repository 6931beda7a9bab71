// The demo title: a panel that says where it runs, greets with the title's global variable and
// follows the size of its window.
#movie width=550 height=400 rate=24 background=#1d4e89 version=8

var panel = _root.createEmptyMovieClip("panel", 1);
panel.beginFill(0x2a6bb5, 100);
panel.moveTo(20, 20);
panel.lineTo(530, 20);
panel.lineTo(530, 380);
panel.lineTo(20, 380);
panel.endFill();

var heading = _root.createTextField("heading", 2, 40, 40, 470, 40);
var headingFormat = new TextFormat();
headingFormat.size = 24;
headingFormat.bold = true;
headingFormat.color = 0xFFFFFF;
heading.text = "Kov Demo";
heading.setTextFormat(headingFormat);

var info = _root.createTextField("info", 3, 40, 100, 470, 260);
info.multiline = true;
info.wordWrap = true;
info.textColor = 0xFFFFFF;

function show(line) {
  info.text += line + "\n";
  trace(line);
}

show(greeting == undefined ? "No greeting was packaged." : greeting);
show("Running " + kov.Application.filename + " from " + kov.Application.path);
show("Screen " + kov.System.screenWidth + " x " + kov.System.screenHeight);
show("Resize the window: its size is reported here.");

function onFormResize(formName, clientWidth, clientHeight) {
  show("Form " + formName + " is now " + clientWidth + " x " + clientHeight);
}
stop();
