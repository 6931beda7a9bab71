// kovref: prints the movie author's reference (Markdown) on standard output.
// Exit status 0 on success; 1 when the description table names something the code tables lack
// (each problem on its own stderr line) or the code tables cannot be read.
#include <exception>
#include <iostream>

#include "api_model.h"
#include "descriptions.h"
#include "markdown_writer.h"

int main(int argc, char** argv) {
  using namespace kov::kovref;
  if (argc > 1) {
    std::cerr << "usage: " << argv[0] << " > docs/movie-reference.md\n";
    return 2;
  }
  try {
    const ApiModel model = buildApiModel();
    const std::vector<std::string> problems = checkDescriptions(model, descriptions());
    for (const std::string& problem : problems) std::cerr << "kovref: " << problem << "\n";
    if (!problems.empty()) return 1;
    writeReference(std::cout, model, descriptions());
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "kovref: " << error.what() << "\n";
    return 1;
  }
}
