#include "platform/failure_cause.h"

namespace pr {

std::string FailureCause(std::string_view cause, std::string_view doing, std::string_view path) {
  // The door's own directory is "." to the door: its files go by their names alone.
  if (path.starts_with("./")) path.remove_prefix(2);
  std::string text(cause);
  text += " (";
  text += doing;
  text += ' ';
  text += path;
  text += ')';
  return text;
}

}  // namespace pr
