// kovplay MOVIE.swf [--frames N] [--trace FILE|-] [--snapshot OUT.png] [--flashvars TEXT]
//                   [--reply NAME=XML]... [--call XML]... [--set NAME=VALUE]...
#include <iostream>

#include <CLI/CLI.hpp>

#include "run.h"

int main(int argc, char** argv) {
  kovplay::Options options;
  std::vector<std::string> replies;
  std::vector<std::string> variables;
  CLI::App app{"Plays a Flash movie headless on a logical clock and writes its trace."};
  app.add_option("movie", options.moviePath, "The movie (.swf)")->required();
  app.add_option("--frames", options.frames, "Frames to run (default 1)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--trace", options.tracePath, "Write the trace as JSON lines to FILE, or - for standard output");
  app.add_option("--snapshot", options.snapshotPath, "Write the last frame as PNG with alpha");
  app.add_option("--flashvars", options.flashVars, "Variables of _level0, as a query string");
  app.add_option("--reply", replies, "Reply XML for FlashCall requests of invoke name NAME")
      ->type_name("NAME=XML");
  app.add_option("--call", options.calls, "CallFunction request XML, sent after the first frame");
  app.add_option("--set", variables, "SetVariable after the first frame and the calls")
      ->type_name("NAME=VALUE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  for (const auto& reply : replies) {
    size_t eq = reply.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "kovplay: --reply needs NAME=XML, got: " << reply << "\n";
      return 2;
    }
    options.replies[reply.substr(0, eq)] = reply.substr(eq + 1);
  }
  for (const auto& variable : variables) {
    size_t eq = variable.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "kovplay: --set needs NAME=VALUE, got: " << variable << "\n";
      return 2;
    }
    options.variables.emplace_back(variable.substr(0, eq), variable.substr(eq + 1));
  }
  return kovplay::run(options, std::cerr);
}
