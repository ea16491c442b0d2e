#include "report_error.h"

#include <cstdlib>
#include <cstring>

#include "platform/os.h"

ReportedCodes reported_codes = {{}, 0};

namespace {

constexpr char CAPTION[] = "Update Cross Section Procedure";
constexpr char QUESTION[] = "\nIgnore error and continue?";
constexpr std::size_t TEXT_SIZE = 256;  // 255 characters and the terminator

const char* message_of(int code) {
  switch (code) {
    case 1: return "Unable to allocate memory!";
    case 2: return "Unable to initialize data!";
    default: return "error!";
  }
}

bool is_registered(int code) {
  for (int i = 0; i < reported_codes.count; ++i)
    if (reported_codes.codes[i] == code) return true;
  return false;
}

int fresh_code() {
  for (int candidate = 1; candidate <= REPORTED_CODES_SIZE; ++candidate)
    if (!is_registered(candidate)) return candidate;
  return REPORTED_CODES_SIZE + 1;
}

// Registers code unless it is there already; true when this is its first report. A full
// registry takes nothing more, so such a code counts as new at every report.
bool register_code(int code) {
  if (is_registered(code)) return false;
  if (reported_codes.count < REPORTED_CODES_SIZE) reported_codes.codes[reported_codes.count++] = code;
  return true;
}

// "place: message" and the question if asked, cutting the place short when the whole
// would not fit.
void build_text(char (&text)[TEXT_SIZE], const char* place, const char* message, bool ask) {
  const std::size_t fixed = 2 + std::strlen(message) + (ask ? std::strlen(QUESTION) : 0);
  std::size_t place_length = place ? std::strlen(place) : 0;
  if (place_length > TEXT_SIZE - 1 - fixed) place_length = TEXT_SIZE - 1 - fixed;
  char* p = text;
  if (place_length) std::memcpy(p, place, place_length);
  p += place_length;
  *p++ = ':';
  *p++ = ' ';
  std::strcpy(p, message);
  if (ask) std::strcat(p, QUESTION);
}

}  // namespace

int report_error(int code, int mode, const char* place) {
  if (code == 0) return 0;
  // The message follows the code as passed: a fresh code says "error!" even when it is 1 or 2.
  const char* message = message_of(code);
  if (code == -1) code = fresh_code();
  const bool first_report = register_code(code);

  char text[TEXT_SIZE];
  if (mode == SHOW_AND_EXIT) {
    build_text(text, place, message, false);
    platform::message_box(text, CAPTION, platform::box_icon_error | platform::box_ok);
    std::exit(code);
  }
  if (mode == ASK_ALWAYS || (mode == ASK_ONCE && first_report)) {
    build_text(text, place, message, true);
    // A box that could not be shown is no Cancel.
    if (platform::message_box(text, CAPTION, platform::box_icon_error | platform::box_ok_cancel) ==
        platform::answer_cancel)
      std::exit(code);
  }
  return code;
}

void report_failure(int code, const char* place, const std::string& detail) {
  std::string text = place ? place : "";
  text += ": ";
  text += detail;
  platform::message_box(text, CAPTION, platform::box_icon_error | platform::box_ok);
  std::exit(code);
}
