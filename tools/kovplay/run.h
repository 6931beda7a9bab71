// kovplay's work without the command line: play a movie headless on a logical clock.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kovplay {

struct Options {
  std::string moviePath;
  int frames = 1;
  std::string tracePath;  // "" = no trace, "-" = standard output
  std::string snapshotPath;
  std::string flashVars;
  std::map<std::string, std::string> replies;  // FlashCall invoke name -> reply XML
  std::vector<std::string> calls;              // CallFunction requests, sent after frame 1
  // SetVariable after frame 1 and the calls, in order: (path, value).
  std::vector<std::pair<std::string, std::string>> variables;
};

// Returns the exit status: 0 when the movie loaded, 1 when it did not (or the snapshot could
// not be written). Messages for the user go to `diagnostics`.
int run(const Options& options, std::ostream& diagnostics);

// The invoke name of an ExternalInterface request (<invoke name="NAME" ...>), or "".
std::string invokeName(const std::string& requestXml);

}  // namespace kovplay
