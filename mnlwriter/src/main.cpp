// mnlwriter NAME VALUE SUFFIX: writes the MNL loader of one application of the add-on,
// the file NAME followed by SUFFIX, into the working folder.

#include <cstdlib>
#include <optional>
#include <string>

#include "loader.h"
#include "platform/os.h"

namespace {

const std::string CAPTION = "MNL Generator";
const std::string WRONG_ARGUMENTS = "Internal used by Orvanta programs!";
const std::string CANNOT_CREATE = "Cannot create MNL file!";

[[noreturn]] void exit_with_message(const std::string& text, int status) {
  platform::message_box(text, CAPTION, platform::box_ok | platform::box_icon_warning);
  std::exit(status);
}

// The folder mnlwriter lies in. A bare name in argument 0 (started through PATH) does not
// say where that is, nor does a relative path, which the host would read against its own
// folder: then the system's record of the running executable decides.
std::string own_folder(const std::string& argument0, platform::PathStyle style) {
  const auto folder = mnl::program_folder(argument0, style);
  if (folder && platform::is_absolute(argument0, style)) return *folder;
  return mnl::program_folder(platform::ansi_from_path(platform::program_path()), style).value_or(std::string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) exit_with_message(WRONG_ARGUMENTS, 1);

  // A loader naming a folder we could not read would send the add-on astray: write none.
  std::optional<std::string> current = platform::current_folder();
  if (!current) exit_with_message(CANNOT_CREATE, 3);

  // The arguments and the loader are text in the user's code page, as the host reads it.
  const platform::PathStyle style = platform::native_path_style();
  const std::string name = argv[1];
  const std::string file_name = platform::path_from_ansi(name + argv[3]);  // the name as passed, not upper-cased
  const std::string text = mnl::loader_text(own_folder(argv[0], style), platform::upper_ansi(name),
                                            mnl::working_folder(platform::ansi_from_path(*current), style), argv[2]);

  if (platform::replace_file(file_name, text) != platform::WriteResult::ok) exit_with_message(CANNOT_CREATE, 3);
  return 0;
}
