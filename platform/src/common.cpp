#include "platform/os.h"

#include <cstdlib>

namespace platform {

int native_message_box(const std::string& text, const std::string& caption, unsigned style);

namespace {
MessageBoxHook hook_in_use = nullptr;
}

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  MessageBoxHook previous = hook_in_use;
  hook_in_use = hook;
  return previous;
}

int message_box(const std::string& text, const std::string& caption, unsigned style) {
  return hook_in_use ? hook_in_use(text, caption, style) : native_message_box(text, caption, style);
}

FileBytes::~FileBytes() { std::free(data); }

}  // namespace platform
