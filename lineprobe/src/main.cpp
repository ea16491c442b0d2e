// lineprobe: answers every cross-section line of "DATA.$I$" with the first polyline segment
// that it meets and writes the answers to "DATA.$O$", both beside the program.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange.h"
#include "platform/os.h"
#include "report_error.h"

namespace {

// The bytes of a file, in a buffer from the heap that can fail without an exception.
struct FileBytes {
  char* data = nullptr;
  std::size_t size = 0;
  ~FileBytes() { std::free(data); }
};

enum class ReadResult { ok, not_read, no_memory };

// The whole file at once. Binary, because CR counts as white space anyway and the bytes
// reach the reader as they are. A read error counts as a file that cannot be read.
ReadResult read_whole_file(const std::string& path, FileBytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return ReadResult::not_read;
  ReadResult result = ReadResult::ok;
  std::size_t capacity = 0;
  for (;;) {
    if (bytes.size == capacity) {
      const std::size_t grown = capacity ? capacity * 2 : 64 * 1024;
      char* larger = grown > capacity ? static_cast<char*>(std::realloc(bytes.data, grown)) : nullptr;
      if (!larger) {
        result = ReadResult::no_memory;
        break;
      }
      bytes.data = larger;
      capacity = grown;
    }
    bytes.size += std::fread(bytes.data + bytes.size, 1, capacity - bytes.size, file);
    if (bytes.size < capacity) {
      if (std::ferror(file)) result = ReadResult::not_read;
      break;
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace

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
      FileBytes input;
      // Without a program folder there is no file beside the program to open.
      const ReadResult read = program_directory(program).empty() ? ReadResult::not_read
                                                                 : read_whole_file(input_path, input);
      if (read == ReadResult::not_read)
        report_failure(1, "Input data (file)", "Unable to read file \"" + input_path + "\"");
      code = read == ReadResult::no_memory ? RESULT_MEMORY
                                           : run_lineprobe(std::string_view(input.data, input.size), output);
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
