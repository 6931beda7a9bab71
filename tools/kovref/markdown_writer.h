// The reference as Markdown: a summary of the classes, then every class with members.
#pragma once
#include <ostream>

#include "api_model.h"
#include "descriptions.h"

namespace kov::kovref {

void writeReference(std::ostream& out, const ApiModel& model, const Descriptions& texts);

}  // namespace kov::kovref
