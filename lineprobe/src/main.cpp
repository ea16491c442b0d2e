// lineprobe: answers every cross-section line of "DATA.$I$" with the first polyline segment
// that it meets and writes the answers to "DATA.$O$", both beside the program.

#include <string>
#include <string_view>

#include "exchange.h"
#include "platform/os.h"
#include "report_error.h"

int main(int argc, char**) {
  // Any argument ends the run before anything is opened or shown.
  if (argc != 1) return 1;

  const std::string program = platform::program_path();
  const std::string input_path = exchange_path(program, INPUT_FILE_NAME);
  const std::string output_path = exchange_path(program, OUTPUT_FILE_NAME);

  int code = RESULT_OK;
  {
    std::string output;
    {
      // The whole file at once, in binary: CR counts as white space anyway.
      platform::FileBytes input;
      // Without a program folder there is no file beside the program to open.
      const platform::ReadResult read = program_directory(program).empty()
                                            ? platform::ReadResult::not_read
                                            : platform::read_file(input_path, input);
      if (read == platform::ReadResult::not_read)
        report_failure(1, "Input data (file)", "Unable to read file \"" + input_path + "\"");
      code = read == platform::ReadResult::no_memory ? RESULT_MEMORY : run_lineprobe(input.view(), output);
    }
    if (code == RESULT_OK) {
      // Written beside and moved over only when complete: a failure leaves the old file as it was.
      if (platform::replace_file(output_path, output) != platform::WriteResult::ok)
        report_failure(3, "Output data (file)", "Unable to write file \"" + output_path + "\"");
    }
  }
  report_error(code, SHOW_AND_EXIT, "Main");
  return code;
}
