#pragma once
// The application's error box, in which every error that leaves a handler is shown, and the
// question in the same style before another program's change to the settings file is
// overwritten.

#include <windows.h>

#include <string_view>

// Shows the box for an error's message (the file's bytes, or UTF-8) and returns when the
// user chooses OK. Cancel, or closing the box, ends the program at once with exit status 0.
// owner: the dialog while it is on screen, otherwise nullptr.
void ShowError(HWND owner, std::string_view message);

// Asks whether to overwrite another program's change to the settings file (the question,
// FieldGrid::ChangedFileQuestion, as ShowError takes a message): true for Yes; No, the
// default, keeps the change.
bool AskToOverwrite(HWND owner, std::string_view question);
