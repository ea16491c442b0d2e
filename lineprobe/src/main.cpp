// lineprobe: answers every cross-section line of "DATA.$I$" with the first polyline segment
// that it meets and writes the answers to "DATA.$O$", both beside the program.

#include <string>

#include "exchange_paths.h"
#include "file_text.h"
#include "platform/os.h"
#include "report_error.h"
#include "run.h"

int main(int argc, char**) {
  // Any argument ends the run before anything is opened or shown.
  if (argc != 1) return STATUS_ARGUMENTS;
  // The search's indexes then take the pages that the reading buffer leaves.
  platform::reuse_freed_memory();

  const std::string program = platform::program_path();
  const std::string input_path = exchange_path(program, INPUT_FILE_NAME);
  const std::string output_path = exchange_path(program, OUTPUT_FILE_NAME);

  int code = RESULT_OK;
  {
    // The run's arrays, backed by huge pages where the system offers them.
    ArrayHeap heap(platform::prefer_huge_pages);
    Records records;
    {
      // Read in binary, a piece at a time: CR counts as white space anyway. Without a
      // program folder there is no file beside the program to open.
      FileText input;
      auto unreadable = [&] {
        report_failure(STATUS_INPUT_NOT_READ, "Input data (file)", "Unable to read file \"" + input_path + "\"");
      };
      if (program_directory(program).empty() || !input.open(input_path)) unreadable();
      code = read_records(input, heap, records);
      if (input.read_failed()) unreadable();
      if (input.out_of_memory()) code = RESULT_MEMORY;
    }  // the file and its buffer are released as soon as the last record is read
    AnswerText output;  // its line in the heap too, which outlives it
    if (code == RESULT_OK) code = answer_records(records, heap, output, &heap);
    if (code == RESULT_OK) {
      // Written beside and moved over only when complete: a failure leaves the old file as it was.
      if (platform::replace_file(output_path, output.view()) != platform::WriteResult::ok)
        report_failure(STATUS_OUTPUT_NOT_WRITTEN, "Output data (file)", "Unable to write file \"" + output_path + "\"");
    }
  }
  report_error(code, SHOW_AND_EXIT, "Main");
  return code;
}
